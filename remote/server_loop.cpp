#include "remote/server_loop.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace morlo::remote {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t ReadSize = 1 << 20;
constexpr int PollMs = 100;
constexpr int AcceptsAtOnce = 64;

bool reached(Clock::time_point since, Clock::time_point now, int timeoutMs) {
    return timeoutMs > 0 && now - since >= std::chrono::milliseconds(timeoutMs);
}

}  // namespace

void SessionLog::event(const char *text) {
    for (Repeated &known : events_)
        if (std::strcmp(known.text, text) == 0) {
            ++known.more;
            return;
        }
    events_.push_back({text, 0});
    log_(text);
}

void SessionLog::summarise() {
    for (const Repeated &known : events_)
        if (known.more > 0)
            log_(std::string(known.text) + " (and " + std::to_string(known.more) + " times more from this client)");
    events_.clear();
}

// One client being served: its socket, the replies not yet sent, and the
// times that decide when it is ended.
class ServerLoop::Session {
public:
    Session(ServerLoop &loop, ServedProtocol &protocol, Socket socket, ClientAccount *account)
        : loop_(loop), protocol_(protocol), socket_(std::move(socket)), account_(*account) {
        in_.resize(ReadSize);
    }

    void run(const std::atomic<bool> &stop, const Log &log);

private:
    bool flush(std::string *error, bool *moved);
    void take(std::size_t size);
    std::size_t pending() const { return out_.size() - sent_; }

    ServerLoop &loop_;
    ServedProtocol &protocol_;
    Socket socket_;
    ClientAccount &account_;
    bool reading_ = true;  // false once the client ended its stream, said it leaves or broke the protocol
    std::vector<uint8_t> in_;
    std::vector<uint8_t> out_;
    std::size_t sent_ = 0;
};

void ServerLoop::Session::run(const std::atomic<bool> &stop, const Log &log) {
    const ServerOptions &options = loop_.options_;
    const Clock::time_point start = Clock::now();
    Clock::time_point lastIn = start;     // the last byte from the client
    Clock::time_point lastTaken = start;  // the last time the client took a reply, or had none waiting
    uint64_t received = 0;
    constexpr std::size_t NotKnown = SIZE_MAX;
    std::size_t lastQueued = NotKnown;  // sent but not yet taken, when last looked at
    std::string error;
    for (;;) {
        if (stop) return void(account_.ending = "the server was stopped");
        // Every reply to what arrived goes out before the client is closed.
        if (!reading_ && pending() == 0) return;
        // No more reading while too many replies wait: the client's own
        // flood then stops in its socket, not in the server's memory.
        SocketWait waits[2] = {{&socket_, reading_ && pending() < MaxPendingReplies, pending() > 0},
                               {&loop_.listener_, true, false}};
        if (!waitForAny(waits, 2, PollMs, &error))
            return void(account_.ending = "waiting for the client failed: " + error);
        if (waits[1].readable) loop_.admit(log, true);
        // A slow reader is judged by whether it takes replies at all: a send
        // is tried on every turn, not only when the socket reports room (a
        // slow reader frees room a little at a time, less than the system
        // waits for before it says so), and where the system tells how much
        // of what was sent the client has not taken yet, that going down is
        // progress too (the room freed may be too little for a send).
        const Clock::time_point now = Clock::now();
        bool moved = false;
        if (pending() > 0 && !flush(&error, &moved))
            return void(account_.ending = "sending to the client failed: " + error);
        if (moved || pending() == 0) {
            lastTaken = now;
            lastQueued = NotKnown;
        } else if (std::size_t queued = 0; socket_.queuedToSend(&queued)) {
            if (queued < lastQueued && lastQueued != NotKnown) lastTaken = now;
            lastQueued = queued;
        }
        if (reached(lastTaken, now, options.stallTimeoutMs))
            return void(account_.ending = "the client left " + std::to_string(pending()) + " replies unread for " +
                                          std::to_string(options.stallTimeoutMs) + " ms");
        if (reading_ && pending() == 0) {
            if (received == 0 && reached(start, now, options.firstByteTimeoutMs))
                return void(account_.ending = "the client sent nothing for " +
                                              std::to_string(options.firstByteTimeoutMs) +
                                              " ms (the first-byte timeout)");
            if (received > 0 && reached(lastIn, now, options.idleTimeoutMs))
                return void(account_.ending = "the client sent nothing more for " +
                                              std::to_string(options.idleTimeoutMs) + " ms (the idle timeout)");
        }
        if (!waits[0].readable || !reading_) continue;
        std::size_t got = 0;
        switch (socket_.receive(in_.data(), in_.size(), &got, &error)) {
        case Io::Done:
            lastIn = now;
            received += got;
            take(got);
            break;
        case Io::WouldBlock: break;
        case Io::Closed:
            reading_ = false;
            account_.ending = "the client ended the connection";
            break;
        case Io::Reset:
        case Io::Failed: return void(account_.ending = "the connection failed: " + error);
        }
        if (account_.protocolError) return;
    }
}

void ServerLoop::Session::take(std::size_t size) {
    std::size_t used = 0;
    const Taken taken = protocol_.take(in_.data(), size, &out_, &used);
    account_.bytesRead += used;
    account_.mostPending = std::max(account_.mostPending, pending());
    switch (taken) {
    case Taken::More: break;
    case Taken::Quit: reading_ = false; break;
    case Taken::Refused:
        reading_ = false;
        account_.protocolError = true;
        break;
    }
}

bool ServerLoop::Session::flush(std::string *error, bool *moved) {
    std::size_t count = 0;
    const Io io = socket_.send(out_.data() + sent_, pending(), &count, error);
    if (io == Io::Reset || io == Io::Failed) return false;
    *moved = count > 0;
    sent_ += count;
    account_.repliesSent += count;
    if (sent_ == out_.size()) {
        out_.clear();
        sent_ = 0;
    }
    return true;
}

bool ServerLoop::listen(const ServerOptions &options, std::string *error) {
    options_ = options;
    return listenOn(options_.address, options_.port, &listener_, &port_, error);
}

// Accepts the clients that knock (the listener is readable), a bounded number
// at a time, so that the system's own queue stays short: each waits its turn,
// or is turned away when the backlog is full.
void ServerLoop::admit(const Log &log, bool serving) {
    std::string error;
    for (int accepted = 0; accepted < AcceptsAtOnce; ++accepted) {
        if (accepted > 0) {
            bool readable = false, writable = false;
            if (!listener_.waitFor(true, false, 0, &readable, &writable, &error) || !readable) return;
        }
        Waiting client;
        if (!acceptFrom(listener_, &client.socket, &client.peer, &error)) {
            log("a client could not be accepted: " + error);
            return;
        }
        // Not serving, the first one waiting is the next served, not part of the backlog.
        const bool busy = serving || !waiting_.empty();
        if (waiting_.size() >= options_.backlog + (serving ? 0 : 1)) {
            log("client " + client.peer + " turned away: " + std::to_string(options_.backlog) +
                " clients wait already (the backlog)");
            continue;  // closed as it goes out of scope
        }
        client.socket.setBufferSizes(options_.socketBufferBytes);
        client.waited = busy;
        if (busy)
            log("client " + client.peer + " connected; it waits while another client is served (" +
                std::to_string(waiting_.size() + 1) + " waiting)");
        waiting_.push_back(std::move(client));
    }
}

bool ServerLoop::serve(ServedProtocol &protocol, const std::atomic<bool> &stop, const Log &log,
                       const ClientEnded &ended, std::string *error) {
    bool served = true;
    while (!stop) {
        if (waiting_.empty()) {
            bool readable = false, writable = false;
            if (!listener_.waitFor(true, false, PollMs, &readable, &writable, error)) {
                served = false;
                break;
            }
            if (readable) admit(log, false);
            continue;
        }
        Waiting next = std::move(waiting_.front());
        waiting_.pop_front();
        ClientAccount account;
        account.peer = next.peer;
        log(next.waited ? "client " + account.peer + " is served now" : "client " + account.peer + " connected");
        SessionLog sessionLog(log);
        protocol.begin(&account, &sessionLog);
        Session(*this, protocol, std::move(next.socket), &account).run(stop, log);
        sessionLog.summarise();
        log("client " + account.peer + " left: " + account.ending + " (" + std::to_string(account.bytesRead) +
            " bytes read, " + std::to_string(account.tckCycles) + " TCK cycles, " +
            std::to_string(account.repliesSent) + " replies sent)");
        if (ended) ended(account);
        if (options_.once) break;
    }
    waiting_.clear();
    return served;
}

}  // namespace morlo::remote
