// The keyword lists and limits of the test-clock option block, in a header of
// their own so that a tool that documents the properties shows exactly what
// the block accepts.
#pragma once

#include <cstdint>

#include "base/clock_setting.h"
#include "base/keyword_list.h"
#include "config/clock_options.h"

namespace morlo {

// Both the advance and the retreat property are held to these bounds, which rule out a step of
// zero.
inline constexpr std::uint32_t LowestClockStep = ClockLowestFraction + 1;  // steps 1 to 63
inline constexpr std::uint32_t HighestClockStep = ClockHighestFraction;

// These limits apply to numbers only; a value that comes from a keyword is not checked against
// them.
inline constexpr std::uint32_t ShortestScan = 256;
inline constexpr std::uint32_t LongestScan = 524288;
inline constexpr std::uint32_t DefaultScanBits = 2048;
// Counts are rounded down to whole words, so 300 becomes 288; measureOnePath refuses a count that
// is not a multiple of 32.
inline constexpr std::uint32_t ScanBitsGrain = 32;
// Limits the property alone. The data test also wants length, extra bits and 31 to fit the scan,
// so 2048 scan bits allow at most 2017 bits of path and extras.
inline constexpr std::uint32_t LongestPath = 524288;

inline constexpr Keyword ProgramEntries[] = {
    {"nothing", ProgramNothing},     {"external", ProgramExternal}, {"default", ProgramDefault},
    {"reference", ProgramReference}, {"specific", ProgramSpecific}, {"automatic", ProgramAutomatic},
    {"adaptive", ProgramAdaptive},   {"inverter", ProgramInverter}, {"superlow", ProgramSuperlow},
    {"minimum", ProgramMinimum},     {"legacy", ProgramLegacy},     {"exchange", ProgramExchange},
    {"maximum", ProgramMaximum},
};
inline constexpr Keyword TestModeEntries[] = {
    {"default", TestModeDefault},
    {"nothing", TestModeNothing},
    {"continue", TestModeContinue},
    {"surrender", TestModeSurrender},
};
inline constexpr Keyword OverflowEntries[] = {
    {"default", OverflowDefault},
    {"failure", OverflowFailure},
    {"silent", OverflowSilent},
};
// "none" passes below ShortestScan as 0, a count that flushPath later refuses with
// MRL_SCAN_BITS_RANGE.
inline constexpr Keyword ScanBitsEntries[] = {
    {"none", 0},
    {"default", DefaultScanBits},
    {"shortest", ShortestScan},
    {"longest", LongestScan},
};
// Either word clears the path's set flag, which requests a measurement; the number 0 instead
// counts as a configured length of zero.
inline constexpr Keyword PathSizeEntries[] = {{"default", 0}, {"measure", 0}};
inline constexpr KeywordList ProgramKeywords = keywordList(ProgramEntries);
inline constexpr KeywordList TestModeKeywords = keywordList(TestModeEntries);
inline constexpr KeywordList OverflowKeywords = keywordList(OverflowEntries);
inline constexpr KeywordList ScanBitsKeywords = keywordList(ScanBitsEntries);
inline constexpr KeywordList PathSizeKeywords = keywordList(PathSizeEntries);

}  // namespace morlo
