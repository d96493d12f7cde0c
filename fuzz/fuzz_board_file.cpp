// Board-file texts into the tool's reader. A text the reader accepts must
// describe a board that can be built (the simulated board throws on a
// description the reader should have refused); a text it refuses must come
// with a message that names the file. Inputs may be as large as a board file
// may be, so the size limit and the shape checks behind it are reached.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/board_file.h"
#include "host/board_file_limits.h"
#include "host/board_property_source.h"
#include "sim/scan_controller.h"

namespace {

constexpr char Path[] = "fuzz.toml";

[[noreturn]] void finding(const char *what) {
    std::fprintf(stderr, "fuzz_board_file: %s\n", what);
    std::abort();
}

}  // namespace

// -max_len at the board-file limit and one byte beyond, unless the run names its own.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    for (int i = 1; i < *argc; ++i)
        if (std::string_view((*argv)[i]).rfind("-max_len=", 0) == 0) return 0;
    static std::string flag = "-max_len=" + std::to_string(morlo::host::MaxBoardFileBytes + 1);
    static std::vector<char *> arguments;
    arguments.assign(*argv, *argv + *argc);
    arguments.insert(arguments.begin() + 1, flag.data());
    arguments.push_back(nullptr);
    *argc = static_cast<int>(arguments.size() - 1);
    *argv = arguments.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    morlo::host::BoardFile board;
    std::string error;
    if (!morlo::host::parseBoardFile(text, Path, &board, &error)) {
        if (error.rfind(Path, 0) != 0) finding("a refusal whose message does not name the file");
        return 0;
    }
    try {
        morlo::sim::ScanController controller(board.target);
        morlo::host::BoardPropertySource source(board.properties, board.hasProperties, board.deviceType);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        finding("an accepted board file describes a board that cannot be built");
    }
    return 0;
}
