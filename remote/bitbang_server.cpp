#include "remote/bitbang_server.h"

#include <algorithm>
#include <chrono>

#include "remote/bitbang_protocol.h"
#include "sim/bit_register.h"

namespace morlo::remote {
namespace {

constexpr std::size_t ReadSize = 1 << 20;
constexpr int SocketBufferBytes = 1 << 22;
constexpr int PollMs = 100;
// The longest run of shift cycles handed to the chain at once.
constexpr uint32_t RunCycles = 8192;

}  // namespace

// One client: the pins as it set them, the replies not yet sent, and the
// decoding of its bytes.
class BitbangServer::Session {
public:
    Session(sim::TapChain &chain, Socket socket, ClientAccount *account, const Log &log)
        : chain_(chain), socket_(std::move(socket)), account_(*account), log_(log) {
        latched_ = chain_.tdo();
        in_.resize(ReadSize);
        runTdi_.resize(sim::wordsFor(RunCycles) + 1);
        runTdo_.resize(sim::wordsFor(RunCycles) + 1);
        runSampled_.resize(sim::wordsFor(RunCycles) + 1);
    }

    void run(const std::atomic<bool> &stop, int stallTimeoutMs);

private:
    bool decode(const uint8_t *bytes, std::size_t size);
    std::size_t shiftRun(const uint8_t *bytes, std::size_t size);
    void setPins(uint8_t byte);
    void setResets(uint8_t byte);
    bool flush(std::string *error);
    std::size_t pending() const { return out_.size() - sent_; }
    void end(const std::string &why) {
        account_.ending = why;
        open_ = false;
    }

    sim::TapChain &chain_;
    Socket socket_;
    ClientAccount &account_;
    const Log &log_;
    bool open_ = true;
    bool quitting_ = false;

    bool tck_ = false, tms_ = false, tdi_ = false;
    bool trst_ = false, srst_ = false;
    bool latched_ = false;  // TDO after the last falling edge of TCK

    std::vector<uint8_t> in_;
    std::vector<uint8_t> out_;
    std::size_t sent_ = 0;
    std::vector<uint32_t> runTdi_, runTdo_, runSampled_;  // a fast run's bits in, out, and which are sampled
};

void BitbangServer::Session::run(const std::atomic<bool> &stop, int stallTimeoutMs) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point lastSent = Clock::now();  // the last time replies waiting could move
    std::string error;
    while (open_) {
        if (stop) return end("the server was stopped");
        // No more reading while too many replies wait: the client's own
        // flood then stops in its socket, not in the server's memory.
        const bool wantRead = !quitting_ && pending() < MaxPendingReplies;
        const bool wantWrite = pending() > 0;
        if (quitting_ && !wantWrite) return end("the client said 'Q'");
        bool readable = false, writable = false;
        if (!socket_.waitFor(wantRead, wantWrite, PollMs, &readable, &writable, &error))
            return end("waiting for the client failed: " + error);
        if (!wantWrite || writable) lastSent = Clock::now();
        if (Clock::now() - lastSent >= std::chrono::milliseconds(stallTimeoutMs))
            return end("the client left " + std::to_string(pending()) + " replies unread for " +
                       std::to_string(stallTimeoutMs) + " ms");
        if (writable && !flush(&error)) return end("sending to the client failed: " + error);
        if (!readable) continue;
        std::size_t got = 0;
        switch (socket_.receive(in_.data(), in_.size(), &got, &error)) {
        case Io::Done: break;
        case Io::WouldBlock: continue;
        case Io::Closed: return end("the client ended the connection");
        case Io::Reset:
        case Io::Failed: return end("the connection failed: " + error);
        }
        if (!decode(in_.data(), got)) return;
        account_.mostPending = std::max(account_.mostPending, pending());
    }
}

bool BitbangServer::Session::flush(std::string *error) {
    std::size_t moved = 0;
    const Io io = socket_.send(out_.data() + sent_, pending(), &moved, error);
    if (io == Io::Reset || io == Io::Failed) return false;
    sent_ += moved;
    account_.repliesSent += moved;
    if (sent_ == out_.size()) {
        out_.clear();
        sent_ = 0;
    }
    return true;
}

// Decodes one read's bytes; false when they ended the client.
bool BitbangServer::Session::decode(const uint8_t *bytes, std::size_t size) {
    for (std::size_t i = 0; i < size;) {
        if (const std::size_t used = shiftRun(bytes + i, size - i)) {
            i += used;
            continue;
        }
        const uint8_t byte = bytes[i];
        if (isPinByte(byte)) {
            setPins(byte);
        } else if (byte == ReadTdo) {
            out_.push_back(latched_ ? ReplyHigh : ReplyLow);
        } else if (isResetByte(byte)) {
            setResets(byte);
        } else if (byte == BlinkOn || byte == BlinkOff) {
            // An activity light this board does not have.
        } else if (byte == Quit) {
            account_.bytesRead += i + 1;
            quitting_ = true;
            return true;
        } else {
            const uint64_t offset = account_.bytesRead + i;
            account_.bytesRead += i;
            account_.protocolError = true;
            end("byte " + describeByte(byte) + " at offset " + std::to_string(offset) +
                " is not part of the remote_bitbang protocol");
            return false;
        }
        ++i;
    }
    account_.bytesRead += size;
    return true;
}

void BitbangServer::Session::setPins(uint8_t byte) {
    const bool tck = pinTck(byte);
    tms_ = pinTms(byte);
    tdi_ = pinTdi(byte);
    if (tck && !tck_) {
        ++account_.tckCycles;
        // TRST asserted holds the TAP in Test-Logic-Reset.
        if (!trst_) chain_.clock(tms_, tdi_);
    } else if (!tck && tck_) {
        latched_ = chain_.tdo();
    }
    tck_ = tck;
}

void BitbangServer::Session::setResets(uint8_t byte) {
    const bool trst = resetTrst(byte), srst = resetSrst(byte);
    if (trst && !trst_) {
        chain_.reset();
        log_("TRST asserted: the chain is reset to Test-Logic-Reset");
    }
    if (srst != srst_) log_(srst ? "SRST asserted (this board has no system reset)" : "SRST released");
    trst_ = trst;
    srst_ = srst;
    if (!tck_) latched_ = chain_.tdo();
}

// The fast path: a run of whole shift cycles (TCK low, optionally 'R', TCK
// high, TMS 0 on both edges) while the TAP is in Shift-DR or Shift-IR, handed
// to the chain word-wide. Gives the same bits and replies as the bytes one by
// one; answers how many bytes it used (0: none, decode them one by one).
std::size_t BitbangServer::Session::shiftRun(const uint8_t *bytes, std::size_t size) {
    if (trst_ || !sim::isShiftState(chain_.state())) return 0;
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
    chain_.shiftStay(runTdi_.data(), cycles, runTdo_.data());
    // The replies, one for each sampled cycle: the bit that left on it.
    const std::size_t base = out_.size();
    out_.resize(base + cycles);
    uint8_t *reply = out_.data() + base;
    for (uint32_t i = 0; i < cycles; ++i)
        if (sim::bitAt(runSampled_.data(), i)) *reply++ = sim::bitAt(runTdo_.data(), i) ? ReplyHigh : ReplyLow;
    out_.resize(static_cast<std::size_t>(reply - out_.data()));
    account_.tckCycles += cycles;
    tck_ = true;
    tms_ = false;
    tdi_ = sim::bitAt(runTdi_.data(), cycles - 1);
    latched_ = sim::bitAt(runTdo_.data(), cycles - 1);
    return at;
}

BitbangServer::BitbangServer(const std::vector<sim::DeviceDescription> &devices) : chain_(devices) {}

bool BitbangServer::listen(const ServerOptions &options, std::string *error) {
    options_ = options;
    return listenOn(options_.address, options_.port, &listener_, &port_, error);
}

bool BitbangServer::serve(const std::atomic<bool> &stop, const Log &log, const ClientEnded &ended, std::string *error) {
    while (!stop) {
        bool readable = false, writable = false;
        if (!listener_.waitFor(true, false, PollMs, &readable, &writable, error)) return false;
        if (!readable) continue;
        Socket client;
        ClientAccount account;
        if (!acceptFrom(listener_, &client, &account.peer, error)) {
            log("a client could not be accepted: " + *error);
            continue;
        }
        client.setBufferSizes(SocketBufferBytes);
        log("client " + account.peer + " connected");
        Session session(chain_, std::move(client), &account, log);
        session.run(stop, options_.stallTimeoutMs);
        log("client " + account.peer + " left: " + account.ending + " (" + std::to_string(account.bytesRead) +
            " bytes read, " + std::to_string(account.tckCycles) + " TCK cycles, " +
            std::to_string(account.repliesSent) + " replies sent)");
        if (ended) ended(account);
        if (options_.once) return true;
    }
    return true;
}

}  // namespace morlo::remote
