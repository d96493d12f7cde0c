// The target window of the clock search, worked out from the board's
// configuration the way the library sets it up (the target frequency, raised
// by the retreat step, pushed inside the controller's clock range), so the
// picture of a search can show what it aimed at. The records do not carry it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tools/morlo/facts/clock_records.h"

namespace morlo::tool {

struct ClockWindow {
    ClockSetting low = NoClockSetting;
    ClockSetting high = NoClockSetting;
    ClockSetting floor = NoClockSetting;  // the controller's lowest clock
};

// frequencyText and retreatText: the texts of "KOVIT.TCLK_FREQUENCY" and
// "KOVIT.TCLK_RETREAT", null when absent. Nothing when a text cannot be read
// or the controller kind has no clock range (the library then refuses too).
std::optional<ClockWindow> searchWindow(const std::string *frequencyText, const std::string *retreatText,
                                        std::uint32_t controllerKind);

}  // namespace morlo::tool
