// The options and arguments a command takes, added to each command so that
// its --help lists them. A new option is a field of CommandLine
// (command_line.h), a bit here when only some commands take it, and its lines
// in addOptions.
#pragma once

#include <CLI/CLI.hpp>

#include "tools/morlo/commands/command_line.h"

namespace morlo::tool {

enum OptionSet : unsigned {
    NoOptions = 0,
    LibraryOptions = 1 << 0,     // --library, --json
    BoardArgument = 1 << 1,      // BOARD, the default board when absent
    BoardRequired = 1 << 2,      // BOARD, required
    SetOption = 1 << 3,          // --set
    FaultOption = 1 << 4,        // --fault
    PictureOption = 1 << 5,      // --svg
    TargetOptions = 1 << 6,      // --target and the wire's timeouts
    DirectionArgument = 1 << 7,  // dot7's up or down
    PropertyArgument = 1 << 8,   // properties NAME
    MarkdownOption = 1 << 9,     // --markdown
    ServeOptions = 1 << 10,      // --port, --listen, --once
    ChainOptions = 1 << 11,      // --ir-lengths
    QuietOption = 1 << 12,       // --quiet
};

void addOptions(CLI::App *command, unsigned set, CommandLine *line);

}  // namespace morlo::tool
