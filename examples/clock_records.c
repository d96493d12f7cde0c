#include "clock_records.h"

#include <math.h>
#include <stdio.h>

#define NO_CLOCK_SETTING 0x10000u

static unsigned kind_of(uint32_t tag) { return tag & 0xFu; }
static unsigned index_of(uint32_t tag) { return (tag >> 8) & 0xFu; }
static uint32_t step_of(uint32_t tag) { return tag & 0xF000u; }
static unsigned outcome_of(uint32_t tag) { return (tag >> 16) & 0xFu; }
static unsigned repeat_of(uint32_t tag) { return tag >> 20; }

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
static const char *const value_units[] = {"Hz", "Hz", "Hz", "Hz", "Hz", "Hz", "bits", "bits", "bits"};

/* Status records (kind 6), whole tags. */
struct status_name {
    uint32_t tag;
    const char *text;
};
static const struct status_name status_names[] = {
    {0x12006u, "calibration pass: within a sixteenth of the expected frequency"},
    {0x21006u, "calibration pass: a sixteenth or more off"},
    {0x3006u, "path lengths taken from the configuration"},
    {0x5006u, "plain branch, data test skipped"},
    {0x7006u, "fixed branch, data test skipped"},
};

/* Scan-test records (kind 14): where the test ran, by step code. */
struct step_name {
    uint32_t step;
    const char *text;
};
static const struct step_name step_names[] = {
    {0x4000u, "path length measurement"},
    {0x5000u, "plain branch"},
    {0x7000u, "fixed branch"},
    {0x8000u, "clock search, first climbing try"},
    {0x9000u, "clock search, climbing try"},
    {0xA000u, "clock search, first bisection try"},
    {0xB000u, "clock search, bisection try"},
    {0xD000u, "clock search, first retreat try"},
    {0xC000u, "clock search, retreat try"},
};

/* Scan-test outcomes 3 to 11. */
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
#define FIRST_OUTCOME 3u

#define COUNT(array) (sizeof(array) / sizeof((array)[0]))

void mrl_describe_setting(uint32_t setting, char *text, size_t size) {
    if (setting == NO_CLOCK_SETTING) {
        snprintf(text, size, "no setting");
        return;
    }
    /* bits 8..15 a signed exponent e, bits 0..7 a fraction m: 2^e * (1 + m/64) MHz */
    const int exponent = (int)(int8_t)((setting >> 8) & 0xFFu);
    const unsigned fraction = setting & 0xFFu;
    const double mhz = ldexp(1.0 + fraction / 64.0, exponent);
    snprintf(text, size, "(%d,%u) %.6g MHz", exponent, fraction, mhz);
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
    if (outcome < FIRST_OUTCOME || outcome - FIRST_OUTCOME >= COUNT(outcome_names)) return NULL;
    return outcome_names[outcome - FIRST_OUTCOME];
}

static unsigned decode_value(uint32_t tag, uint32_t value, char *text, size_t size) {
    const unsigned index = index_of(tag);
    if (tag != (index << 8 | MRL_RECORD_KIND_VALUE) || index >= COUNT(value_names)) return 0;
    snprintf(text, size, "%s %lu %s", value_names[index], (unsigned long)value, value_units[index]);
    return MRL_RECORD_KIND_VALUE;
}

static unsigned decode_status(uint32_t tag, uint32_t value, char *text, size_t size) {
    const char *meaning = status_text(tag);
    char setting[48];
    if (meaning == NULL) return 0;
    mrl_describe_setting(value, setting, sizeof setting);
    if (tag == 0x3006u)
        snprintf(text, size, "%s", meaning);
    else
        snprintf(text, size, "%s, at %s", meaning, setting);
    return MRL_RECORD_KIND_STATUS;
}

static unsigned decode_scan_test(uint32_t tag, uint32_t value, char *text, size_t size) {
    const char *where = step_text(step_of(tag));
    const char *outcome = outcome_text(outcome_of(tag));
    const unsigned repeat = repeat_of(tag);
    char setting[48];
    if (where == NULL || outcome == NULL || (tag & 0xF00u) != 0 || (repeat != 1 && repeat != 4)) return 0;
    mrl_describe_setting(value, setting, sizeof setting);
    snprintf(text, size, "%s at %s: %s", where, setting, outcome);
    return MRL_RECORD_KIND_SCAN_TEST;
}

unsigned mrl_decode_record(uint32_t tag, uint32_t value, char *text, size_t size) {
    unsigned kind = 0;
    switch (kind_of(tag)) {
    case MRL_RECORD_KIND_VALUE: kind = decode_value(tag, value, text, size); break;
    case MRL_RECORD_KIND_STATUS: kind = decode_status(tag, value, text, size); break;
    case MRL_RECORD_KIND_SCAN_TEST: kind = decode_scan_test(tag, value, text, size); break;
    default: break;
    }
    if (kind == 0)
        snprintf(text, size, "unknown record: tag 0x%lX value 0x%lX", (unsigned long)tag, (unsigned long)value);
    return kind;
}
