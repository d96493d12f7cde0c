// Table look-ups on the IEEE 1149.7 scan format codes (Dot7Options::tsFormat).
#pragma once

#include <cstdint>

namespace morlo {

// The clock divisor of a format: 0 for formats without one.
std::uint8_t formatDivisor(std::uint32_t format);

// The operand of the format command for a format; 255 for an unknown one.
std::uint8_t formatCode(std::uint32_t format);

}  // namespace morlo
