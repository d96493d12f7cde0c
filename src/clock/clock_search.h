// The clock search: from a safe beginning frequency it climbs in
// multiplicative steps towards a window at the target, narrows the first
// failure down by bisection on the setting grid, then backs off by the
// retreat step until the data test passes or the controller's lowest clock
// has been tried. Every setting tried is programmed, tested and recorded.
#pragma once

#include <cstdint>

#include "base/clock_setting.h"
#include "clock/path_measurement.h"
#include "morlo/morlo.h"

namespace morlo {

struct ClockSearchState {
    ClockSetting first;     // the first setting tried
    ClockSetting target;    // the frequency the search aims at
    std::uint32_t advance;  // climbing step
    std::uint32_t retreat;  // window and backing-off step
    ClockSetting floor;     // the controller's lowest clock
    ClockSetting ceiling;   // the controller's highest clock
    ClockSetting bisectLow;
    ClockSetting bisectHigh;
    ClockSetting windowLow;
    ClockSetting windowHigh;
};

enum ClockSearchMode : std::uint32_t {
    SearchStart = 0,
    SearchClimb = 1,
    SearchStartBisection = 2,
    SearchBisect = 3,
    SearchFirstRetreat = 4,
    SearchRetreat = 5
};

// The lowest and highest clock of the controller, by its kind.
std::int32_t getClockRange(Handle *handle, ClockSetting *floor, ClockSetting *ceiling);

// The grid point halfway between two settings at most one octave apart.
ClockSetting clockMidpoint(ClockSetting low, ClockSetting high);

// One setting down the grid (1/64 of an octave).
ClockSetting gridUnitBelow(ClockSetting setting);

// One step of the search in `mode`: updates the state and yields the next
// setting to try and whether the phase is finished. Start-bisection reports
// done when no bisection is possible below `current`: the search then
// retreats from `current` at once. The retreat stops at the controller's
// floor, or at the beginning when that lies below the floor. -502 for an
// unknown mode.
std::int32_t clockSearchStep(bool lastFailed, ClockSetting current, std::uint32_t mode, bool *done, ClockSetting *next,
                             ClockSearchState *state);

// Searches for the fastest clock at which the path passes the data test,
// and leaves the clock programmed at the setting tried last.
std::int32_t searchTestClock(Handle *handle, const PathMeasurement *measurement, ClockSetting current);

}  // namespace morlo
