// The clock range of each controller kind and the target window of the clock
// search. Pure, so that a tool that draws a search sets its window up the way
// the search does.
#pragma once

#include <cstdint>

#include "base/clock_setting.h"

namespace morlo {

// The lowest and highest clock of a controller kind; false for a kind
// without a programmable clock range.
bool clockRangeOf(std::uint32_t kind, ClockSetting *floor, ClockSetting *ceiling);

// The window the search aims at: from the target to one retreat step above
// it, lifted to the floor and pulled under the ceiling.
void targetWindow(ClockSetting target, std::uint32_t retreat, ClockSetting floor, ClockSetting ceiling,
                  ClockSetting *low, ClockSetting *high);

}  // namespace morlo
