#include "remote/bitbang_session.h"

#include "remote/bitbang_protocol.h"
#include "sim/bit_register.h"

namespace morlo::remote {
namespace {

// The longest run of shift cycles handed to the chain at once.
constexpr uint32_t RunCycles = 8192;

}  // namespace

BitbangSession::BitbangSession(const sim::BoardDescription &board) : board_(board) {
    runTms_.assign(sim::wordsFor(RunCycles) + 1, 0);  // a run's TMS stays 0
    runTdi_.resize(sim::wordsFor(RunCycles) + 1);
    runTdo_.resize(sim::wordsFor(RunCycles) + 1);
    runSampled_.resize(sim::wordsFor(RunCycles) + 1);
}

void BitbangSession::begin(ClientAccount *account, SessionLog *log) {
    account_ = account;
    log_ = log;
    board_.powerUp();
    tck_ = tms_ = tdi_ = false;
    trst_ = srst_ = false;
    latched_ = board_.wire().capture();
}

Taken BitbangSession::take(const uint8_t *bytes, std::size_t size, std::vector<uint8_t> *replies, std::size_t *used) {
    for (std::size_t i = 0; i < size;) {
        if (const std::size_t run = shiftRun(bytes + i, size - i, replies)) {
            i += run;
            continue;
        }
        const uint8_t byte = bytes[i];
        if (isPinByte(byte)) {
            setPins(byte);
        } else if (byte == ReadTdo) {
            replies->push_back(latched_ ? ReplyHigh : ReplyLow);
        } else if (isResetByte(byte)) {
            setResets(byte);
        } else if (byte == BlinkOn || byte == BlinkOff) {
            // An activity light this board does not have.
        } else if (byte == Quit) {
            *used = i + 1;
            account_->ending = "the client said 'Q'";
            return Taken::Quit;
        } else {
            *used = i;
            account_->ending = "byte " + describeByte(byte) + " at offset " + std::to_string(account_->bytesRead + i) +
                               " is not part of the remote_bitbang protocol";
            return Taken::Refused;
        }
        ++i;
    }
    *used = size;
    return Taken::More;
}

void BitbangSession::setPins(uint8_t byte) {
    const bool tck = pinTck(byte);
    tms_ = pinTms(byte);
    tdi_ = pinTdi(byte);
    if (tck && !tck_) {
        ++account_->tckCycles;
        // TRST asserted holds the TAP in Test-Logic-Reset.
        if (!trst_) board_.wire().edge(tms_, tdi_);
    } else if (!tck && tck_) {
        latched_ = board_.wire().capture();
    }
    tck_ = tck;
}

void BitbangSession::setResets(uint8_t byte) {
    const bool trst = resetTrst(byte), srst = resetSrst(byte);
    if (trst && !trst_) {
        board_.wire().resetTap();
        log_->event("TRST asserted: the chain is reset to Test-Logic-Reset");
    }
    if (srst != srst_) log_->event(srst ? "SRST asserted (this board has no system reset)" : "SRST released");
    trst_ = trst;
    srst_ = srst;
    if (!tck_) latched_ = board_.wire().capture();
}

// The fast path: a run of whole shift cycles (TCK low, optionally 'R', TCK
// high, TMS 0 on both edges) while the TAP is in Shift-DR or Shift-IR, handed
// to the board word-wide. Gives the same bits and replies as the bytes one by
// one; answers how many bytes it used (0: none, decode them one by one).
std::size_t BitbangSession::shiftRun(const uint8_t *bytes, std::size_t size, std::vector<uint8_t> *replies) {
    if (trst_ || !sim::isShiftState(board_.wire().chain().state())) return 0;
    // TCK low with TMS 0 is '0' or '1', TCK high with TMS 0 is '4' or '5'.
    const auto isLow = [](uint8_t byte) { return (byte & 0xFEu) == pinByte(false, false, false); };
    const auto isHigh = [](uint8_t byte) { return (byte & 0xFEu) == pinByte(true, false, false); };
    uint32_t cycles = 0, tdiWord = 0, sampledWord = 0;
    std::size_t at = 0;
    while (cycles < RunCycles && at + 1 < size && isLow(bytes[at])) {
        const bool sampled = bytes[at + 1] == ReadTdo;
        const std::size_t high = at + 1 + (sampled ? 1 : 0);
        if (high >= size || !isHigh(bytes[high])) break;
        tdiWord |= static_cast<uint32_t>(bytes[high] & 1u) << (cycles & 31);
        sampledWord |= static_cast<uint32_t>(sampled ? 1 : 0) << (cycles & 31);
        at = high + 1;
        if ((++cycles & 31) == 0) {
            runTdi_[(cycles >> 5) - 1] = tdiWord;
            runSampled_[(cycles >> 5) - 1] = sampledWord;
            tdiWord = sampledWord = 0;
        }
    }
    if (cycles == 0) return 0;
    runTdi_[cycles >> 5] = tdiWord;
    runSampled_[cycles >> 5] = sampledWord;
    board_.wire().clockPins(runTms_.data(), runTdi_.data(), cycles, runTdo_.data());
    // The replies, one for each sampled cycle: the bit that left on it.
    const std::size_t base = replies->size();
    replies->resize(base + cycles);
    uint8_t *reply = replies->data() + base;
    for (uint32_t i = 0; i < cycles; ++i)
        if (sim::bitAt(runSampled_.data(), i)) *reply++ = sim::bitAt(runTdo_.data(), i) ? ReplyHigh : ReplyLow;
    replies->resize(static_cast<std::size_t>(reply - replies->data()));
    account_->tckCycles += cycles;
    tck_ = true;
    tms_ = false;
    tdi_ = sim::bitAt(runTdi_.data(), cycles - 1);
    latched_ = sim::bitAt(runTdo_.data(), cycles - 1);
    return at;
}

}  // namespace morlo::remote
