#include "remote/xvc_session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "remote/xvc_protocol.h"
#include "sim/bit_register.h"

namespace morlo::remote {
namespace {

constexpr std::size_t ShiftHeader = 10;  // "shift:" and its bit count
constexpr std::size_t SetTckSize = 11;
// Every command is at least this long, and the first this many bytes tell
// the commands apart.
constexpr std::size_t ShortestCommand = 6;
// A shift of the vector size offered.
constexpr std::size_t LongestCommand = ShiftHeader + XvcServedVectorBytes;
// wanted(): bytes that are no command.
constexpr std::size_t NoCommand = 0;

std::string megahertz(uint32_t ns) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g MHz", 1e3 / static_cast<double>(ns));
    return text;
}

bool startsWith(const uint8_t *bytes, std::size_t size, std::string_view command) {
    return std::memcmp(bytes, command.data(), std::min(size, command.size())) == 0;
}

}  // namespace

void XvcSession::begin(ClientAccount *account, SessionLog *log) {
    account_ = account;
    log_ = log;
    board_.powerUp();
    const double hz = board_.clock().hz();
    periodNs_ = static_cast<uint32_t>(std::clamp(std::round(1e9 / hz), 1.0, 4294967295.0));
    answered_ = 0;
    held_.clear();
}

// The size of the command that starts with size bytes: its whole length
// once its header has come, else how many bytes tell it; NoCommand for
// bytes that begin no command.
std::size_t XvcSession::wanted(const uint8_t *bytes, std::size_t size) const {
    for (std::string_view command : {XvcGetInfo, XvcSetTck, XvcShift}) {
        if (!startsWith(bytes, size, command)) continue;
        if (size < ShortestCommand) return ShortestCommand;
        if (command == XvcGetInfo) return XvcGetInfo.size();
        if (command == XvcSetTck) return SetTckSize;
        if (size < ShiftHeader) return ShiftHeader;
        return ShiftHeader + 2 * xvcVectorBytes(getLe32(bytes + XvcShift.size()));
    }
    return NoCommand;
}

Taken XvcSession::take(const uint8_t *bytes, std::size_t size, std::vector<uint8_t> *replies, std::size_t *used) {
    *used = size;
    std::size_t at = 0;
    // A held command first: as many of the new bytes as complete it.
    while (!held_.empty()) {
        const std::size_t need = wanted(held_.data(), held_.size());
        if (need == NoCommand || need > LongestCommand) return refuse(held_.data(), held_.size());
        if (held_.size() < need) {
            const std::size_t more = std::min(need - held_.size(), size - at);
            held_.insert(held_.end(), bytes + at, bytes + at + more);
            at += more;
            if (held_.size() < need) return Taken::More;
            continue;  // a shift's header may have just come: its size is known now
        }
        answer(held_.data(), held_.size(), replies);
        held_.clear();
    }
    while (at < size) {
        const std::size_t need = wanted(bytes + at, size - at);
        if (need == NoCommand || need > LongestCommand) {
            *used = at;
            return refuse(bytes + at, size - at);
        }
        if (size - at < need) {
            held_.assign(bytes + at, bytes + size);
            return Taken::More;
        }
        answer(bytes + at, need, replies);
        at += need;
    }
    return Taken::More;
}

Taken XvcSession::refuse(const uint8_t *bytes, std::size_t size) {
    if (startsWith(bytes, size, XvcShift) && size >= ShiftHeader) {
        const uint32_t bits = getLe32(bytes + XvcShift.size());
        account_->ending = "a shift of " + std::to_string(bits) + " bits at offset " + std::to_string(answered_) +
                           " needs " + std::to_string(2 * static_cast<uint64_t>(xvcVectorBytes(bits))) +
                           " vector bytes, more than the " + std::to_string(XvcServedVectorBytes) +
                           " this server offers";
    } else {
        account_->ending = "the bytes " + describeXvcBytes(bytes, std::min<std::size_t>(size, 8)) + " at offset " +
                           std::to_string(answered_) +
                           " are no command of this server (getinfo:, settck:, shift:); nothing was answered";
    }
    return Taken::Refused;
}

// One whole command, answered.
void XvcSession::answer(const uint8_t *command, std::size_t size, std::vector<uint8_t> *replies) {
    answered_ += size;
    if (startsWith(command, size, XvcGetInfo)) {
        const std::string info = xvcInfoAnswer(XvcServedVectorBytes);
        replies->insert(replies->end(), info.begin(), info.end());
    } else if (startsWith(command, size, XvcSetTck)) {
        uint8_t period[4];
        putLe32(period, setPeriod(getLe32(command + XvcSetTck.size())));
        replies->insert(replies->end(), period, period + 4);
    } else {
        shift(command + ShiftHeader, getLe32(command + XvcShift.size()), replies);
    }
}

void XvcSession::shift(const uint8_t *vectors, uint32_t bits, std::vector<uint8_t> *replies) {
    const std::size_t vector = xvcVectorBytes(bits);
    const std::size_t words = sim::wordsFor(bits) + 1;
    // Every bit of the three is written before it is read.
    tms_.resize(words);
    tdi_.resize(words);
    tdo_.resize(words);
    vectorToBits(vectors, bits, tms_.data(), 0);
    vectorToBits(vectors + vector, bits, tdi_.data(), 0);
    board_.wire().clockPins(tms_.data(), tdi_.data(), bits, tdo_.data());
    const std::size_t base = replies->size();
    replies->resize(base + vector);
    bitsToVector(tdo_.data(), 0, bits, replies->data() + base);
    account_->tckCycles += bits;
}

// The period in force after a client asked for one: the one asked, held
// within the controller's clock range, and exactly the clock the board runs.
uint32_t XvcSession::setPeriod(uint32_t asked) {
    double floorHz = 0, ceilingHz = 0;
    if (asked == 0 || !board_.clockRange(&floorHz, &ceilingHz)) {
        log_->line("TCK period " + std::to_string(asked) + " ns asked: this board's clock cannot be set, " +
                   std::to_string(periodNs_) + " ns (" + megahertz(periodNs_) + ") stays in force");
        return periodNs_;
    }
    const uint32_t shortest = xvcPeriodAtOrBelow(ceilingHz);
    const uint32_t longest = static_cast<uint32_t>(std::min(std::floor(1e9 / floorHz), 4294967295.0));
    periodNs_ = std::clamp(asked, shortest, std::max(shortest, longest));
    board_.clock().runAt(xvcPeriodHz(periodNs_));
    std::string note;
    if (periodNs_ != asked) note = periodNs_ > asked ? ", the controller's fastest" : ", the controller's slowest";
    if (board_.clock().tooFast())
        note += ", above the board's limit of " + std::to_string(board_.description().maxWorkingHz) +
                " Hz: captured bits arrive late, some flipped";
    log_->line("TCK period " + std::to_string(asked) + " ns asked, " + std::to_string(periodNs_) + " ns set (" +
               megahertz(periodNs_) + note + ")");
    return periodNs_;
}

}  // namespace morlo::remote
