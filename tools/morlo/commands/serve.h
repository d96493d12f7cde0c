// morlo serve: the simulated board of a board file served as a
// remote_bitbang server (OpenOCD's remote_bitbang driver, or morlo itself
// with --target rbb://) or an XVC server (openFPGALoader, Vivado, or morlo
// with --target xvc://), so that a JTAG host can drive its chain. Prints the
// address it listens on and what the protocol cannot carry, logs each
// client, and ends cleanly on SIGINT or SIGTERM.
#pragma once

#include <cstdint>
#include <string>

#include "host/board_file.h"
#include "remote/bitbang_server.h"
#include "tools/morlo/commands/command_line.h"

namespace morlo::tool {

enum class ServedProtocol : uint8_t { Bitbang, Xvc };

// What the listening line says a protocol carries and cannot carry.
std::string servedCarries(ServedProtocol protocol);

// Serves the board until a signal ends it (or, with once, until the first
// client has left). Exit status 0, or 2 when the address cannot be listened on.
int serveBoard(const host::BoardFile &board, const remote::ServerOptions &options, ServedProtocol protocol);

// morlo serve: reads the board (the server needs no library) and serves it.
int serveCommand(const CommandLine &line);

}  // namespace morlo::tool
