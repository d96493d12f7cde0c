// Decoding the clock test records of a connect, and the search window the
// picture shades.
#include <gtest/gtest.h>

#include "tools/morlo/facts/clock_records.h"
#include "tools/morlo/facts/clock_window.h"
#include "tools/morlo/text/text_format.h"

namespace morlo::tool {
namespace {

// Packs the exponent into bits 8 to 15 and the fraction into the low byte, so setting(3, 19) is
// 0x0313 and setting(-1, 0) is 0xFF00. The cast and the mask keep a negative exponent to its low
// eight bits; without them its sign bits would fill the upper part of the word. The fraction is
// not masked, so it must stay below 256, and the settings used here keep it below 64.
constexpr ClockSetting setting(int exponent, unsigned fraction) {
    return ((static_cast<unsigned>(exponent) & 0xFFu) << 8) | fraction;
}

TEST(ClockRecords, DecodesAConnectInPostingOrder) {
    // The figures of the two calibration passes agree with one another. The first measures 500100
    // against 500000, which is 100 apart. The second expects 570312, which is 500000 raised by
    // 9/64 and cut to a whole number, and 640000 - 570312 gives the deviation 69688.
    const std::vector<ClockRecord> records = {
        {0x12006, setting(-1, 0)},
        {0x001, 500000},
        {0x101, 500100},
        {0x201, 100},
        {0x21006, setting(-1, 9)},
        {0x301, 570312},
        {0x401, 640000},
        {0x501, 69688},
        {0x601, 2048},
        {0x13400E, setting(-1, 0)},  // measurement, outcome 3
        {0x701, 17},
        {0x801, 3},
        {0x43800E, setting(3, 19)},  // first climb, pass
        {0x44900E, setting(3, 30)},  // later climb, mismatch
        {0x18A00E, setting(3, 24)},  // first bisection, -352
        {0x1AB00E, setting(3, 22)},  // later bisection, IR constant
        {0x13D00E, setting(3, 15)},  // first retreat, pass
    };
    const ConnectAccount account = decodeClockRecords(records);
    EXPECT_TRUE(account.undecoded.empty());

    // The sizes are asserted, not merely expected, because the lines below index into the list and
    // would read past its end if it were shorter.
    ASSERT_EQ(account.calibration.size(), 2u);
    EXPECT_EQ(account.calibration[0].pass, 1);
    EXPECT_EQ(account.calibration[0].setting, setting(-1, 0));
    EXPECT_EQ(account.calibration[0].off, false);
    EXPECT_EQ(account.calibration[0].measuredHz, 500100u);
    EXPECT_EQ(account.calibration[1].off, true);
    EXPECT_EQ(account.calibration[1].expectedHz, 570312u);
    EXPECT_EQ(account.calibration[1].deviationHz, 69688u);

    EXPECT_EQ(account.scanBits, 2048u);
    ASSERT_TRUE(account.measurement);
    EXPECT_TRUE(account.measurement->passed);
    EXPECT_EQ(account.irLength, 17u);
    EXPECT_EQ(account.drLength, 3u);

    // The five tries are the last five records; the measurement before them is kept apart and
    // takes no try number.
    ASSERT_EQ(account.tries.size(), 5u);
    const char *phases[] = {"climb", "climb", "bisect", "bisect", "retreat"};
    const bool firsts[] = {true, false, true, false, true};
    const bool passes[] = {true, false, false, false, true};
    for (std::size_t i = 0; i < account.tries.size(); ++i) {
        EXPECT_EQ(account.tries[i].number, static_cast<int>(i) + 1);
        EXPECT_EQ(account.tries[i].phase, phases[i]);
        EXPECT_EQ(account.tries[i].firstOfPhase, firsts[i]);
        EXPECT_EQ(account.tries[i].passed, passes[i]);
    }
    EXPECT_EQ(account.tries[1].outcomeText, "data mismatch");
    EXPECT_EQ(account.tries[2].outcomeText, "scan error -352");
    EXPECT_EQ(account.tries[3].outcomeText, "data mismatch, instruction path constant");
    // The final clock is that of the last passing try, (3,15) or 9.875 MHz, and not the faster
    // (3,19) that passed earlier in the climb.
    EXPECT_EQ(finalClock(account), setting(3, 15));
    EXPECT_TRUE(searched(account));
}

// A connect with a single skipped try in the "fixed" phase does not count as a search, and its
// path lengths 10 and 2 are marked as configured. No measurement may be made up for it.
TEST(ClockRecords, SkippedTestsAndConfiguredLengths) {
    const ConnectAccount account = decodeClockRecords(
        {{0x601, 0}, {0x3006, 0}, {0x701, 10}, {0x801, 2}, {0x7006, setting(3, 19)}});
    EXPECT_TRUE(account.lengthsConfigured);
    EXPECT_FALSE(account.measurement);
    ASSERT_EQ(account.tries.size(), 1u);
    EXPECT_EQ(account.tries[0].phase, "fixed");
    EXPECT_TRUE(account.tries[0].skipped);
    EXPECT_FALSE(searched(account));
}

// Unknown records must survive decoding so that a report can still show them. The text gives both
// tag and value in hexadecimal.
TEST(ClockRecords, RecordsOutsideTheVocabularyAreKeptAsUndecoded) {
    const ConnectAccount account = decodeClockRecords({{0x901, 1}, {0x6006, 0}, {0x0E0E, 0}, {0x22, 5}});
    EXPECT_EQ(account.undecoded.size(), 4u);
    EXPECT_EQ(account.undecoded[0], "tag 0x901 value 0x1");
}

// A setting (e,f) stands for 2^e * (1 + f/64) MHz: (3,19) is 8 * 1.296875 = 10.375 MHz. The last
// three cases straddle the change from kHz to Hz, since 1.953125 kHz still fits the larger unit
// and its half, 976.5625 Hz, does not.
TEST(ClockRecords, SettingsReadInTheUnitThatFits) {
    EXPECT_EQ(describeSetting(setting(3, 19)), "10.375 MHz (3,19)");
    EXPECT_EQ(describeSetting(setting(0, 0)), "1 MHz (0,0)");
    EXPECT_EQ(describeSetting(setting(-1, 0)), "500 kHz (-1,0)");
    EXPECT_EQ(describeSetting(setting(-9, 0)), "1.953125 kHz (-9,0)");
    EXPECT_EQ(describeSetting(setting(-10, 0)), "976.5625 Hz (-10,0)");
    EXPECT_EQ(describeSetting(setting(-11, 0)), "488.28125 Hz (-11,0)");
}

TEST(ClockWindow, FromTheConfiguredTargetAndRetreat) {
    // The cases hold pointers to these strings, because a null pointer stands for an option that
    // was not given. The strings therefore have to outlive the loop.
    const std::string max = "max", superlow = "superlow", twelve = "12.5MHz", three = "3", bad = "fast";
    struct Case {
        const std::string *frequency;
        const std::string *retreat;
        std::uint32_t kind;
        ClockSetting low, high;
    };
    // In the second case 12.5 MHz is 8 * (1 + 36/64), hence (3,36). Raised by 4/64 it is 13.28125
    // MHz, or 42.25 sixty-fourths above 8 MHz, which lands on (3,42).
    const Case cases[] = {
        {nullptr, nullptr, 2, setting(3, 19), setting(3, 30)},      // the initial options
        {&twelve, &three, 2, setting(3, 36), setting(3, 42)},       // 12.5 MHz raised by 4/64
        {&max, nullptr, 2, setting(5, 50), setting(6, 0)},          // pulled under the ceiling
        {&superlow, nullptr, 2, setting(-1, 0), setting(-1, 9)},    // lifted to the floor
        {&superlow, nullptr, 3, setting(-11, 0), setting(-11, 9)},  // kind 3 reaches lower
    };
    for (const Case &c : cases) {
        const std::optional<ClockWindow> window = searchWindow(c.frequency, c.retreat, c.kind);
        ASSERT_TRUE(window);
        EXPECT_EQ(window->low, c.low) << (c.frequency ? *c.frequency : "default");
        EXPECT_EQ(window->high, c.high) << (c.frequency ? *c.frequency : "default");
    }
    // A frequency word that cannot be understood gives no window at all, rather than the default
    // one.
    EXPECT_FALSE(searchWindow(&bad, nullptr, 2));
    EXPECT_FALSE(searchWindow(nullptr, nullptr, 1));  // a controller kind without a clock range
}

}  // namespace
}  // namespace morlo::tool
