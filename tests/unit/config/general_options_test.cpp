// The general option block read through the fake property source.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/general_options.h"
#include "morlo/result_codes.h"
#include "support/fake_property_source.h"

namespace morlo {
namespace {

using host::BoardSourceNotANumber;
using host::BoardSourceNotATruth;
using test::FakePropertySource;

// Checks how the general option block is filled from named text properties: defaults, lookup
// order, keyword and number forms, rules between properties, and error codes. A test sets
// properties on a fake source, runs the reader over a GeneralOptions block, then compares the
// result code, the stored fields and sometimes the log of names looked up. The fixture holds one
// source and one block per test. Table tests build a new source and block for each row, so nothing
// stored by one row can hide a mistake in the next.
class GeneralOptionsTest : public testing::Test {
protected:
    // Reads into the fixture's block without resetting it first, so values a test puts there
    // beforehand are still present when the reader starts.
    std::int32_t parse() { return readOptionBlock(readGeneralOptions, fake.context(), fake.table(), &block); }

    FakePropertySource fake;
    GeneralOptions block;
};

TEST_F(GeneralOptionsTest, MissingNodeKeepsInitialValues) {
    fake.ownNodeExists = false;
    // Set so that a read would show: 100 would change slowFrequency from its initial 20000 and
    // turn the slow clock on.
    fake.set("KOVIT.SLOWFRQ", "100");
    ASSERT_EQ(MRL_SUCCESS, parse());
    // A missing node counts as success, so present is what tells a caller that nothing was read.
    EXPECT_EQ(0, block.present);
    EXPECT_EQ(1u, block.bootPinMap);
    EXPECT_EQ(20000u, block.slowFrequency);
    EXPECT_EQ(0, block.slowClock);
    EXPECT_TRUE(fake.lookups.empty());
}

TEST_F(GeneralOptionsTest, OwnNodeThatIsTheRootIsRefused) {
    fake.ownNodeIsRoot = true;
    EXPECT_EQ(MRL_BAD_ARGUMENT, parse());
    // The refusal comes before the first property lookup, not part way through the block.
    EXPECT_TRUE(fake.lookups.empty());
}

TEST_F(GeneralOptionsTest, FullConfigurationIsReadInOrder) {
    // Thirty properties, with values chosen to differ from the initial ones or to exercise a
    // particular spelling. LINKDLY is included although LINKDELAY_MODE makes the reader pass it
    // by.
    const std::vector<std::pair<std::string, std::string>> properties = {
        {"KOVIT.NOAMBLE", "true"},        {"KOVIT.NOCHECK", "yes"},          {"KOVIT.OKSTALL", "1"},
        {"KOVIT.FASTCLK", "true"},        {"KOVIT.SLOWCLK", "false"},        {"KOVIT.SLOWFRQ", "30000"},
        {"KOVIT.TDOEDGE", "rise"},        {"KOVIT.TDIEDGE", "FALL"},         {"KOVIT.LINKDELAY_MODE", "enable"},
        {"KOVIT.LINKDELAY_VALUE", "+7"},  {"KOVIT.LINKDLY", "99"},           {"KOVIT.END_DELAY_ONCE", "3"},
        {"KOVIT.END_DELAY_MANY", "def"},  {"KOVIT.DLYTDI_POD2EMU", "11"},    {"KOVIT.DLYTDI_TGT2POD", "12"},
        {"KOVIT.DLYTCK_EMU2POD", "13"},   {"KOVIT.DLYTCK_POD2EMU", "14"},    {"KOVIT.EXTRARESET_SYSTEM", "on"},
        {"KOVIT.EXTRARESET_JTAG", "off"}, {"KOVIT.JTAGBOOT_MODE", "enable"}, {"KOVIT.JTAGBOOT_VALUE", "01"},
        {"KOVIT.POWERBOOT_MODE", "e"},    {"KOVIT.POWERBOOT_VALUE", "11"},   {"KOVIT.EMUOUTPUT_MODE", "disable"},
        {"KOVIT.EMUOUTPUT_VALUE", "10"},  {"KOVIT.LOOPBACK_MODE", "enable"}, {"KOVIT.LOOPBACK_VALUE", "clock"},
        {"KOVIT.BOOT_PINMAP", "EXTF"},    {"KOVIT.JTAG_ISOLATE", "enable"},  {"KOVIT.RESET_ON_CONNECT", "2"},
    };
    for (const auto &p : properties) fake.set(p.first, p.second);
    ASSERT_EQ(MRL_SUCCESS, parse());

    const std::vector<std::string> expected = {
        "KOVIT.NOAMBLE",           "KOVIT.NOCHECK",         "KOVIT.OKSTALL",        "KOVIT.FASTCLK",
        "KOVIT.SLOWCLK",           "KOVIT.SLOWFRQ",         "KOVIT.TDOEDGE",        "KOVIT.TDIEDGE",
        "KOVIT.LINKDELAY_MODE",    "KOVIT.LINKDELAY_VALUE", "KOVIT.END_DELAY_ONCE", "KOVIT.END_DELAY_MANY",
        "KOVIT.DLYTDI_POD2EMU",    "KOVIT.DLYTDI_TGT2POD",  "KOVIT.DLYTCK_EMU2POD", "KOVIT.DLYTCK_POD2EMU",
        "KOVIT.EXTRARESET_SYSTEM", "KOVIT.EXTRARESET_JTAG", "KOVIT.JTAGBOOT_MODE",  "KOVIT.JTAGBOOT_VALUE",
        "KOVIT.POWERBOOT_MODE",    "KOVIT.POWERBOOT_VALUE", "KOVIT.EMUOUTPUT_MODE", "KOVIT.EMUOUTPUT_VALUE",
        "KOVIT.LOOPBACK_MODE",     "KOVIT.LOOPBACK_VALUE",  "KOVIT.BOOT_PINMAP",    "KOVIT.JTAG_ISOLATE",
        "KOVIT.RESET_ON_CONNECT",
    };
    // Comparing the whole list catches a changed order, a repeated lookup and an extra one. It has
    // 29 names for the 30 properties, because LINKDLY is not consulted once a mode is found.
    EXPECT_EQ(expected, fake.lookups);

    EXPECT_EQ(1, block.present);
    EXPECT_EQ(1, block.noAmble);
    EXPECT_EQ(1, block.noCheckGiven);
    EXPECT_EQ(1, block.okStall);
    // The slow frequency selects the slow clock over the fast one.
    EXPECT_EQ(0, block.fastClock);
    // FASTCLK was found as true, yet its given flag is cleared along with the value.
    EXPECT_EQ(0, block.fastClockGiven);
    // SLOWCLK says false, but the presence of SLOWFRQ turns the slow clock on regardless.
    EXPECT_EQ(1, block.slowClock);
    EXPECT_EQ(30000u, block.slowFrequency);
    EXPECT_EQ(0, block.tdoEdgeFalling);
    EXPECT_EQ(1, block.tdiEdgeFalling);
    // The plus sign puts the 7 in the signed field. Had LINKDLY been read, its unsigned 99 would
    // have set the unsigned flag checked below.
    EXPECT_EQ(7, block.linkDelaySigned);
    EXPECT_EQ(1, block.linkDelaySignedGiven);
    EXPECT_EQ(0, block.linkDelayUnsignedGiven);
    EXPECT_EQ(3u, block.endDelayOnce);
    // "def" is accepted as a short form of default. It stores 0, and only the given flag separates
    // that from an absent property.
    EXPECT_EQ(0u, block.endDelayMany);
    EXPECT_EQ(1, block.endDelayManyGiven);
    EXPECT_EQ(11u, block.delayTdiPodToEmu);
    EXPECT_EQ(14u, block.delayTckPodToEmu);
    EXPECT_EQ(1, block.extraResetSystem);
    EXPECT_EQ(0, block.extraResetJtag);
    EXPECT_EQ(1u, block.jtagBootMode);
    // The two digits act as a binary number plus one: 00 gives 1, 01 gives 2 and 11 gives 4. That
    // leaves 0 free to mean that nothing is set.
    EXPECT_EQ(2u, block.jtagBootValue);
    // The single letter "e" is enough for enable.
    EXPECT_EQ(1u, block.powerBootMode);
    EXPECT_EQ(4u, block.powerBootValue);
    EXPECT_EQ(0u, block.emuOutputMode);  // disabled: both zero
    EXPECT_EQ(0u, block.emuOutputValue);
    // The given flag records that the property was found, so it stays 1 even though the disabled
    // mode zeroed the value.
    EXPECT_EQ(1, block.emuOutputValueGiven);
    EXPECT_EQ(1u, block.loopbackMode);
    EXPECT_EQ(2u, block.loopbackValue);
    EXPECT_EQ(2u, block.bootPinMap);
    EXPECT_EQ(1u, block.jtagIsolate);
    // This property is read as a number, not as a truth word, so 2 is kept as it is.
    EXPECT_EQ(2u, block.resetOnConnect);
}

TEST_F(GeneralOptionsTest, EmptyNodeStoresAbsentValues) {
    block.fastClock = 1;  // absent stores 0 where the table says so
    block.noAmble = 1;    // ... and leaves the field otherwise
    ASSERT_EQ(MRL_SUCCESS, parse());
    // An existing node with no properties still marks the block present, unlike a missing node.
    EXPECT_EQ(1, block.present);
    EXPECT_EQ(0, block.fastClock);
    EXPECT_EQ(1, block.noAmble);
    EXPECT_EQ(0, block.noAmbleGiven);
    EXPECT_EQ(20000u, block.slowFrequency);
    EXPECT_EQ(1u, block.bootPinMap);
    EXPECT_EQ(0, block.slowClock);
}

TEST_F(GeneralOptionsTest, SlowClockWinsOverFastClock) {
    fake.set("KOVIT.FASTCLK", "true");
    fake.set("KOVIT.SLOWCLK", "true");
    ASSERT_EQ(MRL_SUCCESS, parse());
    EXPECT_EQ(0, block.fastClock);
    EXPECT_EQ(0, block.fastClockGiven);  // found, and still cleared: the slow clock wins
    EXPECT_EQ(1, block.slowClock);
    EXPECT_EQ(1, block.slowClockGiven);
    EXPECT_EQ(20000u, block.slowFrequency);
    EXPECT_EQ(0, block.slowFrequencyGiven);

    // A new block is needed because the fixture's already has slowClock set to 1, which would hide
    // a failure to set it here. The source still holds FASTCLK as true.
    GeneralOptions raised;
    fake.set("KOVIT.SLOWCLK", "false");
    fake.set("KOVIT.SLOWFRQ", "100");
    ASSERT_EQ(MRL_SUCCESS, readOptionBlock(readGeneralOptions, fake.context(), fake.table(), &raised));
    // A frequency that is too low is raised, not refused: 100 becomes 250.
    EXPECT_EQ(250u, raised.slowFrequency);
    EXPECT_EQ(1, raised.slowClock);
    EXPECT_EQ(1, raised.slowClockGiven);
    EXPECT_EQ(1, raised.slowFrequencyGiven);
    EXPECT_EQ(0, raised.fastClock);
    EXPECT_EQ(0, raised.fastClockGiven);
}

TEST_F(GeneralOptionsTest, EdgeKeywords) {
    const struct {
        const char *tdo;  // nullptr: absent
        const char *tdi;
        std::uint8_t tdoFalling, tdiFalling;
    } cases[] = {
        {"default", "default", 1, 0},
        {nullptr, nullptr, 0, 0},
        {"f", "f", 1, 1},
        {"Rise", "r", 0, 0},
    };
    for (const auto &c : cases) {
        FakePropertySource source;
        if (c.tdo != nullptr) source.set("KOVIT.TDOEDGE", c.tdo);
        if (c.tdi != nullptr) source.set("KOVIT.TDIEDGE", c.tdi);
        GeneralOptions options;
        ASSERT_EQ(MRL_SUCCESS, readOptionBlock(readGeneralOptions, source.context(), source.table(), &options));
        EXPECT_EQ(c.tdoFalling, options.tdoEdgeFalling) << (c.tdo ? c.tdo : "absent");
        EXPECT_EQ(c.tdiFalling, options.tdiEdgeFalling) << (c.tdi ? c.tdi : "absent");
    }
}

// Without a mode, the sign picks the field: "-5" goes to the signed one and "5" to the unsigned
// one. With enable, "+12" is read from LINKDELAY_VALUE, while the mode "d" ignores the value and
// leaves both given flags at 0.
TEST_F(GeneralOptionsTest, LinkDelayForms) {
    const struct {
        const char *mode;   // nullptr: absent
        const char *value;  // under LINKDELAY_VALUE when a mode is given, else LINKDLY
        std::int32_t result;
        std::uint8_t automatic;
        std::int32_t signedValue;
        std::uint32_t unsignedValue;
        std::uint8_t signedGiven, unsignedGiven;
    } cases[] = {
        {nullptr, "-5", MRL_SUCCESS, 0, -5, 0, 1, 0},   {nullptr, "5", MRL_SUCCESS, 0, 0, 5, 0, 1},
        {nullptr, "auto", MRL_SUCCESS, 1, 0, 0, 0, 0},  {nullptr, "d", MRL_SUCCESS, 0, 0, 0, 0, 0},
        {"enable", "+12", MRL_SUCCESS, 0, 12, 0, 1, 0}, {"enable", nullptr, MRL_SUCCESS, 0, 0, 0, 0, 0},
        {"d", "5", MRL_SUCCESS, 0, 0, 0, 0, 0},         {"sometimes", "5", MRL_BAD_VALUE, 0, 0, 0, 0, 0},
        {nullptr, "abc", MRL_BAD_VALUE, 0, 0, 0, 0, 0}, {nullptr, "-x", MRL_BAD_VALUE, 0, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.mode ? c.mode : "(no mode)") + " / " + (c.value ? c.value : "(no value)"));
        FakePropertySource source;
        // In rows without a mode the later set replaces this 77. In rows with one it stays, and
        // would appear as an unsigned delay if it were read.
        source.set("KOVIT.LINKDLY", "77");  // consulted only without a mode
        if (c.mode != nullptr) source.set("KOVIT.LINKDELAY_MODE", c.mode);
        if (c.value != nullptr) source.set(c.mode ? "KOVIT.LINKDELAY_VALUE" : "KOVIT.LINKDLY", c.value);
        GeneralOptions options;
        ASSERT_EQ(c.result, readOptionBlock(readGeneralOptions, source.context(), source.table(), &options));
        // After a failure only the code is compared, since the fields are not part of what this
        // test expects.
        if (c.result != MRL_SUCCESS) continue;
        EXPECT_EQ(c.automatic, options.linkDelayAutomatic);
        EXPECT_EQ(c.automatic, options.linkDelayAutomatic2);
        EXPECT_EQ(c.signedValue, options.linkDelaySigned);
        EXPECT_EQ(c.unsignedValue, options.linkDelayUnsigned);
        EXPECT_EQ(c.signedGiven, options.linkDelaySignedGiven);
        EXPECT_EQ(c.unsignedGiven, options.linkDelayUnsignedGiven);
        // The lookup log also catches a LINKDLY that was consulted but whose value was then
        // dropped, which the fields alone would not show.
        bool linkDlyLookedUp = false;
        for (const std::string &name : source.lookups) linkDlyLookedUp |= name == "KOVIT.LINKDLY";
        EXPECT_EQ(c.mode == nullptr, linkDlyLookedUp);
    }
}

// A half-set pair must not leave a mode without a value: enable with hiz, or with no value, stores
// 0 for the mode too.
TEST_F(GeneralOptionsTest, PinPairsZeroBothHalvesUnlessBothAreSet) {
    const struct {
        const char *mode;
        const char *value;
        std::uint32_t storedMode, storedValue;
    } cases[] = {
        {"enable", "hiz", 0, 0}, {"enable", "00", 1, 1}, {"enable", "11", 1, 4},
        {"disable", "11", 0, 0}, {nullptr, "10", 0, 0},  {"enable", nullptr, 0, 0},
    };
    for (const auto &c : cases) {
        FakePropertySource source;
        if (c.mode != nullptr) source.set("KOVIT.JTAGBOOT_MODE", c.mode);
        if (c.value != nullptr) source.set("KOVIT.JTAGBOOT_VALUE", c.value);
        GeneralOptions options;
        ASSERT_EQ(MRL_SUCCESS, readOptionBlock(readGeneralOptions, source.context(), source.table(), &options));
        EXPECT_EQ(c.storedMode, options.jtagBootMode);
        EXPECT_EQ(c.storedValue, options.jtagBootValue);
        // The given flags follow whether each property exists, not what was stored, so enable with
        // hiz has both flags at 1 beside two zeros.
        EXPECT_EQ(c.mode != nullptr ? 1 : 0, options.jtagBootModeGiven);
        EXPECT_EQ(c.value != nullptr ? 1 : 0, options.jtagBootValueGiven);
    }
}

TEST_F(GeneralOptionsTest, BootPinMapAbbreviationIgnoresCase) {
    fake.set("KOVIT.BOOT_PINMAP", "trd01");
    ASSERT_EQ(MRL_SUCCESS, parse());
    // The initial pin map is 1, so a 0 here proves that the keyword was matched and stored.
    EXPECT_EQ(0u, block.bootPinMap);
    EXPECT_EQ(1, block.bootPinMapGiven);
}

// Truth and number properties report the source's own conversion codes, while keyword properties
// report MRL codes, with a separate one for each half of a pin pair. END_DELAY_ONCE also takes
// words, so "soon" is a bad value, not a failed number.
TEST_F(GeneralOptionsTest, FailureCodes) {
    const struct {
        const char *name;
        const char *text;
        std::int32_t code;
    } cases[] = {
        {"KOVIT.NOAMBLE", "maybe", BoardSourceNotATruth},
        {"KOVIT.SLOWFRQ", "fast", BoardSourceNotANumber},
        {"KOVIT.TDOEDGE", "up", MRL_BAD_VALUE},
        {"KOVIT.TDIEDGE", "", MRL_BAD_VALUE},
        {"KOVIT.END_DELAY_ONCE", "soon", MRL_BAD_VALUE},
        {"KOVIT.END_DELAY_MANY", "defaults", MRL_BAD_VALUE},
        {"KOVIT.DLYTCK_EMU2POD", "x", BoardSourceNotANumber},
        {"KOVIT.EXTRARESET_JTAG", "x", BoardSourceNotATruth},
        {"KOVIT.JTAGBOOT_MODE", "on", MRL_JTAGBOOT_MODE},
        {"KOVIT.JTAGBOOT_VALUE", "2", MRL_JTAGBOOT_VALUE},
        {"KOVIT.POWERBOOT_MODE", "on", MRL_POWERBOOT_MODE},
        {"KOVIT.POWERBOOT_VALUE", "012", MRL_POWERBOOT_VALUE},
        {"KOVIT.EMUOUTPUT_MODE", "x", MRL_EMUOUTPUT_MODE},
        {"KOVIT.EMUOUTPUT_VALUE", "x", MRL_EMUOUTPUT_VALUE},
        {"KOVIT.LOOPBACK_MODE", "x", MRL_LOOPBACK_MODE},
        {"KOVIT.LOOPBACK_VALUE", "hiz", MRL_LOOPBACK_VALUE},
        {"KOVIT.BOOT_PINMAP", "TRD03", MRL_BOOT_PINMAP},
        {"KOVIT.JTAG_ISOLATE", "maybe", MRL_BAD_VALUE},
        {"KOVIT.RESET_ON_CONNECT", "x", BoardSourceNotANumber},
    };
    for (const auto &c : cases) {
        FakePropertySource source;
        // With just one property set, a bad pin value is seen to fail even when its mode is
        // absent. Being unused does not exempt it from checking.
        source.set(c.name, c.text);
        GeneralOptions options;
        EXPECT_EQ(c.code, readOptionBlock(readGeneralOptions, source.context(), source.table(), &options)) << c.name;
    }
}

TEST_F(GeneralOptionsTest, SourceResultsArePassedOn) {
    fake.set("KOVIT.OKSTALL", "1");
    fake.set("KOVIT.TDOEDGE", "rise");
    // The code is made up and lies outside the named results, so getting it back shows that the
    // reader passes it on untranslated.
    fake.failFind["KOVIT.OKSTALL"] = -7001;
    EXPECT_EQ(-7001, parse());
    // OKSTALL being the last lookup shows that reading stops at the first failure and never
    // reaches TDOEDGE.
    EXPECT_EQ("KOVIT.OKSTALL", fake.lookups.back());

    FakePropertySource textFails;
    textFails.set("KOVIT.TDOEDGE", "rise");
    // Here the property is found and fetching its text fails, which is a separate path from a
    // failing lookup.
    textFails.failText["KOVIT.TDOEDGE"] = -7002;
    GeneralOptions options;
    EXPECT_EQ(-7002, readOptionBlock(readGeneralOptions, textFails.context(), textFails.table(), &options));
}

}  // namespace
}  // namespace morlo
