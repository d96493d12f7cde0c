// morlo serve: the simulated board of a board file served as a remote_bitbang
// server, so that a JTAG host (OpenOCD's remote_bitbang driver, or morlo
// itself with --target rbb://) can drive its chain. Prints the address it
// listens on, logs each client, and ends cleanly on SIGINT or SIGTERM.
#pragma once

#include <cstdint>
#include <string>

#include "host/board_file.h"
#include "remote/bitbang_server.h"
#include "tools/morlo/commands/command_line.h"

namespace morlo::tool {

// Serves the board until a signal ends it (or, with once, until the first
// client has left). Exit status 0, or 2 when the address cannot be listened on.
int serveBoard(const host::BoardFile &board, const remote::ServerOptions &options);

// morlo serve: reads the board (the server needs no library) and serves it.
int serveCommand(const CommandLine &line);

}  // namespace morlo::tool
