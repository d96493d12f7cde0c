// A ClockSetting as the tests compare and print it: a failing comparison shows
// "(3,15) 9.875 MHz" where the raw setting would show 783. It converts to and
// from a ClockSetting, so tests pass it to the library as they would the raw
// value.
#pragma once

#include <ostream>

#include "base/clock_setting.h"

namespace morlo::test {

struct Clock {
    constexpr Clock(ClockSetting value = NoClockSetting) : setting(value) {}  // NOLINT: converts on purpose
    constexpr operator ClockSetting() const { return setting; }               // NOLINT: converts on purpose
    ClockSetting setting;
};

constexpr bool operator==(Clock a, Clock b) { return a.setting == b.setting; }
constexpr bool operator==(Clock a, ClockSetting b) { return a.setting == b; }
constexpr bool operator==(ClockSetting a, Clock b) { return a == b.setting; }
constexpr bool operator!=(Clock a, Clock b) { return !(a == b); }

// The setting as "(exponent,fraction) frequency", or "no setting".
void PrintTo(Clock clock, std::ostream *out);

}  // namespace morlo::test
