// Clock programming: the two operations that put the configured clock in
// force (interface slots 0 and 1) and the routines that program, announce,
// measure and switch the test clock for the connect sequence and the search.
#pragma once

#include <cstdint>

#include "base/clock_setting.h"
#include "morlo/morlo.h"

namespace morlo {

// Interface slot 0: programs ClockOptions.frequency for the fixed-frequency
// programs (specific, adaptive, inverter); 0 and no call for the others.
std::int32_t ProgramClockFrequency(Handle *handle);

// Interface slot 1: programs ClockOptions.beginning, always as specific, for
// the fixed-frequency programs; 0 and no call for the others.
std::int32_t ProgramClockBeginning(Handle *handle);

// Whether programTestClock announces the rate it programmed.
enum class Announce : bool { No = false, Yes = true };

// Programs `setting` under `program` when the clock can be programmed, then,
// with Announce::Yes, announces its rate divided by `divisor` (at least 1).
std::int32_t programTestClock(Handle *handle, std::uint32_t program, ClockSetting setting, Announce announce,
                              std::uint8_t divisor);

// The clock features; both 0 on a controller of kind 1, which has none.
std::int32_t getClockFeatures(Handle *handle, std::uint8_t *canProgram, std::uint8_t *canMeasure);

// The measured clock in Hz, announced as the rate in force; 0 when the clock
// cannot be measured.
std::int32_t measureTestClock(Handle *handle, std::uint32_t *hz);

// Hands a non-zero clock mode to a controller that can measure its clock.
std::int32_t applyClockMode(Handle *handle, std::uint8_t value);

// The standard scan format holds unless IEEE 1149.7 is enabled with a format
// other than jscan0; calibration and rate announcements depend on it.
bool standardFormatHolds(const Handle *handle);

// Strict test mode (default or surrender): a bad data test ends the step.
bool strictTestMode(const Handle *handle);

// Programs ClockOptions.beginning for a test at the beginning clock, unless
// the program is "nothing" or the beginning is already in force (*current).
// Adaptive and inverter keep their own program, everything else runs as
// specific; the rate is announced unless the program is external, the clock
// was found off or the format is not standard. *programmed receives the
// setting programmed, or NoClockSetting.
std::int32_t programBeginningClock(Handle *handle, bool clockOff, ClockSetting *current, ClockSetting *programmed);

}  // namespace morlo
