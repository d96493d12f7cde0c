// The value parsers on the texts that matter: the whole table of edge cases
// as one table, then the helpers beside it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/number_text.h"
#include "base/value_parsing.h"

namespace morlo {
namespace {

// Runs text through the parsers for clock frequencies, keywords, truth words, dotted addresses,
// file names, serial hashes and plain numbers, and checks whether each text is accepted and what
// value comes out. A shared table covers the first group of parsers: each row names its parser,
// and one loop calls it and turns its output into a common 32-bit result. The tests after it take
// one parser at a time for limits, rounding and saturation. Several parsers take a length beside
// the text, and the tests check that they respect it instead of relying on the terminator.
enum class Parser { Frequency, Prefix, Abbreviation, Truth, Dotted, FileName };

// "single" and "series" share their first letter on purpose: "s" fits both and must give the
// earlier one, while "se" is long enough to reach the second.
constexpr Keyword TopologyEntries[] = {{"default", 0}, {"single", 1}, {"series", 2}};
constexpr KeywordList TopologyKeywords = keywordList(TopologyEntries);

struct EdgeCase {
    Parser parser;
    const char *text;
    // When this is false, the expected value of the row is not compared.
    bool accepted;
    std::uint32_t expected;              // a packed setting, keyword index, truth or address
    const char *expectedText = nullptr;  // FileNamePart
};

// A setting stands for 2^e times (1 + m/64) MHz. 10 MHz is 8 times 1.25, so e is 3 and m is 16;
// 0.4 MHz is 0.25 times 1.6, and 38.4 rounds to an m of 38.
constexpr std::uint32_t setting(int e, unsigned m) { return packClock(e, m); }

// Some rows are less obvious. 488Hz lies just below 2^-11 MHz: its m would be 63.9, which rounds
// to 64 and carries into the next exponent, giving (-11, 0). Kilohertz and hertz texts pass at
// exactly 1 MHz, but 1010kHz and 2000000Hz are refused. A leading zero makes an address group
// octal, so 010 is 8. In a path with a backslash the forward slashes do not separate, so the last
// part of a/b\c/d is c/d.
const EdgeCase EdgeCases[] = {
    {Parser::Frequency, "10.0", true, setting(3, 16)},
    {Parser::Frequency, "10", true, setting(3, 16)},
    {Parser::Frequency, "2.5", true, setting(1, 16)},
    {Parser::Frequency, ".5", true, setting(-1, 0)},
    {Parser::Frequency, "10.25", true, setting(3, 18)},
    {Parser::Frequency, "0.4", true, setting(-2, 38)},
    {Parser::Frequency, "12.5MHz", true, setting(3, 36)},
    {Parser::Frequency, "12.5mhz", true, setting(3, 36)},
    {Parser::Frequency, "64", true, setting(6, 0)},
    {Parser::Frequency, "64.5", true, setting(6, 0)},
    {Parser::Frequency, "64.5MHz", false, 0},  // with a unit the text is a real number, not truncated
    {Parser::Frequency, "65MHz", false, 0},
    {Parser::Frequency, "127.5", false, 0},
    {Parser::Frequency, "128.0", false, 0},
    {Parser::Frequency, "500kHz", true, setting(-1, 0)},
    {Parser::Frequency, "1000kHz", true, setting(0, 0)},
    {Parser::Frequency, "1000000Hz", true, setting(0, 0)},
    {Parser::Frequency, "1010kHz", false, 0},
    {Parser::Frequency, "2000000Hz", false, 0},
    {Parser::Frequency, "488Hz", true, setting(-11, 0)},
    {Parser::Frequency, "10.", false, 0},
    {Parser::Frequency, "1.2.3", false, 0},
    {Parser::Frequency, "0", false, 0},
    {Parser::Frequency, "0.0", false, 0},
    {Parser::Frequency, "+10", false, 0},
    {Parser::Frequency, "1e3", false, 0},
    {Parser::Frequency, " 10", false, 0},
    {Parser::Frequency, "10 MHz", false, 0},
    {Parser::Frequency, "", false, 0},
    {Parser::Frequency, "MHz", false, 0},
    {Parser::Frequency, "Hz", false, 0},
    {Parser::Prefix, "s", true, 1},
    {Parser::Prefix, "se", true, 2},
    {Parser::Prefix, "singles", false, 0},
    {Parser::Abbreviation, "", false, 0},
    {Parser::Truth, "yes", true, 1},
    {Parser::Truth, "Off", false, 0},
    {Parser::Truth, "0x10", true, 1},
    {Parser::Truth, "0x1", true, 1},
    {Parser::Truth, "0x01", true, 1},
    {Parser::Truth, "0x0A", true, 1},
    {Parser::Truth, "0xa", true, 1},
    {Parser::Truth, "0XF", true, 1},
    {Parser::Truth, "0x0", true, 0},
    // White space before a number is the C locale's: blank and tab to return.
    {Parser::Truth, "\t1", true, 1},
    {Parser::Truth, "\n\v\f0", true, 0},
    {Parser::Truth, "\r7", true, 1},
    {Parser::Truth, "\x08" "1", false, 0},
    {Parser::Truth, "\x0e" "1", false, 0},
    {Parser::Truth, "00", true, 0},
    {Parser::Truth, "5 volts", true, 1},
    {Parser::Dotted, "10.0.0.1", true, 0x0A000001u},
    {Parser::Dotted, "192.168.010.1", true, 0xC0A80801u},
    {Parser::Dotted, "1.2.3", false, 0},
    {Parser::Dotted, "1..2.3", false, 0},
    {Parser::Dotted, "1.2.3.4.", false, 0},
    {Parser::Dotted, "1234.1.1.1", false, 0},
    {Parser::FileName, "C:\\drivers\\pod.dll", true, 0, "pod.dll"},
    {Parser::FileName, "a/b\\c/d", true, 0, "c/d"},
    {Parser::FileName, "pod.dll", true, 0, "pod.dll"},
};

TEST(ValueParsing, EdgeCaseTable) {
    for (const EdgeCase &c : EdgeCases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        const std::size_t length = std::strlen(c.text);
        bool accepted = false;
        std::uint32_t result = 0;
        switch (c.parser) {
        case Parser::Frequency: {
            // Starts at 0 so that a refusal has to write NoClockSetting itself; the check below
            // would catch an output left untouched.
            ClockSetting s = 0;
            accepted = ParseFrequencyText(c.text, length, &s);
            result = s;
            if (!accepted) {
                EXPECT_EQ(NoClockSetting, s);
            }
            break;
        }
        case Parser::Prefix: {
            std::size_t index = 0;
            accepted = MatchKeywordPrefix(c.text, length, TopologyKeywords, &index);
            // The parser reports the position in the list, not the value stored with the keyword.
            result = static_cast<std::uint32_t>(index);
            break;
        }
        // Yields no value beyond its answer, so result stays 0.
        case Parser::Abbreviation: accepted = IsAbbreviationOf("default", c.text, length); break;
        case Parser::Truth: {
            // 9 is neither truth value, so an accepted text that left its output unwritten would
            // fail the comparison.
            std::uint8_t truth = 9;
            accepted = ParseTruthWord(c.text, &truth);
            result = truth;
            break;
        }
        case Parser::Dotted: accepted = ParseDottedAddress(c.text, length, &result); break;
        case Parser::FileName:
            accepted = true;
            EXPECT_STREQ(c.expectedText, FileNamePart(c.text));
            break;
        }
        EXPECT_EQ(c.accepted, accepted);
        // Both conditions are needed: after a wrong refusal the value is meaningless, and
        // comparing it would only add a second, misleading failure.
        if (c.accepted && accepted) {
            EXPECT_EQ(c.expected, result);
        }
    }
}

TEST(ValueParsing, KeywordMatchingIsCaseInsensitiveAndFirstWins) {
    // The stored values 7, 8 and 9 differ from the positions 0, 1 and 2, so the checks below prove
    // that the index is what is returned.
    static constexpr Keyword entries[] = {{"default", 7}, {"disable", 8}, {"TRD01_TRD00", 9}};
    constexpr KeywordList list = keywordList(entries);
    // Lies outside the list, so a first match that failed to write the index would be noticed.
    std::size_t index = 99;
    EXPECT_TRUE(MatchKeywordPrefix("D", 1, list, &index));
    EXPECT_EQ(0u, index);  // "d" abbreviates both; the first wins
    EXPECT_TRUE(MatchKeywordPrefix("DIS", 3, list, &index));
    EXPECT_EQ(1u, index);
    EXPECT_TRUE(MatchKeywordPrefix("trd01", 5, list, &index));
    EXPECT_EQ(2u, index);
    // An empty text would be a prefix of each keyword, so it is refused explicitly.
    EXPECT_FALSE(MatchKeywordPrefix("", 0, list, &index));
    // Only `length` characters count: the rest of the buffer is not the text.
    EXPECT_TRUE(MatchKeywordPrefix("defXYZ", 3, list, &index));
    EXPECT_EQ(0u, index);

    // Exact matching ignores letter case as well, but neither a shortened nor a lengthened word
    // passes.
    EXPECT_TRUE(MatchKeywordExact("DEFAULT", list, &index));
    EXPECT_EQ(0u, index);
    EXPECT_FALSE(MatchKeywordExact("def", list, &index));
    EXPECT_FALSE(MatchKeywordExact("defaults", list, &index));

    // From a single letter up to the complete word counts as an abbreviation; one letter more than
    // the word does not.
    EXPECT_TRUE(IsAbbreviationOf("default", "d", 1));
    EXPECT_TRUE(IsAbbreviationOf("default", "DEF", 3));
    EXPECT_TRUE(IsAbbreviationOf("default", "Default", 7));
    EXPECT_FALSE(IsAbbreviationOf("default", "defaults", 8));
    // A byte from 0x80 upward is an ordinary non-matching character.
    EXPECT_FALSE(IsAbbreviationOf("default",
                                  "\xC4"
                                  "ef",
                                  3));
}

// A text is either a complete word in any letter case or starts with a number, where non-zero
// means true. Number reading stops at the first character that does not fit: "0x" leaves a 0, and
// "08" is octal, so it ends after the 0. A number too large for its type is still non-zero and so
// true. A word with something after it, such as "yes!", is refused.
TEST(ValueParsing, TruthWordsAndNumbers) {
    const struct {
        const char *text;
        bool accepted;
        std::uint8_t truth;
    } cases[] = {
        {"POSITIVE", true, 1}, {"assert", true, 1}, {"Truth", true, 1},  {"high", true, 1},
        {"one", true, 1},      {"1", true, 1},      {"negate", true, 0}, {"LOW", true, 0},
        {"not", true, 0},      {"no", true, 0},     {"zero", true, 0},   {"0", true, 0},
        {" -3", true, 1},      {"0x", true, 0},     {"08", true, 0},     {"99999999999999999999999", true, 1},
        {"", false, 0},        {"yes!", false, 0},  {"-", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        std::uint8_t truth = 9;
        EXPECT_EQ(c.accepted, ParseTruthWord(c.text, &truth));
        if (c.accepted) {
            EXPECT_EQ(c.truth, truth);
        }
    }
}

TEST(ValueParsing, FrequencyExtremes) {
    ClockSetting s = 0;
    // Far too many digits saturate instead of overflowing, and fail the limit.
    const std::string huge(300, '9');
    EXPECT_FALSE(ParseFrequencyText(huge.c_str(), huge.size(), &s));
    // A frequency too small for the exponent byte has no setting.
    const std::string tiny = "0." + std::string(200, '0') + "1";
    EXPECT_FALSE(ParseFrequencyText(tiny.c_str(), tiny.size(), &s));
    EXPECT_EQ(NoClockSetting, s);
    // Exactly on a rounding half: 10.0625 MHz is 8 MHz times (1 + 16.5/64),
    // and halves round up.
    EXPECT_TRUE(ParseFrequencyText("10.0625", 7, &s));
    EXPECT_EQ(packClock(3, 17), s);
    // Exactly 2^-11 MHz, written out in full.
    EXPECT_TRUE(ParseFrequencyText("0.00048828125", 13, &s));
    EXPECT_EQ(ClockSuperlow, s);
    // 63.9 is 32 times 1.996875, so its m is 63.8 and rounds to 64. The carry raises the exponent
    // and gives 64 MHz.
    EXPECT_TRUE(ParseFrequencyText("63.9", 4, &s));
    EXPECT_EQ(ClockMaximum, s);
}

// The smallest text of each unit that still has a setting, and the next
// smaller one: in hertz and kilohertz the division by the unit subtracts
// exponents, and a result below the exponent byte's -128 must fail rather
// than wrap round to about 2^119 MHz.
TEST(ValueParsing, TinyFrequenciesStopAtTheLowestExponent) {
    // Puts the given number of zeros after the decimal point: 38 zeros and "29273" make
    // 2.9273e-39.
    const auto tiny = [](int zeros, const char *digits, const char *unit) {
        return "0." + std::string(static_cast<std::size_t>(zeros), '0') + digits + unit;
    };
    struct Case {
        std::string text;
        bool accepted;
    };
    // The text is rounded to a setting in its own unit before the division, so the limit differs
    // slightly between units. 1000 is 512 times (1 + 61/64), with exponent 9, and -119 minus 9 is
    // -128. A million rounds to (19, 58), and -109 minus 19 is -128 again. In each pair the digits
    // lie just above and just below the edge.
    const Case cases[] = {
        // (-109,58) Hz is (-128,0) MHz; its lower rounding edge
        // is 2.92500610e-33.
        {tiny(32, "29251", "Hz"), true},
        {tiny(32, "29250", "Hz"), false},
        {"0.00000000000000000000000000000000001Hz", false},
        // (-119,61) kHz is (-128,0) MHz; its edge is 2.92698093e-36.
        {tiny(35, "29270", "kHz"), true},
        {tiny(35, "29269", "kHz"), false},
        // In megahertz the setting itself is (-128,0); its edge
        // is 2.92725644e-39.
        {tiny(38, "29273", "MHz"), true},
        {tiny(38, "29272", "MHz"), false},
        {tiny(38, "29273", ""), true},
        {tiny(38, "29272", ""), false},
    };
    for (const Case &c : cases) {
        ClockSetting s = 0;
        EXPECT_EQ(c.accepted, ParseFrequencyText(c.text.c_str(), c.text.size(), &s)) << c.text;
        // The accepted texts share the lowest setting, and the refused ones must leave the
        // no-setting mark.
        EXPECT_EQ(c.accepted ? packClock(-128, 0) : NoClockSetting, s) << c.text;
    }
}

TEST(ValueParsing, DottedAddressGroups) {
    std::uint32_t address = 0;
    EXPECT_TRUE(ParseDottedAddress("255.255.255.255", 15, &address));
    EXPECT_EQ(0xFFFFFFFFu, address);
    // 999 is 0x3E7, of which E7 remains. A group may have three digits but not four, so its value
    // can exceed 255 without being refused.
    EXPECT_TRUE(ParseDottedAddress("999.1.1.1", 9, &address));  // low 8 bits of 999
    EXPECT_EQ(0xE7010101u, address);
    EXPECT_TRUE(ParseDottedAddress("08.1.1.1", 8, &address));  // octal reading stops at 8
    EXPECT_EQ(0x00010101u, address);
    // A group without digits is refused wherever it stands, and so is anything after the fourth
    // group, even a blank.
    EXPECT_FALSE(ParseDottedAddress(".1.2.3.4", 8, &address));
    EXPECT_FALSE(ParseDottedAddress("1.2.3.a", 7, &address));
    EXPECT_FALSE(ParseDottedAddress("1.2.3.4 ", 8, &address));
    // Six characters end after the third dot, so the fourth group is empty although its digit is
    // there in the buffer.
    EXPECT_FALSE(ParseDottedAddress("1.2.3.4", 6, &address));  // length counts, not the NUL
    EXPECT_FALSE(ParseDottedAddress("1.2.3.45678", 11, &address));
}

TEST(ValueParsing, FileNamePartSeparators) {
    // A colon separates too, so a drive letter without a slash is removed.
    EXPECT_STREQ("pod.dll", FileNamePart("C:pod.dll"));
    // A path that ends in a separator has an empty name, not a null pointer.
    EXPECT_STREQ("", FileNamePart("dir\\"));
    EXPECT_STREQ("b", FileNamePart("a:/b"));
    EXPECT_STREQ("", FileNamePart(""));
}

TEST(ValueParsing, HashSerialIsTheSignedByteBernsteinHash) {
    // An empty serial returns the starting value itself, so its hash is not 0.
    EXPECT_EQ(5381u, HashSerial(""));
    EXPECT_EQ((5381u * 33u) ^ 'a', HashSerial("a"));
    // A byte from 0x80 upward enters sign-extended.
    EXPECT_EQ((5381u * 33u) ^ 0xFFFFFF80u, HashSerial("\x80"));
    // Continuing the accumulator hashes a concatenation.
    EXPECT_EQ(HashSerial("sharecontrol"), HashSerialContinue(HashSerial("share"), "control", 7));
}

// The number is kept as decimal digits and scaled by a power of ten before rounding, so no binary
// fraction disturbs the halves: 0.0005 gives 1 and 2.5e-3 gives 3. An e with no digits after it
// does not count as an exponent, so "7e" is 7. A result too large for 64 bits stops at UINT64_MAX.
TEST(NumberText, ScaledDecimalRoundsOnTheDigits) {
    const struct {
        const char *text;
        bool read;
        std::uint64_t millis;
    } cases[] = {
        {"3.3", true, 3300},   {"1.8V", true, 1800},
        {"1.001", true, 1001}, {"0.0005", true, 1},
        {"0.00049", true, 0},  {"5", true, 5000},
        {" +2.5", true, 2500}, {"1e3", true, 1000000},
        {"2.5e-3", true, 3},   {"7e", true, 7000},
        {".5", true, 500},     {"abc", false, 0},
        {"-", false, 0},       {"99999999999999999999999", true, UINT64_MAX},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        DecimalText number{};
        const bool read = scanLeadingDecimal(c.text, std::strlen(c.text), &number);
        EXPECT_EQ(c.read, read);
        if (read) {
            // The 3 is the number of decimal places to shift, which turns units into thousandths.
            EXPECT_EQ(c.millis, decimalToScaledInteger(number, 3));
        }
    }
}

TEST(NumberText, IntegerAndHexReadingSaturate) {
    std::int64_t value = 0;
    // The return value is the number of characters used: two blanks and six digits make 8, and the
    // x is left over.
    EXPECT_EQ(8u, scanDecimalInteger("  115200x", 9, &value));
    EXPECT_EQ(115200, value);
    // Using no characters is the sign of failure, and the value is reset to 0 instead of keeping
    // the 115200 from before.
    EXPECT_EQ(0u, scanDecimalInteger("abc", 3, &value));
    EXPECT_EQ(0, value);
    // Overflow still counts as a successful read, with the value held at the limit on the side of
    // its sign.
    EXPECT_NE(0u, scanDecimalInteger("-99999999999999999999", 21, &value));
    EXPECT_EQ(INT64_MIN, value);
    EXPECT_NE(0u, scanDecimalInteger("99999999999999999999", 20, &value));
    EXPECT_EQ(INT64_MAX, value);
    // Leading zeros are harmless and reading ends at the first character that is no hexadecimal
    // digit, even when the length allows more.
    EXPECT_EQ(0xABCDu, readHexDigits("0000ABCDzz", 10));
    EXPECT_EQ(0x12u, readHexDigits("12g4", 4));
    // Eighteen digits are two more than 64 bits can hold, so the value stays at the maximum
    // instead of losing its upper digits.
    EXPECT_EQ(UINT64_MAX, readHexDigits("FFFFFFFFFFFFFFFFFF", 18));
}

}  // namespace
}  // namespace morlo
