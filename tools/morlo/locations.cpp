/*
 * Finds the library and the board file to use by default: first near the executable, then at paths
 * fixed when the tool was built. The fallback paths are returned without a check that they exist.
 */
#include "tools/morlo/locations.h"

#include <cstring>
#include <fstream>

#include "host/library_loader.h"

namespace morlo::tool {
namespace {

constexpr const char *DefaultBoardName = "boards/default.toml";
constexpr int ParentFoldersSearched = 4;

// The folder of the running executable, with its trailing separator.
std::string executableFolder() {
    const std::string beside = host::defaultLibraryPath();
    // Cuts the file name off by length alone, which relies on the path ending in
    // libraryFileName().
    return beside.substr(0, beside.size() - std::strlen(host::libraryFileName()));
}

}  // namespace

bool fileExists(const std::string &path) {
    // Tests by opening, so a file that exists but cannot be read counts as absent.
    std::ifstream file(path, std::ios::binary);
    return static_cast<bool>(file);
}

std::string defaultLibrary() {
    const std::string beside = host::defaultLibraryPath();
    if (fileExists(beside)) return beside;
    return MORLO_BUILT_LIBRARY;
}

std::string defaultBoard() {
    std::string folder = executableFolder();
    // Looks in the executable's folder and up to four parents, five places in all, by appending
    // "../" each time; an empty folder skips the search.
    for (int level = 0; level <= ParentFoldersSearched && !folder.empty(); ++level) {
        if (fileExists(folder + DefaultBoardName)) return folder + DefaultBoardName;
        folder += "../";
    }
    return std::string(MORLO_SOURCE_DIR) + "/" + DefaultBoardName;
}

}  // namespace morlo::tool
