/*
 * Answers whether a name is one the library reads, by bisecting a fixed table compiled into the
 * program. The table holds views of string literals, so it needs no setup at start and a lookup
 * copies no text. The table in property_vocabulary.cpp holds the same 75 names in reading order
 * with their descriptions; a name added to or removed from one has to be changed in the other for
 * the two to agree.
 */
#include "host/property_names.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace morlo::host {
namespace {

// Every property of the four option blocks (general, pod and communication,
// test clock, IEEE 1149.7), sorted so that a lookup can bisect.
constexpr std::string_view LibraryProperties[] = {
    "DALN.POD_DRVR",
    "DALN.POD_PORT",
    "DALN.POD_SERIAL",
    "DALN.POD_SUPPLY",
    "DALN.POD_VOLTAGE",
    "DALN.POD_VOLTAGE_SELECTION",
    "DOT7.DTS_EDGE_IN",
    "DOT7.DTS_EDGE_OUT",
    "DOT7.DTS_END_MANY",
    "DOT7.DTS_END_ONCE",
    "DOT7.DTS_FLUSH",
    "DOT7.DTS_FREQUENCY",
    "DOT7.DTS_LINKDLY",
    "DOT7.DTS_PROGRAM",
    "DOT7.DTS_TYPE",
    "DOT7.DTS_USAGE",
    "DOT7.TS_CID",
    "DOT7.TS_CLK_WIDTH",
    "DOT7.TS_DELAY",
    "DOT7.TS_EDGE",
    "DOT7.TS_FLUSH",
    "DOT7.TS_FORMAT",
    "DOT7.TS_LINKDLY",
    "DOT7.TS_PIN_WIDTH",
    "DOT7.TS_READY",
    "DOT7.TS_TOPOLOGY",
    "KOVIT.BOOT_PINMAP",
    "KOVIT.DLYTCK_EMU2POD",
    "KOVIT.DLYTCK_POD2EMU",
    "KOVIT.DLYTDI_POD2EMU",
    "KOVIT.DLYTDI_TGT2POD",
    "KOVIT.DUAL_UART_FOR_RADAR",
    "KOVIT.ECOM_DRVR",
    "KOVIT.ECOM_PORT",
    "KOVIT.ECOM_PORT_LEGACY",
    "KOVIT.ECOM_SERIAL",
    "KOVIT.EMUOUTPUT_MODE",
    "KOVIT.EMUOUTPUT_VALUE",
    "KOVIT.END_DELAY_MANY",
    "KOVIT.END_DELAY_ONCE",
    "KOVIT.EXTRARESET_JTAG",
    "KOVIT.EXTRARESET_SYSTEM",
    "KOVIT.FASTCLK",
    "KOVIT.JTAGBOOT_MODE",
    "KOVIT.JTAGBOOT_VALUE",
    "KOVIT.JTAG_ISOLATE",
    "KOVIT.LINKDELAY_MODE",
    "KOVIT.LINKDELAY_VALUE",
    "KOVIT.LINKDLY",
    "KOVIT.LOOPBACK_MODE",
    "KOVIT.LOOPBACK_VALUE",
    "KOVIT.NOAMBLE",
    "KOVIT.NOCHECK",
    "KOVIT.OKSTALL",
    "KOVIT.POWERBOOT_MODE",
    "KOVIT.POWERBOOT_VALUE",
    "KOVIT.RESET_ON_CONNECT",
    "KOVIT.SLOWCLK",
    "KOVIT.SLOWFRQ",
    "KOVIT.TCLK_ADVANCE",
    "KOVIT.TCLK_BEGINNING",
    "KOVIT.TCLK_FREQUENCY",
    "KOVIT.TCLK_INITIAL",
    "KOVIT.TCLK_OVERFLOW",
    "KOVIT.TCLK_PATH_DRSIZE",
    "KOVIT.TCLK_PATH_IRSIZE",
    "KOVIT.TCLK_PROGRAM",
    "KOVIT.TCLK_REFERENCE",
    "KOVIT.TCLK_RETREAT",
    "KOVIT.TCLK_SCAN_BITS",
    "KOVIT.TCLK_TERMINAL",
    "KOVIT.TCLK_TESTMODE",
    "KOVIT.TDIEDGE",
    "KOVIT.TDOEDGE",
    "KOVIT.UART_BAUD_RATE_THRESHOLD",
};

}  // namespace

// The search relies on ascending byte order: a name out of place can be missed although it is
// listed. An underscore sorts after the capital letters, so KOVIT.JTAGBOOT_MODE stands before
// KOVIT.JTAG_ISOLATE, and a name stands before its longer forms, as DALN.POD_VOLTAGE does. The
// whole name must match, case included: "dot7.ts_cid" gives false.
bool isLibraryProperty(const std::string &name) {
    return std::binary_search(std::begin(LibraryProperties), std::end(LibraryProperties), std::string_view(name));
}

}  // namespace morlo::host
