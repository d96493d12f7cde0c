// Connecting and disconnecting the probe-side adapter (DTS) and the target
// (TS): each operation decides from the IEEE 1149.7 options whether anything
// is to be done, changes the link delay around the mode operations, and hands
// its first failure to the adapter's ReportFailure.
#include "dot7/connect_operations.h"

#include "base/result.h"
#include "base/scan_format.h"
#include "dot7/mode_format.h"
#include "frame/handle.h"
#include "scan/adapter.h"

namespace morlo {
namespace {

constexpr std::uint32_t EmulatorProgram = 1;  // the DTS clock comes from the probe

// One call of changeLinkDelay.
struct LinkDelayChange {
    bool absolute = false;
    std::uint32_t target = 0;
    bool relative = true;
    std::int32_t change = 0;
};

// How the link delay is predicted for a DTS kind (Handle::dtsType, 0 to 8).
enum class Prediction : std::uint8_t { Refused, Zero, Three, One, MinusOneWithDivisor };

constexpr Prediction DtsPrediction[9] = {
    Prediction::Refused, Prediction::Refused, Prediction::Three,   Prediction::Three,   Prediction::Three,
    Prediction::One,     Prediction::One,     Prediction::Refused, Prediction::Refused,
};
constexpr Prediction TsPrediction[9] = {
    Prediction::Refused, Prediction::Refused, Prediction::MinusOneWithDivisor, Prediction::MinusOneWithDivisor,
    Prediction::Zero,    Prediction::Zero,    Prediction::MinusOneWithDivisor, Prediction::Zero,
    Prediction::Zero,
};

// The link-delay fields of one side of the option block.
struct LinkDelayOption {
    std::uint8_t unsignedGiven;
    std::uint32_t unsignedValue;
    std::uint8_t signedGiven;
    std::int32_t signedValue;
    std::uint8_t predict;
    const Prediction *predictions;
};

LinkDelayOption dtsSide(const Dot7Options &dot7) {
    return {dot7.dtsLinkDelayUnsignedGiven, dot7.dtsLinkDelayUnsigned, dot7.dtsLinkDelaySignedGiven,
            dot7.dtsLinkDelaySigned,        dot7.dtsLinkDelayPredict,  DtsPrediction};
}

LinkDelayOption tsSide(const Dot7Options &dot7) {
    return {dot7.tsLinkDelayUnsignedGiven, dot7.tsLinkDelayUnsigned, dot7.tsLinkDelaySignedGiven,
            dot7.tsLinkDelaySigned,        dot7.tsLinkDelayPredict,  TsPrediction};
}

// The first rule that applies: a given unsigned delay, a given signed change,
// the prediction for the DTS kind, or no change.
std::int32_t chooseChange(const Handle *handle, const LinkDelayOption &option, LinkDelayChange *chosen) {
    if (option.unsignedGiven) {
        chosen->absolute = true;
        chosen->relative = false;
        chosen->target = option.unsignedValue;
        return MRL_SUCCESS;
    }
    if (option.signedGiven) {
        chosen->change = option.signedValue;
        return MRL_SUCCESS;
    }
    if (!option.predict) return MRL_SUCCESS;
    const Prediction prediction = handle->dtsType < 9 ? option.predictions[handle->dtsType] : Prediction::Refused;
    switch (prediction) {
    case Prediction::Refused: return MRL_BAD_ARGUMENT;
    case Prediction::Zero: chosen->change = 0; break;
    case Prediction::Three: chosen->change = 3; break;
    case Prediction::One: chosen->change = 1; break;
    case Prediction::MinusOneWithDivisor: chosen->change = formatDivisor(handle->tsFormat) != 0 ? -1 : 0; break;
    }
    return MRL_SUCCESS;
}

// Every link-delay change waits for the adapter's earlier requests first.
std::int32_t makeChange(Handle *handle, const LinkDelayOption &option) {
    LinkDelayChange chosen;
    MORLO_TRY(chooseChange(handle, option, &chosen));
    MORLO_TRY(adapter::Synchronize(handle));
    return changeLinkDelay(handle, chosen.absolute, chosen.target, chosen.relative, chosen.change);
}

std::int32_t takeBack(Handle *handle) {
    MORLO_TRY(adapter::Synchronize(handle));
    return takeBackLinkDelay(handle);
}

std::int32_t reported(Handle *handle, std::int32_t result) {
    return result == 0 ? MRL_SUCCESS : adapter::ReportFailure(handle, result);
}

std::int32_t connectDtsSteps(Handle *handle) {
    if (handle->dtsType != DtsProbeDelta) MORLO_TRY(makeChange(handle, dtsSide(handle->dot7)));
    return configureDts(handle, &handle->dot7, DtsStep::Connect);
}

std::int32_t disconnectDtsSteps(Handle *handle) {
    MORLO_TRY(configureDts(handle, &handle->dot7, DtsStep::Disconnect));
    return takeBack(handle);
}

std::int32_t connectTsSteps(Handle *handle) {
    const LinkDelayOption option = tsSide(handle->dot7);
    MORLO_TRY(makeChange(handle, option));
    MORLO_TRY(configureTsFormat(handle, &handle->dot7, TsSettings::Configured));
    if (handle->dot7.dtsProgram == EmulatorProgram) return MRL_SUCCESS;
    // Put the configured DTS clock source in force with the TS change taken back.
    MORLO_TRY(takeBack(handle));
    MORLO_TRY(configureDts(handle, &handle->dot7, DtsStep::ConfiguredClockSource));
    return makeChange(handle, option);
}

std::int32_t disconnectTsSteps(Handle *handle) {
    if (handle->dot7.dtsProgram != EmulatorProgram) {
        // Return the DTS to clock source 1 with the TS change taken back.
        MORLO_TRY(takeBack(handle));
        MORLO_TRY(configureDts(handle, &handle->dot7, DtsStep::EmulatorClockSource));
        MORLO_TRY(makeChange(handle, tsSide(handle->dot7)));
    }
    MORLO_TRY(configureTsFormat(handle, &handle->dot7, TsSettings::Defaults));
    return takeBack(handle);
}

bool usageIsNothing(const Handle *handle) { return handle->dot7.dtsUsage == DtsUsageNothing; }
bool usageIsIgnore(const Handle *handle) { return handle->dot7.dtsUsage == DtsUsageIgnore; }

}  // namespace

std::int32_t ConnectDts(Handle *handle) {
    if (handle == nullptr) return MRL_BAD_ARGUMENT;
    handle->dtsType = handle->dot7.dtsType;
    handle->tsFormat = handle->dot7.tsFormat;
    if (handle->dtsType == DtsProbeEpsilon || usageIsNothing(handle)) return MRL_SUCCESS;
    if (usageIsIgnore(handle)) {
        if (handle->dtsType == DtsProbeDelta) return MRL_SUCCESS;
        return makeChange(handle, dtsSide(handle->dot7));  // not reported
    }
    return reported(handle, connectDtsSteps(handle));
}

std::int32_t DisconnectDts(Handle *handle) {
    if (handle == nullptr) return MRL_BAD_ARGUMENT;
    if (handle->dtsType == DtsProbeDelta || handle->dtsType == DtsProbeEpsilon || usageIsNothing(handle))
        return MRL_SUCCESS;
    if (usageIsIgnore(handle)) return takeBack(handle);  // not reported
    return reported(handle, disconnectDtsSteps(handle));
}

std::int32_t ConnectTs(Handle *handle) {
    if (handle == nullptr) return MRL_BAD_ARGUMENT;
    if (usageIsNothing(handle) || usageIsIgnore(handle) || handle->dtsType == DtsProbeEpsilon) return MRL_SUCCESS;
    return reported(handle, connectTsSteps(handle));
}

std::int32_t DisconnectTs(Handle *handle) {
    if (handle == nullptr) return MRL_BAD_ARGUMENT;
    if (usageIsNothing(handle) || usageIsIgnore(handle)) return MRL_SUCCESS;  // no exit for kind 8 here
    return reported(handle, disconnectTsSteps(handle));
}

}  // namespace morlo
