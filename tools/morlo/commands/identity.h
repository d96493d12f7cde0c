// The library's identity record, every text with its label.
#pragma once

#include <cstdint>
#include <ostream>

#include "host/library_loader.h"
#include "tools/morlo/commands/board_command.h"
#include "tools/morlo/commands/command_line.h"

namespace morlo::tool {

// Creates the record, prints its 23 texts (as text, or as one JSON object),
// gives it back; the result of the create or delete entry, 0 when both worked.
std::int32_t printIdentity(const host::LoadedLibrary &library, const std::string &libraryPath, bool json,
                           std::ostream &out);

// morlo identity: the record on stdout; exit status 0, or 1 when the library failed.
int showIdentity(const CommandLine &line, const LoadedTool &library);

}  // namespace morlo::tool
