// Option blocks as data: a property row names a property, the form its value
// is read in, the field it lands in, what an absent property stores and the
// code a refused value gives. One walker reads a table of rows in order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/clock_setting.h"
#include "base/keyword_list.h"
#include "base/result.h"
#include "config/property_access.h"
#include "config/property_forms.h"

namespace morlo {

enum class PropertyForm : std::uint8_t {
    Boolean,           // GetBoolean
    Number,            // GetUnsigned, within [lowest, highest]
    Keyword,           // keyword form
    NumberOrDefault,   // number-or-default form with GetUnsigned, at most `highest`
    ByteOrDefault,     // number-or-default form with GetByte, at most `highest`
    Frequency,         // frequency form, keywords abbreviated
    ExactFrequency,    // frequency form, keywords whole
    DefaultOrBoolean,  // "default" gives 1, otherwise GetBoolean
};

// A field of a block: a 32-bit word or a byte.
template <typename Block>
struct BlockField {
    std::uint32_t Block::*word;
    std::uint8_t Block::*byte;

    void store(Block *block, std::uint32_t value) const {
        if (word != nullptr)
            block->*word = value;
        else
            block->*byte = static_cast<std::uint8_t>(value);
    }
};

template <typename Block>
constexpr BlockField<Block> blockField(std::uint32_t Block::*word) {
    return {word, nullptr};
}
template <typename Block>
constexpr BlockField<Block> blockField(std::uint8_t Block::*byte) {
    return {nullptr, byte};
}

// What an absent property does: keep the field, or store a value.
struct AbsentRule {
    bool stores;
    std::uint32_t value;
};
constexpr AbsentRule Unchanged{false, 0};
constexpr AbsentRule absentStores(std::uint32_t value) { return AbsentRule{true, value}; }

template <typename Block>
struct PropertyRow {
    const char *name;
    PropertyForm form;
    BlockField<Block> field;
    std::uint8_t Block::*given;
    AbsentRule absent;
    std::int32_t failure;                    // a refused value; 0 passes the source's own result on
    const KeywordList *keywords = nullptr;   // keyword and frequency forms
    const ClockSetting *settings = nullptr;  // frequency forms: setting per keyword position
    std::uint32_t defaultValue = 0;          // number-or-default forms: what "default" gives
    std::uint32_t lowest = 0;                // accepted numbers
    std::uint32_t highest = UINT32_MAX;
    std::uint32_t flagValue = 0;  // keyword form: when nonzero, store (value == flagValue)
};

// Row builders, one per form, so that a table reads like the list of the
// block's properties.

// The number-or-default form read with GetByte rather than GetUnsigned.
constexpr bool ReadAsByte = true;
// The frequency form whose keywords must be given whole.
constexpr bool WholeKeywords = true;
template <typename Block, typename Value>
constexpr PropertyRow<Block> booleanRow(const char *name, Value Block::*field, std::uint8_t Block::*given,
                                        AbsentRule absent) {
    return {name, PropertyForm::Boolean, blockField(field), given, absent, MRL_SUCCESS};
}

template <typename Block, typename Value>
constexpr PropertyRow<Block> numberRow(const char *name, Value Block::*field, std::uint8_t Block::*given,
                                       AbsentRule absent, std::int32_t failure = MRL_SUCCESS, std::uint32_t lowest = 0,
                                       std::uint32_t highest = UINT32_MAX) {
    PropertyRow<Block> row{name, PropertyForm::Number, blockField(field), given, absent, failure};
    row.lowest = lowest;
    row.highest = highest;
    return row;
}

template <typename Block, typename Value>
constexpr PropertyRow<Block> keywordRow(const char *name, const KeywordList &keywords, Value Block::*field,
                                        std::uint8_t Block::*given, AbsentRule absent, std::int32_t failure,
                                        std::uint32_t flagValue = 0) {
    PropertyRow<Block> row{name, PropertyForm::Keyword, blockField(field), given, absent, failure};
    row.keywords = &keywords;
    row.flagValue = flagValue;
    return row;
}

template <typename Block, typename Value>
constexpr PropertyRow<Block> numberOrDefaultRow(const char *name, std::uint32_t defaultValue, Value Block::*field,
                                                std::uint8_t Block::*given, AbsentRule absent, std::int32_t failure,
                                                bool asByte = false, std::uint32_t highest = UINT32_MAX) {
    PropertyRow<Block> row{
        name,   asByte ? PropertyForm::ByteOrDefault : PropertyForm::NumberOrDefault, blockField(field), given, absent,
        failure};
    row.defaultValue = defaultValue;
    row.highest = highest;
    return row;
}

template <typename Block>
constexpr PropertyRow<Block> frequencyRow(const char *name, const KeywordList &keywords, const ClockSetting *settings,
                                          std::uint32_t Block::*field, std::uint8_t Block::*given, AbsentRule absent,
                                          std::int32_t failure, bool exact = false) {
    PropertyRow<Block> row{
        name,   exact ? PropertyForm::ExactFrequency : PropertyForm::Frequency, blockField(field), given, absent,
        failure};
    row.keywords = &keywords;
    row.settings = settings;
    return row;
}

template <typename Block>
constexpr PropertyRow<Block> defaultOrBooleanRow(const char *name, std::uint8_t Block::*field,
                                                 std::uint8_t Block::*given, std::int32_t failure) {
    return {name, PropertyForm::DefaultOrBoolean, blockField(field), given, Unchanged, failure};
}

// The value of one found property in its row's form.
template <typename Block>
std::int32_t readRowValue(const PropertyReader &reader, PropertyRef property, const PropertyRow<Block> &row,
                          std::uint32_t *value) {
    switch (row.form) {
    case PropertyForm::Boolean:
    case PropertyForm::DefaultOrBoolean: {
        std::uint8_t truth = 0;
        if (row.form == PropertyForm::Boolean) {
            MORLO_TRY(getBoolean(reader, property, &truth, row.failure));
        } else {
            MORLO_TRY(readDefaultOrBooleanForm(reader, property, row.failure, &truth));
        }
        *value = truth;
        return MRL_SUCCESS;
    }
    case PropertyForm::Number: MORLO_TRY(getUnsigned(reader, property, value, row.failure)); break;
    case PropertyForm::Keyword:
        MORLO_TRY(readKeywordForm(reader, property, *row.keywords, row.failure, value));
        if (row.flagValue != 0) *value = *value == row.flagValue ? 1u : 0u;
        return MRL_SUCCESS;
    case PropertyForm::NumberOrDefault:
    case PropertyForm::ByteOrDefault:
        MORLO_TRY(readNumberOrDefaultForm(reader, property, row.form == PropertyForm::ByteOrDefault, row.defaultValue,
                                          row.failure, value));
        break;
    case PropertyForm::Frequency:
    case PropertyForm::ExactFrequency:
        return readFrequencyForm(reader, property, *row.keywords, row.settings,
                                 row.form == PropertyForm::ExactFrequency, row.failure, value);
    }
    if (*value < row.lowest || *value > row.highest) return row.failure;
    return MRL_SUCCESS;
}

// Reads the rows in table order; the first failure ends the reading.
template <typename Block, std::size_t N>
std::int32_t readPropertyRows(const PropertyReader &reader, const PropertyRow<Block> (&rows)[N], Block *block) {
    for (const PropertyRow<Block> &row : rows) {
        PropertyRef property = 0;
        bool found = false;
        MORLO_TRY(findProperty(reader, row.name, &property, &found));
        if (!found) {
            if (row.absent.stores) row.field.store(block, row.absent.value);
            continue;
        }
        block->*row.given = 1;
        std::uint32_t value = 0;
        MORLO_TRY(readRowValue(reader, property, row, &value));
        row.field.store(block, value);
    }
    return MRL_SUCCESS;
}

}  // namespace morlo
