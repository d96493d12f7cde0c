// The IEEE 1149.7 option block read through the fake property source.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "config/dot7_options.h"
#include "morlo/result_codes.h"
#include "support/fake_property_source.h"

namespace morlo {
namespace {

using test::FakePropertySource;

// Same route as for the clock options, with the reader for this block. The source keeps its log of
// lookups, which the order test compares.
std::int32_t parseWith(FakePropertySource &source, Dot7Options *block) {
    return readOptionBlock(readDot7Options, source.context(), source.table(), block);
}

// An empty list still means an existing node, so the defaults are applied. A missing node needs a
// source of its own.
std::int32_t parseProperties(const std::vector<std::pair<std::string, std::string>> &properties, Dot7Options *block) {
    FakePropertySource source;
    for (const auto &p : properties) source.set(p.first, p.second);
    return parseWith(source, block);
}

TEST(Dot7Options, MissingNodeAndEmptyNodeDiffer) {
    FakePropertySource missing;
    missing.ownNodeExists = false;
    Dot7Options initial;
    ASSERT_EQ(MRL_SUCCESS, parseWith(missing, &initial));
    // Without a node the block keeps its initial values, which differ from the defaults: no
    // frequency setting, a flush of 16384 instead of 2048, and a usage of 0, while the usage
    // keywords start at 1.
    EXPECT_EQ(NoClockSetting, initial.dtsFrequency);
    EXPECT_EQ(16384u, initial.tsFlush);
    EXPECT_EQ(0u, initial.dtsUsage);
    EXPECT_EQ(0, initial.present);

    Dot7Options absent;
    ASSERT_EQ(MRL_SUCCESS, parseProperties({}, &absent));
    EXPECT_EQ(1, absent.present);
    EXPECT_EQ(DtsDefaultFrequency, absent.dtsFrequency);
    EXPECT_EQ(2048u, absent.tsFlush);
    EXPECT_EQ(1u, absent.dtsUsage);
    EXPECT_EQ(DtsAutomatic, absent.dtsType);
    EXPECT_EQ(64u, absent.dtsFlush);
    EXPECT_EQ(1u, absent.dtsProgram);
    // The two edges have opposite defaults: rising for the input, falling for the output.
    EXPECT_EQ(0, absent.dtsEdgeInFalling);
    EXPECT_EQ(1, absent.dtsEdgeOutFalling);
    EXPECT_EQ(0, absent.dtsLinkDelayPredict);  // automatic adapter
    EXPECT_EQ(FormatJscan0, absent.tsFormat);
    EXPECT_EQ(1u, absent.tsClockWidth);
}

// Every keyword of the block, whole, against the number the library stores.
TEST(Dot7Options, KeywordsAndTheirNumbers) {
    using D = Dot7Options;
    // Numbers start at 1, and "default" shares its number with a named keyword. The formats jump
    // from 1 to 5 because the numbers between have no accepted keyword in this table. "DTS_A"
    // shows that case is ignored and that a prefix is enough.
    const struct {
        const char *property;
        const char *keyword;
        std::uint32_t D::*field;
        std::uint32_t number;
    } cases[] = {
        {"DOT7.DTS_USAGE", "default", &D::dtsUsage, 1},
        {"DOT7.DTS_USAGE", "nothing", &D::dtsUsage, 1},
        {"DOT7.DTS_USAGE", "ignore", &D::dtsUsage, 2},
        {"DOT7.DTS_USAGE", "enable", &D::dtsUsage, 3},
        {"DOT7.DTS_TYPE", "automatic", &D::dtsType, 1},
        {"DOT7.DTS_TYPE", "double_decker", &D::dtsType, 2},
        {"DOT7.DTS_TYPE", "single_decker", &D::dtsType, 3},
        {"DOT7.DTS_TYPE", "probe_alpha", &D::dtsType, 4},
        {"DOT7.DTS_TYPE", "probe_beta", &D::dtsType, 5},
        {"DOT7.DTS_TYPE", "probe_gamma", &D::dtsType, 6},
        {"DOT7.DTS_TYPE", "probe_delta", &D::dtsType, 7},
        {"DOT7.DTS_TYPE", "probe_epsilon", &D::dtsType, 8},
        {"DOT7.DTS_PROGRAM", "default", &D::dtsProgram, 1},
        {"DOT7.DTS_PROGRAM", "emulator", &D::dtsProgram, 1},
        {"DOT7.DTS_PROGRAM", "ts_tclko", &D::dtsProgram, 2},
        {"DOT7.DTS_PROGRAM", "ts_tclkr", &D::dtsProgram, 3},
        {"DOT7.DTS_PROGRAM", "ts_adaptive", &D::dtsProgram, 4},
        {"DOT7.DTS_PROGRAM", "dts_specific", &D::dtsProgram, 5},
        {"DOT7.DTS_PROGRAM", "dts_adaptive", &D::dtsProgram, 6},
        {"DOT7.DTS_PROGRAM", "DTS_A", &D::dtsProgram, 6},
        {"DOT7.TS_TOPOLOGY", "default", &D::tsTopology, 1},
        {"DOT7.TS_TOPOLOGY", "single", &D::tsTopology, 1},
        {"DOT7.TS_TOPOLOGY", "series", &D::tsTopology, 2},
        {"DOT7.TS_TOPOLOGY", "star2", &D::tsTopology, 3},
        {"DOT7.TS_TOPOLOGY", "star4", &D::tsTopology, 4},
        {"DOT7.TS_TOPOLOGY", "mixed", &D::tsTopology, 5},
        {"DOT7.TS_TOPOLOGY", "automatic", &D::tsTopology, 6},
        {"DOT7.TS_PIN_WIDTH", "default", &D::tsPinWidth, 1},
        {"DOT7.TS_PIN_WIDTH", "all_four", &D::tsPinWidth, 1},
        {"DOT7.TS_FORMAT", "default", &D::tsFormat, 1},
        {"DOT7.TS_FORMAT", "jscan0", &D::tsFormat, 1},
        {"DOT7.TS_FORMAT", "mscan", &D::tsFormat, 5},
        {"DOT7.TS_FORMAT", "oscan0", &D::tsFormat, 6},
        {"DOT7.TS_FORMAT", "oscan1", &D::tsFormat, 7},
        {"DOT7.TS_FORMAT", "oscan2", &D::tsFormat, 8},
        {"DOT7.TS_FORMAT", "oscan3", &D::tsFormat, 9},
        {"DOT7.TS_FORMAT", "oscan4", &D::tsFormat, 10},
        {"DOT7.TS_FORMAT", "oscan5", &D::tsFormat, 11},
        {"DOT7.TS_FORMAT", "oscan6", &D::tsFormat, 12},
        {"DOT7.TS_FORMAT", "oscan7", &D::tsFormat, 13},
        {"DOT7.TS_CLK_WIDTH", "default", &D::tsClockWidth, 1},
        {"DOT7.TS_CLK_WIDTH", "0.5", &D::tsClockWidth, 1},
        {"DOT7.TS_CLK_WIDTH", "1.0", &D::tsClockWidth, 2},
        {"DOT7.TS_CLK_WIDTH", "1.5", &D::tsClockWidth, 3},
        {"DOT7.TS_CLK_WIDTH", "2.0", &D::tsClockWidth, 4},
    };
    for (const auto &c : cases) {
        // Names the property and keyword in any failure of this round, which the bare numbers
        // would not show.
        SCOPED_TRACE(std::string(c.property) + " " + c.keyword);
        FakePropertySource source;
        source.set(c.property, c.keyword);
        Dot7Options block;
        ASSERT_EQ(MRL_SUCCESS, parseWith(source, &block));
        EXPECT_EQ(c.number, block.*c.field);
    }
    // Two pins, with a format that allows them.
    FakePropertySource source;
    // This keyword cannot stand in the table above: set alone it meets the default format, jscan0,
    // which does not allow two pins.
    source.set("DOT7.TS_PIN_WIDTH", "only_two");
    source.set("DOT7.TS_FORMAT", "oscan1");
    Dot7Options block;
    ASSERT_EQ(MRL_SUCCESS, parseWith(source, &block));
    EXPECT_EQ(2u, block.tsPinWidth);
}

TEST(Dot7Options, FullConfigurationIsReadInOrder) {
    FakePropertySource source;
    // The list is both the input and the expected order of lookups, so its rows must stay in the
    // order in which the reader asks for them.
    const std::vector<std::pair<std::string, std::string>> properties = {
        {"DOT7.DTS_USAGE", "enable"},
        {"DOT7.DTS_TYPE", "probe_gamma"},
        {"DOT7.DTS_FLUSH", "128"},
        {"DOT7.DTS_PROGRAM", "dts_s"},
        {"DOT7.DTS_FREQUENCY", "12.5"},
        {"DOT7.DTS_LINKDLY", "-2"},
        {"DOT7.DTS_EDGE_IN", "fall"},
        {"DOT7.DTS_EDGE_OUT", "rise"},
        {"DOT7.DTS_END_ONCE", "4"},
        {"DOT7.DTS_END_MANY", "default"},
        {"DOT7.TS_TOPOLOGY", "star4"},
        {"DOT7.TS_FLUSH", "d"},
        {"DOT7.TS_PIN_WIDTH", "only_two"},
        {"DOT7.TS_LINKDLY", "p"},
        {"DOT7.TS_FORMAT", "oscan1"},
        {"DOT7.TS_CID", "15"},
        {"DOT7.TS_READY", "3"},
        {"DOT7.TS_DELAY", "default"},
        {"DOT7.TS_CLK_WIDTH", "1.5"},
        {"DOT7.TS_EDGE", "f"},
    };
    for (const auto &p : properties) source.set(p.first, p.second);
    Dot7Options block;
    ASSERT_EQ(MRL_SUCCESS, parseWith(source, &block));
    std::vector<std::string> expected;
    for (const auto &p : properties) expected.push_back(p.first);
    // An exact match over all 20 names, so a property that is skipped, repeated or read out of
    // turn fails here.
    EXPECT_EQ(expected, source.lookups);

    EXPECT_EQ(DtsUsageEnable, block.dtsUsage);
    EXPECT_EQ(DtsProbeGamma, block.dtsType);
    EXPECT_EQ(128u, block.dtsFlush);
    // "dts_s" is short for dts_specific, number 5.
    EXPECT_EQ(5u, block.dtsProgram);
    // 12.5 MHz is 2^3 * (1 + 36/64).
    EXPECT_EQ(packClock(3, 36), block.dtsFrequency);
    EXPECT_EQ(-2, block.dtsLinkDelaySigned);
    EXPECT_EQ(1, block.dtsLinkDelaySignedGiven);
    // A numeric delay switches prediction off, even though the named adapter type would turn it on
    // by itself.
    EXPECT_EQ(0, block.dtsLinkDelayPredict);
    EXPECT_EQ(1, block.dtsEdgeInFalling);
    EXPECT_EQ(0, block.dtsEdgeOutFalling);
    EXPECT_EQ(4u, block.dtsEndOnce);
    // "default" stores 0, and only the Given flag tells it from a property that is absent.
    EXPECT_EQ(0u, block.dtsEndMany);
    EXPECT_EQ(1, block.dtsEndManyGiven);
    EXPECT_EQ(4u, block.tsTopology);
    EXPECT_EQ(2048u, block.tsFlush);
    EXPECT_EQ(2u, block.tsPinWidth);
    EXPECT_EQ(1, block.tsLinkDelayPredict);
    // "p" asks for prediction and carries no number, so neither value counts as given.
    EXPECT_EQ(0, block.tsLinkDelaySignedGiven);
    EXPECT_EQ(7u, block.tsFormat);
    EXPECT_EQ(15, block.tsCid);
    EXPECT_EQ(3, block.tsReady);
    EXPECT_EQ(0, block.tsDelay);
    EXPECT_EQ(1, block.tsDelayGiven);
    EXPECT_EQ(3u, block.tsClockWidth);
    EXPECT_EQ(1, block.tsEdgeFalling);
}

TEST(Dot7Options, LinkDelayPrediction) {
    // An absent or default delay follows the adapter type: predicted for a named type, not for
    // automatic. "p" forces prediction on and "s" turns it off. A number turns it off too, and its
    // sign picks the field: "-3" and "+3" go to the signed one, "9" to the unsigned one.
    const struct {
        const char *type;   // nullptr: absent (automatic)
        const char *delay;  // DOT7.TS_LINKDLY, nullptr: absent
        std::uint8_t predict;
        std::int32_t signedValue;
        std::uint32_t unsignedValue;
        std::uint8_t signedGiven, unsignedGiven;
    } cases[] = {
        {"automatic", nullptr, 0, 0, 0, 0, 0},   {"double_decker", nullptr, 1, 0, 0, 0, 0},
        {"automatic", "default", 0, 0, 0, 0, 0}, {"automatic", "p", 1, 0, 0, 0, 0},
        {"double", "def", 1, 0, 0, 0, 0},        {"double", "s", 0, 0, 0, 0, 0},
        {nullptr, "p", 1, 0, 0, 0, 0},           {nullptr, "-3", 0, -3, 0, 1, 0},
        {"double", "+3", 0, 3, 0, 1, 0},         {"double", "9", 0, 0, 9, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type ? c.type : "(no type)") + " / " + (c.delay ? c.delay : "(no delay)"));
        // Only entries that are not null are set, so that an absent property is really absent and
        // not an empty text.
        std::vector<std::pair<std::string, std::string>> properties;
        if (c.type != nullptr) properties.emplace_back("DOT7.DTS_TYPE", c.type);
        if (c.delay != nullptr) properties.emplace_back("DOT7.TS_LINKDLY", c.delay);
        Dot7Options block;
        ASSERT_EQ(MRL_SUCCESS, parseProperties(properties, &block));
        EXPECT_EQ(c.predict, block.tsLinkDelayPredict);
        EXPECT_EQ(c.signedValue, block.tsLinkDelaySigned);
        EXPECT_EQ(c.unsignedValue, block.tsLinkDelayUnsigned);
        EXPECT_EQ(c.signedGiven, block.tsLinkDelaySignedGiven);
        EXPECT_EQ(c.unsignedGiven, block.tsLinkDelayUnsignedGiven);
        // The probe side, absent, follows the adapter kind alone.
        EXPECT_EQ(c.type != nullptr && std::string(c.type) != "automatic" ? 1 : 0, block.dtsLinkDelayPredict);
    }
}

TEST(Dot7Options, ValueChecks) {
    // Limits are probed from both sides where possible: a TS_CID of 15 passes and 16 fails. Two
    // pins are accepted with mscan and the oscan formats but not with jscan0, whether given or by
    // default, and sscan2 is refused even with two pins. DTS_TYPE has no "default", and
    // DTS_FREQUENCY refuses "max" but takes "MAXIMUM", unlike the clock block's frequency, which
    // accepts the short form.
    const struct {
        std::vector<std::pair<std::string, std::string>> properties;
        std::int32_t code;
    } cases[] = {
        {{{"DOT7.TS_CID", "15"}}, MRL_SUCCESS},
        {{{"DOT7.TS_CID", "16"}}, MRL_BAD_VALUE},
        {{{"DOT7.TS_READY", "4"}}, MRL_BAD_VALUE},
        {{{"DOT7.TS_DELAY", "4"}}, MRL_BAD_VALUE},
        {{{"DOT7.TS_CID", "300"}}, MRL_BAD_VALUE},  // not a byte
        {{{"DOT7.TS_FORMAT", "oscan1"}, {"DOT7.TS_PIN_WIDTH", "only_two"}}, MRL_SUCCESS},
        {{{"DOT7.TS_FORMAT", "mscan"}, {"DOT7.TS_PIN_WIDTH", "only"}}, MRL_SUCCESS},
        {{{"DOT7.TS_FORMAT", "jscan0"}, {"DOT7.TS_PIN_WIDTH", "only_two"}}, MRL_BAD_VALUE},
        {{{"DOT7.TS_PIN_WIDTH", "only_two"}}, MRL_BAD_VALUE},
        {{{"DOT7.TS_FORMAT", "jscan0"}}, MRL_SUCCESS},
        {{{"DOT7.TS_FORMAT", "jscan1"}}, MRL_BAD_VALUE},
        {{{"DOT7.TS_FORMAT", "sscan2"}}, MRL_BAD_VALUE},
        {{{"DOT7.TS_FORMAT", "sscan2"}, {"DOT7.TS_PIN_WIDTH", "only_two"}}, MRL_BAD_VALUE},
        {{{"DOT7.TS_FORMAT", "oscan8"}}, MRL_BAD_VALUE},
        {{{"DOT7.TS_FORMAT", "sscan0"}}, MRL_BAD_VALUE},
        {{{"DOT7.TS_FORMAT", "oscan7"}, {"DOT7.TS_PIN_WIDTH", "only_two"}}, MRL_SUCCESS},
        {{{"DOT7.TS_FORMAT", "oscan0"}, {"DOT7.TS_PIN_WIDTH", "only_two"}}, MRL_SUCCESS},
        {{{"DOT7.DTS_TYPE", "default"}}, MRL_BAD_VALUE},
        {{{"DOT7.DTS_FREQUENCY", "max"}}, MRL_BAD_VALUE},
        {{{"DOT7.DTS_FREQUENCY", "MAXIMUM"}}, MRL_SUCCESS},
        {{{"DOT7.DTS_FREQUENCY", "0.00000000000000000000000000000000001Hz"}}, MRL_BAD_VALUE},
        {{{"DOT7.DTS_USAGE", "x"}}, MRL_BAD_VALUE},
        {{{"DOT7.DTS_FLUSH", "lots"}}, MRL_BAD_VALUE},
        {{{"DOT7.DTS_LINKDLY", "sometimes"}}, MRL_BAD_VALUE},
        {{{"DOT7.DTS_EDGE_OUT", "x"}}, MRL_BAD_VALUE},
        {{{"DOT7.TS_CLK_WIDTH", "3.0"}}, MRL_BAD_VALUE},
    };
    // The message below reads the first property of the row, so each row needs at least one.
    for (const auto &c : cases) {
        Dot7Options block;
        EXPECT_EQ(c.code, parseProperties(c.properties, &block))
            << c.properties.front().first << " " << c.properties.front().second;
    }
}

TEST(Dot7Options, KeywordValues) {
    // The clock widths are matched as text and not as numbers: "0" is a prefix of "0.5" and gives
    // 1, and "1" fits both "1.0" and "1.5" and gives the first, 2. In the same way "s" selects
    // single, and "se" is needed to reach series.
    const struct {
        const char *name;
        const char *text;
        // Points at the field that the property fills, so that one loop can serve fields of the
        // same type.
        std::uint32_t Dot7Options::*field;
        std::uint32_t expected;
    } cases[] = {
        {"DOT7.TS_CLK_WIDTH", "1", &Dot7Options::tsClockWidth, 2},
        {"DOT7.TS_CLK_WIDTH", "1.5", &Dot7Options::tsClockWidth, 3},
        {"DOT7.TS_CLK_WIDTH", "0", &Dot7Options::tsClockWidth, 1},
        {"DOT7.TS_TOPOLOGY", "s", &Dot7Options::tsTopology, 1},
        {"DOT7.TS_TOPOLOGY", "se", &Dot7Options::tsTopology, 2},
        {"DOT7.DTS_USAGE", "i", &Dot7Options::dtsUsage, DtsUsageIgnore},
        {"DOT7.DTS_TYPE", "probe_e", &Dot7Options::dtsType, DtsProbeEpsilon},
        {"DOT7.DTS_FREQUENCY", "adaptive", &Dot7Options::dtsFrequency, ClockAdaptive},
        {"DOT7.TS_FORMAT", "default", &Dot7Options::tsFormat, 1},
        {"DOT7.TS_FORMAT", "jscan0", &Dot7Options::tsFormat, 1},
        {"DOT7.TS_FORMAT", "mscan", &Dot7Options::tsFormat, 5},
        {"DOT7.TS_FORMAT", "oscan0", &Dot7Options::tsFormat, 6},
        {"DOT7.TS_FORMAT", "oscan1", &Dot7Options::tsFormat, 7},
        {"DOT7.TS_FORMAT", "oscan2", &Dot7Options::tsFormat, 8},
        {"DOT7.TS_FORMAT", "oscan3", &Dot7Options::tsFormat, 9},
        {"DOT7.TS_FORMAT", "oscan4", &Dot7Options::tsFormat, 10},
        {"DOT7.TS_FORMAT", "oscan5", &Dot7Options::tsFormat, 11},
        {"DOT7.TS_FORMAT", "oscan6", &Dot7Options::tsFormat, 12},
        {"DOT7.TS_FORMAT", "oscan7", &Dot7Options::tsFormat, 13},
    };
    for (const auto &c : cases) {
        // Each case gets its own block, since a value left from the row before could match by
        // chance.
        Dot7Options block;
        ASSERT_EQ(MRL_SUCCESS, parseProperties({{c.name, c.text}}, &block)) << c.name << " " << c.text;
        EXPECT_EQ(c.expected, block.*c.field) << c.name << " " << c.text;
    }
}

}  // namespace
}  // namespace morlo
