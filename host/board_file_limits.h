// What a board file may be before its text is parsed: a regular file of at
// most MaxBoardFileBytes, whose keys have at most MaxKeyParts dotted parts and
// whose arrays and inline tables nest at most MaxValueNesting deep. The
// largest board the simulated board takes (1024 devices, each with its keys
// and a comment) needs less than half of that; a text beyond the limits can
// only make the reader run out of stack or memory, so it is refused first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morlo::host {

constexpr std::uintmax_t MaxBoardFileBytes = 256u << 10;  // 256 KiB
constexpr unsigned MaxKeyParts = 16;
constexpr unsigned MaxValueNesting = 16;

// Refuses what is not a regular file (a folder, a FIFO, a device such as
// /dev/zero, also through a link) and a file over MaxBoardFileBytes, without
// opening it; false with "path: message".
bool checkBoardFileKind(const std::string &path, std::string *error);

// Refuses a text over MaxBoardFileBytes, a key of more than MaxKeyParts parts
// and values nested deeper than MaxValueNesting; false with
// "path:line: message". A text it passes may still be bad TOML: the parser
// says so.
bool checkBoardFileShape(std::string_view text, const std::string &path, std::string *error);

}  // namespace morlo::host
