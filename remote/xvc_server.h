// The XVC server: serves a simulated board to one client at a time over TCP,
// with the connection handling of server_loop.h and the commands of
// xvc_session.h.
//
//   morlo::remote::XvcServer server(board);             // a BoardDescription
//   if (!server.listen({"127.0.0.1", 2542}, &error)) ...;
//   server.serve(stop, log, ended, &error);               // until stop is set
#pragma once

#include <atomic>
#include <string>

#include "remote/server_loop.h"
#include "remote/xvc_session.h"

namespace morlo::remote {

class XvcServer {
public:
    using Log = ServerLoop::Log;
    using ClientEnded = ServerLoop::ClientEnded;

    explicit XvcServer(const sim::BoardDescription &board) : session_(board) {}

    bool listen(const ServerOptions &options, std::string *error) { return loop_.listen(options, error); }
    uint16_t port() const { return loop_.port(); }

    // As ServerLoop::serve, with this server's board.
    bool serve(const std::atomic<bool> &stop, const Log &log, const ClientEnded &ended, std::string *error) {
        return loop_.serve(session_, stop, log, ended, error);
    }

    // The board as the last client left it.
    const BoardSession &board() const { return session_.board(); }

private:
    XvcSession session_;
    ServerLoop loop_;
};

}  // namespace morlo::remote
