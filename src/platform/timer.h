// The platform's counters for the busy waits of the IEEE 1149.7 register
// accesses. This and heap.cpp are the only code that differs by OS.
#pragma once

#include <cstdint>

namespace morlo {

// The frequency of the high-resolution counter in counts per second, or
// false when there is none.
bool highResolutionFrequency(std::uint64_t *countsPerSecond);

// The high-resolution counter's current count.
std::uint64_t highResolutionCount();

// The millisecond tick count (wraps).
std::uint32_t millisecondTicks();

}  // namespace morlo
