/*
 * Puts the clock settings held in a handle into force through the adapter calls, and reports or
 * measures the rate that results. The programming paths meet in programTestClock, which asks for
 * the clock capabilities, sends the setting and then announces the rate. The handle's options are
 * only read here. The setting in force is tracked by the caller of programBeginningClock through
 * its current argument.
 */
#include "clock/clock_program.h"

#include "base/result.h"
#include "base/scan_format.h"
#include "frame/handle.h"
#include "scan/adapter.h"

namespace morlo {
namespace {

constexpr std::uint32_t ControllerWithoutClock = 1;

// The programs the two interface operations act on.
bool isFixedFrequencyProgram(std::uint32_t program) {
    return program == ProgramSpecific || program == ProgramAdaptive || program == ProgramInverter;
}

std::int32_t announceRate(Handle *handle, std::uint32_t hz) {
    RateRecord rate{};
    rate.valid = 1;
    rate.hz = hz;
    return adapter::SetClockRate(handle, &rate);
}

}  // namespace

std::int32_t ProgramClockFrequency(Handle *handle) {
    if (handle == nullptr) return MRL_BAD_ARGUMENT;
    std::uint8_t divisor = formatDivisor(handle->tsFormat);
    // A format without a divisor gives 0, which programTestClock rejects, so it becomes 1. Format
    // 5 has divisor 20: a setting of 10000000 Hz is announced as 500000 Hz.
    if (divisor == 0) divisor = 1;
    const ClockOptions &clock = handle->clock;
    if (!isFixedFrequencyProgram(clock.program)) return MRL_SUCCESS;
    return programTestClock(handle, clock.program, clock.frequency, Announce::Yes, divisor);
}

std::int32_t ProgramClockBeginning(Handle *handle) {
    if (handle == nullptr) return MRL_BAD_ARGUMENT;
    const ClockOptions &clock = handle->clock;
    if (!isFixedFrequencyProgram(clock.program)) return MRL_SUCCESS;
    // The divisor is 1 whatever the scan format, so the full rate is announced.
    return programTestClock(handle, ProgramSpecific, clock.beginning, Announce::Yes, 1);
}

std::int32_t programTestClock(Handle *handle, std::uint32_t program, ClockSetting setting, Announce announce,
                              std::uint8_t divisor) {
    if (handle == nullptr || divisor == 0) return MRL_BAD_ARGUMENT;
    std::uint8_t canProgram = 0, canMeasure = 0;
    std::int32_t result = adapter::GetClockCaps(handle, &canProgram, &canMeasure);
    // A failed capability query skips both this call and the announcement, and its result is
    // returned at the end.
    if (canProgram != 0 && result == MRL_SUCCESS) result = adapter::ProgramClock(handle, program, setting);
    // The rate is announced even when the controller cannot program its clock.
    if (announce == Announce::Yes && result == MRL_SUCCESS) {
        const std::uint32_t hz = static_cast<std::uint32_t>(ClockSettingToHz(setting));
        // Whole-number division drops the remainder: 1000000 Hz with divisor 6 is announced as
        // 166666.
        result = announceRate(handle, hz / divisor);
    }
    return result;
}

std::int32_t getClockFeatures(Handle *handle, std::uint8_t *canProgram, std::uint8_t *canMeasure) {
    if (handle == nullptr || canProgram == nullptr || canMeasure == nullptr) return MRL_BAD_ARGUMENT;
    *canProgram = 0;
    *canMeasure = 0;
    std::uint8_t flag = 0;
    std::uint32_t kind = 0;
    MORLO_TRY(adapter::QueryInfo(handle, MRL_INFO_CONTROLLER_KIND, &flag, &kind));
    if (kind == ControllerWithoutClock) return MRL_SUCCESS;
    // Locals take the answer so that a failed query leaves both outputs at 0.
    std::uint8_t program = 0, measure = 0;
    MORLO_TRY(adapter::GetClockCaps(handle, &program, &measure));
    *canProgram = program;
    *canMeasure = measure;
    return MRL_SUCCESS;
}

std::int32_t measureTestClock(Handle *handle, std::uint32_t *hz) {
    if (handle == nullptr || hz == nullptr) return MRL_BAD_ARGUMENT;
    *hz = 0;
    std::uint8_t canProgram = 0, canMeasure = 0;
    const std::int32_t caps = adapter::GetClockCaps(handle, &canProgram, &canMeasure);
    // Without measurement the query's own result is returned, so success with 0 Hz is a normal
    // outcome.
    if (canMeasure == 0) return caps;
    MORLO_TRY(caps);
    std::uint32_t measured = 0;
    MORLO_TRY(adapter::MeasureClock(handle, &measured));
    // The output is written only after the announcement succeeds; a failure here leaves it at 0.
    MORLO_TRY(announceRate(handle, measured));
    *hz = measured;
    return MRL_SUCCESS;
}

std::int32_t applyClockMode(Handle *handle, std::uint8_t value) {
    std::uint8_t canProgram = 0, canMeasure = 0;
    const std::int32_t result = adapter::GetClockCaps(handle, &canProgram, &canMeasure);
    // Mode 0 is not sent and counts as success when the query succeeded.
    if (canMeasure == 0 || result != MRL_SUCCESS || value == 0) return result;
    return adapter::SetClockMode(handle, value);
}

bool standardFormatHolds(const Handle *handle) {
    return handle->dot7.dtsUsage != DtsUsageEnable || handle->dot7.tsFormat == FormatJscan0;
}

bool strictTestMode(const Handle *handle) {
    return handle->clock.testMode != TestModeNothing && handle->clock.testMode != TestModeContinue;
}

std::int32_t programBeginningClock(Handle *handle, bool clockOff, ClockSetting *current, ClockSetting *programmed) {
    if (handle == nullptr || current == nullptr || programmed == nullptr) return MRL_BAD_ARGUMENT;
    const ClockOptions &clock = handle->clock;
    *programmed = NoClockSetting;
    if (clock.program == ProgramNothing || clock.beginning == *current) return MRL_SUCCESS;
    // Both of these programs are sent as ProgramAdaptive, whereas ProgramClockBeginning sends
    // ProgramSpecific for them.
    const bool ownProgram = clock.program == ProgramAdaptive || clock.program == ProgramInverter;
    const Announce announce = clock.program != ProgramExternal && !clockOff && standardFormatHolds(handle)
                                  ? Announce::Yes
                                  : Announce::No;
    // On failure the caller's current setting stays as it was, so a repeated call tries again.
    // Success also covers a controller that cannot program its clock, and the beginning setting is
    // then still recorded in both outputs.
    MORLO_TRY(programTestClock(handle, ownProgram ? ProgramAdaptive : ProgramSpecific, clock.beginning, announce, 1));
    *current = clock.beginning;
    *programmed = clock.beginning;
    return MRL_SUCCESS;
}

}  // namespace morlo
