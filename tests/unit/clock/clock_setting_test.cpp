// ClockSetting encoding, ordering, step arithmetic and conversions.
#include <gtest/gtest.h>

#include <cstdint>

#include "base/clock_setting.h"

namespace morlo {
namespace {

// A setting with its two fields held in wider types than the packed bytes, so expected values can
// be written as plain literals and a failure prints them as numbers, not characters.
struct Pair {
    int exponent;
    unsigned fraction;
};

// Narrows both fields to a byte without a check: an exponent outside -128..127 or a fraction over
// 255 would wrap into some other setting.
ClockSetting make(Pair p) {
    return PackClockSetting(static_cast<std::int8_t>(p.exponent), static_cast<std::uint8_t>(p.fraction));
}

Pair split(ClockSetting s) {
    std::int8_t e = 0;
    std::uint8_t m = 0;
    UnpackClockSetting(s, &e, &m);
    return {e, m};
}

// A macro, so that a failure reports the calling test's line. A braced `Pair` needs its own
// parentheses, since the preprocessor would split it at the comma. `expected` is evaluated twice,
// `actual` once.
#define EXPECT_SETTING(expected, actual)                         \
  do {                                                           \
    const Pair got_ = split(actual);                             \
    EXPECT_EQ((expected).exponent, got_.exponent) << "exponent"; \
    EXPECT_EQ((expected).fraction, got_.fraction) << "fraction"; \
  } while (0)

TEST(ClockSettingEncoding, PacksUnpacksAndConvertsToHz) {
    ClockSetting stored = 0;
    EXPECT_EQ(0x0313u, PackClockSetting(3, 19, &stored));
    EXPECT_EQ(0x0313u, stored);
    // The exponent byte is two's complement, so -1 becomes 0xFF and a setting below 1 MHz is
    // numerically larger as a raw word than one above it.
    EXPECT_EQ(0xFF00u, make({-1, 0}));
    EXPECT_SETTING((Pair{-1, 0}), 0xFF00u);

    // A setting is (64 + m) / 64 * 2^e MHz: (3,19) gives 83 / 64 * 8 = 10.375 MHz. Fractions of a
    // hertz are dropped: (-14,32) is about 91.55 Hz and yields 91.
    const struct {
        Pair setting;
        std::int64_t hz;
    } cases[] = {
        {{3, 19}, 10375000}, {{-1, 0}, 500000}, {{-14, 32}, 91}, {{-11, 0}, 488}, {{6, 0}, 64000000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.hz, ClockSettingToHz(make(c.setting))) << c.setting.exponent << "," << c.setting.fraction;
    // The widest byte values saturate instead of overflowing.
    EXPECT_EQ(INT64_MAX, ClockSettingToHz(make({127, 255})));
}

TEST(ClockSettingEncoding, NamedConstantsAndKeywordTables) {
    EXPECT_EQ(0x0313u, ClockDefault);
    EXPECT_EQ(0xF500u, ClockSuperlow);
    EXPECT_EQ(0xFF00u, ClockMinimum);
    EXPECT_EQ(0x0506u, ClockExchange);
    EXPECT_EQ(0x0520u, ClockAdaptive);
    EXPECT_EQ(0x0600u, ClockMaximum);
    EXPECT_EQ(0x0424u, DtsDefaultFrequency);
    EXPECT_EQ(0x133Au, HzPerMegahertz);
    EXPECT_EQ(0x093Du, KHzPerMegahertz);
    EXPECT_EQ(0xF220u, ClockFloorLow);
    EXPECT_EQ(25000000, ClockSettingToHz(DtsDefaultFrequency));
    EXPECT_EQ(35000000, ClockSettingToHz(ClockExchange));
    EXPECT_EQ(6000000, ClockSettingToHz(ClockCeiling6));
    EXPECT_EQ(30000000, ClockSettingToHz(ClockCeiling30));
    // The unit ratios are stored as settings too and read as plain numbers: (9,61) is 125 / 64 *
    // 512 = 1000, which the conversion returns multiplied by a million.
    EXPECT_EQ(1000, ClockSettingToHz(KHzPerMegahertz) / 1000000);

    const ClockSetting frequency[] = {ClockDefault,  ClockSuperlow, ClockMinimum, ClockLegacy,
                                      ClockExchange, ClockAdaptive, ClockMaximum};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(frequency[i], FrequencyKeywordSettings[i]) << i;
    const std::int64_t referenceHz[] = {2000000, 1000000, 2000000, 4000000, 5000000, 10000000};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(referenceHz[i], ClockSettingToHz(ReferenceKeywordSettings[i])) << i;
}

// Below must be the exact negation of AtLeast, with equal settings counting as at least. Comparing
// raw words would fail here: (-1,63) is 0xFF3F, yet it lies under (0,0), which is 0x0000.
TEST(ClockSettingOrder, ComparesExponentsSignedThenFractions) {
    const struct {
        Pair a, b;
        bool atLeast;
    } cases[] = {
        {{0, 63}, {1, 0}, false}, {{-1, 63}, {0, 0}, false}, {{2, 10}, {2, 10}, true},
        {{2, 11}, {2, 10}, true}, {{-11, 0}, {6, 0}, false}, {{6, 0}, {-11, 0}, true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.atLeast, ClockSettingAtLeast(make(c.a), make(c.b)));
        EXPECT_EQ(!c.atLeast, ClockSettingBelow(make(c.a), make(c.b)));
    }
}

// Raising (3,0) by 63 and (3,16) by 38 lands exactly on the octave
// boundary, m = 64 - d (d = 64 and d = 48): the next octave's (4,0).
TEST(ClockSettingArithmetic, WorkedExamples) {
    enum Op { Raise, Lower, Subtract };
    // `step` is unused by Subtract and `other` by the remaining operations. Subtracting divides
    // the frequencies approximately, by taking the fields apart with a borrow of 64: (6,36) less
    // (9,61) gives 36 - 61 + 64 = 39 and 6 - 9 - 1 = -4, near 100 / 1000.
    const struct {
        Op op;
        Pair start;
        std::uint32_t step;
        Pair other;
        Pair expected;
    } cases[] = {
        {Raise, {3, 19}, 12, {}, {3, 35}},        {Raise, {3, 50}, 12, {}, {4, 4}},
        {Raise, {3, 19}, 63, {}, {4, 19}},        {Lower, {3, 19}, 8, {}, {3, 10}},
        {Raise, {3, 0}, 63, {}, {4, 0}},          {Raise, {3, 16}, 38, {}, {4, 0}},
        {Lower, {3, 2}, 8, {}, {2, 54}},          {Lower, {0, 0}, 33, {}, {-1, 0}},
        {Lower, {3, 19}, 63, {}, {-2, 32}},       {Lower, {3, 19}, 1, {}, {3, 19}},
        {Subtract, {8, 61}, 0, {9, 61}, {-1, 0}}, {Subtract, {6, 36}, 0, {9, 61}, {-4, 39}},
    };
    for (const auto &c : cases) {
        ClockSetting s = make(c.start);
        if (c.op == Raise) RaiseClockSetting(&s, c.step);
        if (c.op == Lower) LowerClockSetting(&s, c.step);
        if (c.op == Subtract) SubtractClockSetting(&s, make(c.other));
        SCOPED_TRACE(testing::Message() << "op " << c.op << " (" << c.start.exponent << "," << c.start.fraction
                                        << ") step " << c.step);
        EXPECT_SETTING(c.expected, s);
    }
}

// The value of a setting in units of 2^-40 MHz, exact for the exponents used here.
std::uint64_t exactUnits(ClockSetting s) {
    // The shift must not go negative, so the exponent has to be at least -34. The lowest result in
    // the sweep below is 2 units of 2^-10 MHz, exponent -9.
    const Pair p = split(s);
    return static_cast<std::uint64_t>(64 + p.fraction) << (p.exponent - 6 + 40);
}

TEST(ClockSettingArithmetic, LoweringIsTheCeilingOfTheProductOnTheStartingGrid) {
    // Lowering (e,m) by n is ceil((m+64)(65-n)/64) units of 2^(e-6) MHz,
    // renormalised without loss; for n <= 33 that is the single-octave
    // correction (m < d: e-1, m = 2(m-d+32)).
    for (int exponent = -4; exponent <= 6; ++exponent) {
        for (unsigned fraction = 0; fraction <= 63; ++fraction) {
            for (std::uint32_t step = 1; step <= 63; ++step) {
                ClockSetting s = make({exponent, fraction});
                LowerClockSetting(&s, step);
                const Pair got = split(s);
                ASSERT_LE(got.fraction, 63u);
                // Adding 63 before dividing rounds up. For (3,19) by 8: 83 * 57 = 4731, and (4731
                // + 63) / 64 = 74 = 64 + 10, hence (3,10).
                const std::uint64_t ceiling = ((fraction + 64) * (65 - step) + 63) / 64;
                // Values are compared instead of fields because a large step can drop several
                // octaves, where the same product has a different exponent and fraction.
                ASSERT_EQ(ceiling << (exponent - 6 + 40), exactUnits(s))
                    << exponent << "," << fraction << " step " << step;
                // Up to 33, d is at most half of m + 64, so m - d + 32 cannot go below zero. At
                // 34, (e,0) already gives d = 33 and needs a second octave.
                if (step <= 33) {
                    const unsigned d = ((fraction + 64) * (step - 1)) >> 6;
                    // `fraction - d` wraps when d is larger, but the unsigned addition of 32
                    // brings it back into range: 2 - 7 + 32 = 27, doubled to 54.
                    const Pair single = fraction < d ? Pair{exponent - 1, 2 * (fraction - d + 32)}
                                                     : Pair{exponent, fraction - d};
                    ASSERT_EQ(single.exponent, got.exponent);
                    ASSERT_EQ(single.fraction, got.fraction);
                }
            }
        }
    }
}

TEST(ClockSettingArithmetic, StepsOutsideTheLoweringRangeStayFrequencies) {
    ClockSetting s = make({3, 19});
    // Step 0 must leave the setting alone; the factor (65 - n) / 64 would raise it.
    LowerClockSetting(&s, 0);
    EXPECT_SETTING((Pair{3, 19}), s);
    s = make({3, 19});
    LowerClockSetting(&s, 1000);  // held at 64: one sixty-fourth
    ClockSetting sixtyFour = make({3, 19});
    LowerClockSetting(&sixtyFour, 64);
    EXPECT_EQ(sixtyFour, s);
    EXPECT_LE(split(s).fraction, 63u);
}

TEST(ClockSettingConversion, FromRealAndFromHalfMegahertz) {
    // Reals round to the nearest grid point, with a carry into the next octave: 63.9 / 32 * 64 =
    // 127.8 becomes 128, which is (6,0) and not a fraction of 64.
    const struct {
        double value;
        Pair expected;
    } reals[] = {{10.375, {3, 19}}, {63.9, {6, 0}}, {0.5, {-1, 0}}, {500.0, {8, 61}}, {1.0, {0, 0}}};
    for (const auto &c : reals) {
        SCOPED_TRACE(c.value);
        EXPECT_SETTING(c.expected, ClockSettingFromReal(c.value));
    }
    EXPECT_EQ(NoClockSetting, ClockSettingFromReal(0.0));
    EXPECT_EQ(NoClockSetting, ClockSettingFromReal(-1.0));
    // The binary exponent of 1e300 is far beyond a signed byte, so it gets the same answer as zero
    // and negative input.
    EXPECT_EQ(NoClockSetting, ClockSettingFromReal(1e300));

    // This conversion truncates where the one from reals rounds: 127.5 MHz falls midway between
    // (6,63) and (7,0) and stays at (6,63).
    const struct {
        std::uint32_t hz;
        Pair expected;
    } halves[] = {{127500000, {6, 63}}, {10500000, {3, 20}}, {500000, {-1, 0}}, {64000000, {6, 0}}, {1000000, {0, 0}}};
    for (const auto &c : halves) {
        SCOPED_TRACE(c.hz);
        EXPECT_SETTING(c.expected, ClockSettingFromHalfMegahertz(c.hz));
    }
    // Every multiple of 500 kHz up to the highest frequency a text may give
    // converts exactly (above 64 MHz the grid is 1 MHz).
    for (std::uint32_t hz = 500000; hz <= 64000000; hz += 500000)
        ASSERT_EQ(static_cast<std::int64_t>(hz), ClockSettingToHz(ClockSettingFromHalfMegahertz(hz))) << hz;
}

}  // namespace
}  // namespace morlo
