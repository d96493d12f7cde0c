// The keyword lists and limits of the IEEE 1149.7 option block, in a header
// of their own so that a tool that documents the properties shows exactly
// what the block accepts.
#pragma once

#include <cstdint>

#include "base/keyword_list.h"
#include "config/dot7_options.h"

namespace morlo {

// Maps each word accepted in a DOT7 keyword property to the small number that the option block
// stores or tests. Each table of entries is wrapped in a KeywordList further down, and the
// property rows of the option block refer to that list. Where a table has a "default" word, it
// carries the same number as another word of that table, so the two spellings have the same
// result.
inline constexpr Keyword DtsUsageEntries[] = {
    {"default", DtsUsageNothing},
    {"nothing", DtsUsageNothing},
    {"ignore", DtsUsageIgnore},
    {"enable", DtsUsageEnable},
};
// There is no "default" word here; for an absent property the row of DOT7.DTS_TYPE names
// DtsAutomatic itself.
inline constexpr Keyword DtsTypeEntries[] = {
    {"automatic", DtsAutomatic},    {"double_decker", DtsDoubleDecker}, {"single_decker", DtsSingleDecker},
    {"probe_alpha", DtsProbeAlpha}, {"probe_beta", DtsProbeBeta},       {"probe_gamma", DtsProbeGamma},
    {"probe_delta", DtsProbeDelta}, {"probe_epsilon", DtsProbeEpsilon},
};
inline constexpr Keyword DtsProgramEntries[] = {
    {"default", 1},     {"emulator", 1},     {"ts_tclko", 2},     {"ts_tclkr", 3},
    {"ts_adaptive", 4}, {"dts_specific", 5}, {"dts_adaptive", 6},
};
// Edges: "rise" 1, "fall" 2; the block stores whether the edge is the falling one.
inline constexpr std::uint32_t Dot7FallingEdge = 2;
inline constexpr Keyword RisingDefaultEdgeEntries[] = {{"default", 1}, {"rise", 1}, {"fall", Dot7FallingEdge}};
inline constexpr Keyword FallingDefaultEdgeEntries[] = {
    {"default", Dot7FallingEdge}, {"rise", 1}, {"fall", Dot7FallingEdge}};
inline constexpr Keyword TopologyEntries[] = {
    {"default", 1}, {"single", 1}, {"series", 2}, {"star2", 3}, {"star4", 4}, {"mixed", 5}, {"automatic", 6},
};
inline constexpr std::uint32_t OnlyTwoPins = 2;
inline constexpr Keyword PinWidthEntries[] = {{"default", 1}, {"all_four", 1}, {"only_two", OnlyTwoPins}};
// The numbers must agree with ScanFormat, because isMscanOrOscan tests the range 5 to 13: "oscan7"
// is 13 and falls inside, "sscan0" is 14 and falls outside.
inline constexpr Keyword FormatEntries[] = {
    {"default", 1}, {"jscan0", 1},  {"jscan1", 2},  {"jscan2", 3},  {"jscan3", 4},  {"mscan", 5},
    {"oscan0", 6},  {"oscan1", 7},  {"oscan2", 8},  {"oscan3", 9},  {"oscan4", 10}, {"oscan5", 11},
    {"oscan6", 12}, {"oscan7", 13}, {"sscan0", 14}, {"sscan1", 15}, {"sscan2", 16}, {"sscan3", 17},
};
// The number is twice the width in the word, so "1.5" gives 3; "default" means "0.5".
inline constexpr Keyword ClockWidthEntries[] = {{"default", 1}, {"0.5", 1}, {"1.0", 2}, {"1.5", 3}, {"2.0", 4}};
inline constexpr KeywordList DtsUsageKeywords = keywordList(DtsUsageEntries);
inline constexpr KeywordList DtsTypeKeywords = keywordList(DtsTypeEntries);
inline constexpr KeywordList DtsProgramKeywords = keywordList(DtsProgramEntries);
inline constexpr KeywordList RisingDefaultEdgeKeywords = keywordList(RisingDefaultEdgeEntries);
inline constexpr KeywordList FallingDefaultEdgeKeywords = keywordList(FallingDefaultEdgeEntries);
inline constexpr KeywordList TopologyKeywords = keywordList(TopologyEntries);
inline constexpr KeywordList PinWidthKeywords = keywordList(PinWidthEntries);
inline constexpr KeywordList FormatKeywords = keywordList(FormatEntries);
inline constexpr KeywordList ClockWidthKeywords = keywordList(ClockWidthEntries);

// Limit handed to the DOT7.TS_CID row; the field behind it is one byte wide.
inline constexpr std::uint8_t HighestCid = 15;
inline constexpr std::uint8_t HighestCount = 3;  // ready and delay counts

}  // namespace morlo
