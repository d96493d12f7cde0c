/*
 * Turns one record, a tag and its value, into a line of text and keeps no state between calls.
 * mrl_decode_record picks a decoder by the tag's kind, and that decoder looks up parts of the tag
 * in constant tables. When a part is not found, the decoder returns 0 before it has written to the
 * caller's buffer, and mrl_decode_record writes the hexadecimal line instead. A caller therefore
 * gets a line for known and unknown tags alike.
 */
#include "clock_records.h"

#include <stdio.h>

/* Value records (kind 1) by index. */
static const char *const value_names[] = {
    "calibration pass 1: expected",
    "calibration pass 1: measured",
    "calibration pass 1: deviation",
    "calibration pass 2: expected",
    "calibration pass 2: measured",
    "calibration pass 2: deviation",
    "scan bits",
    "instruction path length",
    "data path length",
};
/* Runs parallel to value_names: one index picks both the name and the unit. decode_value checks
   the index against value_names alone, so a name added without a unit here would lead to a read
   past the end of this array. */
static const char *const value_units[] = {"Hz", "Hz", "Hz", "Hz", "Hz", "Hz", "bits", "bits", "bits"};

/* Status records, whole tags. */
struct status_name {
    uint32_t tag;
    const char *text;
};
/* Keyed by the whole tag rather than the step, so a listed step with a different status finds no
   text and the record is reported as unknown. */
static const struct status_name status_names[] = {
    {MRL_STATUS_TAG(MRL_STEP_CALIBRATION_WITHIN, MRL_STATUS_PASSED),
     "calibration pass: within a sixteenth of the expected frequency"},
    {MRL_STATUS_TAG(MRL_STEP_CALIBRATION_OFF, MRL_STATUS_BAD), "calibration pass: a sixteenth or more off"},
    {MRL_STATUS_TAG(MRL_STEP_LENGTHS_CONFIGURED, MRL_STATUS_SKIPPED), "path lengths taken from the configuration"},
    {MRL_STATUS_TAG(MRL_STEP_PLAIN_BRANCH, MRL_STATUS_SKIPPED), "plain branch, data test skipped"},
    {MRL_STATUS_TAG(MRL_STEP_FIXED_BRANCH, MRL_STATUS_SKIPPED), "fixed branch, data test skipped"},
};

/* Scan-test records: where the test ran, by step. */
struct step_name {
    uint32_t step;
    const char *text;
};
static const struct step_name step_names[] = {
    {MRL_STEP_PATH_MEASUREMENT, "path length measurement"},
    {MRL_STEP_PLAIN_BRANCH, "plain branch"},
    {MRL_STEP_FIXED_BRANCH, "fixed branch"},
    {MRL_STEP_CLIMB_FIRST, "clock search, first climbing try"},
    {MRL_STEP_CLIMB_LATER, "clock search, climbing try"},
    {MRL_STEP_BISECT_FIRST, "clock search, first bisection try"},
    {MRL_STEP_BISECT_LATER, "clock search, bisection try"},
    {MRL_STEP_RETREAT_FIRST, "clock search, first retreat try"},
    {MRL_STEP_RETREAT_LATER, "clock search, retreat try"},
};

/* Scan-test outcomes from MRL_OUTCOME_PASSED to MRL_OUTCOME_DR_CONSTANT. */
static const char *const outcome_names[] = {
    "pass",
    "data mismatch",
    "failed",
    "scan error -350",
    "scan error -351",
    "scan error -352",
    "scan error -353",
    "data mismatch, instruction path constant",
    "data mismatch, data path constant",
};

/* Works on true arrays only; a pointer would compile and give a wrong count. */
#define COUNT(array) (sizeof(array) / sizeof((array)[0]))

void mrl_describe_setting(uint32_t setting, char *text, size_t size) {
    /* The marker must be caught before the split into exponent and fraction, or it would be
       printed as if it were a real clock. */
    if (setting == MRL_NO_CLOCK_SETTING) {
        snprintf(text, size, "no setting");
        return;
    }
    snprintf(text, size, "(%d,%u) %.6g MHz", mrl_clock_setting_exponent(setting), mrl_clock_setting_fraction(setting),
             mrl_clock_setting_mhz(setting));
}

static const char *status_text(uint32_t tag) {
    for (size_t i = 0; i < COUNT(status_names); ++i)
        if (status_names[i].tag == tag) return status_names[i].text;
    return NULL;
}

static const char *step_text(uint32_t step) {
    for (size_t i = 0; i < COUNT(step_names); ++i)
        if (step_names[i].step == step) return step_names[i].text;
    return NULL;
}

static const char *outcome_text(unsigned outcome) {
    /* Entry 0 belongs to MRL_OUTCOME_PASSED, so that base is subtracted; with nine entries, the
       last outcome accepted is MRL_OUTCOME_PASSED + 8. The first test turns away smaller outcomes,
       for which the unsigned subtraction would wrap round. */
    if (outcome < MRL_OUTCOME_PASSED || outcome - MRL_OUTCOME_PASSED >= COUNT(outcome_names)) return NULL;
    return outcome_names[outcome - MRL_OUTCOME_PASSED];
}

static unsigned decode_value(uint32_t tag, uint32_t value, char *text, size_t size) {
    const unsigned index = MRL_RECORD_INDEX(tag);
    /* Rebuilding the tag from its index and comparing the two rejects a tag that carries other
       bits besides. Index 6 with value 32 reads "scan bits 32 bits"; index 9 is the first one
       refused. */
    if (tag != MRL_VALUE_TAG(index) || index >= COUNT(value_names)) return 0;
    snprintf(text, size, "%s %lu %s", value_names[index], (unsigned long)value, value_units[index]);
    return MRL_RECORD_KIND_VALUE;
}

static unsigned decode_status(uint32_t tag, uint32_t value, char *text, size_t size) {
    const char *meaning = status_text(tag);
    char setting[48];
    if (meaning == NULL) return 0;
    mrl_describe_setting(value, setting, sizeof setting);
    /* For configured path lengths the value is left out of the line; for the other status records
       it is read as the clock setting. */
    if (MRL_RECORD_STEP(tag) == MRL_STEP_LENGTHS_CONFIGURED)
        snprintf(text, size, "%s", meaning);
    else
        snprintf(text, size, "%s, at %s", meaning, setting);
    return MRL_RECORD_KIND_STATUS;
}

static unsigned decode_scan_test(uint32_t tag, uint32_t value, char *text, size_t size) {
    const char *where = step_text(MRL_RECORD_STEP(tag));
    const char *outcome = outcome_text(MRL_RECORD_OUTCOME(tag));
    const unsigned repeat = MRL_RECORD_REPEAT(tag);
    char setting[48];
    /* Bits 8 to 11 of the tag must be zero and the repeat field must hold one of two values. The
       repeat is checked but does not appear in the text. */
    if (where == NULL || outcome == NULL || (tag & 0xF00u) != 0 ||
        (repeat != MRL_REPEAT_SINGLE && repeat != MRL_REPEAT_CLIMB))
        return 0;
    mrl_describe_setting(value, setting, sizeof setting);
    snprintf(text, size, "%s at %s: %s", where, setting, outcome);
    return MRL_RECORD_KIND_SCAN_TEST;
}

unsigned mrl_decode_record(uint32_t tag, uint32_t value, char *text, size_t size) {
    unsigned kind = 0;
    switch (MRL_RECORD_KIND(tag)) {
    case MRL_RECORD_KIND_VALUE: kind = decode_value(tag, value, text, size); break;
    case MRL_RECORD_KIND_STATUS: kind = decode_status(tag, value, text, size); break;
    case MRL_RECORD_KIND_SCAN_TEST: kind = decode_scan_test(tag, value, text, size); break;
    default: break;
    }
    /* Reached with 0 both from the default case and from a decoder that refused the tag. */
    if (kind == 0)
        snprintf(text, size, "unknown record: tag 0x%lX value 0x%lX", (unsigned long)tag, (unsigned long)value);
    return kind;
}
