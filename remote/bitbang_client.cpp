#include "remote/bitbang_client.h"

#include <algorithm>

#include "remote/bitbang_protocol.h"
#include "sim/bit_register.h"

namespace morlo::remote {
namespace {

// Cycles encoded per write: large writes, yet replies come back while the
// next batch is built.
constexpr uint64_t CyclesPerWrite = 16384;
constexpr std::size_t ReadSize = 65536;
constexpr int SocketBufferBytes = 1 << 20;

struct CodeMeaning {
    int32_t code;
    const char *meaning;
};
constexpr CodeMeaning Meanings[] = {
    {RemoteConnectFailed, "the remote_bitbang server could not be reached"},
    {RemoteConnectionLost, "the remote_bitbang server ended or reset the connection"},
    {RemoteBadReply, "the remote_bitbang server answered a byte that is not '0' or '1'"},
    {RemoteTimedOut, "the remote_bitbang server moved no byte within the progress timeout"},
    {RemoteSocketFailed, "the connection to the remote_bitbang server failed"},
};

}  // namespace

const char *remoteResultMeaning(int32_t code) {
    for (const CodeMeaning &known : Meanings)
        if (known.code == code) return known.meaning;
    return nullptr;
}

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
    endpoint_ = (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
    std::string error;
    switch (connectTo(host, port, options_.connectTimeoutMs, &socket_, &error)) {
    case Connect::Done: break;
    case Connect::Refused: return fail(RemoteConnectFailed, "connection refused (" + error + ")");
    case Connect::TimedOut: return fail(RemoteConnectFailed, "no answer to the connect: " + error);
    case Connect::NoAddress: return fail(RemoteConnectFailed, "no address for the host: " + error);
    case Connect::Failed: return fail(RemoteConnectFailed, "the connect failed: " + error);
    }
    socket_.setBufferSizes(SocketBufferBytes);
    out_.reserve(CyclesPerWrite * 3);
    in_.resize(ReadSize);
    return 0;
}

std::string BitbangClient::progress() const {
    return "after " + std::to_string(bytesSent_) + " bytes sent and " + std::to_string(repliesReceived_) +
           " replies received";
}

int32_t BitbangClient::fail(int32_t code, const std::string &what) {
    failed_ = code;
    failure_ = endpoint_ + ": " + what;
    socket_.close();
    return code;
}

// Sends count cycles, cycle(i) giving TMS and TDI of cycle i, with TDO
// sampled on each when sampled (into tdo, when not null), writing and reading
// at once until every reply is in.
template <typename Cycle>
int32_t BitbangClient::transfer(uint64_t count, bool sampled, Cycle cycle, uint32_t *tdo) {
    if (failed_ != 0) return failed_;
    if (!socket_.open()) return fail(RemoteSocketFailed, "not connected");
    uint64_t encoded = 0, asked = 0, answered = 0;
    std::size_t sentOfBatch = 0;
    out_.clear();
    std::string error;
    while (encoded < count || sentOfBatch < out_.size() || answered < asked) {
        if (sentOfBatch == out_.size() && encoded < count) {
            // The next batch, as far as the replies in flight allow.
            out_.clear();
            sentOfBatch = 0;
            uint64_t room = CyclesPerWrite;
            if (sampled) room = std::min<uint64_t>(room, options_.repliesInFlight - (asked - answered));
            for (const uint64_t end = std::min(count, encoded + room); encoded < end; ++encoded) {
                bool tms = false, tdi = false;
                cycle(encoded, &tms, &tdi);
                out_.push_back(pinByte(false, tms, tdi));
                if (sampled) out_.push_back(ReadTdo), ++asked;
                out_.push_back(pinByte(true, tms, tdi));
            }
        }
        const bool wantWrite = sentOfBatch < out_.size();
        const bool wantRead = answered < asked;
        bool readable = false, writable = false;
        if (!socket_.waitFor(wantRead, wantWrite, options_.progressTimeoutMs, &readable, &writable, &error))
            return fail(RemoteSocketFailed, "waiting for the socket failed (" + error + ") " + progress());
        if (!readable && !writable)
            return fail(RemoteTimedOut, "no byte moved for " + std::to_string(options_.progressTimeoutMs) +
                                            " ms (the progress timeout) " + progress() + ", " +
                                            std::to_string(asked - answered) + " replies awaited");
        if (readable) {
            std::size_t got = 0;
            const std::size_t wanted = static_cast<std::size_t>(std::min<uint64_t>(in_.size(), asked - answered));
            switch (socket_.receive(in_.data(), wanted, &got, &error)) {
            case Io::Done: break;
            case Io::WouldBlock: break;
            case Io::Closed:
                return fail(RemoteConnectionLost, "the server ended the connection " + progress() + ", " +
                                                      std::to_string(asked - answered) + " replies awaited");
            case Io::Reset: return fail(RemoteConnectionLost, "the connection was reset (" + error + ") " + progress());
            case Io::Failed: return fail(RemoteSocketFailed, "receiving failed (" + error + ") " + progress());
            }
            for (std::size_t i = 0; i < got; ++i, ++answered, ++repliesReceived_) {
                const uint8_t reply = in_[i];
                if (reply != ReplyLow && reply != ReplyHigh)
                    return fail(RemoteBadReply, "reply " + std::to_string(repliesReceived_ + 1) + " is " +
                                                    describeByte(reply) + ", not '0' or '1', " + progress());
                if (tdo != nullptr) sim::setBitAt(tdo, answered, reply == ReplyHigh);
            }
        }
        if (writable && wantWrite) {
            std::size_t moved = 0;
            switch (socket_.send(out_.data() + sentOfBatch, out_.size() - sentOfBatch, &moved, &error)) {
            case Io::Done:
            case Io::WouldBlock: break;
            case Io::Closed:
            case Io::Reset: return fail(RemoteConnectionLost, "the connection was reset (" + error + ") " + progress());
            case Io::Failed: return fail(RemoteSocketFailed, "sending failed (" + error + ") " + progress());
            }
            sentOfBatch += moved;
            bytesSent_ += moved;
        }
    }
    return 0;
}

int32_t BitbangClient::clockTms(const uint32_t *tms, uint32_t count) {
    return transfer(
        count, false,
        [tms](uint64_t i, bool *tmsBit, bool *tdiBit) {
            *tmsBit = sim::bitAt(tms, i);
            *tdiBit = false;
        },
        nullptr);
}

int32_t BitbangClient::shift(const uint32_t *tdi, uint64_t count, uint32_t *tdo) {
    return transfer(
        count, tdo != nullptr,
        [tdi, count](uint64_t i, bool *tmsBit, bool *tdiBit) {
            *tmsBit = i + 1 == count;
            *tdiBit = sim::bitAt(tdi, i);
        },
        tdo);
}

int32_t BitbangClient::sendAll(const uint8_t *bytes, std::size_t size) {
    if (failed_ != 0) return failed_;
    std::string error;
    for (std::size_t sent = 0; sent < size;) {
        bool readable = false, writable = false;
        if (!socket_.waitFor(false, true, options_.progressTimeoutMs, &readable, &writable, &error))
            return fail(RemoteSocketFailed, "waiting for the socket failed (" + error + ") " + progress());
        if (!writable)
            return fail(RemoteTimedOut, "no byte moved for " + std::to_string(options_.progressTimeoutMs) +
                                            " ms (the progress timeout) " + progress());
        std::size_t moved = 0;
        const Io io = socket_.send(bytes + sent, size - sent, &moved, &error);
        if (io == Io::Reset || io == Io::Closed)
            return fail(RemoteConnectionLost, "the connection was reset (" + error + ") " + progress());
        if (io == Io::Failed) return fail(RemoteSocketFailed, "sending failed (" + error + ") " + progress());
        sent += moved;
        bytesSent_ += moved;
    }
    return 0;
}

int32_t BitbangClient::setResets(bool trst, bool srst) {
    const uint8_t byte = static_cast<uint8_t>(ResetFirst + (trst ? 2 : 0) + (srst ? 1 : 0));
    return sendAll(&byte, 1);
}

}  // namespace morlo::remote
