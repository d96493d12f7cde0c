/* The record vocabulary and the clock conversions of morlo/clock_records.h,
 * run as a C99 program: tags built with the header's macros are the tags the
 * library posts (written out here as numbers), and the conversions give the
 * library's hertz and settings. */
#include "morlo/clock_records.h"

#include <stdio.h>

static int failures = 0;

static void expect(int ok, const char *what, unsigned long got, unsigned long want) {
    if (ok) return;
    ++failures;
    fprintf(stderr, "%s: got 0x%lX, want 0x%lX\n", what, got, want);
}

#define EXPECT_EQ(got, want) expect((got) == (want), #got, (unsigned long)(got), (unsigned long)(want))

int main(void) {
    volatile double zero = 0.0;
    /* Tags as the library posts them. */
    EXPECT_EQ(MRL_SCAN_TEST_TAG(MRL_STEP_CLIMB_FIRST, MRL_REPEAT_CLIMB, MRL_OUTCOME_PASSED), 0x43800Eu);
    EXPECT_EQ(MRL_SCAN_TEST_TAG(MRL_STEP_RETREAT_FIRST, MRL_REPEAT_SINGLE, MRL_OUTCOME_DR_CONSTANT), 0x1BD00Eu);
    EXPECT_EQ(MRL_SCAN_TEST_TAG(MRL_STEP_FIXED_BRANCH, MRL_REPEAT_SINGLE, MRL_OUTCOME_SCAN_ERROR_353), 0x19700Eu);
    EXPECT_EQ(MRL_STATUS_TAG(MRL_STEP_CALIBRATION_OFF, MRL_STATUS_BAD), 0x21006u);
    EXPECT_EQ(MRL_STATUS_TAG(MRL_STEP_CALIBRATION_WITHIN, MRL_STATUS_PASSED), 0x12006u);
    EXPECT_EQ(MRL_STATUS_TAG(MRL_STEP_LENGTHS_CONFIGURED, MRL_STATUS_SKIPPED), 0x3006u);
    EXPECT_EQ(MRL_VALUE_TAG(MRL_VALUE_CALIBRATION2_DEVIATION), 0x501u);
    EXPECT_EQ(MRL_VALUE_TAG(MRL_VALUE_DR_LENGTH), 0x801u);

    /* The fields read back out of a tag. */
    EXPECT_EQ(MRL_RECORD_KIND(0x1BD00Eu), MRL_RECORD_KIND_SCAN_TEST);
    EXPECT_EQ(MRL_RECORD_STEP(0x1BD00Eu), MRL_STEP_RETREAT_FIRST);
    EXPECT_EQ(MRL_RECORD_OUTCOME(0x1BD00Eu), MRL_OUTCOME_DR_CONSTANT);
    EXPECT_EQ(MRL_RECORD_REPEAT(0x43800Eu), MRL_REPEAT_CLIMB);
    EXPECT_EQ(MRL_RECORD_INDEX(0x701u), MRL_VALUE_IR_LENGTH);

    /* Settings to hertz and back, with the signed exponent. */
    {
        static const struct {
            int exponent;
            unsigned fraction;
            uint32_t setting;
            double hz;
        } cases[] = {
            {3, 19, 0x0313u, 10375000.0}, {-1, 0, 0xFF00u, 500000.0},   {-11, 0, 0xF500u, 488.28125},
            {5, 6, 0x0506u, 35000000.0},  {4, 36, 0x0424u, 25000000.0}, {6, 0, 0x0600u, 64000000.0},
        };
        unsigned i;
        for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
            const uint32_t setting = mrl_clock_setting(cases[i].exponent, cases[i].fraction);
            EXPECT_EQ(setting, cases[i].setting);
            EXPECT_EQ(mrl_clock_setting_exponent(setting), cases[i].exponent);
            EXPECT_EQ(mrl_clock_setting_fraction(setting), cases[i].fraction);
            expect(mrl_clock_setting_hz(setting) == cases[i].hz, "mrl_clock_setting_hz", setting,
                   (unsigned long)cases[i].hz);
            EXPECT_EQ(mrl_clock_setting_from_hz(cases[i].hz), setting);
        }
    }

    /* Nearest on the grid, a half step up, the next octave, and no setting. */
    EXPECT_EQ(mrl_clock_setting_from_mhz(10.4), 0x0313u);
    EXPECT_EQ(mrl_clock_setting_from_mhz(1.0 + 0.5 / 64), 0x0001u);
    EXPECT_EQ(mrl_clock_setting_from_mhz(1.999), 0x0100u);
    EXPECT_EQ(mrl_clock_setting_from_mhz(0.0), MRL_NO_CLOCK_SETTING);
    EXPECT_EQ(mrl_clock_setting_from_mhz(-1.0), MRL_NO_CLOCK_SETTING);
    EXPECT_EQ(mrl_clock_setting_from_mhz(1e300), MRL_NO_CLOCK_SETTING);
    EXPECT_EQ(mrl_clock_setting_from_mhz(1e-300), MRL_NO_CLOCK_SETTING);
    EXPECT_EQ(mrl_clock_setting_from_mhz(1.0 / zero), MRL_NO_CLOCK_SETTING);

    if (failures == 0) printf("clock_records.h: all values agree\n");
    return failures == 0 ? 0 : 1;
}
