#include "remote/xvc_client.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <string_view>

#include "remote/xvc_protocol.h"
#include "sim/bit_register.h"
#include "sim/code_meanings.h"

namespace morlo::remote {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t ReadSize = 65536;
constexpr int SocketBufferBytes = 1 << 20;
// Command bytes unanswered at most, beyond the first shift in flight.
constexpr std::size_t MaxBytesInFlight = 1 << 20;
// How often a wait looks at the watch.
constexpr int WatchSliceMs = 100;
// The longest getinfo: answer taken: "xvcServer_v1.0:" and ten digits, with room.
constexpr std::size_t MaxInfoAnswer = 64;

constexpr sim::CodeMeaning Meanings[] = {
    {XvcConnectFailed, "the XVC server could not be reached"},
    {XvcConnectionLost, "the XVC server ended or reset the connection"},
    {XvcBadAnswer, "the XVC server's answer is not what the protocol allows"},
    {XvcTimedOut, "the XVC server moved no byte within the progress timeout"},
    {XvcSocketFailed, "the connection to the XVC server failed"},
    {XvcInterrupted, "the run was interrupted while it waited for the XVC server"},
    {XvcDeadlinePassed, "the run's deadline passed while it waited for the XVC server"},
};

// The cycles of the next shift from cycle first, at most limit, of the count
// cycles of a transfer (tms and exitOnLast as it takes them): up to the next
// rise of TMS (a 1 after a 0), which begins a shift of its own. A server that
// turns shifts into MPSSE commands, openFPGALoader's among them, sends a run
// of TMS 0 that a 1 ends as a data shift with TMS raised on its last cycle,
// then takes the TMS pin for still 0, so a TMS 0 after that 1 would be
// clocked with TMS 1 (Exit1 to Update instead of Pause). With no rise inside
// a shift that never happens.
uint64_t cyclesBeforeRise(const uint32_t *tms, bool exitOnLast, uint64_t first, uint64_t limit, uint64_t count) {
    if (tms == nullptr) {
        const bool riseWithin = exitOnLast && first + limit == count && limit > 1;
        return riseWithin ? limit - 1 : limit;
    }
    for (uint64_t i = first + 1; i < first + limit; ++i)
        if (sim::bitAt(tms, i) && !sim::bitAt(tms, i - 1)) return i - first;
    return limit;
}

}  // namespace

const char *xvcResultMeaning(int32_t code) { return sim::meaningIn(Meanings, code); }

std::string XvcClient::progress() const {
    return "after " + std::to_string(bytesSent_) + " bytes sent and " + std::to_string(bytesReceived_) + " received";
}

int32_t XvcClient::fail(int32_t code, const std::string &what) {
    failed_ = code;
    failure_ = endpoint_ + ": " + what;
    socket_.close();
    return code;
}

int32_t XvcClient::connect(const std::string &host, uint16_t port, const XvcClientOptions &options) {
    options_ = options;
    endpoint_ = endpointText(host, port);
    std::string error;
    const Connect outcome = connectTo(host, port, options_.connectTimeoutMs, &socket_, &error);
    if (outcome != Connect::Done) return fail(XvcConnectFailed, connectFailure(outcome, error));
    socket_.setBufferSizes(SocketBufferBytes);
    in_.resize(ReadSize);
    // The answer is a line; nothing else is in flight, so any byte after its
    // end is wrong as well.
    uint8_t answer[MaxInfoAnswer];
    std::size_t size = 0;
    const auto request = reinterpret_cast<const uint8_t *>(XvcGetInfo.data());
    if (int32_t result = exchange(request, XvcGetInfo.size(), answer, sizeof answer, true, &size, "getinfo:"))
        return result;
    uint32_t offered = 0;
    if (!parseXvcInfo(std::string_view(reinterpret_cast<const char *>(answer), size), &offered, &error))
        return fail(XvcBadAnswer, error);
    offered_ = offered;
    shiftBytes_ = std::min(offered_ / 2, MaxXvcVectorBytes);
    return 0;
}

// Sends request and receives its answer: answerSize bytes or, for a line,
// up to its end of line (*answered bytes, without it), a wait at most
// WatchSliceMs at a time so that the watch is seen.
int32_t XvcClient::exchange(const uint8_t *request, std::size_t size, uint8_t *answer, std::size_t answerSize,
                            bool line, std::size_t *answered, const char *what) {
    out_.assign(request, request + size);
    sent_ = 0;
    std::size_t have = 0;
    std::string error;
    while (sent_ < out_.size() || have < answerSize) {
        if (line && have > 0 && answer[have - 1] == '\n') break;
        bool readable = false, writable = false;
        const auto waiting = [&] {
            return std::string("waiting for the answer to ") + what + ", " + std::to_string(have) +
                   " of its bytes received";
        };
        if (int32_t result = wait(sent_ < out_.size(), waiting, &readable, &writable)) return result;
        if (writable && sent_ < out_.size()) {
            std::size_t moved = 0;
            const Io io = socket_.send(out_.data() + sent_, out_.size() - sent_, &moved, &error);
            if (io == Io::Reset || io == Io::Closed)
                return fail(XvcConnectionLost, "the connection was reset (" + error + ") " + progress());
            if (io == Io::Failed) return fail(XvcSocketFailed, "sending failed (" + error + ") " + progress());
            sent_ += moved;
            bytesSent_ += moved;
        }
        if (readable) {
            std::size_t got = 0;
            switch (socket_.receive(answer + have, answerSize - have, &got, &error)) {
            case Io::Done:
            case Io::WouldBlock: break;
            case Io::Closed:
                return fail(XvcConnectionLost, std::string("the server ended the connection instead of answering ") +
                                                   what + " (" + std::to_string(have) + " of its bytes received) " +
                                                   progress());
            case Io::Reset: return fail(XvcConnectionLost, "the connection was reset (" + error + ") " + progress());
            case Io::Failed: return fail(XvcSocketFailed, "receiving failed (" + error + ") " + progress());
            }
            if (line) {
                const uint8_t *end = std::find(answer + have, answer + have + got, '\n');
                if (end != answer + have + got && end + 1 != answer + have + got)
                    return fail(XvcBadAnswer,
                                std::string("the answer to ") + what + " goes on after its end of line, " + progress());
            }
            have += got;
            bytesReceived_ += got;
            if (line && have == answerSize && answer[have - 1] != '\n')
                return fail(XvcBadAnswer, std::string("the answer to ") + what + " has no end of line within " +
                                              std::to_string(answerSize) + " bytes, " + progress());
        }
    }
    out_.clear();
    sent_ = 0;
    *answered = line ? have - 1 : have;
    return 0;
}

int32_t XvcClient::setClock(double hz, double *setHz) {
    *setHz = 0;
    if (failed_ != 0) return failed_;
    if (!socket_.open()) return fail(XvcSocketFailed, "not connected");
    const uint32_t asked = xvcPeriodAtOrBelow(hz);
    uint8_t request[11];
    std::copy(XvcSetTck.begin(), XvcSetTck.end(), request);
    putLe32(request + XvcSetTck.size(), asked);
    uint8_t answer[4];
    std::size_t size = 0;
    if (int32_t result = exchange(request, sizeof request, answer, sizeof answer, false, &size, "settck:"))
        return result;
    const uint32_t period = getLe32(answer);
    if (period == 0)
        return fail(XvcBadAnswer,
                    "the answer to settck: " + std::to_string(asked) + " ns is a period of 0 ns, " + progress());
    periodNs_ = period;
    periodsSet_[asked] = period;
    *setHz = xvcPeriodHz(period);
    return 0;
}

double XvcClient::clockFor(double hz) const {
    const auto set = periodsSet_.find(xvcPeriodAtOrBelow(hz));
    return set == periodsSet_.end() ? 0 : xvcPeriodHz(set->second);
}

int32_t XvcClient::clockTms(const uint32_t *tms, uint32_t count) {
    return transfer(tms, false, nullptr, count, nullptr);
}

int32_t XvcClient::shift(const uint32_t *tdi, uint64_t count, uint32_t *tdo) {
    return transfer(nullptr, true, tdi, count, tdo);
}

// Clocks count cycles as shifts of at most shiftBytes_ each, cut before each
// rise of TMS: TMS from tms (null: 0, and 1 on the last cycle when
// exitOnLast), TDI from tdi (null: 0); the TDO of every cycle into tdo (when
// not null).
int32_t XvcClient::transfer(const uint32_t *tms, bool exitOnLast, const uint32_t *tdi, uint64_t count, uint32_t *tdo) {
    if (failed_ != 0) return failed_;
    if (!socket_.open()) return fail(XvcSocketFailed, "not connected");
    const uint64_t shiftBits = static_cast<uint64_t>(shiftBytes_) * 8;
    out_.clear();
    sent_ = 0;
    inFlight_.clear();
    replyHave_ = 0;
    bytesInFlight_ = 0;
    uint64_t next = 0;
    while (next < count || !inFlight_.empty()) {
        // The next shifts, as far as the server has shown it copes.
        while (next < count && inFlight_.size() < window_ && (inFlight_.empty() || bytesInFlight_ < MaxBytesInFlight)) {
            const uint64_t bits = cyclesBeforeRise(tms, exitOnLast, next, std::min(shiftBits, count - next), count);
            const std::size_t vector = xvcVectorBytes(bits);
            if (sent_ == out_.size()) {
                out_.clear();
                sent_ = 0;
            }
            const std::size_t at = out_.size();
            out_.resize(at + XvcShift.size() + 4 + 2 * vector, 0);
            uint8_t *bytes = out_.data() + at;
            std::copy(XvcShift.begin(), XvcShift.end(), bytes);
            putLe32(bytes + XvcShift.size(), static_cast<uint32_t>(bits));
            uint8_t *tmsBytes = bytes + XvcShift.size() + 4;
            if (tms != nullptr) bitsToVector(tms, next, bits, tmsBytes);
            if (tms == nullptr && exitOnLast && next + bits == count)
                tmsBytes[(bits - 1) / 8] = static_cast<uint8_t>(1u << ((bits - 1) % 8));
            if (tdi != nullptr) bitsToVector(tdi, next, bits, tmsBytes + vector);
            const std::size_t size = XvcShift.size() + 4 + 2 * vector;
            inFlight_.push_back({next, bits, size});
            bytesInFlight_ += size;
            next += bits;
        }
        if (int32_t result = pump(tdo)) return result;
    }
    return 0;
}

// One wait on the socket and what it then allows: sending the commands not
// yet sent, and receiving the replies of those in flight into tdo.
int32_t XvcClient::pump(uint32_t *tdo) {
    std::string error;
    const bool wantWrite = sent_ < out_.size();
    bool readable = false, writable = false;
    const auto waiting = [this] {
        const std::size_t awaited = inFlight_.empty() ? 0 : xvcVectorBytes(inFlight_.front().bits);
        return "with " + std::to_string(inFlight_.size()) + " shifts awaiting their replies (" +
               std::to_string(replyHave_) + " of " + std::to_string(awaited) + " bytes of the first received)";
    };
    if (int32_t result = wait(wantWrite, waiting, &readable, &writable)) return result;
    if (writable && wantWrite) {
        std::size_t moved = 0;
        switch (socket_.send(out_.data() + sent_, out_.size() - sent_, &moved, &error)) {
        case Io::Done:
        case Io::WouldBlock: break;
        case Io::Closed:
        case Io::Reset: return fail(XvcConnectionLost, "the connection was reset (" + error + ") " + progress());
        case Io::Failed: return fail(XvcSocketFailed, "sending failed (" + error + ") " + progress());
        }
        sent_ += moved;
        bytesSent_ += moved;
    }
    if (!readable) return 0;
    std::size_t got = 0;
    switch (socket_.receive(in_.data(), in_.size(), &got, &error)) {
    case Io::Done:
    case Io::WouldBlock: break;
    case Io::Closed: return fail(XvcConnectionLost, "the server ended the connection " + waiting() + ", " + progress());
    case Io::Reset: return fail(XvcConnectionLost, "the connection was reset (" + error + ") " + progress());
    case Io::Failed: return fail(XvcSocketFailed, "receiving failed (" + error + ") " + progress());
    }
    bytesReceived_ += got;
    for (std::size_t used = 0; used < got;) {
        if (inFlight_.empty())
            return fail(XvcBadAnswer, "the server sent " + std::to_string(got - used) +
                                          " bytes more than the replies of its shifts, " + progress());
        const InFlight &first = inFlight_.front();
        const std::size_t size = xvcVectorBytes(first.bits);
        reply_.resize(size);
        const std::size_t take = std::min(size - replyHave_, got - used);
        std::copy(in_.data() + used, in_.data() + used + take, reply_.data() + replyHave_);
        used += take;
        replyHave_ += take;
        if (replyHave_ < size) break;
        if (tdo != nullptr) vectorToBits(reply_.data(), first.bits, tdo, first.firstBit);
        if (options_.watch != nullptr) options_.watch->cyclesMoved += first.bits;
        bytesInFlight_ -= first.commandBytes;
        inFlight_.pop_front();
        replyHave_ = 0;
        // A whole reply: the server copes with one more ahead.
        window_ = std::min(window_ + 1, MaxShiftsInFlight);
    }
    return 0;
}

// Waits until the socket can receive (or send, with wantWrite), a slice at a
// time so that the watch is seen; 0, or the failure once the watch says so
// or nothing could move for the progress timeout. waiting() says what the
// client waits for, in the failure's text.
int32_t XvcClient::wait(bool wantWrite, const std::function<std::string()> &waiting, bool *readable, bool *writable) {
    const Clock::time_point limit = Clock::now() + std::chrono::milliseconds(options_.progressTimeoutMs);
    std::string error;
    for (;;) {
        if (options_.watch != nullptr && options_.watch->interrupted)
            return fail(XvcInterrupted, "interrupted " + waiting() + ", " + progress());
        if (options_.watch != nullptr && options_.watch->pastDeadline())
            return fail(XvcDeadlinePassed, "the run's deadline passed " + waiting() + ", " + progress());
        if (Clock::now() >= limit)
            return fail(XvcTimedOut, "no byte moved for " + std::to_string(options_.progressTimeoutMs) +
                                         " ms (the progress timeout) " + waiting() + ", " + progress());
        if (!socket_.waitFor(true, wantWrite, WatchSliceMs, readable, writable, &error))
            return fail(XvcSocketFailed, "waiting for the socket failed (" + error + ") " + progress());
        if (*readable || *writable) return 0;
    }
}

}  // namespace morlo::remote
