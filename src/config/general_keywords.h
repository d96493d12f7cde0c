// The keyword lists and limits of the general option block, in a header of
// their own so that a tool that documents the properties shows exactly what
// the block accepts.
#pragma once

#include <cstdint>

#include "base/keyword_list.h"

namespace morlo {

inline constexpr std::uint32_t LowestSlowFrequency = 250;

// The edge lists store whether the edge is the falling one (value 1).
inline constexpr Keyword TdoEdgeEntries[] = {{"default", 1}, {"rise", 0}, {"fall", 1}};
inline constexpr Keyword TdiEdgeEntries[] = {{"default", 0}, {"rise", 0}, {"fall", 1}};
inline constexpr KeywordList TdoEdgeKeywords = keywordList(TdoEdgeEntries);
inline constexpr KeywordList TdiEdgeKeywords = keywordList(TdiEdgeEntries);

inline constexpr Keyword PinValueEntries[] = {{"disable", 0}, {"hiz", 0}, {"00", 1}, {"01", 2}, {"10", 3}, {"11", 4}};
inline constexpr Keyword LoopbackValueEntries[] = {
    {"default", 0}, {"disable", 0}, {"data", 1}, {"clock", 2}, {"total", 3}};
inline constexpr Keyword BootPinMapEntries[] = {{"TRD01_TRD00", 0}, {"TRD02_TRD01", 1}, {"EXTF_EXTE", 2}};
inline constexpr KeywordList PinValueKeywords = keywordList(PinValueEntries);
inline constexpr KeywordList LoopbackValueKeywords = keywordList(LoopbackValueEntries);
inline constexpr KeywordList BootPinMapKeywords = keywordList(BootPinMapEntries);

}  // namespace morlo
