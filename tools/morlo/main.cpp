// morlo: runs the scan morlo library against a board file and reports what it
// found. Exit status 0 sound, 1 the library returned a failure, 2 bad usage or
// a bad board file, 3 the library succeeded but the chain is not sound. The
// commands are rows of commands/command_table.cpp.
#include <exception>

#include "tools/morlo/commands/command_line.h"
#include "tools/morlo/commands/command_table.h"

int main(int argc, char **argv) {
    // Whatever goes wrong outside the library (memory, a file system error)
    // ends in a message, not in an abort.
    try {
        return morlo::tool::runCommandLine(argc, argv);
    } catch (const std::exception &failure) {
        return morlo::tool::usageError(failure.what());
    }
}
