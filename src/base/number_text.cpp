// Number reading for configuration texts. Written out by hand rather than
// through the C library so that the locale has no say and no reading ever
// passes the length of the text it was given.
#include "base/number_text.h"

#include <cmath>
#include <cstdint>

namespace morlo {

namespace {

constexpr std::int64_t ExponentLimit = 100000;
constexpr unsigned SignificantDigits = 19;  // 10^19 < 2^64

// Skips white space and an optional sign from position `at`.
std::size_t skipSpaceAndSign(const char *text, std::size_t length, std::size_t at, bool *negative) {
    while (at < length && isAsciiSpace(text[at])) ++at;
    *negative = false;
    if (at < length && (text[at] == '+' || text[at] == '-')) {
        *negative = text[at] == '-';
        ++at;
    }
    return at;
}

// magnitude * base + digit, held at UINT64_MAX once it would overflow.
std::uint64_t appendDigit(std::uint64_t magnitude, unsigned base, unsigned digit) {
    if (magnitude > (UINT64_MAX - digit) / base) return UINT64_MAX;
    return magnitude * base + digit;
}

// 10^n for the powers a double holds exactly.
constexpr double ExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::int64_t ExactPowerLimit = 22;

}  // namespace

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::size_t scanAutoBaseNumber(const char *text, std::size_t length, std::uint64_t *magnitude, bool *negative) {
    *magnitude = 0;
    std::size_t at = skipSpaceAndSign(text, length, 0, negative);
    unsigned base = 10;
    if (at < length && text[at] == '0') {
        // "0x" counts as hexadecimal only when a hexadecimal digit follows;
        // otherwise the "0" alone is the number.
        if (at + 2 < length && (text[at + 1] == 'x' || text[at + 1] == 'X') && hexDigitValue(text[at + 2]) >= 0) {
            base = 16;
            at += 2;
        } else {
            base = 8;
        }
    }
    const std::size_t first = at;
    for (; at < length; ++at) {
        const int digit = hexDigitValue(text[at]);
        if (digit < 0 || static_cast<unsigned>(digit) >= base) break;
        *magnitude = appendDigit(*magnitude, base, static_cast<unsigned>(digit));
    }
    return at > first ? at : 0;
}

std::size_t scanDecimalInteger(const char *text, std::size_t length, std::int64_t *value) {
    bool negative = false;
    std::size_t at = skipSpaceAndSign(text, length, 0, &negative);
    const std::size_t first = at;
    std::uint64_t magnitude = 0;
    for (; at < length && isAsciiDigit(text[at]); ++at) {
        magnitude = appendDigit(magnitude, 10, static_cast<unsigned>(text[at] - '0'));
    }
    if (at == first) {
        *value = 0;
        return 0;
    }
    constexpr std::uint64_t lowestMagnitude = static_cast<std::uint64_t>(INT64_MAX) + 1u;
    if (negative) {
        *value = magnitude >= lowestMagnitude ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
    } else {
        *value = magnitude > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(magnitude);
    }
    return at;
}

std::uint64_t readHexDigits(const char *text, std::size_t length) {
    std::uint64_t value = 0;
    for (std::size_t at = 0; at < length; ++at) {
        const int digit = hexDigitValue(text[at]);
        if (digit < 0) break;
        value = appendDigit(value, 16, static_cast<unsigned>(digit));
    }
    return value;
}

bool scanLeadingDecimal(const char *text, std::size_t length, DecimalText *number) {
    std::size_t at = skipSpaceAndSign(text, length, 0, &number->negative);
    const std::size_t first = at;
    bool pointSeen = false;
    bool digitSeen = false;
    for (; at < length; ++at) {
        if (isAsciiDigit(text[at])) {
            digitSeen = true;
        } else if (text[at] == '.' && !pointSeen) {
            pointSeen = true;
        } else {
            break;
        }
    }
    number->digits = text + first;
    number->length = at - first;
    number->exponent = 0;
    if (!digitSeen) return false;
    // An exponent part counts only when at least one digit follows its sign.
    if (at < length && (text[at] == 'e' || text[at] == 'E')) {
        std::size_t scan = at + 1;
        if (scan < length && (text[scan] == '+' || text[scan] == '-')) ++scan;
        std::int64_t exponent = 0;
        const std::size_t exponentDigits = scan;
        for (; scan < length && isAsciiDigit(text[scan]); ++scan) {
            if (exponent < ExponentLimit) exponent = exponent * 10 + (text[scan] - '0');
        }
        if (scan > exponentDigits) {
            if (exponent > ExponentLimit) exponent = ExponentLimit;
            number->exponent = text[at + 1] == '-' ? -exponent : exponent;
        }
    }
    return true;
}

double decimalToDouble(const DecimalText &number) {
    // Up to 19 significant digits are gathered exactly into `mantissa`; the
    // value is mantissa * 10^scale.
    std::uint64_t mantissa = 0;
    unsigned significant = 0;
    std::int64_t scale = 0;
    bool afterPoint = false;
    for (std::size_t at = 0; at < number.length; ++at) {
        const char c = number.digits[at];
        if (c == '.') {
            afterPoint = true;
            continue;
        }
        const unsigned digit = static_cast<unsigned>(c - '0');
        if (mantissa == 0 && digit == 0) {
            if (afterPoint) --scale;
        } else if (significant < SignificantDigits) {
            mantissa = mantissa * 10 + digit;
            ++significant;
            if (afterPoint) --scale;
        } else if (!afterPoint) {
            ++scale;  // a dropped digit before the point still counts a place
        }
        if (scale < -2 * ExponentLimit) scale = -2 * ExponentLimit;
    }
    if (mantissa == 0) return 0.0;
    std::int64_t power = scale + number.exponent;
    if (power > 400) return HUGE_VAL;
    if (power < -400) return 0.0;
    constexpr std::uint64_t exactMantissaLimit = std::uint64_t{1} << 53;
    if (mantissa <= exactMantissaLimit && power >= -ExactPowerLimit && power <= ExactPowerLimit) {
        // One correctly rounded operation on two exact operands.
        const double exact = static_cast<double>(mantissa);
        return power >= 0 ? exact * ExactPowersOfTen[power] : exact / ExactPowersOfTen[-power];
    }
    const long double wide = static_cast<long double>(mantissa);
    const long double scaled = power >= 0 ? wide * std::pow(10.0L, static_cast<long double>(power))
                                          : wide / std::pow(10.0L, static_cast<long double>(-power));
    return static_cast<double>(scaled);
}

std::uint64_t decimalToScaledInteger(const DecimalText &number, int power) {
    // The place of each digit after scaling: the last digit before the point
    // is place `power` plus the exponent, each later digit one place lower.
    std::int64_t integerDigits = 0;
    for (std::size_t at = 0; at < number.length && number.digits[at] != '.'; ++at) ++integerDigits;
    std::int64_t place = integerDigits - 1 + number.exponent + power;
    std::uint64_t result = 0;
    std::int64_t lastWholePlace = 0;
    bool roundUp = false;
    for (std::size_t at = 0; at < number.length; ++at) {
        const char c = number.digits[at];
        if (c == '.') continue;
        const unsigned digit = static_cast<unsigned>(c - '0');
        if (place >= 0) {
            result = appendDigit(result, 10, digit);
            lastWholePlace = place;
        } else if (place == -1) {
            roundUp = digit >= 5;
            break;
        } else {
            break;
        }
        --place;
    }
    for (std::int64_t i = 0; i < lastWholePlace && result != 0 && result != UINT64_MAX; ++i)
        result = appendDigit(result, 10, 0);
    if (roundUp && result != UINT64_MAX) ++result;
    return result;
}

}  // namespace morlo
