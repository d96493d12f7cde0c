#include "base/scan_format.h"

namespace morlo {
namespace {

struct FormatRow {
    std::uint8_t divisor;
    std::uint8_t code;
};

// Indexed by format code 1..17: jscan0..3, mscan, oscan0..7, sscan0..3.
constexpr FormatRow FormatTable[18] = {
    {0, 255},                                // 0: no format
    {0, 0},   {0, 1},   {0, 2},   {0, 3},    // jscan0..3
    {20, 16},                                // mscan
    {16, 8},  {6, 9},   {6, 10},  {4, 11},   // oscan0..3
    {16, 12}, {6, 13},  {6, 14},  {4, 15},   // oscan4..7
    {0, 255}, {0, 255}, {0, 255}, {0, 255},  // sscan0..3
};

}  // namespace

std::uint8_t formatDivisor(std::uint32_t format) { return format < 18 ? FormatTable[format].divisor : 0; }

std::uint8_t formatCode(std::uint32_t format) { return format < 18 ? FormatTable[format].code : 255; }

}  // namespace morlo
