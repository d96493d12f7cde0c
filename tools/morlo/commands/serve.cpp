/*
 * Serves a board's simulated chain over TCP, in one of two protocols, until a signal or the server
 * itself ends it. serveCommand settles the board and the port, serveBoard picks the server type,
 * and serveWith runs the same sequence for either: listen, install the signal handlers, announce
 * the endpoint, serve. The handlers and the serving loop share one stop flag.
 */
#include "tools/morlo/commands/serve.h"

#include <atomic>
#include <csignal>
#include <iostream>

#include "remote/log_writer.h"
#include "remote/socket.h"
#include "remote/xvc_protocol.h"
#include "remote/xvc_server.h"

namespace morlo::tool {
namespace {

// Global because a signal handler is given nothing but the signal number.
std::atomic<bool> stopRequested{false};

// Does no more than set the flag; printing or closing sockets is not allowed inside a signal
// handler.
extern "C" void requestStop(int) { stopRequested = true; }

// A template, so that either server type works as long as it has listen, port and serve called in
// this way.
template <typename Server>
int serveWith(Server &server, const host::BoardFile &board, const remote::ServerOptions &options,
              ServedProtocol protocol) {
    std::string error;
    // Has to succeed before the announcement: with port 0 the real port is known only once the
    // socket listens.
    if (!server.listen(options, &error)) {
        std::cerr << "morlo: cannot listen on " << options.address << ":" << options.port << ": " << error << "\n";
        return 2;
    }
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    // The first line says where to connect; scripts read the port from it.
    std::cout << "morlo serve: listening on " << remote::endpointText(options.address, server.port()) << " ("
              << board.path << ", " << board.target.devices.size()
              << (board.target.devices.size() == 1 ? " device, " : " devices, ") << servedCarries(protocol) << ")"
              << std::endl;
    // From here on standard error is written by a thread of its own: a log
    // nobody reads then stops neither the serving nor the signals' effect.
    remote::LogWriter log(2);
    // The callback refers to log, which is declared before this call and so outlives it.
    const bool served = server.serve(
        stopRequested, [&log](const std::string &line) { log.line("morlo serve: " + line); }, {}, &error);
    if (!served) {
        log.line("morlo: the listener failed: " + error);
        return 2;
    }
    log.line("morlo serve: stopped");
    return 0;
}

}  // namespace

std::string servedCarries(ServedProtocol protocol) {
    if (protocol == ServedProtocol::Xvc)
        return "XVC: TCK set by the client within the controller's range; not carried: the IEEE 1149.7 adapter";
    return "remote_bitbang: not carried: the clock, the IEEE 1149.7 adapter";
}

int serveBoard(const host::BoardFile &board, const remote::ServerOptions &options, ServedProtocol protocol) {
    // Checked before a server is built, so an empty board never opens a port.
    if (board.target.devices.empty()) {
        std::cerr << "morlo: " << board.path << ": the board has no devices to serve\n";
        return 2;
    }
    if (protocol == ServedProtocol::Xvc) {
        remote::XvcServer server(board.target);
        return serveWith(server, board, options, protocol);
    }
    remote::BitbangServer server(board.target);
    return serveWith(server, board, options, protocol);
}

int serveCommand(const CommandLine &line) {
    host::BoardFile board;
    std::string error;
    if (!readBoard(line, &board, &error)) return usageError(error);
    const bool xvc = line.protocol == "xvc";
    remote::ServerOptions options = line.serve;
    // "--protocol xvc" alone gets the default port, while "--protocol xvc --port 0" keeps 0 and so
    // a free port.
    if (xvc && !line.portGiven) options.port = remote::XvcDefaultPort;
    return serveBoard(board, options, xvc ? ServedProtocol::Xvc : ServedProtocol::Bitbang);
}

}  // namespace morlo::tool
