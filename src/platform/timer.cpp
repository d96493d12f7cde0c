/*
 * Supplies a high-resolution count with its frequency, and a 32-bit millisecond tick, from the
 * Windows counters or elsewhere from std::chrono::steady_clock. Only differences between two
 * readings are meaningful; a count difference divided by the frequency gives seconds.
 */
#include "platform/timer.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <chrono>
#endif

namespace morlo {

#if defined(_WIN32)

bool highResolutionFrequency(std::uint64_t *countsPerSecond) {
    LARGE_INTEGER frequency;
    // On failure the caller's variable is left unwritten.
    if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0) return false;
    *countsPerSecond = static_cast<std::uint64_t>(frequency.QuadPart);
    return true;
}

std::uint64_t highResolutionCount() {
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return static_cast<std::uint64_t>(count.QuadPart);
}

std::uint32_t millisecondTicks() { return GetTickCount(); }

#else

bool highResolutionFrequency(std::uint64_t *countsPerSecond) {
    using Period = std::chrono::steady_clock::period;
    *countsPerSecond = static_cast<std::uint64_t>(Period::den / Period::num);
    return true;
}

std::uint64_t highResolutionCount() {
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

std::uint32_t millisecondTicks() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits, so unsigned subtraction survives a wrap: 0x10 - 0xFFFFFFF0
    // gives 32 ms.
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

#endif

}  // namespace morlo
