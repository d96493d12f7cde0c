// Switching the TS to its configured settings and format, and back.
#include "base/scan_format.h"
#include "dot7/mode_format.h"
#include "dot7_fixture.h"

namespace morlo::test {
namespace {

// Both masks apply to read-back value 2. In the cases below PinsSwapped counts only together with
// PinsReported: on its own it leads to no pin command.
constexpr std::uint32_t PinsReported = 1u << 25;
constexpr std::uint32_t PinsSwapped = 1u << 26;

class ConfigureTsTest : public Dot7Test {
protected:
    // The clock width shows how these values reach the target: 3 goes out as command(2, 6), where
    // the default settings send command(2, 4).
    ConfigureTsTest() {
        handle.dot7.tsReady = 2;
        handle.dot7.tsDelay = 1;
        handle.dot7.tsClockWidth = 3;
        handle.dot7.tsCid = 5;
        handle.dot7.tsFormat = 7;  // oscan1: formatCode 9, divisor 6
        handle.dot7.tsPinWidth = 2;
    }

    // Expected ahead of the first command with either kind of settings. The end delays are read
    // before o0 m0 replaces them, because tail() has to put the old ones back.
    static Calls head() {
        return Calls{"GetEndDelays", "SetEndDelays o0 m0", "MoveTo x1 s2"} + flush(64) + level(2, 64);
    }
    // A round makes six ScanInOut calls, so a test can count rounds instead of comparing whole
    // sequences.
    static Calls readBackRound() { return level(2, 64) + readBacks() + flush(64); }
    // Belongs to a successful run. The failing runs below stop before these calls, which leaves
    // the end delays at o0 m0.
    static Calls tail() { return Calls{"MoveTo x1 s2", "ScanFill e1 r1 x1 s2 n2048 fill1", "SetEndDelays o7 m9"}; }

    // The whole enabled sequence for the fixture's options, format oscan1.
    static Calls enabled(const Calls &pinCommand, bool secondRound) {
        // MScan, command(3, 16), goes out before the read-back, and the pin command has to follow
        // the read-back because it is chosen from the value read. The configured format comes
        // after both, as command(3, 9) for format 7.
        return head() + command(0, 10) + command(0, 13) + command(1, 1) + command(2, 6) + flush(64) + level(2, 64) +
               command(3, 16) + command(0, 6) + command(6, 21) + command(0, 4) + command(7, 21) + flush(64) +
               readBackRound() + level(2, 64) + pinCommand + command(3, 9) + flush(64) +
               (secondRound ? readBackRound() : Calls{}) + tail();
    }
};

// The divisor and the format-command operand of every format code: jscan0
// to jscan3 (1 to 4), mscan (5), oscan0 to oscan7 (6 to 13), sscan0 to
// sscan3 (14 to 17), and codes outside the list.
TEST(ScanFormatTable, DivisorAndCodeOfEveryFormat) {
    struct Row {
        std::uint32_t format;
        unsigned divisor, code;
    };
    // Code 255 stands for "no operand", since 0 is a real one (format 1). Format 5 gives operand
    // 16 and format 7 gives 9, the numbers in the two format commands of enabled().
    const Row rows[] = {
        {0, 0, 255},  {1, 0, 0},    {2, 0, 1},    {3, 0, 2},    {4, 0, 3},    {5, 20, 16},   {6, 16, 8},
        {7, 6, 9},    {8, 6, 10},   {9, 4, 11},   {10, 16, 12}, {11, 6, 13},  {12, 6, 14},   {13, 4, 15},
        {14, 0, 255}, {15, 0, 255}, {16, 0, 255}, {17, 0, 255}, {18, 0, 255}, {255, 0, 255},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(formatDivisor(row.format), row.divisor) << row.format;
        EXPECT_EQ(formatCode(row.format), row.code) << row.format;
    }
}

TEST_F(ConfigureTsTest, EnablePutsTheConfiguredSettingsAndFormatInForce) {
    fake.readBackValues[2] = PinsReported | PinsSwapped;
    ASSERT_EQ(configureTsFormat(&handle, &handle.dot7, TsSettings::Configured), 0);
    EXPECT_EQ(fake.texts(), enabled(command(2, 9), false));  // no second round: two pins and a divisor
    EXPECT_EQ(handle.tsFormat, 7u);
}

TEST_F(ConfigureTsTest, WithoutEnableTheTsGetsItsDefaultsAndJscan0) {
    // Starting from format 7 makes the final jscan0 a real change, and the edge setting and pin
    // width 2 must have no effect on the commands.
    handle.tsFormat = 7;
    handle.dot7.tsEdgeFalling = 1;
    fake.readBackValues[2] = PinsReported | PinsSwapped;
    ASSERT_EQ(configureTsFormat(&handle, &handle.dot7, TsSettings::Defaults), 0);
    // There is no MScan step here: command(3, 0) selects jscan0 directly. That format has divisor
    // 0, so a second read-back round follows it.
    const Calls expected = head() + command(0, 8) + command(0, 12) + command(1, 0) + command(2, 4) + flush(64) +
                           readBackRound() + level(2, 64) + command(2, 8) + command(3, 0) + flush(64) +
                           readBackRound() + tail();
    EXPECT_EQ(fake.texts(), expected);
    EXPECT_EQ(handle.tsFormat, FormatJscan0);
}

TEST_F(ConfigureTsTest, PinCommandFollowsPinWidthAndTheSwappedBit) {
    const struct {
        std::uint32_t pinWidth;
        std::uint32_t readBack2;
        // Width 1 gives operand 9 and width 2 gives 10, and the swapped bit exchanges the two.
        // Width 3 gives 8.
        int part2;  // -1: no pin command
    } cases[] = {
        {1, PinsReported, 9},  {1, PinsReported | PinsSwapped, 10},
        {2, PinsReported, 10}, {2, PinsReported | PinsSwapped, 9},
        {3, PinsReported, 8},  {1, PinsSwapped, -1},
    };
    for (const auto &entry : cases) {
        handle.dot7.tsPinWidth = entry.pinWidth;
        fake.readBackValues[2] = entry.readBack2;
        fake.clearCalls();
        ASSERT_EQ(configureTsFormat(&handle, &handle.dot7, TsSettings::Configured), 0);
        const Calls pinCommand = entry.part2 < 0 ? Calls{} : command(2, static_cast<unsigned>(entry.part2));
        // Format 7 has a divisor, so the second round depends on the width alone here and is
        // expected for width 1.
        EXPECT_EQ(fake.texts(), enabled(pinCommand, entry.pinWidth == 1))
            << "width " << entry.pinWidth << " value 0x" << std::hex << entry.readBack2;
    }
}

TEST_F(ConfigureTsTest, FourPinsOrNoDivisorGetASecondReadBackRound) {
    const struct {
        std::uint32_t pinWidth, format;
        // Width 1 gets the second round with a divisor (format 7: 6) and without one (format 1:
        // 0). Width 2 with divisor 20 or 15 stops after the first round.
        bool second;
    } cases[] = {{1, 7, true}, {2, 5, false}, {2, 13, false}, {1, 1, true}};
    for (const auto &entry : cases) {
        handle.dot7.tsPinWidth = entry.pinWidth;
        handle.dot7.tsFormat = entry.format;
        fake.clearCalls();
        ASSERT_EQ(configureTsFormat(&handle, &handle.dot7, TsSettings::Configured), 0);
        EXPECT_EQ(fake.count(AdapterSlot::ScanInOut), entry.second ? 12u : 6u)
            << "width " << entry.pinWidth << " format " << entry.format;
    }
}

TEST_F(ConfigureTsTest, AClockWidthOutsideOneToFourFailsBeforeItsCommand) {
    // An adaptive clock program makes the fallback visible: on failure a ProgramClock call carries
    // the beginning value 0x310.
    handle.clock.program = ProgramAdaptive;
    handle.clock.beginning = 0x0310;
    for (std::uint32_t width : {0u, 5u}) {
        handle.dot7.tsClockWidth = width;
        fake.clearCalls();
        // The width is checked only when its turn comes, so the three commands before it have
        // already gone out, and the end delays are not restored.
        EXPECT_EQ(configureTsFormat(&handle, &handle.dot7, TsSettings::Configured), MRL_BAD_VALUE);
        EXPECT_EQ(fake.texts(),
                  head() + command(0, 10) + command(0, 13) + command(1, 1) + Calls{"ProgramClock 4 0x310"});
    }
    // The width is still 5 from the last pass of the loop.
    fake.clearCalls();
    EXPECT_EQ(configureTsFormat(&handle, &handle.dot7, TsSettings::Defaults), 0);  // not checked for the defaults
}

TEST_F(ConfigureTsTest, AFailureAfterMscanLeavesFormatFiveAndNoRestore) {
    // The first ScanInOut belongs to the read-back round, which runs after the MScan command and
    // before the configured format.
    fake.failOn(AdapterSlot::ScanInOut, -71);
    EXPECT_EQ(configureTsFormat(&handle, &handle.dot7, TsSettings::Configured), -71);
    EXPECT_EQ(handle.tsFormat, FormatMscan);
    EXPECT_EQ(fake.texts(AdapterSlot::SetEndDelays), (Calls{"SetEndDelays o0 m0"}));
    EXPECT_EQ(fake.count(AdapterSlot::ProgramClock), 0u);  // automatic program: nothing to fall back to
}

TEST_F(ConfigureTsTest, TheHandleTakesAFormatOnlyOnceItsCommandIsThrough) {
    // This list must match the real run call for call: an extra pin command, for example, would
    // shift the number of the fill that belongs to command(3, 9).
    const Calls all = enabled({}, false);
    // The number of the ScanFill that shifts part two of the format command (3, part2).
    const auto partTwoOfFormatCommand = [&all](unsigned part2) {
        const Calls parts = command(3, part2);
        unsigned fills = 0;
        for (std::size_t i = 0; i < all.size(); ++i) {
            fills += all[i].rfind("ScanFill", 0) == 0 ? 1 : 0;
            if (i > 0 && all[i - 1] == parts[0] && all[i] == parts[1]) return fills;
        }
        return 0u;
    };
    const std::pair<unsigned, std::uint32_t> cases[] = {
        {16, FormatJscan0},  // the MScan command failed: the format in force stays
        {9, FormatMscan},    // the oscan1 command failed: MScan stays
    };
    for (const auto &[part2, format] : cases) {
        handle.tsFormat = FormatJscan0;
        // Drops the failure set up by the previous pass, which could otherwise stop this run at
        // the wrong fill.
        fake.clearScripts();
        fake.clearCalls();
        const unsigned nth = partTwoOfFormatCommand(part2);
        ASSERT_NE(nth, 0u);
        fake.failOn(AdapterSlot::ScanFill, -72, nth);
        EXPECT_EQ(configureTsFormat(&handle, &handle.dot7, TsSettings::Configured), -72)
            << "command (3, " << part2 << ")";
        EXPECT_EQ(handle.tsFormat, format) << "command (3, " << part2 << ")";
    }
}

TEST_F(ConfigureTsTest, KindSevenHearsEveryCommand) {
    handle.dtsType = DtsProbeDelta;
    ASSERT_EQ(configureTsFormat(&handle, &handle.dot7, TsSettings::Defaults), 0);
    const Calls notified = fake.texts(AdapterSlot::Dot7Notify);
    Calls expected;
    // The second number holds part one shifted left by eight bits plus part two: command(2, 4) is
    // heard as 0x204. The six read-backs appear as 0x900 to 0x905, once per round. This test does
    // not set PinsReported, and no pin command (0x208) is expected.
    for (unsigned part2 : {8u, 12u}) expected.push_back(text("Dot7Notify 0x1000 0x%x", part2));
    expected.push_back("Dot7Notify 0x1000 0x100");
    expected.push_back("Dot7Notify 0x1000 0x204");
    for (unsigned index = 0; index < 6; ++index) expected.push_back(text("Dot7Notify 0x1000 0x%x", 0x900 | index));
    expected.push_back("Dot7Notify 0x1000 0x300");
    for (unsigned index = 0; index < 6; ++index) expected.push_back(text("Dot7Notify 0x1000 0x%x", 0x900 | index));
    EXPECT_EQ(notified, expected);
}

// Both pointers are checked before the adapter is used, so a refused call leaves no trace on it.
TEST_F(ConfigureTsTest, RefusesNullArguments) {
    EXPECT_EQ(configureTsFormat(nullptr, &handle.dot7, TsSettings::Configured), MRL_BAD_ARGUMENT);
    EXPECT_EQ(configureTsFormat(&handle, nullptr, TsSettings::Configured), MRL_BAD_ARGUMENT);
    EXPECT_TRUE(fake.calls.empty());
}

}  // namespace
}  // namespace morlo::test
