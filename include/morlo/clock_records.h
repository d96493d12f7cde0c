/*
 * The clock test records and clock settings, as a caller reads them.
 *
 * While it connects (ConnectScanPath, slot 2) the library posts pairs of a
 * 32-bit tag and a 32-bit value on the adapter's record channel
 * (MRL_RECORD_CHANNEL, the PostValue slot), in the order it worked. The tag's
 * fields:
 *
 *   bits  0..3   the kind (MRL_RECORD_KIND_)
 *   bits  8..11  which value (value records, MRL_VALUE_)
 *   bits 12..15  the step of the connect sequence (MRL_STEP_)
 *   bits 16..19  the outcome (MRL_STATUS_ for status records, MRL_OUTCOME_ for
 *                scan-test records)
 *   bits 20..31  the repeat count (scan-test records, MRL_REPEAT_)
 *
 * A value record's value is a number (hertz or bits); a status or scan-test
 * record's value is the clock setting it is about.
 *
 * A clock setting is a test-clock frequency of 2^e * (1 + m/64) MHz: the signed
 * exponent e in bits 8..15, the fraction m (0..63) in bits 0..7.
 * MRL_NO_CLOCK_SETTING stands for "no setting" and is no frequency.
 *
 * Everything here is macros and static inline functions: nothing of it is
 * exported by the library, and it needs neither the library nor the maths
 * library to link. C99 and C++.
 */
#ifndef MORLO_CLOCK_RECORDS_H
#define MORLO_CLOCK_RECORDS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- tag fields ------------------------------------------------------- */

#define MRL_RECORD_INDEX_SHIFT 8
#define MRL_RECORD_OUTCOME_SHIFT 16
#define MRL_RECORD_REPEAT_SHIFT 20

#define MRL_RECORD_KIND(tag) ((uint32_t)(tag)&0xFu)
#define MRL_RECORD_INDEX(tag) (((uint32_t)(tag) >> MRL_RECORD_INDEX_SHIFT) & 0xFu)
#define MRL_RECORD_STEP(tag) ((uint32_t)(tag)&0xF000u)
#define MRL_RECORD_OUTCOME(tag) (((uint32_t)(tag) >> MRL_RECORD_OUTCOME_SHIFT) & 0xFu)
#define MRL_RECORD_REPEAT(tag) ((uint32_t)(tag) >> MRL_RECORD_REPEAT_SHIFT)

/* ---- record kinds ------------------------------------------------------ */

#define MRL_RECORD_KIND_VALUE 1u      /* a measured or found number */
#define MRL_RECORD_KIND_STATUS 6u     /* a check of a step: skipped, passed or bad */
#define MRL_RECORD_KIND_SCAN_TEST 14u /* one data test at a clock setting */

/* ---- value records: the index in bits 8..11 ---------------------------- */

#define MRL_VALUE_CALIBRATION1_EXPECTED 0u  /* Hz the first calibration pass expected */
#define MRL_VALUE_CALIBRATION1_MEASURED 1u  /* Hz the controller measured */
#define MRL_VALUE_CALIBRATION1_DEVIATION 2u /* |expected - measured| in Hz */
#define MRL_VALUE_CALIBRATION2_EXPECTED 3u  /* the same for the second pass */
#define MRL_VALUE_CALIBRATION2_MEASURED 4u
#define MRL_VALUE_CALIBRATION2_DEVIATION 5u
#define MRL_VALUE_SCAN_BITS 6u /* bits shifted by one data test */
#define MRL_VALUE_IR_LENGTH 7u /* instruction path length in bits */
#define MRL_VALUE_DR_LENGTH 8u /* data path length in bits */
#define MRL_VALUE_COUNT 9u

#define MRL_VALUE_TAG(index) (((uint32_t)(index) << MRL_RECORD_INDEX_SHIFT) | MRL_RECORD_KIND_VALUE)

/* ---- steps of the connect sequence: bits 12..15 ------------------------- */

#define MRL_STEP_CALIBRATION_OFF 0x1000u    /* calibration: a sixteenth or more off */
#define MRL_STEP_CALIBRATION_WITHIN 0x2000u /* calibration: within a sixteenth */
#define MRL_STEP_LENGTHS_CONFIGURED 0x3000u /* path lengths taken from the configuration */
#define MRL_STEP_PATH_MEASUREMENT 0x4000u   /* the path length measurement */
#define MRL_STEP_PLAIN_BRANCH 0x5000u       /* external program, lengths given */
#define MRL_STEP_FIXED_BRANCH 0x7000u       /* a fixed clock */
#define MRL_STEP_CLIMB_FIRST 0x8000u        /* clock search: first climbing try */
#define MRL_STEP_CLIMB_LATER 0x9000u        /* clock search: a later climbing try */
#define MRL_STEP_BISECT_FIRST 0xA000u       /* clock search: first bisection try */
#define MRL_STEP_BISECT_LATER 0xB000u       /* clock search: a later bisection try */
#define MRL_STEP_RETREAT_LATER 0xC000u      /* clock search: a later retreat try */
#define MRL_STEP_RETREAT_FIRST 0xD000u      /* clock search: first retreat try */

/* ---- outcomes: bits 16..19 ---------------------------------------------- */

/* Of a status record. */
#define MRL_STATUS_SKIPPED 0u
#define MRL_STATUS_PASSED 1u
#define MRL_STATUS_BAD 2u

/* Of a scan-test record. */
#define MRL_OUTCOME_PASSED 3u
#define MRL_OUTCOME_MISMATCH 4u       /* the captured bits differ from those sent */
#define MRL_OUTCOME_OTHER_ERROR 5u    /* a scan failed with a code not listed below */
#define MRL_OUTCOME_SCAN_ERROR_350 6u /* a scan failed with -350; 7, 8, 9 for -351 .. -353 */
#define MRL_OUTCOME_SCAN_ERROR_353 9u
#define MRL_OUTCOME_IR_CONSTANT 10u /* a mismatch, and the instruction path reads constant */
#define MRL_OUTCOME_DR_CONSTANT 11u /* a mismatch, and the data path reads constant */

/* ---- repeat counts of scan-test records: bits 20..31 --------------------- */

#define MRL_REPEAT_SINGLE 1u /* the test ran once */
#define MRL_REPEAT_CLIMB 4u  /* a climbing try, repeated four times */

#define MRL_STATUS_TAG(step, status) \
  ((uint32_t)(step) | ((uint32_t)(status) << MRL_RECORD_OUTCOME_SHIFT) | MRL_RECORD_KIND_STATUS)
#define MRL_SCAN_TEST_TAG(step, repeat, outcome)                                                         \
  (((uint32_t)(repeat) << MRL_RECORD_REPEAT_SHIFT) | ((uint32_t)(outcome) << MRL_RECORD_OUTCOME_SHIFT) | \
   (uint32_t)(step) | MRL_RECORD_KIND_SCAN_TEST)

/* ---- clock settings ------------------------------------------------------ */

#define MRL_NO_CLOCK_SETTING 0x10000u
#define MRL_CLOCK_FRACTIONS 64u

static inline uint32_t mrl_clock_setting(int exponent, unsigned fraction) {
    return (((unsigned)exponent & 0xFFu) << 8) | (fraction & 0xFFu);
}

static inline int mrl_clock_setting_exponent(uint32_t setting) {
    const unsigned byte = (setting >> 8) & 0xFFu;
    return byte < 0x80u ? (int)byte : (int)byte - 0x100;
}

static inline unsigned mrl_clock_setting_fraction(uint32_t setting) { return setting & 0xFFu; }

/* 2^exponent, exactly, without the maths library. */
static inline double mrl_clock_power_of_two(int exponent) {
    double power = 1.0;
    for (; exponent > 0; --exponent) power *= 2.0;
    for (; exponent < 0; ++exponent) power *= 0.5;
    return power;
}

/* The frequency of a setting in MHz. Bits above 15 are not looked at: test
 * for MRL_NO_CLOCK_SETTING first. */
static inline double mrl_clock_setting_mhz(uint32_t setting) {
    return mrl_clock_power_of_two(mrl_clock_setting_exponent(setting)) *
           ((double)mrl_clock_setting_fraction(setting) / MRL_CLOCK_FRACTIONS + 1.0);
}

/* The frequency of a setting in Hz, as the library computes it (the library
 * announces and compares the whole hertz of this value, truncated). */
static inline double mrl_clock_setting_hz(uint32_t setting) { return mrl_clock_setting_mhz(setting) * 1000000.0; }

/* The setting nearest to a frequency in MHz (a half step rounds up), as the
 * library reads a frequency property; MRL_NO_CLOCK_SETTING for a value that is
 * not positive and finite or whose octave does not fit the exponent byte. */
static inline uint32_t mrl_clock_setting_from_mhz(double mhz) {
    int exponent = 0;
    unsigned fraction;
    if (!(mhz > 0.0) || mhz - mhz != 0.0) return MRL_NO_CLOCK_SETTING;
    /* Halving and doubling are exact: mhz becomes 1 <= mhz < 2. */
    while (mhz >= 2.0 && exponent < 128) {
        mhz *= 0.5;
        ++exponent;
    }
    while (mhz < 1.0 && exponent > -129) {
        mhz *= 2.0;
        --exponent;
    }
    if (mhz < 1.0 || mhz >= 2.0) return MRL_NO_CLOCK_SETTING;
    fraction = (unsigned)((mhz - 1.0) * MRL_CLOCK_FRACTIONS + 0.5);
    if (fraction >= MRL_CLOCK_FRACTIONS) {
        ++exponent;
        fraction = 0;
    }
    if (exponent < -128 || exponent > 127) return MRL_NO_CLOCK_SETTING;
    return mrl_clock_setting(exponent, fraction);
}

/* The setting nearest to a frequency in Hz. */
static inline uint32_t mrl_clock_setting_from_hz(double hz) { return mrl_clock_setting_from_mhz(hz / 1000000.0); }

#ifdef __cplusplus
}
#endif

#endif
