// The TCP streams on Windows: Winsock 2, non-blocking, waited on with select.
#ifdef _WIN32

// Winsock's headers come before windows.h, which would bring the old ones.
#  include <winsock2.h>
#  include <ws2tcpip.h>

#  include <windows.h>

#  include <string>

#  include "remote/socket.h"

namespace morlo::remote {
namespace {

// Connects the system completes before the server accepts them: a burst of
// clients is accepted (and turned away, beyond the server's backlog) rather
// than left to retry their connects.
constexpr int ListenQueue = 64;

// Turns a Winsock or Windows error code into text that fits inside a longer message.
std::string systemError(int code) {
    char text[256] = {};
    // FORMAT_MESSAGE_IGNORE_INSERTS leaves placeholders such as %1 in the text; no arguments are
    // passed here to fill them.
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
    std::string message(text, length);
    // System messages end in a full stop and a line break, which would split texts such as
    // connectFailure's "connection refused (...)".
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    // FormatMessageA returns length 0 for a code it has no text for; the number is then given
    // instead.
    return message.empty() ? "Winsock error " + std::to_string(code) : message;
}

// Winsock is started once for the process and left running until it ends.
bool started(std::string *error) {
    // The static's initializer runs once, even with several threads calling, and its code is kept:
    // after a failed start, each later call fails with the same reason.
    static const int code = [] {
        WSADATA data;
        // WSAStartup returns its error directly; WSAGetLastError cannot be relied on before
        // Winsock runs.
        return WSAStartup(MAKEWORD(2, 2), &data);
    }();
    if (code != 0) *error = "Winsock does not start: " + systemError(code);
    return code == 0;
}

// Invalid (-1) and INVALID_SOCKET (all bits set) convert into each other, so Socket's own test for
// an open handle holds here too.
SOCKET raw(Socket::Handle handle) { return static_cast<SOCKET>(handle); }

// The counterpart of the Linux prepare: non-blocking mode and no Nagle delay. On false,
// WSAGetLastError has the reason.
bool prepare(SOCKET s) {
    u_long on = 1;
    const BOOL noDelay = TRUE;
    return ioctlsocket(s, FIONBIO, &on) == 0 &&
           setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&noDelay), sizeof noDelay) == 0;
}

std::string addressText(const sockaddr *address) {
    char host[NI_MAXHOST], service[NI_MAXSERV];
    // Winsock checks the length against the family, so it is chosen by sa_family.
    const int size = address->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    if (getnameinfo(address, size, host, sizeof host, service, sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return "?";
    return address->sa_family == AF_INET6 ? "[" + std::string(host) + "]:" + service
                                          : std::string(host) + ":" + service;
}

// Makes one attempt at one address. It runs its own select rather than waitFor, because it has to
// tell a failed connect from a made one.
Connect tryConnect(const addrinfo &address, int timeoutMs, Socket *socket, std::string *error) {
    const SOCKET s = ::socket(address.ai_family, address.ai_socktype, address.ai_protocol);
    if (s == INVALID_SOCKET) return *error = systemError(WSAGetLastError()), Connect::Failed;
    // The candidate closes the socket on each early return below.
    Socket candidate(static_cast<Socket::Handle>(s));
    if (!prepare(s)) return *error = systemError(WSAGetLastError()), Connect::Failed;
    if (::connect(s, address.ai_addr, static_cast<int>(address.ai_addrlen)) != 0) {
        const int code = WSAGetLastError();
        // WSAEWOULDBLOCK is how Winsock says that a non-blocking connect is under way; any other
        // code is a final failure.
        if (code != WSAEWOULDBLOCK)
            return *error = systemError(code), code == WSAECONNREFUSED ? Connect::Refused : Connect::Failed;
        // A failed connect shows in the exception set, a made one in the write set.
        fd_set writes, failures;
        FD_ZERO(&writes);
        FD_ZERO(&failures);
        FD_SET(s, &writes);
        FD_SET(s, &failures);
        // select takes seconds and microseconds: 1500 ms becomes 1 s and 500000 us. A negative
        // timeout passes a null pointer instead, which waits without limit.
        timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        // Winsock ignores the first argument, which elsewhere is the highest descriptor plus one.
        const int ready = select(0, nullptr, &writes, &failures, timeoutMs < 0 ? nullptr : &limit);
        if (ready == SOCKET_ERROR) return *error = systemError(WSAGetLastError()), Connect::Failed;
        if (ready == 0) return *error = "no answer within " + std::to_string(timeoutMs) + " ms", Connect::TimedOut;
        int failure = 0;
        int size = sizeof failure;
        // failure starts at 0, so a query that fails leaves the decision to the exception set.
        getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&failure), &size);
        if (FD_ISSET(s, &failures) || failure != 0) {
            // The exception set alone already means that the connect failed. With no code to go
            // with it, it is reported as a refusal.
            if (failure == 0) failure = WSAECONNREFUSED;
            *error = systemError(failure);
            return failure == WSAECONNREFUSED ? Connect::Refused : Connect::Failed;
        }
    }
    *socket = std::move(candidate);
    return Connect::Done;
}

}  // namespace

void Socket::close() {
    if (handle_ == Invalid) return;
    // A Winsock socket is not a C runtime descriptor, so it needs closesocket.
    closesocket(raw(handle_));
    // Marks the handle as gone, so that the destructor or a second close does not close a handle
    // value the system may have given out again.
    handle_ = Invalid;
}

namespace {

// Winsock takes lengths as int, which a size_t may exceed. Larger sizes are cut to 0x40000000
// bytes (1 GiB): a 3 GiB send moves at most the first GiB, and *moved tells the caller where to go
// on.
int chunk(std::size_t size) { return size > 0x40000000u ? 0x40000000 : static_cast<int>(size); }

}  // namespace

Io Socket::send(const uint8_t *bytes, std::size_t size, std::size_t *moved, std::string *error) {
    *moved = 0;
    const int sent = ::send(raw(handle_), reinterpret_cast<const char *>(bytes), chunk(size), 0);
    if (sent != SOCKET_ERROR) return *moved = static_cast<std::size_t>(sent), Io::Done;
    // The code is saved at once, because a later system call, such as the one in systemError, may
    // replace it.
    const int code = WSAGetLastError();
    if (code == WSAEWOULDBLOCK || code == WSAEINTR) return Io::WouldBlock;
    *error = systemError(code);
    // WSAESHUTDOWN is a send after this side's stream was ended; it counts as Reset, as EPIPE does
    // on Linux.
    return code == WSAECONNRESET || code == WSAECONNABORTED || code == WSAESHUTDOWN ? Io::Reset : Io::Failed;
}

Io Socket::receive(uint8_t *bytes, std::size_t size, std::size_t *moved, std::string *error) {
    *moved = 0;
    const int got = ::recv(raw(handle_), reinterpret_cast<char *>(bytes), chunk(size), 0);
    if (got > 0) return *moved = static_cast<std::size_t>(got), Io::Done;
    // 0 is the end of the peer's stream; a receive of size 0 would look the same.
    if (got == 0) return Io::Closed;
    const int code = WSAGetLastError();
    if (code == WSAEWOULDBLOCK || code == WSAEINTR) return Io::WouldBlock;
    *error = systemError(code);
    return code == WSAECONNRESET || code == WSAECONNABORTED ? Io::Reset : Io::Failed;
}

bool Socket::waitFor(bool wantRead, bool wantWrite, int timeoutMs, bool *readable, bool *writable, std::string *error) {
    // The two results start out false and stay so when the wait fails, as waitForAny then returns
    // before it sets them.
    SocketWait wait{this, wantRead, wantWrite};
    const bool waited = waitForAny(&wait, 1, timeoutMs, error);
    *readable = wait.readable;
    *writable = wait.writable;
    return waited;
}

// Closes just the sending direction; the handle stays open for receive and still needs close.
void Socket::shutdownSend() { ::shutdown(raw(handle_), SD_SEND); }

// Winsock does not tell: a slow reader is then judged by the sends alone.
bool Socket::queuedToSend(std::size_t *) const { return false; }

// select overwrites its sets with what is ready, so they are built anew for each call, then read
// back socket by socket.
bool waitForAny(SocketWait *waits, std::size_t count, int timeoutMs, std::string *error) {
    fd_set reads, writes, failures;
    FD_ZERO(&reads);
    FD_ZERO(&writes);
    FD_ZERO(&failures);
    for (std::size_t i = 0; i < count; ++i) {
        const SOCKET s = raw(waits[i].socket->handle());
        if (waits[i].wantRead) FD_SET(s, &reads);
        if (waits[i].wantWrite) FD_SET(s, &writes);
        // Each socket goes into the exception set, whatever is wanted of it. This also keeps the
        // sets from all being empty when count is above 0, which Winsock's select refuses.
        FD_SET(s, &failures);
    }
    // The same split into seconds and microseconds as in tryConnect; the value is not used when
    // timeoutMs is negative.
    timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    // When the time runs out, select returns 0 and leaves the sets empty, so every result below
    // becomes false and the call still returns true.
    const int ready = select(0, &reads, &writes, &failures, timeoutMs < 0 ? nullptr : &limit);
    if (ready == SOCKET_ERROR) return *error = systemError(WSAGetLastError()), false;
    // A failure shows as both, so the next receive or send reports it.
    for (std::size_t i = 0; i < count; ++i) {
        const SOCKET s = raw(waits[i].socket->handle());
        const bool broken = FD_ISSET(s, &failures) != 0;
        // A failure is reported in the wanted direction alone: with wantRead and no wantWrite,
        // readable becomes true and writable stays false.
        waits[i].readable = waits[i].wantRead && (FD_ISSET(s, &reads) != 0 || broken);
        waits[i].writable = waits[i].wantWrite && (FD_ISSET(s, &writes) != 0 || broken);
    }
    return true;
}

void Socket::setBufferSizes(int bytes) {
    // Both results are ignored: if a size is not accepted, the connection goes on with the buffers
    // it has.
    setsockopt(raw(handle_), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char *>(&bytes), sizeof bytes);
    setsockopt(raw(handle_), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char *>(&bytes), sizeof bytes);
}

// Winsock takes no receive low-water mark.
bool Socket::setReceiveLowWater(int) { return false; }

Connect connectTo(const std::string &host, uint16_t port, int timeoutMs, Socket *socket, std::string *error) {
    // Winsock has to run before the first getaddrinfo, which would otherwise fail with
    // WSANOTINITIALISED.
    if (!started(error)) return Connect::Failed;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo *found = nullptr;
    const int code = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    // On Windows getaddrinfo returns Winsock error codes, so systemError can put them into words.
    if (code != 0) return *error = systemError(code), Connect::NoAddress;
    // Stands if the list holds no address; otherwise the last attempt decides the result and the
    // error text.
    Connect result = Connect::NoAddress;
    for (const addrinfo *address = found; address != nullptr; address = address->ai_next) {
        // Each address gets the whole timeoutMs for its attempt.
        result = tryConnect(*address, timeoutMs, socket, error);
        if (result == Connect::Done) break;
    }
    freeaddrinfo(found);
    return result;
}

bool listenOn(const std::string &address, uint16_t port, Socket *listener, uint16_t *boundPort, std::string *error) {
    // Also covers acceptFrom, which does not start Winsock itself: its listener comes from here.
    if (!started(error)) return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    // AI_NUMERICSERV says that the port text is a number, so no service name is looked up.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const int code = getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (code != 0) return *error = address + ": " + systemError(code), false;
    const SOCKET s = ::socket(found->ai_family, found->ai_socktype, found->ai_protocol);
    // Made before s is checked: INVALID_SOCKET becomes Invalid, and the destructor then has
    // nothing to close.
    Socket candidate(static_cast<Socket::Handle>(s));
    // Exclusive use: no other program can bind the same port beside this one.
    const BOOL on = TRUE;
    // Each step runs only if the one before it succeeded, and the exclusive option has to be set
    // before bind to count.
    const bool bound = s != INVALID_SOCKET &&
                       setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char *>(&on), sizeof on) ==
                           0 &&
                       ::bind(s, found->ai_addr, static_cast<int>(found->ai_addrlen)) == 0 &&
                       ::listen(s, ListenQueue) == 0 && prepare(s);
    // Read before freeaddrinfo, which could change the last error. After a success the value is
    // not used.
    const int failure = WSAGetLastError();
    freeaddrinfo(found);
    if (!bound) return *error = systemError(failure), false;
    sockaddr_storage local{};
    int size = sizeof local;
    // With port 0 the system picks the port in bind; this reads back which one.
    if (getsockname(s, reinterpret_cast<sockaddr *>(&local), &size) != 0)
        return *error = systemError(WSAGetLastError()), false;
    *boundPort = ntohs(local.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6 *>(&local)->sin6_port
                                                   : reinterpret_cast<sockaddr_in *>(&local)->sin_port);
    *listener = std::move(candidate);
    return true;
}

bool acceptFrom(Socket &listener, Socket *client, std::string *peer, std::string *error) {
    // Large enough for an IPv4 or an IPv6 peer, whichever the listener's family brings.
    sockaddr_storage remote{};
    int size = sizeof remote;
    const SOCKET s = ::accept(raw(listener.handle()), reinterpret_cast<sockaddr *>(&remote), &size);
    if (s == INVALID_SOCKET) return *error = systemError(WSAGetLastError()), false;
    Socket accepted(static_cast<Socket::Handle>(s));
    // A client whose socket cannot be prepared is closed by accepted's destructor, and *client and
    // *peer stay unchanged.
    if (!prepare(s)) return *error = systemError(WSAGetLastError()), false;
    *peer = addressText(reinterpret_cast<const sockaddr *>(&remote));
    *client = std::move(accepted);
    return true;
}

}  // namespace morlo::remote

#endif  // _WIN32
