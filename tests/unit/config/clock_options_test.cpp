// The test-clock option block read through the fake property source.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "config/clock_options.h"
#include "morlo/result_codes.h"
#include "support/fake_property_source.h"

namespace morlo {
namespace {

using test::FakePropertySource;

// Runs the clock reader over the fake's context and function table. The fake logs each lookup and
// keeps its properties, so one source can be changed and parsed again.
std::int32_t parseWith(FakePropertySource &source, ClockOptions *block) {
    return readOptionBlock(readClockOptions, source.context(), source.table(), block);
}

// One property set on an otherwise empty node.
std::int32_t parseOne(const char *name, const char *text, ClockOptions *block) {
    FakePropertySource source;
    source.set(name, text);
    return parseWith(source, block);
}

TEST(ClockOptions, MissingNodeAndEmptyNodeDiffer) {
    FakePropertySource missing;
    // Without a node the read still succeeds, and the block shows its initial values with
    // `present` at 0. With an empty node the defaults are applied and `present` becomes 1.
    missing.ownNodeExists = false;
    ClockOptions initial;
    ASSERT_EQ(MRL_SUCCESS, parseWith(missing, &initial));
    EXPECT_EQ(0, initial.present);
    // The overflow field tells the two states apart: 1 in a block without a node, 0 once the
    // default has been applied.
    EXPECT_EQ(1u, initial.overflow);

    FakePropertySource empty;
    ClockOptions absent;
    ASSERT_EQ(MRL_SUCCESS, parseWith(empty, &absent));
    EXPECT_EQ(1, absent.present);
    EXPECT_EQ(0u, absent.overflow);
    // 5 is the number of the keyword "automatic".
    EXPECT_EQ(5u, absent.program);
    EXPECT_EQ(ClockMinimum, absent.beginning);
    EXPECT_EQ(ClockLegacy, absent.frequency);
    EXPECT_EQ(12u, absent.advance);
    EXPECT_EQ(8u, absent.retreat);
    EXPECT_EQ(Reference2, absent.reference);
    EXPECT_EQ(1, absent.initial);
    EXPECT_EQ(2048u, absent.scanBits);
    // The 2048 above is the default size in force. This flag stays 0 because no property asked for
    // it.
    EXPECT_EQ(0, absent.scanBitsSet);
    EXPECT_EQ(0, absent.pathIrSizeSet);
}

TEST(ClockOptions, FullConfigurationIsReadInOrder) {
    FakePropertySource source;
    source.set("KOVIT.TCLK_PROGRAM", "specific");
    // A number without a unit is in MHz. packClock takes a power of two and a fraction in 64ths:
    // 1.5 = 2^0 * (1 + 32/64), hence packClock(0, 32) below.
    source.set("KOVIT.TCLK_BEGINNING", "1.5");
    source.set("KOVIT.TCLK_FREQUENCY", "max");
    source.set("KOVIT.TCLK_ADVANCE", "63");
    source.set("KOVIT.TCLK_RETREAT", "1");
    source.set("KOVIT.TCLK_TESTMODE", "surrender");
    source.set("KOVIT.TCLK_OVERFLOW", "silent");
    source.set("KOVIT.TCLK_REFERENCE", "10");
    source.set("KOVIT.TCLK_INITIAL", "false");
    // An abbreviated "default" counts as given, so terminalGiven becomes 1 although the value is
    // the default one.
    source.set("KOVIT.TCLK_TERMINAL", "def");
    source.set("KOVIT.TCLK_SCAN_BITS", "1000");
    source.set("KOVIT.TCLK_PATH_IRSIZE", "524288");
    source.set("KOVIT.TCLK_PATH_DRSIZE", "measure");
    ClockOptions block;
    ASSERT_EQ(MRL_SUCCESS, parseWith(source, &block));
    const std::vector<std::string> expected = {
        "KOVIT.TCLK_PROGRAM",     "KOVIT.TCLK_BEGINNING", "KOVIT.TCLK_FREQUENCY", "KOVIT.TCLK_ADVANCE",
        "KOVIT.TCLK_RETREAT",     "KOVIT.TCLK_TESTMODE",  "KOVIT.TCLK_OVERFLOW",  "KOVIT.TCLK_REFERENCE",
        "KOVIT.TCLK_INITIAL",     "KOVIT.TCLK_TERMINAL",  "KOVIT.TCLK_SCAN_BITS", "KOVIT.TCLK_PATH_IRSIZE",
        "KOVIT.TCLK_PATH_DRSIZE",
    };
    // The comparison is exact: each name is looked up once, in this order. A new property needs
    // its place in this list.
    EXPECT_EQ(expected, source.lookups);
    EXPECT_EQ(ProgramSpecific, block.program);
    EXPECT_EQ(packClock(0, 32), block.beginning);
    EXPECT_EQ(ClockMaximum, block.frequency);
    EXPECT_EQ(63u, block.advance);
    EXPECT_EQ(1u, block.retreat);
    EXPECT_EQ(TestModeSurrender, block.testMode);
    EXPECT_EQ(OverflowSilent, block.overflow);
    EXPECT_EQ(Reference10, block.reference);
    EXPECT_EQ(0, block.initial);
    EXPECT_EQ(1, block.terminal);
    EXPECT_EQ(1, block.programGiven);
    EXPECT_EQ(1, block.terminalGiven);
    // 1000 is rounded down to whole 32-bit words: 31 * 32 = 992.
    EXPECT_EQ(992u, block.scanBits);
    EXPECT_EQ(1, block.scanBitsSet);
    EXPECT_EQ(1, block.scanBitsGiven);
    EXPECT_EQ(524288u, block.pathIrSize);
    EXPECT_EQ(1, block.pathIrSizeSet);
    // "measure" stores 0 and leaves the Set flag at 0, so no size is fixed, while the Given flag
    // records that the property was present.
    EXPECT_EQ(0u, block.pathDrSize);
    EXPECT_EQ(0, block.pathDrSizeSet);
    EXPECT_EQ(1, block.pathDrSizeGiven);
}

// Every program keyword, whole, against the number the library stores.
TEST(ClockOptions, ProgramKeywordsAndTheirNumbers) {
    // The index of a keyword is its expected number, so the order must not change, and the loop
    // bound has to grow with the list.
    const char *const keywords[] = {"nothing",  "external", "default", "reference", "specific", "automatic", "adaptive",
                                    "inverter", "superlow", "minimum", "legacy",    "exchange", "maximum"};
    for (std::uint32_t number = 0; number < 13; ++number) {
        ClockOptions block;
        ASSERT_EQ(MRL_SUCCESS, parseOne("KOVIT.TCLK_PROGRAM", keywords[number], &block)) << keywords[number];
        EXPECT_EQ(number, block.program) << keywords[number];
        EXPECT_EQ(1, block.programGiven);
    }
}

TEST(ClockOptions, AcceptedValues) {
    // One letter is enough even where several keywords share it, and the one with the lower number
    // wins: "a" is automatic and not adaptive, "e" external and not exchange, "m" minimum and not
    // maximum. A scan size of 0 is reached through "none", since plain numbers start at 256.
    const struct {
        const char *name;
        const char *text;
        // A pointer to member lets one table check different fields of the block.
        std::uint32_t ClockOptions::*field;
        std::uint32_t expected;
    } cases[] = {
        {"KOVIT.TCLK_PROGRAM", "a", &ClockOptions::program, ProgramAutomatic},
        {"KOVIT.TCLK_PROGRAM", "e", &ClockOptions::program, ProgramExternal},
        {"KOVIT.TCLK_PROGRAM", "m", &ClockOptions::program, ProgramMinimum},
        {"KOVIT.TCLK_PROGRAM", "s", &ClockOptions::program, ProgramSpecific},
        {"KOVIT.TCLK_FREQUENCY", "max", &ClockOptions::frequency, ClockMaximum},
        {"KOVIT.TCLK_FREQUENCY", "12.5MHz", &ClockOptions::frequency, packClock(3, 36)},
        {"KOVIT.TCLK_BEGINNING", "default", &ClockOptions::beginning, ClockDefault},
        {"KOVIT.TCLK_BEGINNING", "super", &ClockOptions::beginning, ClockSuperlow},
        {"KOVIT.TCLK_REFERENCE", "1", &ClockOptions::reference, Reference1},
        {"KOVIT.TCLK_REFERENCE", "10", &ClockOptions::reference, Reference10},
        {"KOVIT.TCLK_REFERENCE", "3", &ClockOptions::reference, packClock(1, 32)},
        {"KOVIT.TCLK_REFERENCE", "d", &ClockOptions::reference, Reference2},
        {"KOVIT.TCLK_ADVANCE", "63", &ClockOptions::advance, 63},
        {"KOVIT.TCLK_RETREAT", "1", &ClockOptions::retreat, 1},
        {"KOVIT.TCLK_TESTMODE", "c", &ClockOptions::testMode, TestModeContinue},
        {"KOVIT.TCLK_OVERFLOW", "f", &ClockOptions::overflow, OverflowFailure},
        {"KOVIT.TCLK_SCAN_BITS", "none", &ClockOptions::scanBits, 0},
        {"KOVIT.TCLK_SCAN_BITS", "longest", &ClockOptions::scanBits, 524288},
        {"KOVIT.TCLK_SCAN_BITS", "shortest", &ClockOptions::scanBits, 256},
        {"KOVIT.TCLK_SCAN_BITS", "256", &ClockOptions::scanBits, 256},
        {"KOVIT.TCLK_SCAN_BITS", "524288", &ClockOptions::scanBits, 524288},
        {"KOVIT.TCLK_PATH_DRSIZE", "17", &ClockOptions::pathDrSize, 17},
        {"KOVIT.TCLK_PATH_IRSIZE", "default", &ClockOptions::pathIrSize, 0},
        {"KOVIT.TCLK_TESTMODE", "default", &ClockOptions::testMode, 0},
        {"KOVIT.TCLK_TESTMODE", "nothing", &ClockOptions::testMode, 1},
        {"KOVIT.TCLK_TESTMODE", "continue", &ClockOptions::testMode, 2},
        {"KOVIT.TCLK_TESTMODE", "surrender", &ClockOptions::testMode, 3},
        {"KOVIT.TCLK_OVERFLOW", "default", &ClockOptions::overflow, 0},
        {"KOVIT.TCLK_OVERFLOW", "failure", &ClockOptions::overflow, 1},
        {"KOVIT.TCLK_OVERFLOW", "silent", &ClockOptions::overflow, 2},
        {"KOVIT.TCLK_PATH_DRSIZE", "m", &ClockOptions::pathDrSize, 0},
    };
    for (const auto &c : cases) {
        // A fresh block for each case, so a value cannot come from the case before.
        ClockOptions block;
        ASSERT_EQ(MRL_SUCCESS, parseOne(c.name, c.text, &block)) << c.name << " " << c.text;
        EXPECT_EQ(c.expected, block.*c.field) << c.name << " " << c.text;
    }
}

TEST(ClockOptions, SpecificProgramStartsNoHigherThanItsTarget) {
    FakePropertySource source;
    source.set("KOVIT.TCLK_PROGRAM", "specific");
    // 0.25 MHz is 2^-2, so packClock(-2, 0). No beginning is set, and the specific program takes
    // this target as its beginning.
    source.set("KOVIT.TCLK_FREQUENCY", "0.25");
    ClockOptions derived;
    ASSERT_EQ(MRL_SUCCESS, parseWith(source, &derived));
    EXPECT_EQ(packClock(-2, 0), derived.beginning);

    // The same source is parsed again with a beginning added. A given beginning is kept and not
    // derived from the target.
    source.set("KOVIT.TCLK_BEGINNING", "minimum");
    ClockOptions explicitBeginning;
    ASSERT_EQ(MRL_SUCCESS, parseWith(source, &explicitBeginning));
    EXPECT_EQ(ClockMinimum, explicitBeginning.beginning);

    FakePropertySource automatic;
    // Without a program the default is automatic, and the low target leaves the beginning at the
    // minimum.
    automatic.set("KOVIT.TCLK_FREQUENCY", "0.25");
    ClockOptions notSpecific;
    ASSERT_EQ(MRL_SUCCESS, parseWith(automatic, &notSpecific));
    EXPECT_EQ(ClockMinimum, notSpecific.beginning);
}

TEST(ClockOptions, FailureCodes) {
    // The numeric rows sit just outside the limits: 0 and 64 for an advance of 1 to 63, 255 and
    // 524289 for a scan size of 256 to 524288. Text that is no number gives MRL_BAD_VALUE for the
    // sizes, while the advance reports its own code for both kinds of error.
    const struct {
        const char *name;
        const char *text;
        std::int32_t code;
    } cases[] = {
        {"KOVIT.TCLK_PROGRAM", "fastest", MRL_TCLK_PROGRAM},   {"KOVIT.TCLK_BEGINNING", "10.", MRL_TCLK_BEGINNING},
        {"KOVIT.TCLK_FREQUENCY", "65MHz", MRL_TCLK_FREQUENCY}, {"KOVIT.TCLK_ADVANCE", "0", MRL_TCLK_ADVANCE},
        {"KOVIT.TCLK_ADVANCE", "64", MRL_TCLK_ADVANCE},        {"KOVIT.TCLK_ADVANCE", "many", MRL_TCLK_ADVANCE},
        {"KOVIT.TCLK_RETREAT", "64", MRL_TCLK_RETREAT},        {"KOVIT.TCLK_TESTMODE", "x", MRL_TCLK_TESTMODE},
        {"KOVIT.TCLK_OVERFLOW", "x", MRL_TCLK_OVERFLOW},       {"KOVIT.TCLK_REFERENCE", "100", MRL_TCLK_REFERENCE},
        {"KOVIT.TCLK_INITIAL", "maybe", MRL_TCLK_INITIAL},     {"KOVIT.TCLK_TERMINAL", "maybe", MRL_TCLK_TERMINAL},
        {"KOVIT.TCLK_SCAN_BITS", "255", MRL_SCAN_BITS_RANGE},  {"KOVIT.TCLK_SCAN_BITS", "524289", MRL_SCAN_BITS_RANGE},
        {"KOVIT.TCLK_SCAN_BITS", "lots", MRL_BAD_VALUE},       {"KOVIT.TCLK_PATH_IRSIZE", "524289", MRL_IR_SIZE_RANGE},
        {"KOVIT.TCLK_PATH_IRSIZE", "x", MRL_BAD_VALUE},        {"KOVIT.TCLK_PATH_DRSIZE", "524289", MRL_DR_SIZE_RANGE},
    };
    for (const auto &c : cases) {
        ClockOptions block;
        EXPECT_EQ(c.code, parseOne(c.name, c.text, &block)) << c.name << " " << c.text;
    }
    // Too small to fit once divided by the unit: refused with the property's
    // code, not wrapped round to a huge frequency.
    const std::string tinyHz = "0." + std::string(34, '0') + "1Hz";
    // Both texts come to the same value in MHz: 1e-35 Hz and 1e-38 kHz are each 1e-41 MHz.
    const std::string tinyKhz = "0." + std::string(37, '0') + "1kHz";
    for (const auto &[name, text, code] : {std::tuple{"KOVIT.TCLK_FREQUENCY", tinyHz, MRL_TCLK_FREQUENCY},
                                           std::tuple{"KOVIT.TCLK_BEGINNING", tinyKhz, MRL_TCLK_BEGINNING},
                                           std::tuple{"KOVIT.TCLK_REFERENCE", tinyHz, MRL_TCLK_REFERENCE}}) {
        ClockOptions block;
        EXPECT_EQ(code, parseOne(name, text.c_str(), &block)) << name << " " << text;
    }
}

TEST(ClockOptions, SourceResultsArePassedOn) {
    FakePropertySource source;
    source.set("KOVIT.TCLK_FREQUENCY", "10");
    // The property is found, but reading its text fails. The source's code comes back unchanged
    // and is not turned into the code for a bad frequency.
    source.failText["KOVIT.TCLK_FREQUENCY"] = -7003;
    ClockOptions block;
    EXPECT_EQ(-7003, parseWith(source, &block));

    FakePropertySource findFails;
    // Here the lookup itself fails, on the property that is read last, so an error after all the
    // others have succeeded is still returned.
    findFails.failFind["KOVIT.TCLK_PATH_DRSIZE"] = -7004;
    EXPECT_EQ(-7004, parseWith(findFails, &block));
}

}  // namespace
}  // namespace morlo
