// Switching the target's (TS) TAP.7 controller to its timing, controller
// identifier and scan format with two-part commands, or back to the defaults
// and scan format 1 ("jscan0").
#include "base/result.h"
#include "base/scan_format.h"
#include "dot7/command_layer.h"
#include "dot7/mode_format.h"
#include "frame/handle.h"
#include "scan/adapter.h"
#include "scan/scan_commands.h"

namespace morlo {
namespace {

// Command operands (part one, and the constant bits of part two).
constexpr std::uint8_t CommandTiming = 0;
constexpr std::uint8_t ReadyOperand = 8, DelayOperand = 12;
constexpr std::uint8_t CommandEdge = 1;
constexpr std::uint8_t CommandWidth = 2;
constexpr std::uint8_t WidthOperand = 4, PinOperand = 8;
constexpr std::uint8_t CommandFormat = 3;
constexpr std::uint8_t MscanOperand = 16;
constexpr std::uint8_t CommandStoreCid = 6, CommandCheckCid = 7;
constexpr std::uint8_t CidOperand = 16;
constexpr std::uint8_t StoreCidPrefix = 6, CheckCidPrefix = 4;  // part two of the timing commands before them

constexpr std::uint32_t ReadBackCount = 6;
constexpr std::uint32_t PinWidthReadBack = 2;
constexpr std::uint32_t PinsReportedBit = 1u << 25;  // the TS reports its pin use
constexpr std::uint32_t PinsSwappedBit = 1u << 26;

constexpr std::uint32_t AllFourPins = 1, OnlyTwoPins = 2;

// Levels 0 and 2 around each group of commands.
std::int32_t level(Handle *handle, const Dot7Options *dot7, std::uint32_t n) {
    return setControlLevel(handle, n, dot7->dtsFlush);
}

std::int32_t readBackAll(Handle *handle, std::uint32_t *values) {
    for (std::uint8_t index = 0; index < ReadBackCount; ++index)
        MORLO_TRY(readBackRegister(handle, index, &values[index]));
    return MRL_SUCCESS;
}

// Ready and delay counts, the target clock edge and clock width.
std::int32_t sendTiming(Handle *handle, const Dot7Options *dot7, bool enable) {
    MORLO_TRY(sendTwoPartCommand(handle, CommandTiming, ReadyOperand | (enable ? dot7->tsReady : 0)));
    MORLO_TRY(sendTwoPartCommand(handle, CommandTiming, DelayOperand | (enable ? dot7->tsDelay : 0)));
    MORLO_TRY(sendTwoPartCommand(handle, CommandEdge, enable && !dot7->tsEdgeFalling ? 1 : 0));
    std::uint8_t width = 0;
    if (enable) {
        if (dot7->tsClockWidth < 1 || dot7->tsClockWidth > 4) return MRL_BAD_VALUE;
        width = static_cast<std::uint8_t>(dot7->tsClockWidth - 1);
    }
    return sendTwoPartCommand(handle, CommandWidth, WidthOperand | width);
}

// Switch to MScan, then store and check the controller identifier.
std::int32_t sendControllerId(Handle *handle, const Dot7Options *dot7) {
    MORLO_TRY(level(handle, dot7, 2));
    MORLO_TRY(sendTwoPartCommand(handle, CommandFormat, MscanOperand));
    handle->tsFormat = FormatMscan;
    MORLO_TRY(sendTwoPartCommand(handle, CommandTiming, StoreCidPrefix));
    MORLO_TRY(sendTwoPartCommand(handle, CommandStoreCid, CidOperand | dot7->tsCid));
    MORLO_TRY(sendTwoPartCommand(handle, CommandTiming, CheckCidPrefix));
    MORLO_TRY(sendTwoPartCommand(handle, CommandCheckCid, CidOperand | dot7->tsCid));
    return level(handle, dot7, 0);
}

// The pin use the target asks for, from its read-back value 2.
std::uint8_t pinSelection(const Dot7Options *dot7, std::uint32_t readBack) {
    const bool swapped = (readBack & PinsSwappedBit) != 0;
    if (dot7->tsPinWidth == AllFourPins) return swapped ? 2 : 1;
    if (dot7->tsPinWidth == OnlyTwoPins) return swapped ? 1 : 2;
    return 0;
}

std::int32_t runConfigureTsFormat(Handle *handle, const Dot7Options *dot7, bool enable) {
    EndDelayRecord saveRecord{};
    MORLO_TRY(installDtsEndDelays(handle, dot7, &saveRecord));
    MORLO_TRY(moveTap(handle, MRL_EXIT_SHORTEST, MRL_TAP_RUN_TEST_IDLE));
    MORLO_TRY(level(handle, dot7, 0));
    MORLO_TRY(level(handle, dot7, 2));
    MORLO_TRY(sendTiming(handle, dot7, enable));
    MORLO_TRY(level(handle, dot7, 0));
    if (enable) MORLO_TRY(sendControllerId(handle, dot7));

    std::uint32_t readBack[ReadBackCount] = {};
    MORLO_TRY(level(handle, dot7, 2));
    MORLO_TRY(readBackAll(handle, readBack));
    MORLO_TRY(level(handle, dot7, 0));
    MORLO_TRY(level(handle, dot7, 2));
    if (readBack[PinWidthReadBack] & PinsReportedBit) {
        const std::uint8_t pins = enable ? pinSelection(dot7, readBack[PinWidthReadBack]) : 0;
        MORLO_TRY(sendTwoPartCommand(handle, CommandWidth, PinOperand | pins));
    }

    const std::uint32_t format = enable ? dot7->tsFormat : FormatJscan0;
    MORLO_TRY(sendTwoPartCommand(handle, CommandFormat, formatCode(format)));
    handle->tsFormat = format;
    MORLO_TRY(level(handle, dot7, 0));

    // A second read-back round for four-pin targets and formats without a clock divisor.
    if (dot7->tsPinWidth == AllFourPins || formatDivisor(handle->tsFormat) == 0) {
        MORLO_TRY(level(handle, dot7, 2));
        MORLO_TRY(readBackAll(handle, readBack));
        MORLO_TRY(level(handle, dot7, 0));
    }

    MORLO_TRY(moveTap(handle, MRL_EXIT_SHORTEST, MRL_TAP_RUN_TEST_IDLE));
    MORLO_TRY(fillScan(handle, MRL_ENTRY_FROM_CURRENT, MRL_REGISTER_INSTRUCTION, MRL_EXIT_SHORTEST,
                       MRL_TAP_RUN_TEST_IDLE, dot7->tsFlush, 1));
    return adapter::SetEndDelays(handle, &saveRecord);
}

}  // namespace

std::int32_t configureTsFormat(Handle *handle, const Dot7Options *dot7, TsSettings settings) {
    if (handle == nullptr || dot7 == nullptr) return MRL_BAD_ARGUMENT;
    const std::int32_t result = runConfigureTsFormat(handle, dot7, settings == TsSettings::Configured);
    if (result != 0) static_cast<void>(fallBackClock(handle));  // the failure is what counts
    return result;
}

}  // namespace morlo
