#include "tools/morlo/commands/serve.h"

#include <atomic>
#include <csignal>
#include <iostream>

namespace morlo::tool {
namespace {

std::atomic<bool> stopRequested{false};

extern "C" void requestStop(int) { stopRequested = true; }

}  // namespace

int serveBoard(const host::BoardFile &board, const remote::ServerOptions &options) {
    if (board.target.devices.empty()) {
        std::cerr << "morlo: " << board.path << ": the board has no devices to serve\n";
        return 2;
    }
    remote::BitbangServer server(board.target.devices);
    std::string error;
    if (!server.listen(options, &error)) {
        std::cerr << "morlo: cannot listen on " << options.address << ":" << options.port << ": " << error << "\n";
        return 2;
    }
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    // The first line says where to connect; scripts read the port from it.
    const bool ipv6 = options.address.find(':') != std::string::npos;
    std::cout << "morlo serve: listening on " << (ipv6 ? "[" + options.address + "]" : options.address) << ":"
              << server.port() << " (" << board.path << ", " << board.target.devices.size() << " devices)" << std::endl;
    const bool served = server.serve(
        stopRequested, [](const std::string &line) { std::cerr << "morlo serve: " << line << std::endl; }, {}, &error);
    if (!served) {
        std::cerr << "morlo: the listener failed: " << error << "\n";
        return 2;
    }
    std::cerr << "morlo serve: stopped" << std::endl;
    return 0;
}

int serveCommand(const CommandLine &line) {
    host::BoardFile board;
    std::string error;
    if (!readBoard(line, &board, &error)) return usageError(error);
    return serveBoard(board, line.serve);
}

}  // namespace morlo::tool
