// The TCP streams on Linux: BSD sockets, non-blocking, waited on with poll.
#ifndef _WIN32

#  include <arpa/inet.h>
#  include <fcntl.h>
#  include <netdb.h>
#  include <netinet/in.h>
#  include <netinet/tcp.h>
#  include <poll.h>
#  include <sys/ioctl.h>
#  include <sys/socket.h>
#  include <unistd.h>

#  include <cerrno>
#  include <cstring>

#  include "remote/socket.h"

namespace morlo::remote {
namespace {

// Connects the system completes before the server accepts them: a burst of
// clients is accepted (and turned away, beyond the server's backlog) rather
// than left to retry their connects.
constexpr int ListenQueue = 64;

// Takes the code as an argument because not every failure arrives in errno: tryConnect also passes
// the one it reads from SO_ERROR.
std::string systemError(int code) { return std::strerror(code); }

// Makes a descriptor non-blocking and turns Nagle's delay off, so that a small command leaves at
// once instead of waiting for earlier bytes to be acknowledged. On false, errno holds the reason,
// which the callers turn into their error text.
bool prepare(int fd) {
    const int on = 1;
    const int flags = fcntl(fd, F_GETFL, 0);
    // O_NONBLOCK is added to the flags already set, since F_SETFL replaces the whole set.
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 &&
           setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
}

std::string addressText(const sockaddr *address) {
    char host[NI_MAXHOST], service[NI_MAXSERV];
    // The length has to fit the family: getnameinfo rejects a size too small for an IPv6 address.
    const socklen_t size = address->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    if (getnameinfo(address, size, host, sizeof host, service, sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return "?";
    return address->sa_family == AF_INET6 ? "[" + std::string(host) + "]:" + service
                                          : std::string(host) + ":" + service;
}

// One connect attempt to one address within timeoutMs.
Connect tryConnect(const addrinfo &address, int timeoutMs, Socket *socket, std::string *error) {
    // SOCK_CLOEXEC keeps the descriptor out of programs this process may start, which would
    // otherwise hold the connection open.
    const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC, address.ai_protocol);
    if (fd < 0) return *error = systemError(errno), Connect::Failed;
    // From here the candidate owns fd, so each early return below closes it.
    Socket candidate(fd);
    // This comes before the connect, which would otherwise block for as long as the system
    // retries, whatever timeoutMs says.
    if (!prepare(fd)) return *error = systemError(errno), Connect::Failed;
    if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
        if (errno != EINPROGRESS)
            return *error = systemError(errno), errno == ECONNREFUSED ? Connect::Refused : Connect::Failed;
        bool readable = false, writable = false;
        // A pending connect becomes writable when it ends, whether it was made or failed, so
        // writability alone does not mean success.
        if (!candidate.waitFor(false, true, timeoutMs, &readable, &writable, error)) return Connect::Failed;
        if (!writable) return *error = "no answer within " + std::to_string(timeoutMs) + " ms", Connect::TimedOut;
        int code = 0;
        socklen_t size = sizeof code;
        // SO_ERROR holds how the connect ended, 0 for success. If even this query fails, its own
        // errno stands in for the outcome.
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &code, &size) != 0) code = errno;
        if (code != 0) return *error = systemError(code), code == ECONNREFUSED ? Connect::Refused : Connect::Failed;
    }
    *socket = std::move(candidate);
    // *socket is replaced on success alone; a failed attempt leaves it as it was for the next
    // address.
    return Connect::Done;
}

}  // namespace

// Can be called repeatedly: the destructor runs it again after an explicit close, and then finds
// Invalid.
void Socket::close() {
    if (handle_ == Invalid) return;
    ::close(static_cast<int>(handle_));
    // The system reuses descriptor numbers, so a handle kept here could later close a file or
    // socket that belongs to someone else.
    handle_ = Invalid;
}

Io Socket::send(const uint8_t *bytes, std::size_t size, std::size_t *moved, std::string *error) {
    *moved = 0;
    // Without MSG_NOSIGNAL, a send on a connection the peer has closed would raise SIGPIPE and by
    // default end the process; with it the send returns EPIPE, reported below as Reset.
    const ssize_t sent = ::send(static_cast<int>(handle_), bytes, size, MSG_NOSIGNAL);
    // The count may be less than size when the kernel's buffer fills; the caller goes on from
    // bytes + *moved.
    if (sent >= 0) return *moved = static_cast<std::size_t>(sent), Io::Done;
    // A signal that interrupts the call before any byte moved counts as WouldBlock, so the caller
    // simply waits and tries again.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return Io::WouldBlock;
    *error = systemError(errno);
    return errno == ECONNRESET || errno == EPIPE ? Io::Reset : Io::Failed;
}

Io Socket::receive(uint8_t *bytes, std::size_t size, std::size_t *moved, std::string *error) {
    *moved = 0;
    const ssize_t got = ::recv(static_cast<int>(handle_), bytes, size, 0);
    if (got > 0) return *moved = static_cast<std::size_t>(got), Io::Done;
    // recv returns 0 at the end of the peer's stream, but also for a size of 0, so a receive
    // without room reads as Closed too.
    if (got == 0) return Io::Closed;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return Io::WouldBlock;
    *error = systemError(errno);
    return errno == ECONNRESET ? Io::Reset : Io::Failed;
}

bool Socket::waitFor(bool wantRead, bool wantWrite, int timeoutMs, bool *readable, bool *writable, std::string *error) {
    // readable and writable start out false, so both outputs are defined even when the wait fails.
    SocketWait wait{this, wantRead, wantWrite};
    const bool waited = waitForAny(&wait, 1, timeoutMs, error);
    *readable = wait.readable;
    *writable = wait.writable;
    return waited;
}

void Socket::shutdownSend() { ::shutdown(static_cast<int>(handle_), SHUT_WR); }

bool Socket::queuedToSend(std::size_t *bytes) const {
    int queued = 0;
    // TIOCOUTQ counts the bytes in the send queue, including those sent but not yet acknowledged.
    // On false, *bytes is left untouched.
    if (::ioctl(static_cast<int>(handle_), TIOCOUTQ, &queued) != 0 || queued < 0) return false;
    *bytes = static_cast<std::size_t>(queued);
    return true;
}

bool waitForAny(SocketWait *waits, std::size_t count, int timeoutMs, std::string *error) {
    // A fixed array avoids an allocation for each wait. It sets the limit: a fifth socket is
    // refused with an error.
    pollfd entries[4];
    if (count > sizeof entries / sizeof entries[0]) return *error = "too many sockets to wait for", false;
    for (std::size_t i = 0; i < count; ++i) {
        // Cleared before the poll, so that a wait cut short by a signal or a failure leaves no
        // readiness from an earlier one.
        waits[i].readable = waits[i].writable = false;
        entries[i] = {static_cast<int>(waits[i].socket->handle()),
                      static_cast<short>((waits[i].wantRead ? POLLIN : 0) | (waits[i].wantWrite ? POLLOUT : 0)), 0};
    }
    // poll takes timeoutMs as it is, -1 for no limit included. When the time runs out it returns 0
    // with no events set, so the loop below reports nothing ready and the wait still counts as a
    // success.
    const int ready = ::poll(entries, static_cast<nfds_t>(count), timeoutMs);
    if (ready < 0) {
        if (errno == EINTR) return true;  // a signal: the caller looks again
        *error = systemError(errno);
        return false;
    }
    // An error or hang-up shows as readable and writable, so the next
    // receive or send reports what happened.
    for (std::size_t i = 0; i < count; ++i) {
        // poll reports these three without being asked. They are passed on just in the direction
        // wanted: a hang-up on a socket with wantWrite alone sets writable and leaves readable
        // false.
        const bool broken = (entries[i].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
        waits[i].readable = waits[i].wantRead && ((entries[i].revents & POLLIN) != 0 || broken);
        waits[i].writable = waits[i].wantWrite && ((entries[i].revents & POLLOUT) != 0 || broken);
    }
    return true;
}

void Socket::setBufferSizes(int bytes) {
    // The results are ignored, as a connection works with the default sizes as well.
    setsockopt(static_cast<int>(handle_), SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
    setsockopt(static_cast<int>(handle_), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

bool Socket::setReceiveLowWater(int bytes) {
    // The result is passed on here, since a caller that relies on the mark has to know whether it
    // was set.
    return setsockopt(static_cast<int>(handle_), SOL_SOCKET, SO_RCVLOWAT, &bytes, sizeof bytes) == 0;
}

// Tries the host's addresses in the order the resolver gives them until one connects. Each attempt
// gets the full timeoutMs, so two silent addresses at 5000 ms take about 10 seconds.
Connect connectTo(const std::string &host, uint16_t port, int timeoutMs, Socket *socket, std::string *error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, getaddrinfo would list each address once for every type it knows.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const int code = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    // Resolver codes are not errno values, so they need gai_strerror.
    if (code != 0) return *error = gai_strerror(code), Connect::NoAddress;
    Connect result = Connect::NoAddress;
    for (const addrinfo *address = found; address != nullptr; address = address->ai_next) {
        // Each attempt overwrites the last one's result and text: a refusal by the first address
        // and silence from the second come out as TimedOut.
        result = tryConnect(*address, timeoutMs, socket, error);
        if (result == Connect::Done) break;
    }
    // The loop's address points into this list, so it is freed once the attempts are over.
    freeaddrinfo(found);
    return result;
}

bool listenOn(const std::string &address, uint16_t port, Socket *listener, uint16_t *boundPort, std::string *error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const int code = getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (code != 0) return *error = address + ": " + gai_strerror(code), false;
    // Just the first address found is used; one listener serves one address.
    const int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
    Socket candidate(fd);
    const int on = 1;
    // The steps stop at the first that fails. SO_REUSEADDR has to precede bind to have an effect:
    // it lets a restarted server take its port while old connections are still in TIME_WAIT.
    const bool bound = fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
                       ::bind(fd, found->ai_addr, found->ai_addrlen) == 0 && ::listen(fd, ListenQueue) == 0 &&
                       prepare(fd);
    freeaddrinfo(found);
    if (!bound) return *error = systemError(errno), false;
    sockaddr_storage local{};
    socklen_t size = sizeof local;
    // Asks the system for the port really bound, which with port 0 is known only after the bind.
    if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &size) != 0) return *error = systemError(errno), false;
    *boundPort = ntohs(local.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6 *>(&local)->sin6_port
                                                   : reinterpret_cast<sockaddr_in *>(&local)->sin_port);
    *listener = std::move(candidate);
    return true;
}

bool acceptFrom(Socket &listener, Socket *client, std::string *peer, std::string *error) {
    sockaddr_storage remote{};
    socklen_t size = sizeof remote;
    // accept4 sets close-on-exec in the same step as the accept. The listener is non-blocking, so
    // with no client waiting this returns false instead of blocking.
    const int fd = ::accept4(static_cast<int>(listener.handle()), reinterpret_cast<sockaddr *>(&remote), &size,
                             SOCK_CLOEXEC);
    if (fd < 0) return *error = systemError(errno), false;
    Socket accepted(fd);
    // On Linux an accepted socket does not inherit the listener's non-blocking flag, so it is set
    // here again.
    if (!prepare(fd)) return *error = systemError(errno), false;
    *peer = addressText(reinterpret_cast<const sockaddr *>(&remote));
    *client = std::move(accepted);
    return true;
}

}  // namespace morlo::remote

#endif  // !_WIN32
