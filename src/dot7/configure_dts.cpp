// Bringing the probe-side IEEE 1149.7 adapter (DTS) into and out of use:
// reaching its registers at control level 7, identifying it, and programming
// its clock edges, clock divider and clock source.
#include "base/clock_setting.h"
#include "base/result.h"
#include "dot7/command_layer.h"
#include "dot7/mode_format.h"
#include "frame/handle.h"
#include "scan/adapter.h"
#include "scan/scan_commands.h"

namespace morlo {
namespace {

// DTS registers.
constexpr std::uint8_t RegisterEdges = 2;  // clock edges when written, the kind when read
constexpr std::uint8_t RegisterDivider = 3;
constexpr std::uint8_t RegisterSource = 4;
constexpr std::uint8_t RegisterSignature = 8;
constexpr std::uint8_t IdentificationRegisters = 10;  // registers 0 to 9 are read
constexpr std::uint8_t RegisterReadTwice = 7;

constexpr std::uint8_t Signature = 0x5A;
constexpr std::uint8_t Silent = 0xFF;
constexpr unsigned LongestSlip = 4;  // signature slips of 1 to 4 bits mean a path out of step

// Edge-control values of register 2.
constexpr std::uint8_t EdgeInRising = 0x80, EdgeInFalling = 0xC0;
constexpr std::uint8_t EdgeOutRising = 0x30, EdgeOutFalling = 0x20;

constexpr std::uint32_t RegisterWait = 2000;  // units of 1/1048576 s after each register write
constexpr std::uint32_t EmulatorSource = 1;

struct KindRow {
    std::uint8_t nibble;  // register 2 & 0xF0
    std::uint32_t kind;
};
constexpr KindRow DtsKindTable[] = {
    {0x10, DtsDoubleDecker}, {0x20, DtsSingleDecker}, {0x30, DtsProbeAlpha},
    {0x40, DtsProbeBeta},    {0x50, DtsProbeGamma},
};

// Register 4 values by clock source 1 to 6; kinds not listed have no register 4.
constexpr std::int16_t Refused = -1;
struct SourceRow {
    std::uint32_t kind;
    std::int16_t value[6];
};
constexpr SourceRow ClockSourceTable[] = {
    {DtsDoubleDecker, {0, 1, 2, 3, 4, 5}},
    {DtsSingleDecker, {0, Refused, Refused, Refused, 4, 5}},
    {DtsProbeGamma, {0, Refused, Refused, Refused, 4, 5}},
};

constexpr std::uint32_t DividerKinds[] = {DtsDoubleDecker, DtsSingleDecker, DtsProbeAlpha, DtsProbeGamma};

bool hasDivider(std::uint32_t kind) {
    for (std::uint32_t listed : DividerKinds)
        if (listed == kind) return true;
    return false;
}

// Every register write is followed by the same wait, also when it failed.
std::int32_t writeAndWait(Handle *handle, std::uint8_t registerNumber, std::uint8_t value) {
    const std::int32_t result = writeDtsRegister(handle, registerNumber, value);
    busyWait(RegisterWait);
    return result;
}

std::int32_t writeClockSource(Handle *handle, std::uint32_t source) {
    for (const SourceRow &row : ClockSourceTable) {
        if (row.kind != handle->dtsType) continue;
        const std::int16_t value = source >= 1 && source <= 6 ? row.value[source - 1] : Refused;
        if (value == Refused) {
            busyWait(RegisterWait);
            return MRL_BAD_VALUE;
        }
        return writeAndWait(handle, RegisterSource, static_cast<std::uint8_t>(value));
    }
    return MRL_SUCCESS;
}

std::int32_t writeClockDivider(Handle *handle, ClockSetting frequency) {
    if (!hasDivider(handle->dtsType)) return MRL_SUCCESS;
    const std::uint32_t hz = static_cast<std::uint32_t>(ClockSettingToHz(frequency));
    return writeAndWait(handle, RegisterDivider, dtsClockDivider(hz));
}

// A signature that reads as 0x5A moved by a few bit positions.
bool signatureSlipped(std::uint8_t value) {
    const std::uint32_t read = value;
    for (unsigned k = 1; k <= LongestSlip; ++k) {
        if ((read >> k) == (Signature & (0xFFu >> k))) return true;
        if (((read << k) & 0xFFu) == (Signature & (0xFFu << k) & 0xFFu)) return true;
    }
    return false;
}

std::int32_t identifyDts(Handle *handle, const Dot7Options *dot7) {
    std::uint8_t values[IdentificationRegisters + 1] = {};
    for (std::uint8_t reg = 0; reg < IdentificationRegisters; ++reg)
        MORLO_TRY(readDtsRegister(handle, reg, &values[reg]));
    MORLO_TRY(readDtsRegister(handle, RegisterReadTwice, &values[IdentificationRegisters]));

    bool silent = true;  // register 0 does not count
    for (std::uint8_t i = 1; i <= IdentificationRegisters; ++i) silent = silent && values[i] == Silent;
    if (silent) return MRL_DTS_SILENT;
    const std::uint8_t signature = values[RegisterSignature];
    if (signature != Signature) return signatureSlipped(signature) ? MRL_DTS_SHIFTED : MRL_DTS_SIGNATURE;

    const std::uint8_t nibble = values[RegisterEdges] & 0xF0;
    std::uint32_t detected = 0;
    for (const KindRow &row : DtsKindTable)
        if (row.nibble == nibble) detected = row.kind;
    if (detected == 0) return MRL_DTS_KIND;
    if (dot7->dtsType == DtsAutomatic) {
        handle->dtsType = detected;
    } else if (detected != dot7->dtsType) {
        return MRL_DTS_KIND;
    }
    return MRL_SUCCESS;
}

// Save the end delays, flush the target, and lock control level 7, at which
// the adapter's registers are reached.
std::int32_t openDtsAccess(Handle *handle, const Dot7Options *dot7, EndDelayRecord *saveRecord) {
    MORLO_TRY(installDtsEndDelays(handle, dot7, saveRecord));
    MORLO_TRY(moveTap(handle, MRL_EXIT_SHORTEST, MRL_TAP_RUN_TEST_IDLE));
    const std::int32_t synchronized = adapter::Synchronize(handle);
    busyWait(RegisterWait);
    MORLO_TRY(synchronized);
    MORLO_TRY(setControlLevel(handle, 0, dot7->tsFlush));
    MORLO_TRY(setControlLevel(handle, 7, dot7->dtsFlush));
    const std::int32_t moved = moveTap(handle, MRL_EXIT_SHORTEST, MRL_TAP_RUN_TEST_IDLE);
    busyWait(RegisterWait);
    return moved;
}

std::int32_t connectDtsRegisters(Handle *handle, const Dot7Options *dot7) {
    MORLO_TRY(writeAndWait(handle, RegisterEdges, dot7->dtsEdgeInFalling ? EdgeInFalling : EdgeInRising));
    MORLO_TRY(writeAndWait(handle, RegisterEdges, dot7->dtsEdgeOutFalling ? EdgeOutFalling : EdgeOutRising));
    MORLO_TRY(identifyDts(handle, dot7));
    MORLO_TRY(writeClockDivider(handle, dot7->dtsFrequency));
    return writeClockSource(handle, EmulatorSource);
}

std::int32_t disconnectDtsRegisters(Handle *handle, const Dot7Options *dot7) {
    MORLO_TRY(writeClockSource(handle, EmulatorSource));
    MORLO_TRY(writeClockDivider(handle, Reference10));
    MORLO_TRY(identifyDts(handle, dot7));
    MORLO_TRY(writeAndWait(handle, RegisterEdges, EdgeInRising));
    return writeAndWait(handle, RegisterEdges, EdgeOutFalling);
}

// Back to Run-Test/Idle, flush the adapter out of level 7, restore the end delays.
std::int32_t closeDtsAccess(Handle *handle, const Dot7Options *dot7, const EndDelayRecord *saveRecord) {
    MORLO_TRY(moveTap(handle, MRL_EXIT_SHORTEST, MRL_TAP_RUN_TEST_IDLE));
    MORLO_TRY(setControlLevel(handle, 0, dot7->dtsFlush));
    return adapter::SetEndDelays(handle, saveRecord);
}

std::int32_t runDtsStep(Handle *handle, const Dot7Options *dot7, DtsStep step) {
    switch (step) {
    case DtsStep::Connect: return connectDtsRegisters(handle, dot7);
    case DtsStep::Disconnect: return disconnectDtsRegisters(handle, dot7);
    case DtsStep::ConfiguredClockSource: return writeClockSource(handle, dot7->dtsProgram);
    case DtsStep::EmulatorClockSource: return writeClockSource(handle, EmulatorSource);
    }
    return MRL_BAD_ARGUMENT;
}

std::int32_t runConfigureDts(Handle *handle, const Dot7Options *dot7, DtsStep step) {
    EndDelayRecord saveRecord{};
    MORLO_TRY(openDtsAccess(handle, dot7, &saveRecord));
    MORLO_TRY(runDtsStep(handle, dot7, step));
    return closeDtsAccess(handle, dot7, &saveRecord);
}

}  // namespace

std::uint8_t dtsClockDivider(std::uint32_t targetHz) {
    constexpr std::uint32_t BaseHz = 100000000;
    constexpr std::uint8_t SlowestDivider = 63;
    constexpr std::uint8_t TrimmedDividers = 10;  // the fast dividers run a sixteenth slow
    for (std::uint8_t n = 0; n <= SlowestDivider; ++n) {
        std::uint32_t hz = BaseHz / (2u * n + 2u);
        if (n < TrimmedDividers) hz -= hz / 16;
        if (hz <= targetHz) return n;
    }
    return SlowestDivider;
}

std::int32_t configureDts(Handle *handle, const Dot7Options *dot7, DtsStep step) {
    if (handle == nullptr || dot7 == nullptr) return MRL_BAD_ARGUMENT;
    if (handle->dtsType == DtsProbeDelta) {
        // No registers: the adapter only needs the target's pin count.
        std::uint16_t pins = dot7->tsPinWidth == 2 ? 2 : 4;
        return adapter::Dot7Notify(handle, MRL_NOTIFY_PIN_COUNT, &pins);
    }
    const std::int32_t result = runConfigureDts(handle, dot7, step);
    if (result != 0) static_cast<void>(fallBackClock(handle));  // the failure is what counts
    return result;
}

}  // namespace morlo
