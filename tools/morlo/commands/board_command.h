// The commands that run the library against a board (connect, scan, clock,
// dot7, check): read the board file, open the target, gather the run's facts,
// judge them, print the report and, when asked, the picture of the search.
#pragma once

#include <string>

#include "host/library_loader.h"
#include "tools/morlo/commands/command_line.h"
#include "tools/morlo/facts/run_facts.h"

namespace morlo::tool {

// The library loaded for a command, and where it was found.
struct LoadedTool {
    host::LoadedLibrary library;
    std::string path;
};

// The exit status of the verdict, or of bad usage.
int runBoardCommand(BoardCommand command, const CommandLine &line, const LoadedTool &library);

}  // namespace morlo::tool
