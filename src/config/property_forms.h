// The ways a found property is read, shared by the option blocks: keyword
// form, number-or-default form, frequency form, the "default"-or-truth form
// and the signed-or-unsigned number of a link delay. Each returns 0, the
// block's failure code for a value it cannot accept, or the source's own
// result of FindProperty/GetText.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/clock_setting.h"
#include "base/keyword_list.h"
#include "config/property_access.h"

namespace morlo {

// GetText, then the list value of the first keyword the text abbreviates.
std::int32_t readKeywordForm(const PropertyReader &reader, PropertyRef property, const KeywordList &list,
                             std::int32_t failure, std::uint32_t *value);

// GetText; an abbreviation of "default" gives `defaultValue`, anything else
// is asked of the source as a number (GetByte when `asByte`). A refused
// number gives `failure`.
std::int32_t readNumberOrDefaultForm(const PropertyReader &reader, PropertyRef property, bool asByte,
                                     std::uint32_t defaultValue, std::int32_t failure, std::uint32_t *value);

// GetText; a keyword of `list` (abbreviated, or whole when `exact`) gives the
// setting at its position in `settings`, any other text is parsed as a
// frequency. An unreadable frequency gives `failure`.
std::int32_t readFrequencyForm(const PropertyReader &reader, PropertyRef property, const KeywordList &list,
                               const ClockSetting *settings, bool exact, std::int32_t failure, ClockSetting *value);

// GetText; an abbreviation of "default" gives 1, anything else is asked of
// the source as a truth value. A refused truth value gives `failure`.
std::int32_t readDefaultOrBooleanForm(const PropertyReader &reader, PropertyRef property, std::int32_t failure,
                                      std::uint8_t *value);

// The number of a link delay whose text has been read: a text that begins
// with "+" or "-" is asked of the source as a signed number, any other as an
// unsigned one. A refused number gives `failure`.
struct LinkDelayNumber {
    std::int32_t signedValue;
    std::uint32_t unsignedValue;
    std::uint8_t signedGiven;
    std::uint8_t unsignedGiven;
};
std::int32_t readLinkDelayNumber(const PropertyReader &reader, PropertyRef property, const char *text,
                                 std::size_t length, std::int32_t failure, LinkDelayNumber *number);

}  // namespace morlo
