#include "clock/clock_search.h"

#include "base/clock_ranges.h"
#include "base/result.h"
#include "clock/clock_program.h"
#include "clock/clock_records.h"
#include "clock/data_test.h"
#include "frame/handle.h"
#include "scan/adapter.h"

namespace morlo {
namespace {

// The three phases of the search: the step codes of their first and later
// tries, the repeat field of their records and their strict-mode failure.
struct SearchPhase {
    std::uint32_t firstStep;
    std::uint32_t laterStep;
    std::uint32_t repeat;
    std::int32_t strictFailure;
};
constexpr SearchPhase ClimbPhase = {StepClimbFirst, StepClimbLater, RepeatClimb, MRL_STRICT_CLIMB};
constexpr SearchPhase BisectionPhase = {StepBisectFirst, StepBisectLater, RepeatSingle, MRL_STRICT_BISECT};
constexpr SearchPhase RetreatPhase = {StepRetreatFirst, StepRetreatLater, RepeatSingle, MRL_STRICT_RETREAT};

struct Fields {
    int exponent;
    int fraction;
};

Fields unpack(ClockSetting setting) {
    std::int8_t exponent = 0;
    std::uint8_t fraction = 0;
    UnpackClockSetting(setting, &exponent, &fraction);
    return {exponent, fraction};
}

ClockSetting pack(int exponent, int fraction) {
    return PackClockSetting(static_cast<std::int8_t>(exponent), static_cast<std::uint8_t>(fraction));
}

ClockSetting raised(ClockSetting setting, std::uint32_t step) {
    RaiseClockSetting(&setting, step);
    return setting;
}

// Lowers by the retreat step, and always by at least one grid unit: a step
// of 1 gives the factor 1 - 0/64, which would leave the setting unchanged and
// the retreat would try the same setting forever.
ClockSetting lowered(ClockSetting setting, std::uint32_t step) {
    ClockSetting result = setting;
    LowerClockSetting(&result, step);
    return ClockSettingBelow(result, setting) ? result : gridUnitBelow(setting);
}

// The lower bound of the bisection below the setting that ended the climb:
// one octave below it, but never below 500 kHz. A setting below 500 kHz has
// 500 kHz above it, so there the bound is one octave below but not below the
// floor; false when no setting of the grid lies in between.
bool bisectionLowerBound(ClockSetting high, ClockSetting floor, ClockSetting *low) {
    const Fields f = unpack(high);
    if (f.exponent >= 0) {
        *low = pack(f.exponent - 1, f.fraction);
        return true;
    }
    if (!ClockSettingBelow(high, ClockMinimum)) {
        *low = ClockMinimum;
        return true;
    }
    ClockSetting bound = pack(f.exponent - 1, f.fraction);
    if (ClockSettingAtLeast(floor, bound)) bound = floor;
    *low = bound;
    return ClockSettingBelow(bound, high);
}

// The lowest setting the retreat may try: the controller's floor, or the
// beginning when that lies below the floor (its first try already ran
// there), so that the retreat never climbs above the setting it backs off
// from.
ClockSetting retreatFloor(const ClockSearchState &s) { return ClockSettingBelow(s.first, s.floor) ? s.first : s.floor; }

int gridDistance(ClockSetting low, ClockSetting high) {
    const Fields lo = unpack(low), hi = unpack(high);
    return lo.exponent == hi.exponent ? hi.fraction - lo.fraction : hi.fraction + 64 - lo.fraction;
}

// One try of the search: program, test, record, and in strict mode judge.
class SearchTries {
public:
    SearchTries(Handle *handle, const PathMeasurement *measurement) : handle_(handle), measurement_(measurement) {}

    void enter(const SearchPhase &phase) {
        phase_ = &phase;
        tries_ = 0;
        constantCount_ = 0;
    }

    std::int32_t run(ClockSetting setting, bool *bad) {
        const ClockOptions &clock = handle_->clock;
        MORLO_TRY(programTestClock(handle_, clock.program, setting, Announce::Yes, 1));
        bool mismatch = false, irConstant = false, drConstant = false;
        const std::int32_t test = scanPathTest(handle_, measurement_, clock.scanBits, TestBothPathsAndRecover,
                                               &mismatch, &irConstant, &drConstant);
        *bad = mismatch || test != MRL_SUCCESS;
        const std::uint32_t step = tries_++ == 0 ? phase_->firstStep : phase_->laterStep;
        MORLO_TRY(postStatusRecord(handle_, scanTestTag(step, phase_->repeat, test, mismatch, irConstant, drConstant),
                                   setting));
        if (!strictTestMode(handle_) || !*bad) return MRL_SUCCESS;
        if (test != MRL_SUCCESS) return phase_->strictFailure;
        if (irConstant || drConstant) return constantDataVerdict(++constantCount_, irConstant, drConstant);
        return MRL_SUCCESS;
    }

private:
    Handle *handle_;
    const PathMeasurement *measurement_;
    const SearchPhase *phase_ = &ClimbPhase;
    std::uint32_t tries_ = 0;
    std::uint32_t constantCount_ = 0;
};

}  // namespace

std::int32_t getClockRange(Handle *handle, ClockSetting *floor, ClockSetting *ceiling) {
    if (floor != nullptr) *floor = NoClockSetting;
    if (ceiling != nullptr) *ceiling = NoClockSetting;
    if (handle == nullptr || floor == nullptr || ceiling == nullptr) return MRL_BAD_ARGUMENT;
    std::uint8_t flag = 0;
    std::uint32_t kind = 0;
    MORLO_TRY(adapter::QueryInfo(handle, MRL_INFO_CONTROLLER_KIND, &flag, &kind));
    return clockRangeOf(kind, floor, ceiling) ? MRL_SUCCESS : MRL_BAD_ARGUMENT;
}

ClockSetting clockMidpoint(ClockSetting low, ClockSetting high) {
    const Fields lo = unpack(low), hi = unpack(high);
    const int half = (lo.exponent == hi.exponent ? (hi.fraction - lo.fraction) / 2
                                                 : 32 - (lo.fraction - hi.fraction) / 2) &
                     0xFF;
    if (lo.fraction + half < 64) return pack(lo.exponent, lo.fraction + half);
    // With an odd distance across an octave the half can reach exactly the
    // start of the upper octave; counted from the upper bound it would fall
    // off the grid.
    if (hi.fraction < half) return pack(hi.exponent, 0);
    return pack(hi.exponent, hi.fraction - half);
}

ClockSetting gridUnitBelow(ClockSetting setting) {
    const Fields f = unpack(setting);
    if (f.fraction > 0) return pack(f.exponent, f.fraction - 1);
    return pack(f.exponent - 1, ClockHighestFraction);
}

std::int32_t clockSearchStep(bool lastFailed, ClockSetting current, std::uint32_t mode, bool *done, ClockSetting *next,
                             ClockSearchState *state) {
    if (done == nullptr || next == nullptr || state == nullptr) return MRL_BAD_ARGUMENT;
    ClockSearchState &s = *state;
    *done = false;
    switch (mode) {
    case SearchStart:
        targetWindow(s.target, s.retreat, s.floor, s.ceiling, &s.windowLow, &s.windowHigh);
        *next = s.first;
        return MRL_SUCCESS;
    case SearchClimb: {
        const ClockSetting up = raised(current, s.advance);
        *done = ClockSettingAtLeast(current, s.windowHigh) || ClockSettingAtLeast(up, s.windowHigh);
        *next = *done ? s.windowHigh : up;
        return MRL_SUCCESS;
    }
    case SearchStartBisection:
        s.bisectHigh = current;
        if (!bisectionLowerBound(current, s.floor, &s.bisectLow)) {
            *done = true;
            *next = current;
            return MRL_SUCCESS;
        }
        *next = clockMidpoint(s.bisectLow, s.bisectHigh);
        return MRL_SUCCESS;
    case SearchBisect: {
        const ClockSetting mid = clockMidpoint(s.bisectLow, s.bisectHigh);
        (lastFailed ? s.bisectHigh : s.bisectLow) = mid;
        *done = gridDistance(s.bisectLow, s.bisectHigh) <= 1;
        *next = *done ? s.bisectLow : clockMidpoint(s.bisectLow, s.bisectHigh);
        return MRL_SUCCESS;
    }
    case SearchFirstRetreat: {
        const ClockSetting floor = retreatFloor(s);
        const ClockSetting down = lowered(current, s.retreat);
        *done = ClockSettingAtLeast(floor, down);
        *next = *done ? floor : (ClockSettingAtLeast(down, s.windowLow) ? s.windowLow : down);
        return MRL_SUCCESS;
    }
    case SearchRetreat: {
        const ClockSetting floor = retreatFloor(s);
        if (ClockSettingAtLeast(floor, current)) {
            *done = true;
            *next = floor;
            return MRL_SUCCESS;
        }
        const ClockSetting down = lowered(current, s.retreat);
        *done = ClockSettingAtLeast(floor, down);
        *next = *done ? floor : down;
        return MRL_SUCCESS;
    }
    default: return MRL_SEARCH_MODE;
    }
}

std::int32_t searchTestClock(Handle *handle, const PathMeasurement *measurement, ClockSetting current) {
    if (handle == nullptr) return MRL_BAD_ARGUMENT;
    const ClockOptions &clock = handle->clock;
    ClockSearchState state{};
    state.first = clock.beginning;
    state.target = clock.frequency;
    state.advance = clock.advance;
    state.retreat = clock.retreat;
    MORLO_TRY(getClockRange(handle, &state.floor, &state.ceiling));

    bool done = false, bad = false;
    ClockSetting tried = NoClockSetting;
    MORLO_TRY(clockSearchStep(bad, current, SearchStart, &done, &tried, &state));
    SearchTries tries(handle, measurement);

    // Climb while the tries pass, up to the top of the window.
    tries.enter(ClimbPhase);
    for (;;) {
        MORLO_TRY(tries.run(tried, &bad));
        if (done || bad) break;
        MORLO_TRY(clockSearchStep(bad, tried, SearchClimb, &done, &tried, &state));
    }

    // Bisect the octave below the setting that ended the climb; with none
    // below it, retreat from that setting straight away.
    ClockSetting next = NoClockSetting;
    MORLO_TRY(clockSearchStep(bad, tried, SearchStartBisection, &done, &next, &state));
    if (!done) {
        tries.enter(BisectionPhase);
        for (;;) {
            tried = next;
            MORLO_TRY(tries.run(tried, &bad));
            if (done) break;
            MORLO_TRY(clockSearchStep(bad, tried, SearchBisect, &done, &next, &state));
        }
    }

    // Back off until a try passes or the floor has been tried.
    tries.enter(RetreatPhase);
    for (std::uint32_t mode = SearchFirstRetreat;; mode = SearchRetreat) {
        MORLO_TRY(clockSearchStep(bad, tried, mode, &done, &next, &state));
        tried = next;
        MORLO_TRY(tries.run(tried, &bad));
        if (done || !bad) return MRL_SUCCESS;
    }
}

}  // namespace morlo
