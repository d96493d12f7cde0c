#include "clock/clock_records.h"

#include "base/result.h"
#include "scan/adapter.h"

namespace morlo {
namespace {

// The scan errors a controller reports through its scan operations, and the
// outcome each one is recorded with. The library produces none of them.
struct ScanErrorOutcome {
    std::int32_t result;
    std::uint32_t outcome;
};
constexpr ScanErrorOutcome ScanErrorOutcomes[] = {{-350, 6}, {-351, 7}, {-352, 8}, {-353, 9}};

constexpr std::uint32_t OutcomePassed = 3;
constexpr std::uint32_t OutcomeMismatch = 4;
constexpr std::uint32_t OutcomeOtherError = 5;
constexpr std::uint32_t OutcomeIrConstant = 10;
constexpr std::uint32_t OutcomeDrConstant = 11;

constexpr std::uint32_t StatusSkipped = 0;
constexpr std::uint32_t StatusPassed = 0x10000;
constexpr std::uint32_t StatusBad = 0x20000;

// Value tags of the two calibration passes: expected, measured, deviation.
constexpr std::uint32_t CalibrationTags[2][3] = {{0x000, 0x100, 0x200}, {0x300, 0x400, 0x500}};

// The accepted byte says whether the adapter took the word; a refusal is -120
// whatever the call returned.
std::int32_t acceptedOr(std::int32_t result, const std::uint8_t &accepted) {
    return accepted == 0 ? MRL_RECORD_REFUSED : result;
}

}  // namespace

std::int32_t postClockRecord(Handle *handle, std::uint32_t tag, std::uint32_t value) {
    std::uint8_t accepted = 0;
    MORLO_TRY(acceptedOr(adapter::PostValue(handle, &accepted, tag), accepted));
    return acceptedOr(adapter::PostValue(handle, &accepted, value), accepted);
}

std::int32_t postValueRecord(Handle *handle, std::uint32_t tag, std::uint32_t value) {
    return postClockRecord(handle, tag | 1u, value);
}

std::int32_t postStatusRecord(Handle *handle, std::uint32_t tag, std::uint32_t value) {
    return postClockRecord(handle, tag | 2u, value);
}

std::int32_t postCalibrationValues(Handle *handle, bool firstPass, std::uint32_t expected, std::uint32_t measured,
                                   std::uint32_t deviation) {
    const std::uint32_t *tags = CalibrationTags[firstPass ? 0 : 1];
    const std::uint32_t values[3] = {expected, measured, deviation};
    for (unsigned i = 0; i < 3; ++i) MORLO_TRY(postValueRecord(handle, tags[i], values[i]));
    return MRL_SUCCESS;
}

std::int32_t setRecordOverflow(Handle *handle, std::uint8_t value) {
    std::uint8_t accepted = 0;
    MORLO_TRY(acceptedOr(adapter::QueryOption(handle, &accepted), accepted));
    return acceptedOr(adapter::SetOption(handle, &accepted, value), accepted);
}

std::uint32_t checkTag(std::uint32_t step, bool skipped, bool bad) {
    const std::uint32_t status = skipped ? StatusSkipped : (bad ? StatusBad : StatusPassed);
    return step | status | RecordKindStatus;
}

std::uint32_t scanTestOutcome(std::int32_t result, bool mismatch, bool irConstant, bool drConstant) {
    if (result == MRL_SUCCESS) {
        if (!mismatch) return OutcomePassed;
        if (irConstant) return OutcomeIrConstant;
        if (drConstant) return OutcomeDrConstant;
        return OutcomeMismatch;
    }
    for (const ScanErrorOutcome &row : ScanErrorOutcomes) {
        if (row.result == result) return row.outcome;
    }
    return OutcomeOtherError;
}

std::uint32_t scanTestTag(std::uint32_t step, std::uint32_t repeat, std::int32_t result, bool mismatch, bool irConstant,
                          bool drConstant) {
    return (repeat << 20) | (scanTestOutcome(result, mismatch, irConstant, drConstant) << 16) | step |
           RecordKindScanTest;
}

std::int32_t constantDataVerdict(std::uint32_t count, bool irConstant, bool drConstant) {
    if (count < ConstantDataLimit) return MRL_SUCCESS;
    if (irConstant && drConstant) return MRL_PATHS_CONSTANT;
    if (irConstant) return MRL_IR_PATH_CONSTANT;
    if (drConstant) return MRL_DR_PATH_CONSTANT;
    return MRL_SUCCESS;
}

}  // namespace morlo
