/*
 * Result codes of the scan morlo library.
 *
 * Every exported function, every interface operation and every internal
 * routine returns a signed 32-bit result: 0 is success, every failure is
 * negative. The codes are named once, here; their meanings sit beside them in
 * MRL_ResultMeaning so that callers can print "code -113: ..." without a table
 * of their own.
 */
#ifndef MORLO_RESULT_CODES_H
#define MORLO_RESULT_CODES_H

#include <stdint.h>

/* Gives each failure a fixed negative number and turns a number back into a short English phrase.
   The enumerators convert to int32_t without a cast in both C and C++, so a routine can return
   them directly and a caller can compare against them by name. MRL_ResultMeaning takes the raw
   int32_t, because a result may also be a number the adapter returned and the library passed on.
   The two lists are kept in step by hand: a new enumerator needs its own case in the switch, or
   its meaning comes back as null. */
enum MRL_ResultCode {
    MRL_SUCCESS = 0,

    MRL_LINK_DELAY_RANGE = -100,
    MRL_NOT_READY = -113,
    MRL_BAD_STATE = -116,
    MRL_RECORD_REFUSED = -120,
    MRL_BAD_ARGUMENT = -122,
    MRL_NO_MEMORY = -131,
    MRL_ATTACH_FAILED = -164,

    /* From here to -228 each code belongs to one configuration key, so the number alone tells
       which key held a word that matched nothing. */
    MRL_JTAGBOOT_MODE = -220,
    MRL_JTAGBOOT_VALUE = -221,
    MRL_POWERBOOT_MODE = -222,
    MRL_POWERBOOT_VALUE = -223,
    MRL_EMUOUTPUT_MODE = -224,
    MRL_EMUOUTPUT_VALUE = -225,
    MRL_LOOPBACK_MODE = -226,
    MRL_LOOPBACK_VALUE = -227,
    MRL_BOOT_PINMAP = -228,

    /* Two groups of three in the same order: both paths, instruction path, data path. A caller
       asking whether the data path disagreed must test -230 as well as -232, and for constant data
       -233 as well as -235. */
    MRL_PATHS_DISAGREE = -230,
    MRL_IR_PATH_DISAGREES = -231,
    MRL_DR_PATH_DISAGREES = -232,
    MRL_PATHS_CONSTANT = -233,
    MRL_IR_PATH_CONSTANT = -234,
    MRL_DR_PATH_CONSTANT = -235,

    MRL_PATH_TOO_LONG = -270,
    MRL_SCAN_BITS_RANGE = -272,
    MRL_IR_SIZE_RANGE = -273,
    MRL_DR_SIZE_RANGE = -274,

    MRL_SERIAL_FORM = -292,
    MRL_PORT_RANGE = -293,

    /* One code for each TCLK key, running without a gap from -300 to -309. */
    MRL_TCLK_PROGRAM = -300,
    MRL_TCLK_BEGINNING = -301,
    MRL_TCLK_FREQUENCY = -302,
    MRL_TCLK_ADVANCE = -303,
    MRL_TCLK_RETREAT = -304,
    MRL_TCLK_REFERENCE = -305,
    MRL_TCLK_INITIAL = -306,
    MRL_TCLK_TERMINAL = -307,
    MRL_TCLK_TESTMODE = -308,
    MRL_TCLK_OVERFLOW = -309,

    MRL_POD_TEXT = -445,
    MRL_POD_VALUE = -446,
    MRL_BAD_VALUE = -448,

    /* The numbers from -500 to -516 are not one uniform class. MRL_SEARCH_MODE at -502 is no
       strict-mode test failure, and -508 to -515 have no name, so compare with the single codes
       instead of testing a range. */
    MRL_STRICT_PLAIN = -500,
    MRL_STRICT_MEASURE = -501,
    MRL_SEARCH_MODE = -502,
    MRL_STRICT_CLIMB = -503,
    MRL_STRICT_BISECT = -504,
    MRL_STRICT_RETREAT = -505,
    MRL_STRICT_ADAPTIVE = -506,
    MRL_STRICT_INVERTER = -507,
    MRL_STRICT_FIXED = -516,

    MRL_NOT_IMPLEMENTED = -601,
    MRL_IDENTITY_INCOMPLETE = -603,

    MRL_DTS_SILENT = -620,
    MRL_DTS_SIGNATURE = -621,
    MRL_DTS_SHIFTED = -622,
    MRL_DTS_KIND = -623
};

/* The meaning of a result code in a few words, or a null pointer for a code
 * the library never produces. Header-only so that the library's six exports
 * stay the only ones. */
static inline const char *MRL_ResultMeaning(int32_t code) {
    /* The switch is on a plain integer, not on the enum type, so a compiler has no reason to warn
       when an enumerator lacks a case. Two enumerators with the same value would fail to build
       here as duplicate case labels. The texts returned are string literals: they live as long as
       the program and must not be freed or written to. */
    switch (code) {
    case MRL_SUCCESS: return "success";
    case MRL_LINK_DELAY_RANGE: return "a link-delay change would leave the adapter's minimum-to-maximum range";
    /* Three causes share this code, so the number alone does not tell which one occurred. */
    case MRL_NOT_READY:
        return "the controller did not become ready, could not synchronise, or its TAP was not at rest, after one "
               "recovery";
    case MRL_BAD_STATE: return "the handle is not in the state the step needs";
    case MRL_RECORD_REFUSED: return "the adapter did not accept a record or option on the clock test record channel";
    case MRL_BAD_ARGUMENT:
        return "a required pointer is null or an argument is outside its range, or the configuration node is the root "
               "node";
    case MRL_NO_MEMORY: return "the C heap refused a block";
    case MRL_ATTACH_FAILED: return "attaching the shared control state failed";
    case MRL_JTAGBOOT_MODE: return "KOVIT.JTAGBOOT_MODE has no matching keyword";
    case MRL_JTAGBOOT_VALUE: return "KOVIT.JTAGBOOT_VALUE has no matching keyword";
    case MRL_POWERBOOT_MODE: return "KOVIT.POWERBOOT_MODE has no matching keyword";
    case MRL_POWERBOOT_VALUE: return "KOVIT.POWERBOOT_VALUE has no matching keyword";
    case MRL_EMUOUTPUT_MODE: return "KOVIT.EMUOUTPUT_MODE has no matching keyword";
    case MRL_EMUOUTPUT_VALUE: return "KOVIT.EMUOUTPUT_VALUE has no matching keyword";
    case MRL_LOOPBACK_MODE: return "KOVIT.LOOPBACK_MODE has no matching keyword";
    case MRL_LOOPBACK_VALUE: return "KOVIT.LOOPBACK_VALUE has no matching keyword";
    case MRL_BOOT_PINMAP: return "KOVIT.BOOT_PINMAP has no matching keyword";
    case MRL_PATHS_DISAGREE: return "the two measured lengths of both paths disagree or are negative";
    case MRL_IR_PATH_DISAGREES: return "the two measured lengths of the instruction path disagree or are negative";
    case MRL_DR_PATH_DISAGREES: return "the two measured lengths of the data path disagree or are negative";
    case MRL_PATHS_CONSTANT: return "both paths return constant data";
    case MRL_IR_PATH_CONSTANT: return "the instruction path returns constant data";
    case MRL_DR_PATH_CONSTANT: return "the data path returns constant data";
    /* With a scan bit count of 256 and no extra bits, a path of 225 still fits (225 + 31 = 256),
       while 226 gives 257 and is refused. */
    case MRL_PATH_TOO_LONG:
        return "the path length plus the controller's extra bits, plus 31, exceeds the scan bit count";
    /* Two different lower bounds report the same code: 256 in general and 64 where a path is
       measured. The upper bound, 524288 bits, is 16384 words of 32 bits. */
    case MRL_SCAN_BITS_RANGE:
        return "the scan bit count is outside 256 to 524288, or below 64 where a path is measured";
    case MRL_IR_SIZE_RANGE: return "the configured instruction path size is above 524288";
    case MRL_DR_SIZE_RANGE: return "the configured data path size is above 524288";
    case MRL_SERIAL_FORM: return "a communication serial number of the wrong form";
    /* 4095 itself is accepted; 4096 is the first port refused. */
    case MRL_PORT_RANGE: return "a communication port above 4095";
    case MRL_TCLK_PROGRAM: return "KOVIT.TCLK_PROGRAM is not acceptable";
    case MRL_TCLK_BEGINNING: return "KOVIT.TCLK_BEGINNING is not acceptable";
    case MRL_TCLK_FREQUENCY: return "KOVIT.TCLK_FREQUENCY is not acceptable";
    case MRL_TCLK_ADVANCE: return "KOVIT.TCLK_ADVANCE is not acceptable";
    case MRL_TCLK_RETREAT: return "KOVIT.TCLK_RETREAT is not acceptable";
    case MRL_TCLK_REFERENCE: return "KOVIT.TCLK_REFERENCE is not acceptable";
    case MRL_TCLK_INITIAL: return "KOVIT.TCLK_INITIAL is not acceptable";
    case MRL_TCLK_TERMINAL: return "KOVIT.TCLK_TERMINAL is not acceptable";
    case MRL_TCLK_TESTMODE: return "KOVIT.TCLK_TESTMODE is not acceptable";
    case MRL_TCLK_OVERFLOW: return "KOVIT.TCLK_OVERFLOW is not acceptable";
    case MRL_POD_TEXT: return "a pod or communication value text is empty or too long";
    case MRL_POD_VALUE: return "a pod truth value or serial-line threshold is unreadable or not positive";
    /* Shared by configuration values in general and by the IEEE 1149.7 clock choices, so unlike
       the TCLK codes it does not name the key at fault. */
    case MRL_BAD_VALUE:
        return "a configuration value is not acceptable, or an IEEE 1149.7 clock source or clock width is not allowed";
    case MRL_STRICT_PLAIN: return "strict test mode: the data test of the plain branch failed";
    case MRL_STRICT_MEASURE: return "strict test mode: the path measurement failed with a scan error";
    case MRL_SEARCH_MODE: return "an unknown step mode of the clock search";
    case MRL_STRICT_CLIMB: return "strict test mode: the data test failed while the clock search climbed";
    case MRL_STRICT_BISECT: return "strict test mode: the data test failed while the clock search bisected";
    case MRL_STRICT_RETREAT: return "strict test mode: the data test failed while the clock search retreated";
    case MRL_STRICT_ADAPTIVE:
        return "strict test mode: the data test failed at the fixed clock of the adaptive program";
    case MRL_STRICT_INVERTER:
        return "strict test mode: the data test failed at the fixed clock of the inverter program";
    case MRL_STRICT_FIXED: return "strict test mode: the data test failed at the fixed clock of the clock program";
    case MRL_NOT_IMPLEMENTED: return "the interface table slot called is not implemented";
    case MRL_IDENTITY_INCOMPLETE: return "a freshly built identity record is incomplete";
    case MRL_DTS_SILENT: return "no IEEE 1149.7 adapter answers";
    case MRL_DTS_SIGNATURE: return "the IEEE 1149.7 adapter's signature register is wrong";
    case MRL_DTS_SHIFTED: return "the IEEE 1149.7 adapter's signature reads shifted: the scan path is out of step";
    case MRL_DTS_KIND: return "the IEEE 1149.7 adapter kind is unknown or differs from the configured one";
    /* Reached by unnamed numbers such as -271, and by adapter codes such as -350 that are passed
       on unchanged. The 0 is a null pointer, not an empty text, so test the result before printing
       it and fall back to the bare number. */
    default: return 0;
    }
}

#endif
