/*
 * A decoder of the clock test records that the library posts while it
 * connects (ConnectScanPath, slot 2): pairs of a 32-bit tag and a 32-bit
 * value on adapter channel 2, in the order the library worked.
 *
 * The tag fields, kinds, steps and outcomes are those of the installed
 * header morlo/clock_records.h; docs/integration.md lists every tag.
 */
#ifndef MORLO_EXAMPLES_CLOCK_RECORDS_H
#define MORLO_EXAMPLES_CLOCK_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#include "morlo/clock_records.h"

/* Writes one line in words for the record into text (NUL-terminated, cut to
 * size), e.g. "calibration pass 1: measured 500000 Hz" or
 * "clock search, first climbing try at (3,19) 10.375 MHz: pass".
 * Returns the record's kind, or 0 for a tag the library never posts (text then
 * gives the tag and the value in hexadecimal). */
unsigned mrl_decode_record(uint32_t tag, uint32_t value, char *text, size_t size);

/* A ClockSetting as "(e,m) F MHz", or "no setting" for 0x10000. */
void mrl_describe_setting(uint32_t setting, char *text, size_t size);

#endif
