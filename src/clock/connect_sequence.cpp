#include "clock/connect_sequence.h"

#include "base/result.h"
#include "clock/clock_program.h"
#include "clock/clock_records.h"
#include "clock/clock_search.h"
#include "clock/data_test.h"
#include "clock/path_measurement.h"
#include "frame/handle.h"
#include "scan/adapter.h"
#include "scan/end_delays.h"
#include "scan/scan_commands.h"

namespace morlo {
namespace {

// The fixed clock of each program of the fixed branch, and the strict-mode
// code of a bad test there. Specific and adaptive run at the configured
// frequency, the inverter at the beginning frequency.
enum class FixedSource { Constant, Frequency, Beginning };
struct FixedClock {
    std::uint32_t program;
    FixedSource source;
    ClockSetting constant;
    std::int32_t strictFailure;
};
constexpr FixedClock FixedClocks[] = {
    {ProgramReference, FixedSource::Constant, ClockLegacy, MRL_STRICT_FIXED},
    {ProgramSpecific, FixedSource::Frequency, NoClockSetting, MRL_STRICT_FIXED},
    {ProgramAdaptive, FixedSource::Frequency, NoClockSetting, MRL_STRICT_ADAPTIVE},
    {ProgramInverter, FixedSource::Beginning, NoClockSetting, MRL_STRICT_INVERTER},
    {ProgramSuperlow, FixedSource::Constant, ClockSuperlow, MRL_STRICT_FIXED},
    {ProgramMinimum, FixedSource::Constant, ClockMinimum, MRL_STRICT_FIXED},
    {ProgramLegacy, FixedSource::Constant, ClockLegacy, MRL_STRICT_FIXED},
    {ProgramExchange, FixedSource::Constant, ClockExchange, MRL_STRICT_FIXED},
    {ProgramMaximum, FixedSource::Constant, ClockMaximum, MRL_STRICT_FIXED},
};

// What one call keeps between its steps.
struct ConnectRun {
    EndDelayRecord savedDelays{};
    std::uint32_t savedTap = 0;
    bool tapRead = false;
    std::uint8_t canMeasure = 0;
    ClockSetting current = NoClockSetting;
    bool clockOff = false;
    PathMeasurement measurement{};
};

bool atRest(std::uint32_t state) {
    return state == MRL_TAP_TEST_LOGIC_RESET || state == MRL_TAP_RUN_TEST_IDLE || state == MRL_TAP_PAUSE_DR ||
           state == MRL_TAP_PAUSE_IR;
}

std::int32_t readTapAtRest(Handle *handle) {
    std::uint32_t state = 0;
    const std::int32_t result = adapter::GetTapState(handle, &state);
    return result == MRL_SUCCESS && atRest(state) ? MRL_SUCCESS : MRL_NOT_READY;
}

// Programs whose clock the controller does not run from a setting of ours.
bool calibrationSkipped(std::uint32_t program) {
    return program == ProgramNothing || program == ProgramExternal || program == ProgramAdaptive ||
           program == ProgramInverter;
}

// Up to two passes, at the beginning clock and one retreat step above it;
// stops at the first pass that finds the clock a sixteenth or more off.
std::int32_t calibrateClock(Handle *handle, ConnectRun *run) {
    const ClockOptions &clock = handle->clock;
    for (unsigned pass = 0; pass < 2; ++pass) {
        ClockSetting setting = clock.beginning;
        if (pass == 1) RaiseClockSetting(&setting, clock.retreat);
        const std::uint32_t expected = static_cast<std::uint32_t>(ClockSettingToHz(setting));
        MORLO_TRY(programTestClock(handle, ProgramSpecific, setting, Announce::No, 1));
        run->current = setting;
        std::uint32_t measured = 0;
        MORLO_TRY(measureTestClock(handle, &measured));
        const std::uint32_t deviation = expected > measured ? expected - measured : measured - expected;
        const bool off = deviation >= (expected >> 4);
        const std::uint32_t tag = off ? badTag(StepCalibrationOff) : passedTag(StepCalibrationWithin);
        MORLO_TRY(postStatusRecord(handle, tag, setting));
        MORLO_TRY(postCalibrationValues(handle, pass == 0, expected, measured, deviation));
        if (off) {
            run->clockOff = true;
            return MRL_SUCCESS;
        }
    }
    return MRL_SUCCESS;
}

// The data test at the clock a branch put in force (skipped in test mode
// "nothing"), recorded with the branch's step and the setting.
std::int32_t testAtBranchClock(Handle *handle, const ConnectRun &run, std::uint32_t step, ClockSetting setting,
                               bool *bad) {
    const ClockOptions &clock = handle->clock;
    std::uint32_t tag = skippedTag(step);
    *bad = false;
    if (clock.testMode != TestModeNothing) {
        bool mismatch = false, irConstant = false, drConstant = false;
        const std::int32_t test = scanPathTest(handle, &run.measurement, clock.scanBits, TestBothPaths, &mismatch,
                                               &irConstant, &drConstant);
        tag = scanTestTag(step, RepeatSingle, test, mismatch, irConstant, drConstant);
        *bad = mismatch || test != MRL_SUCCESS;
    }
    return postStatusRecord(handle, tag, setting);
}

// No search: the beginning clock (unless already in force), tested once.
std::int32_t plainBranch(Handle *handle, ConnectRun *run) {
    const ClockOptions &clock = handle->clock;
    if (clock.program == ProgramExternal || run->clockOff) MORLO_TRY(applyClockMode(handle, run->clockOff ? 1 : 0));
    ClockSetting setting = NoClockSetting;
    MORLO_TRY(programBeginningClock(handle, run->clockOff, &run->current, &setting));
    bool bad = false;
    MORLO_TRY(testAtBranchClock(handle, *run, StepPlainBranch, setting, &bad));
    return strictTestMode(handle) && bad ? MRL_STRICT_PLAIN : MRL_SUCCESS;
}

// A fixed program: its own clock, programmed and tested once.
std::int32_t fixedBranch(Handle *handle, ConnectRun *run) {
    const ClockOptions &clock = handle->clock;
    const FixedClock *fixed = nullptr;
    for (const FixedClock &row : FixedClocks) {
        if (row.program == clock.program) fixed = &row;
    }
    if (fixed == nullptr) return MRL_BAD_ARGUMENT;
    const ClockSetting setting = fixed->source == FixedSource::Frequency   ? clock.frequency
                                 : fixed->source == FixedSource::Beginning ? clock.beginning
                                                                           : fixed->constant;
    MORLO_TRY(programTestClock(handle, clock.program, setting, Announce::Yes, 1));
    run->current = setting;
    bool bad = false;
    MORLO_TRY(testAtBranchClock(handle, *run, StepFixedBranch, setting, &bad));
    return strictTestMode(handle) && bad ? fixed->strictFailure : MRL_SUCCESS;
}

// Every instruction register gets ones (the bypass instruction) when the
// instruction path's length is known.
std::int32_t fillInstructionRegisters(Handle *handle, const PathMeasurement &m) {
    if (handle->clock.testMode == TestModeNothing) return MRL_SUCCESS;
    const bool consistent = m.irLengthByOnes == m.irLengthByZeros && m.irLengthByOnes > 0;
    if (!consistent) return MRL_SUCCESS;
    return fillScan(handle, MRL_ENTRY_FROM_CURRENT, MRL_REGISTER_INSTRUCTION, MRL_EXIT_SHORTEST, MRL_TAP_PAUSE_IR,
                    static_cast<std::uint32_t>(m.irLengthByOnes), 1);
}

// The steps between saving the end delays and giving them back.
std::int32_t connectWithDelaysSaved(Handle *handle, ConnectRun *run) {
    const ClockOptions &clock = handle->clock;
    MORLO_TRY(adapter::GetTapState(handle, &run->savedTap));
    run->tapRead = true;

    if (!calibrationSkipped(clock.program) && run->canMeasure && standardFormatHolds(handle)) {
        MORLO_TRY(calibrateClock(handle, run));
    }
    MORLO_TRY(measurePathLengths(handle, &run->current, run->clockOff, &run->measurement));

    if (clock.program == ProgramNothing || clock.program == ProgramExternal || run->clockOff) {
        MORLO_TRY(plainBranch(handle, run));
    } else if (clock.program == ProgramDefault || clock.program == ProgramAutomatic) {
        MORLO_TRY(searchTestClock(handle, &run->measurement, run->current));
    } else {
        MORLO_TRY(fixedBranch(handle, run));
    }
    return fillInstructionRegisters(handle, run->measurement);
}

}  // namespace

std::int32_t ConnectScanPath(Handle *handle) {
    if (handle == nullptr) return MRL_BAD_ARGUMENT;
    const ClockOptions &clock = handle->clock;
    ConnectRun run;
    std::uint8_t canProgram = 0;
    MORLO_TRY(getClockFeatures(handle, &canProgram, &run.canMeasure));
    // A controller whose clock cannot be programmed is left alone.
    if (canProgram == 0) return MRL_SUCCESS;
    MORLO_TRY(setRecordOverflow(handle, clock.overflow == OverflowSilent ? 1 : 0));
    if (run.canMeasure) {
        std::uint32_t hz = 0;
        MORLO_TRY(measureTestClock(handle, &hz));
    }
    if (handle->dot7.dtsUsage != DtsUsageEnable) MORLO_TRY(ensureControllerReady(handle));

    bool saved = false;
    std::int32_t result = clearEndDelays(handle, &run.savedDelays, &saved);
    if (!saved) return result;
    if (result == MRL_SUCCESS) result = connectWithDelaysSaved(handle, &run);

    // Give back the TAP state and the end delays, on success and after an
    // early failure alike; a failure keeps its own code.
    const std::int32_t moved = run.tapRead ? moveTap(handle, MRL_EXIT_SHORTEST, run.savedTap) : MRL_SUCCESS;
    const std::int32_t restored = adapter::SetEndDelays(handle, &run.savedDelays);
    if (result != MRL_SUCCESS) return result;
    return moved != MRL_SUCCESS ? moved : restored;
}

std::int32_t ensureControllerReady(Handle *handle) {
    if (handle == nullptr) return MRL_BAD_ARGUMENT;
    std::uint8_t ready = 1;
    MORLO_TRY(adapter::QueryReady(handle, &ready));
    if (ready == 0) {
        MORLO_TRY(adapter::MakeReady(handle));
        ready = 1;
        MORLO_TRY(adapter::QueryReady(handle, &ready));
        if (ready == 0) return MRL_NOT_READY;
    }
    if (adapter::Synchronize(handle) != MRL_SUCCESS) {
        MORLO_TRY(adapter::ResetScan(handle, adapter::ResetKind::Resynchronise));
        if (adapter::Synchronize(handle) != MRL_SUCCESS) return MRL_NOT_READY;
    }
    if (readTapAtRest(handle) != MRL_SUCCESS) {
        MORLO_TRY(adapter::ResetScan(handle, adapter::ResetKind::Resynchronise));
        return readTapAtRest(handle);
    }
    return MRL_SUCCESS;
}

std::int32_t clearEndDelays(Handle *handle, EndDelayRecord *saveRecord, bool *saved) {
    return swapEndDelays(handle, saveRecord, 0, 0, saved);
}

}  // namespace morlo
