// What the command line brings to a run beyond the command itself: where the
// library and the default board are found when it does not say, and the
// --set and --fault values that change the board before the run.
#pragma once

#include <string>
#include <vector>

#include "host/board_file.h"
#include "remote/bitbang_server.h"
#include "tools/morlo/run/target.h"

namespace morlo::tool {

// Every value the command line can give; each command reads the ones its
// options (options.h) fill.
struct CommandLine {
    std::string library;
    bool json = false;
    std::string svg;
    std::vector<std::string> faults;
    std::vector<std::string> settings;
    std::string board;
    std::string direction;  // dot7: "up" or "down"
    std::string property;   // properties: the one to show
    bool markdown = false;  // properties, board-keys: the reference document
    std::string target;     // empty: the board file's simulated board
    std::string irLengths;  // --ir-lengths: "8,5,4", nearest TDO first; empty: the board file's [chain]
    bool quiet = false;     // --quiet: no progress line
    WireOptions wire;
    remote::ServerOptions serve;
    std::string protocol = "rbb";  // serve: rbb or xvc
    bool portGiven = false;        // serve: --port was given
};

// Prints "morlo: message" on stderr; the exit status of bad usage.
int usageError(const std::string &message);

// The library to load: the one beside the executable when it is there, else
// the installed one (lib/ beside bin/), else the one in the build tree this
// executable was built in.
std::string defaultLibrary();

// The default board: share/morlo/boards/default.toml of an installed tree,
// else boards/default.toml next to the executable or in one of its parent
// folders, else in the source tree.
std::string defaultBoard();

// Applies every "--set NAME=TEXT" and every "--fault SLOT[:N]=CODE" (adapter
// slot SLOT fails with CODE, on every call or only on call N) to the board;
// false with a message naming the option and what is wrong with it.
bool applyCommandLine(const std::vector<std::string> &settings, const std::vector<std::string> &faults,
                      host::BoardFile *board, std::string *error);

// "--ir-lengths 8,5,4": the expected instruction lengths, nearest TDO first,
// in place of the board file's [chain] ir_lengths; false with a message.
bool applyIrLengths(const std::string &text, host::BoardFile *board, std::string *error);

// The board file the command line names (or the default one), with its
// --set, --fault and --ir-lengths values applied; false with a message.
bool readBoard(const CommandLine &line, host::BoardFile *board, std::string *error);

}  // namespace morlo::tool
