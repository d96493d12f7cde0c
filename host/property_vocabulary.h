// Every property the library reads, with what it means, the values it
// accepts and what it is when not given: the one table that board files are
// checked against, that `morlo properties` prints and that
// docs/properties.md is generated from. Keyword lists and limits are the
// library's own (config/*_keywords.h), so the table shows exactly what the
// option blocks accept.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/clock_setting.h"
#include "base/keyword_list.h"

namespace morlo::host {

// A whole-number range the library checks, with its unit ("" for none).
struct NumberRange {
    std::uint32_t lowest;
    std::uint32_t highest;
    const char *unit;
};

struct PropertyEntry {
    const char *name;
    const char *block;    // "general", "pod and communication", "test clock", "IEEE 1149.7"
    const char *meaning;  // what it sets, in a sentence
    // The library's keyword list for the value, null when it takes none;
    // `settings` gives the clock setting of each keyword of a frequency list.
    const KeywordList *keywords;
    const ClockSetting *settings;
    bool wholeKeywords;        // keywords must be written out (else any abbreviation matches)
    const char *otherValues;   // what is accepted beside the keywords, null when nothing
    const NumberRange *range;  // the range of a number the library checks itself, null for none
    const char *absent;        // what the library uses when the property is not given
    const char *withoutNode;   // the same when the board has no [properties] at all, null when equal
    std::int32_t refusal;      // the result code of a refused value, 0 when the source's own code stands
};

// In the library's reading order: general, pod and communication, test
// clock, IEEE 1149.7.
const std::vector<PropertyEntry> &propertyVocabulary();

// The entry of a property, or null.
const PropertyEntry *findProperty(std::string_view name);

// Every property name, for "did you mean" hints.
std::vector<std::string_view> propertyNames();

}  // namespace morlo::host
