// The connection handling of a served board, whatever protocol it speaks:
// listens, serves one client at a time while a few more wait their turn
// (clients beyond that backlog are accepted and closed at once), ends a client
// that sends nothing for the idle timeouts or stops taking its replies, and
// delivers every reply to what arrived before it closes a client. A protocol
// (ServedProtocol) only turns a client's bytes into replies.
//
//   ServerLoop loop;
//   if (!loop.listen(options, &error)) ...;
//   loop.serve(protocol, stop, log, ended, &error);   // until stop is set
//
// Memory stays bounded whatever clients do: the loop stops reading while more
// than MaxPendingReplies replies are unsent, keeps at most options.backlog
// clients waiting, and logs an event that repeats once per client with a
// count of its repeats.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "remote/socket.h"

namespace morlo::remote {

constexpr std::size_t MaxPendingReplies = 1 << 20;

struct ServerOptions {
    std::string address = "127.0.0.1";  // loopback unless told otherwise
    uint16_t port = 0;
    bool once = false;                // serve one client, then end
    int stallTimeoutMs = 60000;       // replies waiting this long with not one byte taken end the client
    int firstByteTimeoutMs = 5000;    // a served client that sends nothing this long is ended (0: never)
    int idleTimeoutMs = 60000;        // ... and one that sends nothing more this long (0: never)
    std::size_t backlog = 4;          // clients waiting their turn; more are turned away
    int socketBufferBytes = 1 << 22;  // each client's socket buffers (a hint the system may lower)
};

// How one client's session ended.
struct ClientAccount {
    std::string peer;
    uint64_t bytesRead = 0;
    uint64_t repliesSent = 0;
    uint64_t tckCycles = 0;
    std::size_t mostPending = 0;  // the most reply bytes the server held unsent
    std::string ending;           // why it ended, in words
    bool protocolError = false;
};

// One client's log: plain lines, and events (a reset, say) that are logged the
// first time and then counted, with the count logged when the client leaves.
class SessionLog {
public:
    using Log = std::function<void(const std::string &)>;
    explicit SessionLog(const Log &log) : log_(log) {}

    void line(const std::string &text) const { log_(text); }
    void event(const char *text);
    // One line for each event that repeated: how many more times it came.
    void summarise();

private:
    struct Repeated {
        const char *text;
        uint64_t more;
    };
    const Log &log_;
    std::vector<Repeated> events_;
};

// What a protocol's bytes did to the session.
enum class Taken : uint8_t {
    More,     // all taken; more may come
    Quit,     // the client said it leaves: the bytes after are not looked at
    Refused,  // a byte outside the protocol: the client is ended (the account says why)
};

// One protocol's side of the sessions: the board it serves and the decoding
// of a client's bytes. A ServerLoop calls it for one client at a time.
class ServedProtocol {
public:
    virtual ~ServedProtocol() = default;
    // A new client: the board as after power-up. The account and the log
    // are the client's until the next begin.
    virtual void begin(ClientAccount *account, SessionLog *log) = 0;
    // Takes size bytes (account->bytesRead were taken before them) and
    // appends their replies; *used is how many it took.
    virtual Taken take(const uint8_t *bytes, std::size_t size, std::vector<uint8_t> *replies, std::size_t *used) = 0;
};

class ServerLoop {
public:
    using Log = SessionLog::Log;
    using ClientEnded = std::function<void(const ClientAccount &)>;

    bool listen(const ServerOptions &options, std::string *error);
    uint16_t port() const { return port_; }

    // Serves clients one after another until stop is set (looked at every
    // 100 ms) or, with once, until the first client has left. log receives
    // one line for each client that comes, waits, is turned away or leaves,
    // and for each event worth telling; ended (may be empty) the account of
    // each client that left. False with a message in *error when the
    // listener fails.
    bool serve(ServedProtocol &protocol, const std::atomic<bool> &stop, const Log &log, const ClientEnded &ended,
               std::string *error);

private:
    struct Waiting {
        Socket socket;
        std::string peer;
        bool waited = false;  // came while another client was served
    };
    class Session;

    void admit(const Log &log, bool serving);

    ServerOptions options_;
    Socket listener_;
    uint16_t port_ = 0;
    std::deque<Waiting> waiting_;
};

}  // namespace morlo::remote
