// The examples' C decoder of clock test records: every tag the library posts
// reads as its meaning, and tags it never posts are named as unknown.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

extern "C" {
#include "clock_records.h"
}

namespace {

// kind is the decoder's expected return value, 0 for a tag it does not know, and text is the whole
// expected line.
struct DecodeCase {
    uint32_t tag;
    uint32_t value;
    unsigned kind;
    const char *text;
};

// In the status and scan test rows the value is a clock setting: the high byte is a signed
// exponent, the low byte counts 64ths. 0x0313 is (3,19), so 8 * (1 + 19/64) = 10.375 MHz, and
// 0xFF00 is (-1,0), so 0.5 MHz. 0x10000 lies above the 16 bits of a setting and reads as no
// setting.
constexpr DecodeCase Cases[] = {
    {0x001, 500000, MRL_RECORD_KIND_VALUE, "calibration pass 1: expected 500000 Hz"},
    {0x401, 570313, MRL_RECORD_KIND_VALUE, "calibration pass 2: measured 570313 Hz"},
    {0x601, 2048, MRL_RECORD_KIND_VALUE, "scan bits 2048 bits"},
    {0x801, 3, MRL_RECORD_KIND_VALUE, "data path length 3 bits"},
    {0x12006, 0xFF00, MRL_RECORD_KIND_STATUS,
     "calibration pass: within a sixteenth of the expected frequency, at (-1,0) 0.5 MHz"},
    {0x21006, 0x0313, MRL_RECORD_KIND_STATUS, "calibration pass: a sixteenth or more off, at (3,19) 10.375 MHz"},
    {0x3006, 0, MRL_RECORD_KIND_STATUS, "path lengths taken from the configuration"},
    {0x5006, 0x10000, MRL_RECORD_KIND_STATUS, "plain branch, data test skipped, at no setting"},
    {0x43800E, 0x0313, MRL_RECORD_KIND_SCAN_TEST, "clock search, first climbing try at (3,19) 10.375 MHz: pass"},
    {0x43900E, 0x0313, MRL_RECORD_KIND_SCAN_TEST, "clock search, climbing try at (3,19) 10.375 MHz: pass"},
    {0x18A00E, 0x0313, MRL_RECORD_KIND_SCAN_TEST,
     "clock search, first bisection try at (3,19) 10.375 MHz: scan error -352"},
    {0x18B00E, 0x0313, MRL_RECORD_KIND_SCAN_TEST, "clock search, bisection try at (3,19) 10.375 MHz: scan error -352"},
    {0x1AC00E, 0x0300, MRL_RECORD_KIND_SCAN_TEST,
     "clock search, retreat try at (3,0) 8 MHz: data mismatch, instruction path constant"},
    {0x15400E, 0x10000, MRL_RECORD_KIND_SCAN_TEST, "path length measurement at no setting: failed"},
    {0x1B700E, 0x0200, MRL_RECORD_KIND_SCAN_TEST, "fixed branch at (2,0) 4 MHz: data mismatch, data path constant"},
    // Tags the library never posts.
    {0x901, 1, 0, "unknown record: tag 0x901 value 0x1"},
    {0x002, 1, 0, "unknown record: tag 0x2 value 0x1"},
    {0x4006, 0, 0, "unknown record: tag 0x4006 value 0x0"},
    {0x13E00E, 0, 0, "unknown record: tag 0x13E00E value 0x0"},
    {0x1F800E, 0, 0, "unknown record: tag 0x1F800E value 0x0"},
    {0x23800E, 0, 0, "unknown record: tag 0x23800E value 0x0"},
};

TEST(ClockRecordDecoder, ReadsEveryTagItKnowsAndNamesTheOthers) {
    for (const DecodeCase &c : Cases) {
        char text[160];
        // The hex manipulator makes a failure print the tag as it is written in the table.
        EXPECT_EQ(mrl_decode_record(c.tag, c.value, text, sizeof text), c.kind) << std::hex << c.tag;
        EXPECT_STREQ(text, c.text) << std::hex << c.tag;
    }
}

TEST(ClockRecordDecoder, CutsTheLineToTheBuffer) {
    char text[8];
    // The fill leaves no zero byte in the buffer, so the string can end only where the decoder
    // puts a terminator: seven characters and the zero fill all eight bytes. Cutting the text does
    // not change the returned kind.
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(mrl_decode_record(0x601, 2048, text, sizeof text), MRL_RECORD_KIND_VALUE);
    EXPECT_STREQ(text, "scan bi");
}

TEST(ClockRecordDecoder, DescribesSettingsWithNegativeExponents) {
    char text[48];
    // The high byte 0xFE has to be read as signed, giving -2 and not 254; the low byte 0x20 is 32,
    // and 1 + 32/64 is the factor 1.5.
    mrl_describe_setting(0xFE20, text, sizeof text);  // (-2, 32): 0.25 * 1.5 MHz
    EXPECT_STREQ(text, "(-2,32) 0.375 MHz");
}

}  // namespace
