// Keyword lists: the ordered keywords of a configuration property, each with
// the 32-bit value it stands for. The first keyword in list order that a text
// matches wins, so the order is part of the data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morlo {

struct Keyword {
    const char *word;
    std::uint32_t value;
};

struct KeywordList {
    const Keyword *entries;
    std::size_t count;
};

template <std::size_t N>
constexpr KeywordList keywordList(const Keyword (&entries)[N]) {
    return KeywordList{entries, N};
}

// The frequency keywords; position n selects FrequencyKeywordSettings[n].
inline constexpr Keyword FrequencyKeywordEntries[] = {
    {"default", 0}, {"superlow", 1}, {"minimum", 2}, {"legacy", 3}, {"exchange", 4}, {"adaptive", 5}, {"maximum", 6},
};
inline constexpr KeywordList FrequencyKeywords = keywordList(FrequencyKeywordEntries);

// The reference-clock keywords; position n selects ReferenceKeywordSettings[n].
inline constexpr Keyword ReferenceKeywordEntries[] = {
    {"default", 0}, {"1.0", 1}, {"2.0", 2}, {"4.0", 3}, {"5.0", 4}, {"10.0", 5},
};
inline constexpr KeywordList ReferenceKeywords = keywordList(ReferenceKeywordEntries);

// "disable" 0, "enable" 1: the switch keywords shared by several properties.
inline constexpr Keyword SwitchKeywordEntries[] = {{"disable", 0}, {"enable", 1}};
inline constexpr KeywordList SwitchKeywords = keywordList(SwitchKeywordEntries);

}  // namespace morlo
