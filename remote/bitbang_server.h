// The remote_bitbang server: serves a simulated board (its chain behind the
// controller's path), one TCK at a time, to one client at a time over TCP, with the connection
// handling of server_loop.h and the decoding of bitbang_session.h.
//
//   morlo::remote::BitbangServer server(board.devices);
//   if (!server.listen({"127.0.0.1", 0}, &error)) ...;   // port 0: a free one
//   server.port();                                         // the port it listens on
//   server.serve(stop, log, ended, &error);                // until stop is set
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "remote/bitbang_session.h"
#include "remote/server_loop.h"

namespace morlo::remote {

class BitbangServer {
public:
    using Log = ServerLoop::Log;
    using ClientEnded = ServerLoop::ClientEnded;

    explicit BitbangServer(const sim::BoardDescription &board) : session_(board) {}
    // A board of these devices and nothing more.
    explicit BitbangServer(const std::vector<sim::DeviceDescription> &devices) : session_(boardOf(devices)) {}

    bool listen(const ServerOptions &options, std::string *error) { return loop_.listen(options, error); }
    uint16_t port() const { return loop_.port(); }

    // As ServerLoop::serve, with this server's chain.
    bool serve(const std::atomic<bool> &stop, const Log &log, const ClientEnded &ended, std::string *error) {
        return loop_.serve(session_, stop, log, ended, error);
    }

    const sim::TapChain &chain() const { return session_.chain(); }

private:
    static sim::BoardDescription boardOf(const std::vector<sim::DeviceDescription> &devices) {
        sim::BoardDescription board;
        board.devices = devices;
        return board;
    }

    BitbangSession session_;
    ServerLoop loop_;
};

}  // namespace morlo::remote
