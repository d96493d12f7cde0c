#include "remote/bitbang_client.h"

#include <algorithm>
#include <chrono>

#include "remote/bitbang_protocol.h"
#include "sim/bit_register.h"
#include "sim/code_meanings.h"

namespace morlo::remote {
namespace {

// Cycles encoded per write: large writes, yet replies come back while the
// next batch is built.
constexpr uint64_t CyclesPerWrite = 16384;
constexpr std::size_t ReadSize = 65536;
constexpr int SocketBufferBytes = 1 << 20;
// The longest single wait with a watch: how soon an interrupt is seen.
constexpr int WatchSliceMs = 50;
// How long finish waits for the server to close after the client's 'Q'.
constexpr int FinishWaitMs = 500;
// Against a slow server: the most replies awaited at once before the client
// wakes, and the longest it lets fewer gather.
constexpr uint64_t LowWaterReplies = 4096;
constexpr int GatherMs = 5;

constexpr sim::CodeMeaning Meanings[] = {
    {RemoteConnectFailed, "the remote_bitbang server could not be reached"},
    {RemoteConnectionLost, "the remote_bitbang server ended or reset the connection"},
    {RemoteBadReply, "the remote_bitbang server answered a byte that is not '0' or '1'"},
    {RemoteTimedOut, "the remote_bitbang server moved no byte within the progress timeout"},
    {RemoteSocketFailed, "the connection to the remote_bitbang server failed"},
    {RemoteInterrupted, "the run was interrupted while it waited for the remote_bitbang server"},
    {RemoteDeadlinePassed, "the run's deadline passed while it waited for the remote_bitbang server"},
    {RemoteUnrequestedReply, "the remote_bitbang server sent bytes that were not asked for"},
};

}  // namespace

const char *remoteResultMeaning(int32_t code) { return sim::meaningIn(Meanings, code); }

BitbangClient::~BitbangClient() {
    if (!socket_.open() || failed_ != 0) return;
    // A parting word, not waited for: the close that follows ends the stream
    // for a server that ignores it.
    const uint8_t quit = Quit;
    std::size_t moved = 0;
    std::string ignored;
    socket_.send(&quit, 1, &moved, &ignored);
}

int32_t BitbangClient::connect(const std::string &host, uint16_t port, const ClientOptions &options) {
    options_ = options;
    options_.repliesInFlight = std::max<uint32_t>(options_.repliesInFlight, 1);
    endpoint_ = endpointText(host, port);
    std::string error;
    const Connect outcome = connectTo(host, port, options_.connectTimeoutMs, &socket_, &error);
    if (outcome != Connect::Done) return fail(RemoteConnectFailed, connectFailure(outcome, error));
    socket_.setBufferSizes(SocketBufferBytes);
    out_.resize(CyclesPerWrite * 3);
    in_.resize(ReadSize);
    return 0;
}

std::string BitbangClient::progress() const {
    return "after " + std::to_string(bytesSent_) + " bytes sent and " + std::to_string(repliesReceived_) +
           " replies received";
}

// A server that never answered may be serving another client: this one
// then waits in its backlog, or was turned away.
std::string BitbangClient::busyNote() const {
    return repliesReceived_ == 0 ? " (nothing came back: the server may be busy with another client)" : "";
}

int32_t BitbangClient::unrequested(std::size_t count) {
    return fail(RemoteUnrequestedReply, std::to_string(count) + " unrequested bytes after reply " +
                                            std::to_string(repliesReceived_) +
                                            " (the replies after them would be out of step) " + progress());
}

int32_t BitbangClient::finish() {
    if (failed_ != 0) return failed_;
    if (!socket_.open()) return fail(RemoteSocketFailed, "not connected");
    // 'Q' and the end of this side's stream: a server then closes its side,
    // and whatever came before that is a byte nobody asked for.
    out_[0] = Quit;
    std::size_t sent = 0;
    uint64_t none = 0;
    lastMoved_ = std::chrono::steady_clock::now();
    while (sent < 1)
        if (int32_t result = pump(1, &sent, 0, &none, nullptr)) return result;
    socket_.shutdownSend();
    using Clock = std::chrono::steady_clock;
    for (const Clock::time_point end = Clock::now() + std::chrono::milliseconds(FinishWaitMs); Clock::now() < end;) {
        bool readable = false, writable = false;
        std::string error;
        if (!socket_.waitFor(true, false, FinishWaitMs, &readable, &writable, &error) || !readable) break;
        std::size_t got = 0;
        const Io io = socket_.receive(in_.data(), in_.size(), &got, &error);
        if (io == Io::Done) return unrequested(got);
        if (io != Io::WouldBlock) break;  // the server closed: nothing came unasked
    }
    socket_.close();
    return 0;
}

int32_t BitbangClient::fail(int32_t code, const std::string &what) {
    failed_ = code;
    failure_ = endpoint_ + ": " + what;
    socket_.close();
    return code;
}

// The run's watch: a failure once it was interrupted or its deadline passed.
int32_t BitbangClient::watched() {
    sim::WireWatch *watch = options_.watch;
    if (watch == nullptr) return 0;
    if (watch->interrupted) return fail(RemoteInterrupted, "the run was interrupted " + progress());
    if (watch->pastDeadline()) return fail(RemoteDeadlinePassed, "the run's deadline passed " + progress());
    return 0;
}

// Waits until the socket can receive (wantRead) or send (wantWrite): no byte
// moved for the progress timeout fails, and with a watch the wait goes in
// short slices, so that an interrupt or the deadline ends it soon. While the
// socket waits for a low-water mark of replies, the wait ends after
// GatherMs at the latest with *readable set, so that a trickle is read in
// gathered pieces rather than one wake-up per byte.
int32_t BitbangClient::wait(bool wantRead, bool wantWrite, uint64_t awaited, bool *readable, bool *writable) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point limit = lastMoved_ + std::chrono::milliseconds(options_.progressTimeoutMs);
    std::string error;
    for (;;) {
        if (int32_t result = watched()) return result;
        const Clock::time_point now = Clock::now();
        Clock::time_point until = limit;
        if (options_.watch != nullptr)
            until = std::min({until, now + std::chrono::milliseconds(WatchSliceMs), options_.watch->deadline});
        const bool gathering = wantRead && lowWater_ > 1;
        if (gathering) until = std::min(until, now + std::chrono::milliseconds(GatherMs));
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
        if (left <= 0 && until == limit)
            return fail(RemoteTimedOut, "no byte moved for " + std::to_string(options_.progressTimeoutMs) +
                                            " ms (the progress timeout) " + progress() + ", " +
                                            std::to_string(awaited) + " replies awaited" + busyNote());
        if (!socket_.waitFor(wantRead, wantWrite, static_cast<int>(std::max<int64_t>(left, 0)), readable, writable,
                             &error))
            return fail(RemoteSocketFailed, "waiting for the socket failed (" + error + ") " + progress());
        if (*readable || *writable) return 0;
        if (gathering && Clock::now() >= now + std::chrono::milliseconds(GatherMs)) {
            *readable = true;  // what came below the mark
            return 0;
        }
    }
}

// The low-water mark for awaited replies: the socket wakes the client once
// that many are in, never more than are awaited (which the server is bound
// to send); 1 when none are awaited, so that an unasked byte is seen at once.
void BitbangClient::setLowWater(uint64_t awaited) {
    if (!lowWaterWorks_) return;
    const int wanted = awaited == 0 ? 1 : static_cast<int>(std::min<uint64_t>(awaited, LowWaterReplies));
    if (wanted == lowWater_ || (wanted > lowWater_ && lowWater_ > 1 && wanted < 2 * lowWater_)) return;
    lowWaterWorks_ = socket_.setReceiveLowWater(wanted);
    lowWater_ = lowWaterWorks_ ? wanted : 1;
}

// One wait on the socket and what it then allows: sending bytes [*sent, size)
// of out_, and receiving up to awaited replies, bit *answered on into tdo
// (when not null).
int32_t BitbangClient::pump(std::size_t size, std::size_t *sent, uint64_t awaited, uint64_t *answered, uint32_t *tdo) {
    std::string error;
    const bool wantWrite = *sent < size;
    bool readable = false, writable = false;
    // Always read, awaited replies or not: a byte that comes unasked puts
    // every reply after it out of step, and must be seen.
    setLowWater(awaited);
    if (int32_t result = wait(true, wantWrite, awaited, &readable, &writable)) return result;
    if (readable) {
        std::size_t got = 0;
        switch (socket_.receive(in_.data(), in_.size(), &got, &error)) {
        case Io::Done:
        case Io::WouldBlock: break;
        case Io::Closed:
            return fail(RemoteConnectionLost, "the server ended the connection " + progress() + ", " +
                                                  std::to_string(awaited) + " replies awaited" + busyNote());
        case Io::Reset:
            return fail(RemoteConnectionLost, "the connection was reset (" + error + ") " + progress() + busyNote());
        case Io::Failed: return fail(RemoteSocketFailed, "receiving failed (" + error + ") " + progress());
        }
        if (got > 0) lastMoved_ = std::chrono::steady_clock::now();
        const std::size_t replies = static_cast<std::size_t>(std::min<uint64_t>(got, awaited));
        for (std::size_t i = 0; i < replies; ++i) {
            const uint8_t reply = in_[i];
            if ((reply & 0xFEu) != ReplyLow) {
                repliesReceived_ += i;
                return fail(RemoteBadReply, "reply " + std::to_string(repliesReceived_ + 1) + " is " +
                                                describeByte(reply) + ", not '0' or '1', " + progress());
            }
            if (tdo != nullptr) sim::setBitAt(tdo, *answered + i, (reply & 1u) != 0);
        }
        *answered += replies;
        repliesReceived_ += replies;
        if (got > replies) return unrequested(got - replies);
    }
    if (writable && wantWrite) {
        std::size_t moved = 0;
        switch (socket_.send(out_.data() + *sent, size - *sent, &moved, &error)) {
        case Io::Done:
        case Io::WouldBlock: break;
        case Io::Closed:
        case Io::Reset: return fail(RemoteConnectionLost, "the connection was reset (" + error + ") " + progress());
        case Io::Failed: return fail(RemoteSocketFailed, "sending failed (" + error + ") " + progress());
        }
        *sent += moved;
        bytesSent_ += moved;
        if (moved > 0) lastMoved_ = std::chrono::steady_clock::now();
    }
    return 0;
}

// Sends count cycles, lowByte(i) giving cycle i's byte with TCK low (TMS and
// TDI), with TDO sampled on each when sampled (into tdo, when not null),
// writing batches and reading replies at once until every reply is in.
template <typename LowByte>
int32_t BitbangClient::transfer(uint64_t count, bool sampled, LowByte lowByte, uint32_t *tdo) {
    if (failed_ != 0) return failed_;
    if (!socket_.open()) return fail(RemoteSocketFailed, "not connected");
    lastMoved_ = std::chrono::steady_clock::now();
    uint64_t encoded = 0, asked = 0, answered = 0, batchFirst = 0, counted = 0;
    std::size_t batch = 0, sent = 0;
    const std::size_t bytesPerCycle = sampled ? 3 : 2;
    while (encoded < count || sent < batch || answered < asked) {
        if (sent == batch && encoded < count) {
            // The next batch, as far as the replies in flight allow.
            uint64_t room = CyclesPerWrite;
            if (sampled) room = std::min<uint64_t>(room, options_.repliesInFlight - (asked - answered));
            batchFirst = encoded;
            uint8_t *byte = out_.data();
            for (const uint64_t end = std::min(count, encoded + room); encoded < end; ++encoded) {
                const uint8_t low = lowByte(encoded);
                *byte++ = low;
                if (sampled) *byte++ = ReadTdo;
                *byte++ = static_cast<uint8_t>(low + pinByte(true, false, false) - pinByte(false, false, false));
            }
            batch = static_cast<std::size_t>(byte - out_.data());
            sent = 0;
            if (sampled) asked = encoded;
        }
        if (int32_t result = pump(batch, &sent, asked - answered, &answered, tdo)) return result;
        if (options_.watch != nullptr) {
            // The cycles whose bytes have all gone out.
            const uint64_t cycles = batchFirst + sent / bytesPerCycle;
            options_.watch->cyclesMoved += cycles - counted;
            counted = cycles;
        }
    }
    return 0;
}

int32_t BitbangClient::clockTms(const uint32_t *tms, uint32_t count) {
    return transfer(
        count, false, [tms](uint64_t i) { return pinByte(false, sim::bitAt(tms, i), false); }, nullptr);
}

int32_t BitbangClient::shift(const uint32_t *tdi, uint64_t count, uint32_t *tdo) {
    return transfer(
        count, tdo != nullptr, [tdi, count](uint64_t i) { return pinByte(false, i + 1 == count, sim::bitAt(tdi, i)); },
        tdo);
}

int32_t BitbangClient::setResets(bool trst, bool srst) {
    if (failed_ != 0) return failed_;
    if (!socket_.open()) return fail(RemoteSocketFailed, "not connected");
    out_[0] = static_cast<uint8_t>(ResetFirst + (trst ? 2 : 0) + (srst ? 1 : 0));
    uint64_t none = 0;
    lastMoved_ = std::chrono::steady_clock::now();
    for (std::size_t sent = 0; sent < 1;)
        if (int32_t result = pump(1, &sent, 0, &none, nullptr)) return result;
    return 0;
}

}  // namespace morlo::remote
