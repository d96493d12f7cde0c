/*
 * Looks up the clock limits of a controller kind in a fixed table and fits the search window
 * between such limits, keeping no state.
 */
#include "base/clock_ranges.h"

namespace morlo {
namespace {

struct ClockRange {
    std::uint32_t kind;
    ClockSetting floor;
    ClockSetting ceiling;
};
constexpr ClockRange ClockRanges[] = {
    {2, ClockMinimum, ClockMaximum},     {7, ClockMinimum, ClockMaximum},     {3, ClockSuperlow, ClockMaximum},
    {4, ClockSuperlow, ClockMaximum},    {5, ClockSuperlow, ClockMaximum},    {6, ClockSuperlow, ClockMaximum},
    {8, ClockSuperlow, ClockMaximum},    {10, ClockFloorLow, ClockCeiling6},  {11, ClockFloorLow, ClockCeiling30},
    {12, ClockFloorLow, ClockCeiling30}, {15, ClockFloorLow, ClockCeiling30},
};

}  // namespace

bool clockRangeOf(std::uint32_t kind, ClockSetting *floor, ClockSetting *ceiling) {
    for (const ClockRange &range : ClockRanges) {
        if (range.kind == kind) {
            *floor = range.floor;
            *ceiling = range.ceiling;
            return true;
        }
    }
    // The outputs are left untouched for an unlisted kind.
    return false;
}

void targetWindow(ClockSetting target, std::uint32_t retreat, ClockSetting floor, ClockSetting ceiling,
                  ClockSetting *low, ClockSetting *high) {
    *low = target;
    // Settings cannot be compared as plain integers because the exponent is signed: 0.5 MHz is
    // 0xFF00, numerically above 64 MHz at 0x0600.
    if (ClockSettingAtLeast(floor, *low)) *low = floor;
    *high = *low;
    RaiseClockSetting(high, retreat);
    // With target and ceiling at 64 MHz and retreat 4, the raise gives 69 MHz, so the window
    // becomes 61 to 64 MHz.
    if (ClockSettingAtLeast(*high, ceiling)) {
        *high = ceiling;
        *low = ceiling;
        LowerClockSetting(low, retreat);
    }
}

}  // namespace morlo
