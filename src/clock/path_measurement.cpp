/*
 * Finds how many bits long the instruction and data paths are by watching a change from ones to
 * zeros, or back, travel through them. measurePathLengths sets the beginning clock if anything has
 * to be measured, lets measureScanPath run both paths and posts the outcome. For each path,
 * measureInto flushes with ones, measureOnePath makes the two runs and locateTransition turns each
 * capture into a length. The order counts throughout: each run relies on the bits the step before
 * left in the path, and the data path needs ones left in the instruction registers.
 */
#include "clock/path_measurement.h"

#include "base/result.h"
#include "clock/capture_stream.h"
#include "clock/clock_program.h"
#include "clock/clock_records.h"
#include "frame/handle.h"
#include "platform/heap.h"
#include "scan/adapter.h"
#include "scan/scan_commands.h"

namespace morlo {
namespace {

constexpr std::uint32_t AllOnes = 0xFFFFFFFFu;

// The instruction path ends its scans in Pause-IR, the data path in Pause-DR.
constexpr ScanRoute Routes[2] = {{MRL_REGISTER_DATA, MRL_TAP_PAUSE_DR}, {MRL_REGISTER_INSTRUCTION, MRL_TAP_PAUSE_IR}};

// What one path's two runs found.
struct PathLengths {
    std::uint8_t stuckAtOne;
    std::uint8_t stuckAtZero;
    // Signed because a change seen in the first half gives a negative value, which the stuck and
    // agreement checks rely on.
    std::int32_t byOnes;
    std::int32_t byZeros;
};

void fillWords(std::uint32_t *words, std::uint32_t count, std::uint32_t value) {
    for (std::uint32_t i = 0; i < count; ++i) words[i] = value;
}

// One run: a half of `first` bits captured, then a half of the opposite
// bits; the located transition is the length.
constexpr bool OnesFirst = true, ZerosFirst = false;
// The path must already be full of the bits this run begins with, or the first half would show a
// change too early. The second half then returns the old bits for as long as the path is, followed
// by the new ones.
std::int32_t measureRun(Handle *handle, ScanRoute route, std::uint32_t scanBits, std::uint32_t extraBits,
                        bool onesFirst, std::int32_t *length) {
    const std::uint32_t halfWords = scanBits / 32;
    // The halves lie back to back so that they read as one stream: 2048 scan bits make 64 words
    // each, 512 bytes together.
    auto *buffer = static_cast<std::uint32_t *>(allocateBlock(scanBits / 8 * 2));
    if (buffer == nullptr) return MRL_NO_MEMORY;
    std::uint32_t *halves[2] = {buffer, buffer + halfWords};
    std::int32_t result = MRL_SUCCESS;
    for (unsigned half = 0; half < 2 && result == MRL_SUCCESS; ++half) {
        const bool ones = (half == 0) == onesFirst;
        fillWords(halves[half], halfWords, ones ? AllOnes : 0u);
        result = shiftInOut(handle, MRL_ENTRY_FROM_CURRENT, route.registerId, route.endState, scanBits,
                            MRL_DATA_WORD_ARRAY, halves[half], halves[half]);
    }
    if (result == MRL_SUCCESS) *length = locateTransition(buffer, scanBits, extraBits, onesFirst);
    release(&buffer);
    return result;
}

// Both runs of one path and the stuck flags they imply.
std::int32_t measureOnePath(Handle *handle, bool selectIr, std::uint32_t scanBits, std::uint32_t extraBits,
                            PathLengths *found) {
    // The two halves must each be whole words for the stream to be contiguous;
    // configured counts always are.
    if (scanBits < MinimumPathScanBits || scanBits % 32 != 0) return MRL_SCAN_BITS_RANGE;
    const ScanRoute route = scanRoute(selectIr);
    std::int32_t byOnes = 0, byZeros = 0;
    // The ones run must come first. It needs the ones from the flush and leaves zeros behind,
    // which the zeros run needs; that run in turn leaves the path full of ones, so the instruction
    // registers end up holding bypass.
    MORLO_TRY(measureRun(handle, route, scanBits, extraBits, OnesFirst, &byOnes));
    MORLO_TRY(measureRun(handle, route, scanBits, extraBits, ZerosFirst, &byZeros));
    // A path that never changes: the ones run sees no zero at all and the
    // zeros run sees a one at once (or the other way round).
    const std::int64_t nothingSeen = static_cast<std::int64_t>(scanBits) - extraBits;
    // With 2048 scan bits and 6 extra bits, a path stuck at one gives 2048 - 6 = 2042 in the ones
    // run and -(2048 + 6) = -2054 in the zeros run. A path stuck at zero gives the same two values
    // swapped.
    const std::int64_t seenAtOnce = -(static_cast<std::int64_t>(scanBits) + extraBits);
    found->stuckAtOne = byOnes == nothingSeen && byZeros == seenAtOnce;
    found->stuckAtZero = byZeros == nothingSeen && byOnes == seenAtOnce;
    found->byOnes = byOnes;
    found->byZeros = byZeros;
    return MRL_SUCCESS;
}

std::int32_t measureInto(Handle *handle, bool selectIr, const ScanPathSpec *path, std::uint8_t *stuckAtOne,
                         std::uint8_t *stuckAtZero, std::int32_t *byOnes, std::int32_t *byZeros) {
    MORLO_TRY(flushPath(handle, selectIr, path->scanBits));
    PathLengths found{};
    // The caller's fields are written only after both runs succeed; on an error they keep the
    // values they had.
    MORLO_TRY(measureOnePath(handle, selectIr, path->scanBits, path->extraBits, &found));
    *stuckAtOne = found.stuckAtOne;
    *stuckAtZero = found.stuckAtZero;
    *byOnes = found.byOnes;
    *byZeros = found.byZeros;
    return MRL_SUCCESS;
}

bool lengthsAgree(std::int32_t byOnes, std::int32_t byZeros) {
    // Negative lengths are refused even when equal, since they mean the change came before the
    // second half started.
    return byOnes >= 0 && byZeros >= 0 && byOnes == byZeros;
}

// The verdict on both paths: stuck paths first, then disagreeing lengths.
std::int32_t pathVerdict(const PathMeasurement &m) {
    const bool irStuck = m.irStuckAtOne || m.irStuckAtZero;
    const bool drStuck = m.drStuckAtOne || m.drStuckAtZero;
    const bool irBad = !lengthsAgree(m.irLengthByOnes, m.irLengthByZeros);
    const bool drBad = !lengthsAgree(m.drLengthByOnes, m.drLengthByZeros);
    // A stuck path also has disagreeing lengths, so it has to be tested first to get its own code.
    // One stuck path hides a mere disagreement on the other.
    if (irStuck) return drStuck ? MRL_PATHS_CONSTANT : MRL_IR_PATH_CONSTANT;
    if (drStuck) return MRL_DR_PATH_CONSTANT;
    if (irBad) return drBad ? MRL_PATHS_DISAGREE : MRL_IR_PATH_DISAGREES;
    if (drBad) return MRL_DR_PATH_DISAGREES;
    return MRL_SUCCESS;
}

// A range test, so the six verdict codes must stay consecutive with these two at the ends.
bool isPathVerdict(std::int32_t result) { return result >= MRL_DR_PATH_CONSTANT && result <= MRL_PATHS_DISAGREE; }

}  // namespace

ScanRoute scanRoute(bool selectIr) { return Routes[selectIr ? 1 : 0]; }

std::int32_t fillPathInChunks(Handle *handle, bool selectIr, std::uint32_t bits, std::uint8_t fillBit) {
    const ScanRoute route = scanRoute(selectIr);
    const std::uint32_t chunk = bits < FillChunkBits ? bits : FillChunkBits;
    // Rounded up to whole chunks: 5000 bits become 3 fills of 2048, 6144 in all. The surplus does
    // no harm because the path is already full of the same bit. Fewer than 2048 bits go out as one
    // fill of exactly that size.
    const std::uint32_t chunks = bits < FillChunkBits ? 1 : (bits + FillChunkBits - 1) / FillChunkBits;
    for (std::uint32_t i = 0; i < chunks; ++i) {
        MORLO_TRY(fillScan(handle, MRL_ENTRY_FROM_CURRENT, route.registerId, MRL_EXIT_SHORTEST, route.endState, chunk,
                           fillBit));
        MORLO_TRY(adapter::Synchronize(handle));
    }
    return MRL_SUCCESS;
}

std::int32_t flushPath(Handle *handle, bool selectIr, std::uint32_t bits) {
    if (bits < MinimumPathScanBits) return MRL_SCAN_BITS_RANGE;
    return fillPathInChunks(handle, selectIr, bits, 1);
}

// Counts the unchanged bits from the start of the stream, then takes off the first half and the
// controller's bits. With 2048 scan bits, 6 extra bits and a path of 200, the change sits at bit
// 2254: k = 70 words and p = 14, so 2240 + 14 - 2048 - 6 = 200.
std::int32_t locateTransition(const std::uint32_t *words, std::uint32_t scanBits, std::uint32_t extraBits,
                              bool onesVariant) {
    const std::uint32_t halfWords = scanBits / 32;
    const CaptureStream stream(words, 2 * halfWords);
    const std::uint32_t unchanged = onesVariant ? AllOnes : 0u;
    const std::uint32_t k = stream.leadingWordsEqualTo(unchanged);
    std::uint32_t p = 0;
    // If no word differs, p stays 0 and the result is scanBits - extraBits, the value
    // measureOnePath takes as nothing seen.
    if (k < stream.wordCount()) {
        const std::uint32_t w = stream.word(k);
        // Captured bits fill a word from the low end, so the old bits are the low ones; inverting
        // lets the zeros run be counted the same way.
        p = significantBits(onesVariant ? w : ~w);
    }
    const std::int64_t length = 32 * static_cast<std::int64_t>(k) + p - 32 * static_cast<std::int64_t>(halfWords) -
                                static_cast<std::int64_t>(extraBits);
    return static_cast<std::int32_t>(length);
}

std::int32_t measureScanPath(Handle *handle, const ScanPathSpec *path, PathMeasurement *measurement, bool evaluate,
                             bool resetOnFault, bool *fault) {
    if (path == nullptr || measurement == nullptr || fault == nullptr) return MRL_BAD_ARGUMENT;
    PathMeasurement &m = *measurement;
    *fault = true;
    m = PathMeasurement{};
    // Seeding both fields with the configured length makes a path that is not measured agree with
    // itself in pathVerdict.
    m.irLengthByOnes = m.irLengthByZeros = static_cast<std::int32_t>(path->irLength);
    m.drLengthByOnes = m.drLengthByZeros = static_cast<std::int32_t>(path->drLength);
    // With both lengths given, no scan is made and no verdict is formed.
    if (path->irLengthKnown && path->drLengthKnown) {
        m.irLengthValid = m.drLengthValid = 1;
        *fault = false;
        return MRL_SUCCESS;
    }

    std::int32_t result = MRL_SUCCESS;
    if (!path->irLengthKnown) {
        result = measureInto(handle, InstructionPath, path, &m.irStuckAtOne, &m.irStuckAtZero, &m.irLengthByOnes,
                             &m.irLengthByZeros);
        m.irResult = result;
    } else {
        // The data path is measured with every device in bypass.
        result = flushPath(handle, InstructionPath, path->scanBits);
    }
    // Skipped after an error in the instruction step, because the devices may then not be in
    // bypass.
    if (result == MRL_SUCCESS && !path->drLengthKnown) {
        result = measureInto(handle, DataPath, path, &m.drStuckAtOne, &m.drStuckAtZero, &m.drLengthByOnes,
                             &m.drLengthByZeros);
        m.drResult = result;
    }

    std::int32_t verdict = MRL_SUCCESS;
    *fault = false;
    // A scan error leaves *fault false and shows only in the return value, so callers have to look
    // at both.
    if (result == MRL_SUCCESS && evaluate) {
        verdict = pathVerdict(m);
        if (verdict == MRL_SUCCESS) {
            // Both flags are set together: one bad path leaves both lengths marked invalid, and
            // the data test then takes both as 0.
            m.irLengthValid = m.drLengthValid = 1;
        } else {
            *fault = true;
        }
    }
    if (resetOnFault && (*fault || result != MRL_SUCCESS)) {
        // If the reset itself fails, its error is returned in place of the verdict or scan error.
        MORLO_TRY(adapter::ResetScan(handle, adapter::ResetKind::ResetPath));
    }
    return result != MRL_SUCCESS ? result : verdict;
}

// The measurement's record flags no constant-data path; its fault is the mismatch flag.
constexpr bool NoConstantPath = false;

std::int32_t measurePathLengths(Handle *handle, ClockSetting *current, bool clockOff, PathMeasurement *measurement) {
    if (handle == nullptr || current == nullptr || measurement == nullptr) return MRL_BAD_ARGUMENT;
    const ClockOptions &clock = handle->clock;
    const bool bothConfigured = clock.pathIrSizeSet && clock.pathDrSizeSet;
    MORLO_TRY(postValueRecord(handle, TagScanBits, clock.scanBits));

    ClockSetting reported = NoClockSetting;
    // The clock is left alone when both lengths are configured, as no path scan follows.
    if (!bothConfigured) MORLO_TRY(programBeginningClock(handle, clockOff, current, &reported));

    std::uint32_t extraBits = 0;
    MORLO_TRY(getExtraPathBits(handle, &extraBits));
    const ScanPathSpec path{
        0, 0, extraBits, clock.scanBits, clock.pathIrSizeSet, clock.pathIrSize, clock.pathDrSizeSet, clock.pathDrSize};
    bool fault = false;
    const std::int32_t result = measureScanPath(handle, &path, measurement, EvaluateLengths, KeepPathOnFault, &fault);
    const bool bad = fault || result != MRL_SUCCESS;

    if (bothConfigured) {
        MORLO_TRY(postStatusRecord(handle, skippedTag(StepLengthsConfigured), 0));
    } else {
        MORLO_TRY(postStatusRecord(
            handle, scanTestTag(StepPathMeasurement, RepeatSingle, result, fault, NoConstantPath, NoConstantPath),
            reported));
    }
    // Strict mode ends here, keeping a verdict code but turning other errors into
    // MRL_STRICT_MEASURE. Otherwise the sequence goes on, and the valid flags in the measurement
    // tell later steps what to rely on.
    if (strictTestMode(handle) && bad) return isPathVerdict(result) ? result : MRL_STRICT_MEASURE;

    const std::uint32_t irLength = bothConfigured ? clock.pathIrSize
                                                  : static_cast<std::uint32_t>(measurement->irLengthByOnes);
    const std::uint32_t drLength = bothConfigured ? clock.pathDrSize
                                                  : static_cast<std::uint32_t>(measurement->drLengthByOnes);
    MORLO_TRY(postValueRecord(handle, TagIrLength, irLength));
    return postValueRecord(handle, TagDrLength, drLength);
}

std::int32_t getExtraPathBits(Handle *handle, std::uint32_t *bits) {
    if (handle == nullptr || bits == nullptr) return MRL_BAD_ARGUMENT;
    *bits = 0;
    std::uint8_t flag = 0;
    std::uint32_t value = 0;
    MORLO_TRY(adapter::QueryInfo(handle, MRL_INFO_EXTRA_PATH_BITS, &flag, &value));
    *bits = value;
    return MRL_SUCCESS;
}

}  // namespace morlo
