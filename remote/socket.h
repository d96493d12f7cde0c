// TCP streams for the remote_bitbang client and server: the few socket calls
// they need, the same on Linux (socket_posix.cpp) and on Windows with Winsock
// (socket_windows.cpp). Every socket is non-blocking; waits go through
// waitFor, so that no call can hang for longer than its caller allows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace morlo::remote {

// What a send or a receive did.
enum class Io : uint8_t {
    Done,        // some bytes moved (the count says how many)
    WouldBlock,  // nothing can move now
    Closed,      // receive: the peer ended its stream
    Reset,       // the peer reset or broke the connection
    Failed,      // any other error (the text says which)
};

class Socket {
public:
    Socket() = default;
    ~Socket() { close(); }
    Socket(Socket &&other) noexcept : handle_(other.handle_) { other.handle_ = Invalid; }
    Socket &operator=(Socket &&other) noexcept {
        if (this != &other) {
            close();
            handle_ = other.handle_;
            other.handle_ = Invalid;
        }
        return *this;
    }
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;

    bool open() const { return handle_ != Invalid; }
    void close();

    // Sends or receives up to size bytes; *moved is the count.
    Io send(const uint8_t *bytes, std::size_t size, std::size_t *moved, std::string *error);
    Io receive(uint8_t *bytes, std::size_t size, std::size_t *moved, std::string *error);

    // Waits up to timeoutMs (-1: no limit) until the socket can receive (when
    // wantRead) or send (when wantWrite). False on a failure of the wait;
    // *readable and *writable say what is ready (both false: the time ran out).
    bool waitFor(bool wantRead, bool wantWrite, int timeoutMs, bool *readable, bool *writable, std::string *error);

    // Ends this side's stream (the peer reads its end) and keeps receiving.
    void shutdownSend();

    // The bytes sent but not yet taken by the peer (still in this side's
    // queue); false where the system does not tell.
    bool queuedToSend(std::size_t *bytes) const;

    // Large kernel buffers both ways (a hint the system may lower).
    void setBufferSizes(int bytes);

    // Waits for receiving end only once this many bytes are in (the
    // system's low-water mark); false where the system has none.
    bool setReceiveLowWater(int bytes);

    // Only the platform files construct sockets from their handles.
    using Handle = std::intptr_t;
    static constexpr Handle Invalid = -1;
    explicit Socket(Handle handle) : handle_(handle) {}
    Handle handle() const { return handle_; }

private:
    Handle handle_ = Invalid;
};

// One socket of a wait on several: what is wanted of it, and what is ready.
struct SocketWait {
    Socket *socket = nullptr;
    bool wantRead = false;
    bool wantWrite = false;
    bool readable = false;
    bool writable = false;
};

// Waits up to timeoutMs (-1: no limit) until one of the sockets is ready as
// wanted; as Socket::waitFor for each. False on a failure of the wait.
bool waitForAny(SocketWait *waits, std::size_t count, int timeoutMs, std::string *error);

// What a connect did.
enum class Connect : uint8_t { Done, Refused, TimedOut, NoAddress, Failed };

// Connects to host:port within timeoutMs, with TCP_NODELAY set. The error
// text says what went wrong.
Connect connectTo(const std::string &host, uint16_t port, int timeoutMs, Socket *socket, std::string *error);

// What a connect that did not get Done says, with connectTo's error text.
inline std::string connectFailure(Connect outcome, const std::string &error) {
    switch (outcome) {
    case Connect::Done: break;
    case Connect::Refused: return "connection refused (" + error + ")";
    case Connect::TimedOut: return "no answer to the connect: " + error;
    case Connect::NoAddress: return "no address for the host: " + error;
    case Connect::Failed: break;
    }
    return "the connect failed: " + error;
}

// host:port as the wires name an endpoint, an IPv6 address in brackets.
inline std::string endpointText(const std::string &host, uint16_t port) {
    return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

// Listens on address:port (port 0: a free port, *boundPort says which).
bool listenOn(const std::string &address, uint16_t port, Socket *listener, uint16_t *boundPort, std::string *error);

// Accepts one waiting client (the listener must be readable), with
// TCP_NODELAY set; *peer is "address:port".
bool acceptFrom(Socket &listener, Socket *client, std::string *peer, std::string *error);

}  // namespace morlo::remote
