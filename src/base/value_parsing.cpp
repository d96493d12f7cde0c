// Value texts into stored values. Every loop is bounded by the length it was
// given (or by the NUL for the parsers that take none), and characters are
// compared with ASCII rules only, so bytes from 0x80 upward are ordinary
// non-matching characters.
#include "base/value_parsing.h"

#include <cstring>

#include "base/number_text.h"

namespace morlo {

namespace {

// The text's characters equal the first `length` characters of the word,
// case-insensitively; the word ends at its NUL, which no character equals
// once the lengths have been checked.
bool prefixOfWord(const char *word, const char *text, std::size_t length) {
    if (length == 0 || length > std::strlen(word)) return false;
    for (std::size_t i = 0; i < length; ++i) {
        if (!sameLetterIgnoringCase(text[i], word[i])) return false;
    }
    return true;
}

bool sameWordIgnoringCase(const char *a, const char *b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (!sameLetterIgnoringCase(*a, *b)) return false;
    }
    return *a == *b;
}

bool endsWithIgnoringCase(const char *text, std::size_t length, const char *suffix) {
    const std::size_t size = std::strlen(suffix);
    if (length < size) return false;
    for (std::size_t i = 0; i < size; ++i) {
        if (!sameLetterIgnoringCase(text[length - size + i], suffix[i])) return false;
    }
    return true;
}

constexpr const char *PositiveWords[] = {"POSITIVE", "ASSERT", "TRUTH", "TRUE", "HIGH", "YES", "ONE", "1"};
constexpr const char *NegativeWords[] = {"NEGATIVE", "NEGATE", "FALSE", "LOW", "NOT", "NO", "ZERO", "0"};

enum class FrequencyUnit { None, Megahertz, Kilohertz, Hertz };

// The divisor that takes a setting in the text's unit to megahertz, which is
// also the highest setting the text may give before the division.
struct UnitRule {
    FrequencyUnit unit;
    const char *suffix;
    ClockSetting divisor;  // NoClockSetting: no division
    ClockSetting highest;
};

constexpr UnitRule UnitRules[] = {
    {FrequencyUnit::Megahertz, "MHz", NoClockSetting, ClockMaximum},
    {FrequencyUnit::Kilohertz, "kHz", KHzPerMegahertz, KHzPerMegahertz},
    {FrequencyUnit::Hertz, "Hz", HzPerMegahertz, HzPerMegahertz},
};
constexpr UnitRule NoUnitRule = {FrequencyUnit::None, "", NoClockSetting, ClockMaximum};

// The unit is the longest suffix that leaves at least one character before it.
const UnitRule &unitOf(const char *text, std::size_t length) {
    for (const UnitRule &rule : UnitRules) {
        if (length > std::strlen(rule.suffix) && endsWithIgnoringCase(text, length, rule.suffix)) return rule;
    }
    return NoUnitRule;
}

// The whole or half megahertz of a text like 10.0 or 2.5, the form the
// setting holds exactly; false when the frequency is outside 0.5 to 128 MHz.
bool halfMegahertzSetting(const char *digits, std::size_t integerDigits, char tenths, ClockSetting *setting) {
    constexpr std::uint64_t lowestHz = 500000u;
    constexpr std::uint64_t highestHz = 127999999u;
    std::uint64_t megahertz = 0;
    for (std::size_t i = 0; i < integerDigits; ++i) {
        megahertz = megahertz * 10u + static_cast<unsigned>(digits[i] - '0');
        if (megahertz > highestHz / 1000000u) return false;
    }
    const std::uint64_t hz = megahertz * 1000000u + (tenths == '5' ? 500000u : 0u);
    if (hz < lowestHz || hz > highestHz) return false;
    *setting = ClockSettingFromHalfMegahertz(static_cast<std::uint32_t>(hz));
    return true;
}

// Whether the setting divided by the unit's divisor keeps its exponent in
// the exponent byte: the division subtracts exponents, and below about 1e-33
// Hz (1e-36 kHz) the difference would wrap round to a huge frequency.
bool rescaledExponentFits(ClockSetting setting, ClockSetting divisor) {
    std::int8_t exponent = 0, divisorExponent = 0;
    std::uint8_t fraction = 0, divisorFraction = 0;
    UnpackClockSetting(setting, &exponent, &fraction);
    UnpackClockSetting(divisor, &divisorExponent, &divisorFraction);
    const int borrow = fraction < divisorFraction ? 1 : 0;
    return exponent - divisorExponent - borrow >= INT8_MIN;
}

}  // namespace

bool MatchKeywordPrefix(const char *text, std::size_t length, const KeywordList &list, std::size_t *index) {
    for (std::size_t i = 0; i < list.count; ++i) {
        if (prefixOfWord(list.entries[i].word, text, length)) {
            *index = i;
            return true;
        }
    }
    return false;
}

bool MatchKeywordExact(const char *text, const KeywordList &list, std::size_t *index) {
    for (std::size_t i = 0; i < list.count; ++i) {
        if (sameWordIgnoringCase(text, list.entries[i].word)) {
            *index = i;
            return true;
        }
    }
    return false;
}

bool IsAbbreviationOf(const char *word, const char *text, std::size_t length) {
    return prefixOfWord(word, text, length);
}

bool ParseTruthWord(const char *text, std::uint8_t *truth) {
    for (const char *word : PositiveWords) {
        if (sameWordIgnoringCase(text, word)) return *truth = 1, true;
    }
    for (const char *word : NegativeWords) {
        if (sameWordIgnoringCase(text, word)) return *truth = 0, true;
    }
    std::uint64_t magnitude = 0;
    bool negative = false;
    if (scanAutoBaseNumber(text, std::strlen(text), &magnitude, &negative) == 0) return false;
    *truth = magnitude != 0 ? 1 : 0;
    return true;
}

bool ParseFrequencyText(const char *text, std::size_t length, ClockSetting *setting) {
    *setting = NoClockSetting;
    const UnitRule &rule = unitOf(text, length);
    const std::size_t numberLength = length - std::strlen(rule.suffix);

    // Digits and at most one point, not ending with the point.
    std::size_t point = numberLength;
    for (std::size_t i = 0; i < numberLength; ++i) {
        if (text[i] == '.') {
            if (point != numberLength) return false;
            point = i;
        } else if (!isAsciiDigit(text[i])) {
            return false;
        }
    }
    if (point != numberLength && point + 1 == numberLength) return false;

    ClockSetting parsed = NoClockSetting;
    const bool halfMegahertzForm = rule.unit == FrequencyUnit::None && point + 2 == numberLength &&
                                   (text[point + 1] == '0' || text[point + 1] == '5');
    if (halfMegahertzForm) {
        if (!halfMegahertzSetting(text, point, text[point + 1], &parsed)) return false;
    } else {
        const DecimalText number{text, numberLength, 0, false};
        const double value = decimalToDouble(number);
        if (value == 0.0) return false;
        parsed = ClockSettingFromReal(value);
        if (parsed == NoClockSetting) return false;
    }

    if (ClockSettingBelow(rule.highest, parsed)) return false;
    if (rule.divisor != NoClockSetting) {
        if (!rescaledExponentFits(parsed, rule.divisor)) return false;
        SubtractClockSetting(&parsed, rule.divisor);
    }
    *setting = parsed;
    return true;
}

bool ParseDottedAddress(const char *text, std::size_t length, std::uint32_t *address) {
    constexpr std::size_t shortest = 7, longest = 15, groupCount = 4, groupDigits = 3;
    if (length < shortest || length > longest) return false;
    std::size_t groupStart[groupCount] = {};
    std::size_t groupLength[groupCount] = {};
    std::size_t points = 0, groups = 0;
    char previous = '.';
    for (std::size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '.') {
            if (previous == '.' || ++points == groupCount) return false;
        } else if (isAsciiDigit(c) && isAsciiDigit(previous)) {
            if (++groupLength[groups - 1] > groupDigits) return false;
        } else if (isAsciiDigit(c)) {
            if (groups == groupCount) return false;
            groupStart[groups] = i;
            groupLength[groups] = 1;
            ++groups;
        } else {
            return false;
        }
        previous = c;
    }
    if (points < groupCount - 1 || groups < groupCount) return false;
    std::uint32_t packed = 0;
    for (std::size_t g = 0; g < groupCount; ++g) {
        std::uint64_t value = 0;
        bool negative = false;
        scanAutoBaseNumber(text + groupStart[g], groupLength[g], &value, &negative);
        packed = (packed << 8) | static_cast<std::uint32_t>(value & 0xFFu);
    }
    *address = packed;
    return true;
}

const char *FileNamePart(const char *path) {
    constexpr char Separators[] = {'\\', '/', ':'};  // in order of precedence
    for (const char separator : Separators) {
        const char *last = std::strrchr(path, separator);
        if (last != nullptr) return last + 1;
    }
    return path;
}

std::uint32_t HashSerialContinue(std::uint32_t hash, const char *text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        // The byte as a signed 8-bit value: from 0x80 upward it also inverts
        // the upper 24 bits.
        const std::int32_t widened = static_cast<std::int8_t>(static_cast<std::uint8_t>(text[i]));
        hash = (hash * 33u) ^ static_cast<std::uint32_t>(widened);
    }
    return hash;
}

std::uint32_t HashSerial(const char *text) { return HashSerialContinue(HashSeed, text, std::strlen(text)); }

}  // namespace morlo
