/*
 * Turns clock measurements and test results into tag/value pairs and posts them through the
 * adapter, tag first. The tag builders and outcome functions are pure; the posting functions merge
 * in the kind bits and share one routine that sends the two words. A refused or failed word ends
 * the pair there, so a caller sees the error at once, though words already posted are not taken
 * back.
 */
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
constexpr ScanErrorOutcome ScanErrorOutcomes[] = {
    {-350, MRL_OUTCOME_SCAN_ERROR_350},
    {-351, MRL_OUTCOME_SCAN_ERROR_350 + 1},
    {-352, MRL_OUTCOME_SCAN_ERROR_350 + 2},
    {-353, MRL_OUTCOME_SCAN_ERROR_353},
};

// Value tags of the two calibration passes: expected, measured, deviation.
constexpr std::uint32_t CalibrationTags[2][3] = {
    {MRL_VALUE_CALIBRATION1_EXPECTED << MRL_RECORD_INDEX_SHIFT,
     MRL_VALUE_CALIBRATION1_MEASURED << MRL_RECORD_INDEX_SHIFT,
     MRL_VALUE_CALIBRATION1_DEVIATION << MRL_RECORD_INDEX_SHIFT},
    {MRL_VALUE_CALIBRATION2_EXPECTED << MRL_RECORD_INDEX_SHIFT,
     MRL_VALUE_CALIBRATION2_MEASURED << MRL_RECORD_INDEX_SHIFT,
     MRL_VALUE_CALIBRATION2_DEVIATION << MRL_RECORD_INDEX_SHIFT},
};

// The accepted byte says whether the adapter took the word; a refusal is -120
// whatever the call returned.
std::int32_t acceptedOr(std::int32_t result, const std::uint8_t &accepted) {
    // The byte is taken by reference because callers pass the adapter call and the byte it fills
    // as arguments of the same call. Their evaluation order is unspecified, so a by-value copy
    // could be made before the adapter wrote it.
    return accepted == 0 ? MRL_RECORD_REFUSED : result;
}

}  // namespace

std::int32_t postClockRecord(Handle *handle, std::uint32_t tag, std::uint32_t value) {
    std::uint8_t accepted = 0;
    MORLO_TRY(acceptedOr(adapter::PostValue(handle, &accepted, tag), accepted));
    return acceptedOr(adapter::PostValue(handle, &accepted, value), accepted);
}

std::int32_t postValueRecord(Handle *handle, std::uint32_t tag, std::uint32_t value) {
    return postClockRecord(handle, tag | MRL_RECORD_KIND_VALUE, value);
}

std::int32_t postStatusRecord(Handle *handle, std::uint32_t tag, std::uint32_t value) {
    return postClockRecord(handle, tag | 2u, value);
}

std::int32_t postCalibrationValues(Handle *handle, bool firstPass, std::uint32_t expected, std::uint32_t measured,
                                   std::uint32_t deviation) {
    const std::uint32_t *tags = CalibrationTags[firstPass ? 0 : 1];
    const std::uint32_t values[3] = {expected, measured, deviation};
    // Tags and values pair up by index, so both arrays must keep the order expected, measured,
    // deviation. A failure at the second pair leaves the first one posted.
    for (unsigned i = 0; i < 3; ++i) MORLO_TRY(postValueRecord(handle, tags[i], values[i]));
    return MRL_SUCCESS;
}

std::int32_t setRecordOverflow(Handle *handle, std::uint8_t value) {
    std::uint8_t accepted = 0;
    MORLO_TRY(acceptedOr(adapter::QueryOption(handle, &accepted), accepted));
    return acceptedOr(adapter::SetOption(handle, &accepted, value), accepted);
}

std::uint32_t checkTag(std::uint32_t step, bool skipped, bool bad) {
    // Skipped outranks bad, so a step that did not run is never tagged as bad.
    return MRL_STATUS_TAG(step, skipped ? MRL_STATUS_SKIPPED : (bad ? MRL_STATUS_BAD : MRL_STATUS_PASSED));
}

std::uint32_t scanTestOutcome(std::int32_t result, bool mismatch, bool irConstant, bool drConstant) {
    if (result == MRL_SUCCESS) {
        // The constant flags count only together with a mismatch. If both are set, the instruction
        // path is the one recorded.
        if (!mismatch) return MRL_OUTCOME_PASSED;
        if (irConstant) return MRL_OUTCOME_IR_CONSTANT;
        if (drConstant) return MRL_OUTCOME_DR_CONSTANT;
        return MRL_OUTCOME_MISMATCH;
    }
    for (const ScanErrorOutcome &row : ScanErrorOutcomes) {
        if (row.result == result) return row.outcome;
    }
    // Reached by nonzero results outside the table: -351 gives the second row's outcome, -354 ends
    // here.
    return MRL_OUTCOME_OTHER_ERROR;
}

std::uint32_t scanTestTag(std::uint32_t step, std::uint32_t repeat, std::int32_t result, bool mismatch, bool irConstant,
                          bool drConstant) {
    return MRL_SCAN_TEST_TAG(step, repeat, scanTestOutcome(result, mismatch, irConstant, drConstant));
}

std::int32_t constantDataVerdict(std::uint32_t count, bool irConstant, bool drConstant) {
    // The search increments its count before calling, so the seventh constant outcome of a phase
    // still passes and the eighth fails. The flags describe only the latest try: seven constant IR
    // results followed by a constant DR one yield the DR code.
    if (count < ConstantDataLimit) return MRL_SUCCESS;
    if (irConstant && drConstant) return MRL_PATHS_CONSTANT;
    if (irConstant) return MRL_IR_PATH_CONSTANT;
    if (drConstant) return MRL_DR_PATH_CONSTANT;
    return MRL_SUCCESS;
}

}  // namespace morlo
