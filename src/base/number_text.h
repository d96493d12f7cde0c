// Reading numbers out of configuration texts with plain ASCII rules: no
// locale, no reads past the given length, no overflow (magnitudes saturate).
// Every text is a pointer and a length; a NUL inside the length is an
// ordinary character that ends a number like any other non-digit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morlo {

constexpr bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The C locale's white space: blank, tab, newline, vertical tab, form feed, return.
constexpr bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

constexpr char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

constexpr bool sameLetterIgnoringCase(char a, char b) { return asciiUpper(a) == asciiUpper(b); }

// The value of a hexadecimal digit, or -1.
int hexDigitValue(char c);

// The leading number in C's automatic-base form: optional white space and
// sign, then "0x"/"0X" and hexadecimal digits, "0" and octal digits, or
// decimal digits. Returns the characters consumed, 0 when no digit was read.
// The magnitude saturates at UINT64_MAX.
std::size_t scanAutoBaseNumber(const char *text, std::size_t length, std::uint64_t *magnitude, bool *negative);

// The leading decimal integer: optional white space and sign, then decimal
// digits. Returns the characters consumed, 0 when no digit was read (value 0).
// The value saturates at the 64-bit limits.
std::size_t scanDecimalInteger(const char *text, std::size_t length, std::int64_t *value);

// The leading hexadecimal digits (no prefix, no sign), saturating at
// UINT64_MAX; none gives 0.
std::uint64_t readHexDigits(const char *text, std::size_t length);

// A decimal number as written: its digits with at most one point, and the
// power of ten of an exponent part.
struct DecimalText {
    const char *digits;  // digits and at most one point
    std::size_t length;
    std::int64_t exponent;  // held within +-100000
    bool negative;
};

// The leading decimal fraction of a text, as C reads one: optional white
// space and sign, digits with an optional point, an optional exponent part
// ("e" or "E", optional sign, digits). False when no digit was read.
bool scanLeadingDecimal(const char *text, std::size_t length, DecimalText *number);

// The magnitude of the number as the nearest double (correctly rounded for up
// to 15 significant digits and moderate exponents).
double decimalToDouble(const DecimalText &number);

// The magnitude times 10^power, rounded to the nearest whole number with
// halves rounded up, computed on the digits themselves (no binary rounding);
// saturates at UINT64_MAX.
std::uint64_t decimalToScaledInteger(const DecimalText &number, int power);

}  // namespace morlo
