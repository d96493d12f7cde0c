// Where the tool finds what it is not told: the built library and the default
// board file.
#pragma once

#include <string>

namespace morlo::tool {

// The library to load: the one beside the executable when it is there, else
// the one in the build tree this executable was built in.
std::string defaultLibrary();

// boards/default.toml: next to the executable or in one of its parent folders
// (an installed or a build-tree layout), else in the source tree.
std::string defaultBoard();

bool fileExists(const std::string &path);

}  // namespace morlo::tool
