// The test-clock option block: the program, frequencies, search steps, test
// and overflow modes, reference clock and switches in table order, then the
// derivation of the beginning, the scan-bit count and the two path sizes.
#include "config/clock_options.h"

#include "base/result.h"
#include "base/value_parsing.h"
#include "config/clock_keywords.h"
#include "config/property_rows.h"

namespace morlo {

namespace {

using C = ClockOptions;

// Properties 1 to 10.
constexpr PropertyRow<C> SettingRows[] = {
    keywordRow("KOVIT.TCLK_PROGRAM", ProgramKeywords, &C::program, &C::programGiven, absentStores(ProgramAutomatic),
               MRL_TCLK_PROGRAM),
    frequencyRow("KOVIT.TCLK_BEGINNING", FrequencyKeywords, FrequencyKeywordSettings, &C::beginning, &C::beginningGiven,
                 absentStores(ClockMinimum), MRL_TCLK_BEGINNING),
    frequencyRow("KOVIT.TCLK_FREQUENCY", FrequencyKeywords, FrequencyKeywordSettings, &C::frequency, &C::frequencyGiven,
                 absentStores(ClockLegacy), MRL_TCLK_FREQUENCY),
    numberRow("KOVIT.TCLK_ADVANCE", &C::advance, &C::advanceGiven, absentStores(12), MRL_TCLK_ADVANCE, LowestClockStep,
              HighestClockStep),
    numberRow("KOVIT.TCLK_RETREAT", &C::retreat, &C::retreatGiven, absentStores(8), MRL_TCLK_RETREAT, LowestClockStep,
              HighestClockStep),
    keywordRow("KOVIT.TCLK_TESTMODE", TestModeKeywords, &C::testMode, &C::testModeGiven, absentStores(TestModeDefault),
               MRL_TCLK_TESTMODE),
    keywordRow("KOVIT.TCLK_OVERFLOW", OverflowKeywords, &C::overflow, &C::overflowGiven, absentStores(OverflowDefault),
               MRL_TCLK_OVERFLOW),
    frequencyRow("KOVIT.TCLK_REFERENCE", ReferenceKeywords, ReferenceKeywordSettings, &C::reference, &C::referenceGiven,
                 absentStores(Reference2), MRL_TCLK_REFERENCE),
    defaultOrBooleanRow("KOVIT.TCLK_INITIAL", &C::initial, &C::initialGiven, MRL_TCLK_INITIAL),
    defaultOrBooleanRow("KOVIT.TCLK_TERMINAL", &C::terminal, &C::terminalGiven, MRL_TCLK_TERMINAL),
};

// A specific program without a beginning of its own starts no higher than
// its target.
void deriveBeginning(C *block) {
    if (block->program == ProgramSpecific && block->beginningGiven == 0 &&
        ClockSettingBelow(block->frequency, block->beginning)) {
        block->beginning = block->frequency;
    }
}

// A keyword of the list, or else a number from the source (a refused number
// is MRL_BAD_VALUE); `fromKeyword` tells which of the two it was.
std::int32_t readKeywordOrNumber(const PropertyReader &reader, PropertyRef property, const KeywordList &keywords,
                                 std::uint32_t *value, bool *fromKeyword) {
    const char *text = nullptr;
    std::size_t length = 0;
    MORLO_TRY(getText(reader, property, &text, &length));
    std::size_t index = 0;
    *fromKeyword = MatchKeywordPrefix(text, length, keywords, &index);
    if (*fromKeyword) {
        *value = keywords.entries[index].value;
        return MRL_SUCCESS;
    }
    return getUnsigned(reader, property, value, MRL_BAD_VALUE);
}

// The scan length used by the search and the measurement, a multiple of 32.
std::int32_t readScanBits(const PropertyReader &reader, C *block) {
    PropertyRef property = 0;
    bool found = false;
    MORLO_TRY(findProperty(reader, "KOVIT.TCLK_SCAN_BITS", &property, &found));
    if (!found) {
        block->scanBits = DefaultScanBits;
        block->scanBitsSet = 0;
        return MRL_SUCCESS;
    }
    block->scanBitsGiven = 1;
    std::uint32_t bits = 0;
    bool fromKeyword = false;
    MORLO_TRY(readKeywordOrNumber(reader, property, ScanBitsKeywords, &bits, &fromKeyword));
    if (!fromKeyword && (bits < ShortestScan || bits > LongestScan)) return MRL_SCAN_BITS_RANGE;
    block->scanBits = bits / ScanBitsGrain * ScanBitsGrain;
    block->scanBitsSet = 1;
    return MRL_SUCCESS;
}

// A path length in bits, or "default"/"measure" for one to be measured.
struct PathSize {
    const char *name;
    std::uint32_t C::*size;
    std::uint8_t C::*set;
    std::uint8_t C::*given;
    std::int32_t tooLarge;
};

constexpr PathSize PathSizes[] = {
    {"KOVIT.TCLK_PATH_IRSIZE", &C::pathIrSize, &C::pathIrSizeSet, &C::pathIrSizeGiven, MRL_IR_SIZE_RANGE},
    {"KOVIT.TCLK_PATH_DRSIZE", &C::pathDrSize, &C::pathDrSizeSet, &C::pathDrSizeGiven, MRL_DR_SIZE_RANGE},
};

std::int32_t readPathSize(const PropertyReader &reader, const PathSize &path, C *block) {
    PropertyRef property = 0;
    bool found = false;
    MORLO_TRY(findProperty(reader, path.name, &property, &found));
    if (!found) return MRL_SUCCESS;
    block->*path.given = 1;
    std::uint32_t size = 0;
    bool fromKeyword = false;
    MORLO_TRY(readKeywordOrNumber(reader, property, PathSizeKeywords, &size, &fromKeyword));
    if (!fromKeyword && size > LongestPath) return path.tooLarge;
    block->*path.size = size;
    block->*path.set = fromKeyword ? 0 : 1;
    return MRL_SUCCESS;
}

}  // namespace

std::int32_t readClockOptions(const PropertyReader &reader, ClockOptions *block) {
    MORLO_TRY(readPropertyRows(reader, SettingRows, block));
    deriveBeginning(block);
    MORLO_TRY(readScanBits(reader, block));
    for (const PathSize &path : PathSizes) MORLO_TRY(readPathSize(reader, path, block));
    return MRL_SUCCESS;
}

}  // namespace morlo
