// The names of the properties the library reads, as a board file writes them.
#pragma once

#include <string>

namespace morlo::host {

// True for a property the library reads ("KOVIT.TCLK_PROGRAM", "DOT7.TS_FORMAT", ...).
bool isLibraryProperty(const std::string &name);

}  // namespace morlo::host
