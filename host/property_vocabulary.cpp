/*
 * Builds one constant table of property descriptions during static initialisation and answers
 * lookups from it. Small row builders fill the PropertyEntry fields, two hand-written lists hold
 * the rows before and after the pin pairs, and inReadingOrder joins them with rows generated from
 * PinPairs. The entries own nothing: they point to string literals, keyword lists and range
 * objects that must last as long as the program. The descriptive texts are prose that no code here
 * parses, so a change in what the library accepts has to be carried into them by hand, while
 * keyword lists, ranges and result codes come from the library's headers.
 */
#include "host/property_vocabulary.h"

#include "config/clock_keywords.h"
#include "config/dot7_keywords.h"
#include "config/general_keywords.h"
#include "config/pod_options.h"
#include "morlo/result_codes.h"

namespace morlo::host {
namespace {

// Each row takes its block from one of these four constants, so the rows of a block carry exactly
// the same text. The comment on PropertyEntry::block repeats the spellings.
constexpr const char *General = "general";
constexpr const char *Pod = "pod and communication";
constexpr const char *TestClock = "test clock";
constexpr const char *Dot7 = "IEEE 1149.7";

// What the board source accepts for the typed reads the library asks of it.
constexpr const char *SourceTruth =
    "a truth word (true, yes, high, one, assert, positive, truth, 1; false, no, low, not, zero, negate, "
    "negative, 0; any case) or a number (0 is false)";
// The bound is the highest unsigned 32-bit number. It stands in the text because the rows using it
// set no NumberRange. A leading 0 changes the base: 010 is 8, not 10.
constexpr const char *SourceNumber = "a whole number from 0 to 4294967295 (decimal, 0x hexadecimal, leading 0 octal)";
// What the keyword default yields differs by property and is not said here; a row tells it in its
// absent text where it matters, as DOT7.DTS_FLUSH does with "64 (also for default)".
constexpr const char *NumberOrDefault =
    "default (any abbreviation), or a whole number from 0 to 4294967295 (decimal, 0x hexadecimal, leading 0 octal)";
// Shared by the rows made with frequency(), which also list keywords. The unit decides what is
// accepted: 1000kHz is exactly 1 MHz and passes, while 12500kHz has to be written 12.5 or 12.5MHz.
// A bare 500 means 500 MHz and is over the limit. The 64 MHz limit is plain text here, tied to no
// constant.
constexpr const char *Frequency =
    "a frequency above 0 and up to 64 MHz, written without a blank: a plain number is MHz (10.375, "
    "12.5MHz); kHz and Hz serve frequencies up to 1 MHz only (500kHz, 1000kHz, 488Hz, 1000000Hz); "
    "no sign, no exponent";
// The sign chooses the reading: 3000000000 fits as an unsigned number, but +3000000000 does not,
// since a signed 32-bit number ends at 2147483647.
constexpr const char *LinkDelay =
    "default or automatic (any abbreviation), or a number: with a leading + or - a signed 32-bit number, "
    "else an unsigned one";
// Kept apart from LinkDelay because the two IEEE 1149.7 link delays take sustain and predict where
// the general ones take automatic; the rule for numbers is the same.
constexpr const char *Dot7LinkDelay =
    "default, sustain or predict (any abbreviation, tested in that order), or a number: with a leading + "
    "or - a signed 32-bit number, else an unsigned one";
// For driver names and serial numbers. The lower bound of 1 means that an empty text is refused,
// which differs from leaving the property out.
constexpr const char *PodText = "a text of 1 to 256 characters";
// Not interchangeable with SourceTruth: here the value is a text with a length limit, and what
// follows a number is ignored, so "2 on" is true and "0 on" false. The rows using this text name a
// result code for a refused value, while those using SourceTruth leave it at 0.
constexpr const char *LibraryTruth =
    "a text of 1 to 256 characters: a truth word (positive, assert, truth, true, high, yes, one, 1; "
    "negative, negate, false, low, not, no, zero, 0; any case) or a number in C's form (0x hexadecimal, "
    "leading 0 octal; text after it is ignored), nonzero being true";
constexpr const char *PinPair =
    "The pair is active only when the mode is enable and the value is not disable or hiz; otherwise both "
    "are stored as 0.";

// The ranges are named objects at namespace scope because ranged() stores their addresses in the
// entries. Their limits are the library's own constants, so a limit changed there reaches the
// table without an edit here. Two rows may share one range, as the advance and retreat steps do.
constexpr NumberRange ClockStepRange{LowestClockStep, HighestClockStep, "64ths of an octave"};
constexpr NumberRange ScanBitsRange{ShortestScan, LongestScan, "bits"};
constexpr NumberRange PathSizeRange{0, LongestPath, "bits"};
constexpr NumberRange CidRange{0, HighestCid, ""};
constexpr NumberRange CountRange{0, HighestCount, ""};

// Row builders, so that the table reads as a list of properties.
PropertyEntry plain(const char *name, const char *block, const char *meaning, const char *values, const char *absent,
                    std::int32_t refusal = 0, const char *withoutNode = nullptr) {
    // The values are given by position in the order of the PropertyEntry fields, so a field added
    // or moved there must be followed in each builder. Note the last two: the builder takes
    // refusal before withoutNode, the struct holds them the other way round. Several neighbouring
    // arguments are texts, and swapping two of them, such as values and absent, still compiles.
    return {name, block, meaning, nullptr, nullptr, false, values, nullptr, absent, withoutNode, refusal};
}

// For a property whose value is a keyword. The entry keeps the address of the list, so the list
// must be an object with static lifetime; a temporary would leave a dangling pointer. otherValues
// stays null, meaning nothing but the keywords is accepted, unless withValues fills it. A null
// withoutNode means that absent holds for a board without [properties] too.
PropertyEntry keywords(const char *name, const char *block, const char *meaning, const KeywordList &list,
                       const char *absent, std::int32_t refusal, const char *withoutNode = nullptr) {
    return {name, block, meaning, &list, nullptr, false, nullptr, nullptr, absent, withoutNode, refusal};
}

// For a property that takes either a keyword or a written frequency, so both keywords and
// otherValues are set. list and settings belong together: ReferenceKeywords goes with
// ReferenceKeywordSettings, and nothing here checks the pairing. whole is true for
// DOT7.DTS_FREQUENCY alone, whose keywords must be written out; the other frequency rows accept
// abbreviations.
PropertyEntry frequency(const char *name, const char *block, const char *meaning, const KeywordList &list,
                        const ClockSetting *settings, bool whole, const char *absent, std::int32_t refusal,
                        const char *withoutNode = nullptr) {
    return {name, block, meaning, &list, settings, whole, Frequency, nullptr, absent, withoutNode, refusal};
}

// Works on its own copy of the entry and returns it, so it can wrap any builder, withValues
// included. The range is kept by address and must outlive the table, which the constants above do.
PropertyEntry ranged(PropertyEntry entry, const NumberRange &range) {
    entry.range = &range;
    return entry;
}

// Replaces otherValues, so it suits rows from keywords(), where that field is null; around plain()
// or frequency() it would overwrite the text already set. KOVIT.TCLK_SCAN_BITS uses it to allow a
// number beside its keywords.
PropertyEntry withValues(PropertyEntry entry, const char *values) {
    entry.otherValues = values;
    return entry;
}

// The properties read before the pin pairs, and those read after them.
const std::vector<PropertyEntry> BeforePinPairs = {
    // ---- general ----
    plain("KOVIT.NOAMBLE", General, "No-preamble switch.", SourceTruth, "false"),
    plain("KOVIT.NOCHECK", General, "No-check switch.", SourceTruth, "false"),
    plain("KOVIT.OKSTALL", General, "Stalls-allowed switch.", SourceTruth, "false"),
    plain("KOVIT.FASTCLK", General,
          "Fast-clock switch; turned off when KOVIT.SLOWCLK is true or KOVIT.SLOWFRQ is given.", SourceTruth, "false"),
    plain("KOVIT.SLOWCLK", General, "Slow-clock switch; the slow clock wins over the fast one.", SourceTruth, "false"),
    plain("KOVIT.SLOWFRQ", General,
          "Slow-clock frequency in Hz; giving it selects the slow clock, and a value below 250 is raised to 250.",
          SourceNumber, "20000"),
    keywords("KOVIT.TDOEDGE", General, "The TCK edge TDO data are taken on; the keyword default means fall.",
             TdoEdgeKeywords, "rise", MRL_BAD_VALUE),
    keywords("KOVIT.TDIEDGE", General, "The TCK edge TDI data are put out on.", TdiEdgeKeywords, "rise", MRL_BAD_VALUE),
    keywords("KOVIT.LINKDELAY_MODE", General,
             "Whether the link delay is KOVIT.LINKDELAY_VALUE (enable) or none (disable; d means disable).",
             SwitchKeywords, "the link delay is KOVIT.LINKDLY", MRL_BAD_VALUE),
    plain("KOVIT.LINKDELAY_VALUE", General, "Link delay, read when KOVIT.LINKDELAY_MODE is enable.", LinkDelay,
          "no link delay", MRL_BAD_VALUE),
    plain("KOVIT.LINKDLY", General, "Link delay, read when there is no KOVIT.LINKDELAY_MODE.", LinkDelay,
          "no link delay", MRL_BAD_VALUE),
    plain("KOVIT.END_DELAY_ONCE", General, "End delay of a single scan.", NumberOrDefault, "0", MRL_BAD_VALUE),
    plain("KOVIT.END_DELAY_MANY", General, "End delay of a run of scans.", NumberOrDefault, "0", MRL_BAD_VALUE),
    plain("KOVIT.DLYTDI_POD2EMU", General, "TDI signal delay from the pod to the emulator.", SourceNumber, "0"),
    plain("KOVIT.DLYTDI_TGT2POD", General, "TDI signal delay from the target to the pod.", SourceNumber, "0"),
    plain("KOVIT.DLYTCK_EMU2POD", General, "TCK signal delay from the emulator to the pod.", SourceNumber, "0"),
    plain("KOVIT.DLYTCK_POD2EMU", General, "TCK signal delay from the pod to the emulator.", SourceNumber, "0"),
    plain("KOVIT.EXTRARESET_SYSTEM", General, "An extra system reset.", SourceTruth, "false"),
    plain("KOVIT.EXTRARESET_JTAG", General, "An extra JTAG reset.", SourceTruth, "false"),
};

const std::vector<PropertyEntry> AfterPinPairs = {
    keywords("KOVIT.BOOT_PINMAP", General, "Which pins carry the boot levels.", BootPinMapKeywords, "TRD02_TRD01",
             MRL_BOOT_PINMAP),
    keywords("KOVIT.JTAG_ISOLATE", General, "JTAG isolation.", SwitchKeywords, "disable", MRL_BAD_VALUE),
    plain("KOVIT.RESET_ON_CONNECT", General, "Reset on connect.", SourceNumber, "0"),

    // ---- pod and communication ----
    plain("KOVIT.ECOM_DRVR", Pod,
          "Communication driver (its file name is kept); with its port it names the controller that handles "
          "share, and it is chosen over DALN.POD_DRVR.",
          PodText, "none", MRL_POD_TEXT),
    plain("KOVIT.ECOM_PORT", Pod,
          "Communication port, read only with KOVIT.ECOM_DRVR; for the driver probe_deltau.out at most 4095 "
          "(else -293).",
          "a dotted network address a.b.c.d (a leading 0 makes a group octal), or a whole number", "0"),
    plain("KOVIT.ECOM_SERIAL", Pod,
          "Serial number of the communication controller, read only with KOVIT.ECOM_DRVR; for the driver "
          "probe_deltau.out it must be 17 characters beginning with QX71- (else -292) and its last eight "
          "hexadecimal digits are the port.",
          PodText, "none", MRL_POD_TEXT),
    plain("KOVIT.ECOM_PORT_LEGACY", Pod,
          "Port of the driver probe_deltau.out when neither KOVIT.ECOM_PORT nor KOVIT.ECOM_SERIAL is given "
          "(at most 4095, else -293).",
          SourceNumber, "0"),
    plain("DALN.POD_DRVR", Pod,
          "Pod driver (its file name is kept); with DALN.POD_PORT it names the controller that handles share.", PodText,
          "none", MRL_POD_TEXT),
    plain("DALN.POD_PORT", Pod, "Pod port, read only with DALN.POD_DRVR.",
          "a dotted network address a.b.c.d (a leading 0 makes a group octal), or a whole number", "0"),
    plain("DALN.POD_SERIAL", Pod,
          "Pod serial number, read only with DALN.POD_DRVR; when given, its hash replaces the port.", PodText, "none",
          MRL_POD_TEXT),
    plain("DALN.POD_SUPPLY", Pod, "Whether the pod supplies the target.", LibraryTruth, "false", MRL_POD_VALUE),
    plain("DALN.POD_VOLTAGE_SELECTION", Pod, "Whether the pod voltage is selected.", LibraryTruth, "false",
          MRL_POD_VALUE),
    plain("DALN.POD_VOLTAGE", Pod, "Pod voltage, stored in millivolts.",
          "a text of 1 to 256 characters whose leading decimal number is the voltage in volts (3.3, 1.8V); "
          "none or a negative number gives 0",
          "0 V", MRL_POD_TEXT),
    plain("KOVIT.UART_BAUD_RATE_THRESHOLD", Pod, "Baud-rate threshold of the serial lines.",
          "a text of 1 to 256 characters whose leading decimal integer is above 0", "0", MRL_POD_VALUE),
    plain("KOVIT.DUAL_UART_FOR_RADAR", Pod, "Two serial lines for radar use.", LibraryTruth, "true", MRL_POD_VALUE),

    // ---- test clock ----
    keywords("KOVIT.TCLK_PROGRAM", TestClock,
             "How connect chooses the test clock: automatic and default search for the fastest clock that "
             "passes, up to KOVIT.TCLK_FREQUENCY; nothing tests at the clock in force and external at "
             "KOVIT.TCLK_BEGINNING; the others program one fixed clock (specific and adaptive "
             "KOVIT.TCLK_FREQUENCY, inverter KOVIT.TCLK_BEGINNING, reference and legacy 10.375 MHz, exchange "
             "35 MHz, superlow, minimum and maximum the clock they name). The clock command programs only "
             "specific, adaptive and inverter.",
             ProgramKeywords, "automatic", MRL_TCLK_PROGRAM),
    frequency("KOVIT.TCLK_BEGINNING", TestClock,
              "The clock connect starts, calibrates and climbs from; for the program specific without it, "
              "no higher than KOVIT.TCLK_FREQUENCY.",
              FrequencyKeywords, FrequencyKeywordSettings, false, "minimum (0.5 MHz)", MRL_TCLK_BEGINNING),
    frequency("KOVIT.TCLK_FREQUENCY", TestClock,
              "Target of the clock search: the search window runs from it to one retreat step above it, "
              "inside the controller's clock range; the clock of the programs specific and adaptive.",
              FrequencyKeywords, FrequencyKeywordSettings, false, "legacy (10.375 MHz)", MRL_TCLK_FREQUENCY),
    ranged(
        plain("KOVIT.TCLK_ADVANCE", TestClock, "Climb step of the clock search: each try raises the clock by (N+1)/64.",
              "a whole number", "12", MRL_TCLK_ADVANCE),
        ClockStepRange),
    ranged(plain("KOVIT.TCLK_RETREAT", TestClock,
                 "Retreat step of the clock search: the window's top is the target raised by N, and the "
                 "retreat lowers the fastest passing clock by (N-1)/64 for margin, to at most the target.",
                 "a whole number", "8", MRL_TCLK_RETREAT),
           ClockStepRange),
    keywords("KOVIT.TCLK_TESTMODE", TestClock,
             "What a failing data test does: default and surrender end the connect with a failure (strict); "
             "continue records it and lets it steer the search; nothing does the same in a search, and skips "
             "the data tests of the plain and fixed programs and the final fill of the instruction registers.",
             TestModeKeywords, "default", MRL_TCLK_TESTMODE),
    keywords("KOVIT.TCLK_OVERFLOW", TestClock,
             "The overflow option connect sets on the clock test record channel: 1 for silent, 0 for default "
             "and failure.",
             OverflowKeywords, "default", MRL_TCLK_OVERFLOW, "failure"),
    frequency("KOVIT.TCLK_REFERENCE", TestClock, "Reference clock.", ReferenceKeywords, ReferenceKeywordSettings, false,
              "default (2 MHz)", MRL_TCLK_REFERENCE),
    plain("KOVIT.TCLK_INITIAL", TestClock, "Initial switch of the test clock.",
          "default (any abbreviation, true), or a truth word or number as for the switches of the general block",
          "true", MRL_TCLK_INITIAL),
    plain("KOVIT.TCLK_TERMINAL", TestClock, "Terminal switch of the test clock.",
          "default (any abbreviation, true), or a truth word or number as for the switches of the general block",
          "true", MRL_TCLK_TERMINAL),
    ranged(withValues(keywords("KOVIT.TCLK_SCAN_BITS", TestClock,
                               "Bits shifted by the path measurement and by each data test, rounded down to a "
                               "multiple of 32; the path length plus the controller's extra bits plus 31 must "
                               "fit (else -270). An unreadable number gives -448.",
                               ScanBitsKeywords, "2048", MRL_SCAN_BITS_RANGE),
                      "a whole number"),
           ScanBitsRange),
    ranged(withValues(keywords("KOVIT.TCLK_PATH_IRSIZE", TestClock,
                               "Instruction path length; a number is taken instead of a measurement, default "
                               "and measure ask for it to be measured. An unreadable number gives -448.",
                               PathSizeKeywords, "measured", MRL_IR_SIZE_RANGE),
                      "a whole number"),
           PathSizeRange),
    ranged(withValues(keywords("KOVIT.TCLK_PATH_DRSIZE", TestClock,
                               "Data path length; a number is taken instead of a measurement, default and "
                               "measure ask for it to be measured. An unreadable number gives -448.",
                               PathSizeKeywords, "measured", MRL_DR_SIZE_RANGE),
                      "a whole number"),
           PathSizeRange),

    // ---- IEEE 1149.7 ----
    keywords("DOT7.DTS_USAGE", Dot7,
             "Whether the IEEE 1149.7 adapter (DTS) is used: enable lets connect skip the readiness check and, "
             "with a format other than jscan0, the calibration.",
             DtsUsageKeywords, "default", MRL_BAD_VALUE, "0, which connect treats as nothing"),
    keywords("DOT7.DTS_TYPE", Dot7,
             "Kind of the IEEE 1149.7 adapter; automatic takes the kind the adapter reports, another kind must "
             "match it (else -623). There is no keyword default.",
             DtsTypeKeywords, "automatic", MRL_BAD_VALUE, "0"),
    plain("DOT7.DTS_FLUSH", Dot7, "Flush length on the probe side.", NumberOrDefault, "64 (also for default)",
          MRL_BAD_VALUE),
    keywords("DOT7.DTS_PROGRAM", Dot7, "Clock source of the adapter.", DtsProgramKeywords, "default (emulator)",
             MRL_BAD_VALUE, "0"),
    frequency("DOT7.DTS_FREQUENCY", Dot7, "Clock frequency of the adapter, programmed as a divider.", FrequencyKeywords,
              FrequencyKeywordSettings, true, "25 MHz", MRL_BAD_VALUE, "no value"),
    plain("DOT7.DTS_LINKDLY", Dot7, "Link delay of the probe side.", Dot7LinkDelay,
          "predicted, unless DOT7.DTS_TYPE is automatic", MRL_BAD_VALUE, "none"),
    keywords("DOT7.DTS_EDGE_IN", Dot7, "Input edge of the adapter.", RisingDefaultEdgeKeywords, "rise", MRL_BAD_VALUE),
    keywords("DOT7.DTS_EDGE_OUT", Dot7, "Output edge of the adapter.", FallingDefaultEdgeKeywords, "fall",
             MRL_BAD_VALUE, "rise"),
    plain("DOT7.DTS_END_ONCE", Dot7, "End delay of a single scan on the probe side.", NumberOrDefault, "0",
          MRL_BAD_VALUE),
    plain("DOT7.DTS_END_MANY", Dot7, "End delay of a run of scans on the probe side.", NumberOrDefault, "0",
          MRL_BAD_VALUE),
    keywords("DOT7.TS_TOPOLOGY", Dot7, "Topology of the target connection.", TopologyKeywords, "single", MRL_BAD_VALUE),
    plain("DOT7.TS_FLUSH", Dot7, "Flush length on the target side.", NumberOrDefault, "2048 (also for default)",
          MRL_BAD_VALUE, "16384"),
    keywords("DOT7.TS_PIN_WIDTH", Dot7,
             "Pins of the target connection; only_two needs an MScan or OScan format in DOT7.TS_FORMAT.",
             PinWidthKeywords, "all_four", MRL_BAD_VALUE),
    plain("DOT7.TS_LINKDLY", Dot7, "Link delay of the target side.", Dot7LinkDelay,
          "predicted, unless DOT7.DTS_TYPE is automatic", MRL_BAD_VALUE, "none"),
    keywords("DOT7.TS_FORMAT", Dot7,
             "Scan format the target is switched to; jscan1 to jscan3 and sscan0 to sscan3 are listed but "
             "refused.",
             FormatKeywords, "jscan0", MRL_BAD_VALUE),
    ranged(plain("DOT7.TS_CID", Dot7, "Controller identifier of the target.",
                 "default (any abbreviation, 0), or a whole number", "0", MRL_BAD_VALUE),
           CidRange),
    ranged(plain("DOT7.TS_READY", Dot7, "Ready count.", "default (any abbreviation, 0), or a whole number", "0",
                 MRL_BAD_VALUE),
           CountRange),
    ranged(plain("DOT7.TS_DELAY", Dot7, "Delay count.", "default (any abbreviation, 0), or a whole number", "0",
                 MRL_BAD_VALUE),
           CountRange),
    keywords("DOT7.TS_CLK_WIDTH", Dot7, "Clock width of the target, in TCK periods.", ClockWidthKeywords, "0.5",
             MRL_BAD_VALUE),
    keywords("DOT7.TS_EDGE", Dot7, "Edge of the target.", RisingDefaultEdgeKeywords, "rise", MRL_BAD_VALUE),
};

// A pin pair: a mode property (disable or enable) and a value property, in
// the general block's reading order.
struct PinPairEntry {
    // The fields are filled by position, mode before value in each couple. Exchanging two names,
    // two meanings or two codes compiles and would describe the wrong property.
    const char *mode, *value;
    const char *modeMeaning, *valueMeaning;
    // Only the value's list varies from pair to pair; the mode takes SwitchKeywords in all of
    // them, which inReadingOrder supplies. Being a reference, it leads to the library's own list,
    // whose address ends up in the entry.
    const KeywordList &values;
    // Separate codes let a refused mode be told from a refused value of the same pair.
    std::int32_t modeRefusal, valueRefusal;
};

// The order of the rows is the order in which the pairs appear in the finished table.
const PinPairEntry PinPairs[] = {
    {"KOVIT.JTAGBOOT_MODE", "KOVIT.JTAGBOOT_VALUE", "Whether the JTAG boot pins are driven.",
     "Level of the JTAG boot pins.", PinValueKeywords, MRL_JTAGBOOT_MODE, MRL_JTAGBOOT_VALUE},
    {"KOVIT.POWERBOOT_MODE", "KOVIT.POWERBOOT_VALUE", "Whether the power-up boot pins are driven.",
     "Level of the power-up boot pins.", PinValueKeywords, MRL_POWERBOOT_MODE, MRL_POWERBOOT_VALUE},
    {"KOVIT.EMUOUTPUT_MODE", "KOVIT.EMUOUTPUT_VALUE", "Whether the emulator output pins are driven.",
     "Level of the emulator output pins.", PinValueKeywords, MRL_EMUOUTPUT_MODE, MRL_EMUOUTPUT_VALUE},
    {"KOVIT.LOOPBACK_MODE", "KOVIT.LOOPBACK_VALUE", "Whether a loopback is set up.", "What the loopback carries.",
     LoopbackValueKeywords, MRL_LOOPBACK_MODE, MRL_LOOPBACK_VALUE},
};

// Every property in reading order, the pin pairs in their place.
std::vector<PropertyEntry> inReadingOrder() {
    // Starts from a copy, so the constant lists stay as they are. The 19 rows before the pairs
    // come first, then two for each of the four pairs, then the 48 after them, 75 in all;
    // KOVIT.JTAGBOOT_MODE thus lands at index 19.
    std::vector<PropertyEntry> entries = BeforePinPairs;
    for (const PinPairEntry &pair : PinPairs) {
        // The mode goes in directly before its value, and both are "disable" when not given. Only
        // pointers are copied out of the pair, so the entries do not depend on the loop variable.
        entries.push_back(keywords(pair.mode, General, pair.modeMeaning, SwitchKeywords, "disable", pair.modeRefusal));
        entries.push_back(withValues(
            keywords(pair.value, General, pair.valueMeaning, pair.values, "disable", pair.valueRefusal), PinPair));
    }
    // The second list opens with the last three general properties, so the general block stays in
    // one piece around the pairs.
    entries.insert(entries.end(), AfterPinPairs.begin(), AfterPinPairs.end());
    return entries;
}

// Must stay below the lists it is built from: within a source file such objects are initialised in
// the order of their definitions, and placed higher this would read vectors not yet constructed.
// For the same reason a static initialiser in another source file may find the table still empty.
const std::vector<PropertyEntry> Vocabulary = inReadingOrder();

}  // namespace

// Hands out the table itself, not a copy. It is constant once built, so pointers to its entries
// stay good until the program ends.
const std::vector<PropertyEntry> &propertyVocabulary() { return Vocabulary; }

// Compares the whole name, case included, and walks the table from the start, which is enough for
// 75 rows. The result points into the table and must not be freed; a caller has to test for null
// before using it, since an unknown name is an ordinary outcome.
const PropertyEntry *findProperty(std::string_view name) {
    for (const PropertyEntry &entry : Vocabulary)
        if (name == entry.name) return &entry;
    return nullptr;
}

// Builds a new vector on each call, but the views point to the string literals of the rows and
// stay valid after it is gone. The reading order is kept, and it matters for hints: nearestName
// settles a tie in favour of the earlier name.
std::vector<std::string_view> propertyNames() {
    std::vector<std::string_view> names;
    for (const PropertyEntry &entry : Vocabulary) names.emplace_back(entry.name);
    return names;
}

}  // namespace morlo::host
