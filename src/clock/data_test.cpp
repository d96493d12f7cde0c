/*
 * Checks that the scan path gives back what is shifted into it at the clock in force. scanPathTest
 * turns a measurement into one ScanPathSpec and runs the instruction pass before the data pass,
 * each sending a pattern and then its complement through runPattern. The first error or mismatch
 * ends the testing; from then on the enabled paths are only refilled with ones, and the plan may
 * add a reset. A mismatch is reported through its flag alone, so a successful return does not mean
 * that the path passed.
 */
#include "clock/data_test.h"

#include "base/result.h"
#include "clock/capture_stream.h"
#include "platform/heap.h"
#include "scan/adapter.h"
#include "scan/scan_commands.h"

namespace morlo {
namespace {

constexpr std::uint32_t AllOnes = 0xFFFFFFFFu;
// With the complement as second pattern, each bit position carries both a 0 and a 1 within one
// pass.
constexpr std::uint32_t Patterns[2] = {TestPattern, TestPatternComplement};

std::uint32_t pathLength(const ScanPathSpec &path) { return path.selectIr ? path.irLength : path.drLength; }

// The path plus the controller's bits must fit into the scan with a word to spare.
std::int32_t checkPathFits(const ScanPathSpec &path) {
    if (path.scanBits < MinimumPathScanBits) return MRL_SCAN_BITS_RANGE;
    // Summed in 64 bits so that large lengths cannot wrap. The 31 covers rounding the delay up to
    // whole words: length 200 with 6 extra bits needs 237, which fits a 256-bit scan.
    const std::uint64_t needed = static_cast<std::uint64_t>(pathLength(path)) + path.extraBits + 31;
    return needed > path.scanBits ? MRL_PATH_TOO_LONG : MRL_SUCCESS;
}

// One pattern through the selected path: preload the path with whole
// patterns, shift the pattern through once more and compare every window
// that starts where the delayed pattern begins.
std::int32_t runPattern(Handle *handle, const ScanPathSpec &path, bool *mismatch, bool *constant) {
    *mismatch = false;
    *constant = true;
    MORLO_TRY(checkPathFits(path));
    const std::uint32_t words = (path.scanBits + 31) / 32;
    auto *buffer = static_cast<std::uint32_t *>(allocateBlock(static_cast<std::size_t>(words) * 4));
    if (buffer == nullptr) return MRL_NO_MEMORY;

    const ScanRoute route = scanRoute(path.selectIr);
    std::int32_t result = MRL_SUCCESS;
    if (!path.selectIr) {
        // The data path is tested with every device in bypass.
        ScanPathSpec bypass = path;
        // Done again before each pattern: ones in every instruction register select bypass, the
        // state in which the data path's length was measured.
        bypass.selectIr = InstructionPath;
        bypass.pattern = AllOnes;
        result = preparePath(handle, &bypass, PrepareToPauseDr);
    }
    if (result == MRL_SUCCESS) {
        for (std::uint32_t i = 0; i < words; ++i) buffer[i] = path.pattern;
        const std::uint32_t delay = pathLength(path) + path.extraBits;
        // Whole words keep the pattern's phase. A delay of 206 gives a lead of 224 bits, and the
        // first complete pattern in the capture then starts at bit 206 % 32 = 14. checkPathFits
        // keeps the lead within scanBits, so the shift stays inside the buffer.
        const std::uint32_t lead = (delay + 31) & ~31u;
        if (lead != 0) {
            result = shiftOut(handle, MRL_ENTRY_FROM_CURRENT, route.registerId, route.endState, lead,
                              MRL_DATA_WORD_ARRAY, buffer);
        }
        if (result == MRL_SUCCESS) {
            // The capture overwrites the outgoing words, so the comparison takes the expected
            // value from path.pattern.
            result = shiftInOut(handle, MRL_ENTRY_FROM_CURRENT, route.registerId, route.endState, path.scanBits,
                                MRL_DATA_WORD_ARRAY, buffer, buffer);
        }
        if (result == MRL_SUCCESS) {
            CaptureStream(buffer, words).compareWindows(delay % 32, path.scanBits, path.pattern, mismatch, constant);
        }
    }
    release(&buffer);
    return result;
}

// Leaves the path full of ones with the TAP at rest; used after a failed pass.
void restorePath(Handle *handle, ScanPathSpec path) {
    // The spec is a copy, so the caller's pattern survives. The result of the refill is dropped to
    // keep the first failure as the one reported.
    path.pattern = AllOnes;
    (void)preparePath(handle, &path, PrepareToIdle);
}

}  // namespace

std::int32_t preparePath(Handle *handle, const ScanPathSpec *path, bool toIdle) {
    if (path == nullptr) return MRL_BAD_ARGUMENT;
    MORLO_TRY(checkPathFits(*path));
    MORLO_TRY(fillPathInChunks(handle, path->selectIr, path->scanBits, path->pattern != 0 ? 1 : 0));
    if (toIdle) return moveTap(handle, MRL_EXIT_SHORTEST, MRL_TAP_RUN_TEST_IDLE);
    return moveTap(handle, MRL_EXIT_VIA_UPDATE_DR, MRL_TAP_PAUSE_DR);
}

std::int32_t resetAfterFailure(Handle *handle) {
    if (handle == nullptr) return MRL_BAD_ARGUMENT;
    return adapter::ResetScan(handle, adapter::ResetKind::ResetPath);
}

std::int32_t scanPathTest(Handle *handle, const PathMeasurement *measurement, std::uint32_t scanBits,
                          const PathTestPlan &plan, bool *mismatch, bool *irConstant, bool *drConstant) {
    if (measurement == nullptr || mismatch == nullptr || irConstant == nullptr || drConstant == nullptr) {
        return MRL_BAD_ARGUMENT;
    }
    *mismatch = *irConstant = *drConstant = false;
    std::uint32_t extraBits = 0;
    MORLO_TRY(getExtraPathBits(handle, &extraBits));
    // A length that could not be relied on is taken as 0.
    ScanPathSpec path{};
    path.extraBits = extraBits;
    path.scanBits = scanBits;
    path.irLengthKnown = measurement->irLengthValid;
    // For measured lengths the valid flag means that both runs agreed, so the ones length stands
    // for either.
    path.irLength = measurement->irLengthValid ? static_cast<std::uint32_t>(measurement->irLengthByOnes) : 0;
    path.drLengthKnown = measurement->drLengthValid;
    path.drLength = measurement->drLengthValid ? static_cast<std::uint32_t>(measurement->drLengthByOnes) : 0;

    struct Pass {
        bool selectIr;
        bool enabled;
        bool constant;
    };
    // The order is fixed: the flags at the end are read by index, instruction first.
    Pass passes[2] = {{InstructionPath, plan.testInstruction, false}, {DataPath, plan.testData, false}};
    std::int32_t result = MRL_SUCCESS;
    bool failed = false, lastMismatch = false;
    for (Pass &pass : passes) {
        if (!pass.enabled) continue;
        path.selectIr = pass.selectIr;
        if (failed) {
            restorePath(handle, path);
            continue;
        }
        for (std::uint32_t pattern : Patterns) {
            path.pattern = pattern;
            bool patternMismatch = false, patternConstant = true;
            const std::int32_t patternResult = runPattern(handle, path, &patternMismatch, &patternConstant);
            lastMismatch = patternMismatch;
            // Each pattern overwrites this, so it describes the last one run; an error leaves it
            // false.
            pass.constant = patternResult == MRL_SUCCESS && patternConstant;
            if (patternResult != MRL_SUCCESS || patternMismatch) {
                // A plain mismatch stores success here and reaches the caller through
                // lastMismatch.
                result = patternResult;
                failed = true;
                break;
            }
        }
        if (failed) restorePath(handle, path);
    }
    if (plan.recover && failed) {
        const std::int32_t reset = resetAfterFailure(handle);
        // A failed reset replaces the earlier result, and the output flags then stay false.
        if (reset != MRL_SUCCESS) result = reset;
    }
    // The flags describe a test that ended without error, the reset included.
    if (result == MRL_SUCCESS) {
        *mismatch = lastMismatch;
        *irConstant = passes[0].constant;
        *drConstant = passes[1].constant;
    }
    return result;
}

}  // namespace morlo
