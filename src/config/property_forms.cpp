// The shared forms of reading one found property.
#include "config/property_forms.h"

#include "base/result.h"
#include "base/value_parsing.h"

namespace morlo {

namespace {

// Reads one found property by combining the source's raw text with its typed conversions. Except
// for readLinkDelayNumber, which is handed the text, the forms fetch the text and test it for a
// keyword first. Without a match the keyword form fails, while the others turn to a typed getter
// or the frequency parser. These forms write the output only on success; the link delay form
// clears its output at the start.
constexpr char DefaultWord[] = "default";

}  // namespace

std::int32_t readKeywordForm(const PropertyReader &reader, PropertyRef property, const KeywordList &list,
                             std::int32_t failure, std::uint32_t *value) {
    const char *text = nullptr;
    std::size_t length = 0;
    MORLO_TRY(getText(reader, property, &text, &length));
    std::size_t index = 0;
    // Only a miss gives the block's failure code; a failed GetText has already returned its own
    // result.
    if (!MatchKeywordPrefix(text, length, list, &index)) return failure;
    *value = list.entries[index].value;
    return MRL_SUCCESS;
}

std::int32_t readNumberOrDefaultForm(const PropertyReader &reader, PropertyRef property, bool asByte,
                                     std::uint32_t defaultValue, std::int32_t failure, std::uint32_t *value) {
    const char *text = nullptr;
    std::size_t length = 0;
    MORLO_TRY(getText(reader, property, &text, &length));
    // Tested before the typed read, because otherwise the source would be asked to convert the
    // word itself to a number.
    if (IsAbbreviationOf(DefaultWord, text, length)) {
        *value = defaultValue;
        return MRL_SUCCESS;
    }
    if (asByte) {
        // getByte writes a single byte, so a local of that width receives it and the assignment
        // widens it, clearing the upper 24 bits of the output.
        std::uint8_t byte = 0;
        MORLO_TRY(getByte(reader, property, &byte, failure));
        *value = byte;
        return MRL_SUCCESS;
    }
    std::uint32_t number = 0;
    MORLO_TRY(getUnsigned(reader, property, &number, failure));
    *value = number;
    return MRL_SUCCESS;
}

std::int32_t readFrequencyForm(const PropertyReader &reader, PropertyRef property, const KeywordList &list,
                               const ClockSetting *settings, bool exact, std::int32_t failure, ClockSetting *value) {
    const char *text = nullptr;
    std::size_t length = 0;
    MORLO_TRY(getText(reader, property, &text, &length));
    std::size_t index = 0;
    const bool matched = exact ? MatchKeywordExact(text, list, &index) : MatchKeywordPrefix(text, length, list, &index);
    // The index found in `list` is used on `settings`, so both must have the same order and
    // `settings` an entry for every keyword.
    if (matched) {
        *value = settings[index];
        return MRL_SUCCESS;
    }
    ClockSetting parsed = NoClockSetting;
    if (!ParseFrequencyText(text, length, &parsed)) return failure;
    *value = parsed;
    return MRL_SUCCESS;
}

std::int32_t readDefaultOrBooleanForm(const PropertyReader &reader, PropertyRef property, std::int32_t failure,
                                      std::uint8_t *value) {
    const char *text = nullptr;
    std::size_t length = 0;
    MORLO_TRY(getText(reader, property, &text, &length));
    // The word counts as true here, whatever initial value the block's field has.
    if (IsAbbreviationOf(DefaultWord, text, length)) {
        *value = 1;
        return MRL_SUCCESS;
    }
    std::uint8_t truth = 0;
    MORLO_TRY(getBoolean(reader, property, &truth, failure));
    *value = truth;
    return MRL_SUCCESS;
}

std::int32_t readLinkDelayNumber(const PropertyReader &reader, PropertyRef property, const char *text,
                                 std::size_t length, std::int32_t failure, LinkDelayNumber *number) {
    *number = LinkDelayNumber{0, 0, 0, 0};
    // The length test guards text[0], so an empty text takes the unsigned path. A text of "+5" is
    // read as signed and sets signedGiven; "5" sets unsignedGiven. Each flag is set only after its
    // read succeeds, so a refused number leaves both at 0.
    if (length > 0 && (text[0] == '+' || text[0] == '-')) {
        MORLO_TRY(getSigned(reader, property, &number->signedValue, failure));
        number->signedGiven = 1;
    } else {
        MORLO_TRY(getUnsigned(reader, property, &number->unsignedValue, failure));
        number->unsignedGiven = 1;
    }
    return MRL_SUCCESS;
}

}  // namespace morlo
