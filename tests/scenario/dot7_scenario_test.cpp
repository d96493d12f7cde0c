// Slots 4, 6, 7 and 5 of the real library (connect the IEEE 1149.7 adapter,
// then the target, then disconnect both) on boards with an adapter of kind 2
// and of kind 3.
#include <gtest/gtest.h>

#include <vector>

#include "scenario_session.h"

namespace morlo::scenario {
namespace {

// Runs the slots in a fixed order (connect adapter, connect target, disconnect target, disconnect
// adapter) and checks the simulated board between the calls. dot7Board sets the starting state,
// and the checks after disconnecting compare with it or with the simulator's power-up constants.
// The first test follows register reads, formats and clock settings, the second follows the link
// delay through the four steps, and the third covers an adapter that learns of commands without
// register accesses.
constexpr uint32_t LinkDelayStart = 4;

sim::BoardDescription dot7Board(uint32_t kind) {
    sim::BoardDescription board;
    board.devices.resize(2);
    board.devices[0].irLength = 5;
    board.devices[1].irLength = 8;
    board.dtsKind = kind;
    // The range 0 to 15 leaves room for the highest delay these tests reach, 4 + 3 = 7.
    board.linkDelayMinimum = 0;
    board.linkDelayMaximum = 15;
    board.linkDelayStart = LinkDelayStart;
    board.endDelayOnce = 2;
    board.endDelayMany = 6;
    return board;
}

// The kind goes to the board and the two keywords to the property source, so a row must pair a
// keyword with a kind the library accepts for it.
struct Dot7Case {
    uint32_t kind;
    const char *typeKeyword;
    const char *programKeyword;
    uint8_t clockSource;  // register 4 for that program on that kind
};

// Registers 0 to 9 and then 7 again: what identifying the adapter reads.
bool identified(const sim::Dot7Adapter &dts, std::size_t from) {
    // Writes are skipped, but the reads must match in order and number, so one extra register read
    // after `from` makes this false.
    std::vector<uint8_t> reads;
    for (std::size_t i = from; i < dts.accesses().size(); ++i)
        if (dts.accesses()[i].read) reads.push_back(dts.accesses()[i].reg);
    const std::vector<uint8_t> identification = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 7};
    return reads == identification;
}

TEST(Dot7Scenario, ConnectAndDisconnectAdapterAndTarget) {
    const std::vector<Dot7Case> cases = {
        {2, "double_decker", "dts_specific", 4},
        {3, "single_decker", "dts_adaptive", 5},
        {3, "automatic", "emulator", 0},
    };
    for (const Dot7Case &c : cases) {
        SCOPED_TRACE(std::string(c.typeKeyword) + " / " + c.programKeyword);
        // Each case gets its own board and handle, and the Session destructor deletes the handle
        // before the next case starts.
        Session session(dot7Board(c.kind), {{"DOT7.DTS_USAGE", "enable"},
                                            {"DOT7.DTS_TYPE", c.typeKeyword},
                                            {"DOT7.DTS_PROGRAM", c.programKeyword},
                                            {"DOT7.DTS_FREQUENCY", "12.5MHz"},
                                            {"DOT7.TS_FORMAT", "oscan1"}});
        ASSERT_TRUE(session.ready()) << "open result " << session.openResult;
        const sim::ScanController &board = session.board;

        ASSERT_EQ(session.run(MRL_SLOT_CONNECT_DTS), MRL_SUCCESS);
        EXPECT_TRUE(identified(board.dts(), 0));
        EXPECT_EQ(board.dts().divider(), 3);     // 12.5 MHz: 100 MHz / 8 less a sixteenth
        EXPECT_EQ(board.dts().edgeIn(), 0x80);   // rising input edge
        EXPECT_EQ(board.dts().edgeOut(), 0x20);  // falling output edge
        ASSERT_EQ(session.run(MRL_SLOT_CONNECT_TS), MRL_SUCCESS);
        EXPECT_EQ(board.dts().clockSource(), c.clockSource);
        EXPECT_EQ(board.ts()->format(), 7u);  // OScan1
        ASSERT_FALSE(board.ts()->readBacks().empty());
        // These are the values dot7Board set, so connecting must end with the end delays as it
        // found them.
        EXPECT_EQ(board.endDelayOnce(), 2u);
        EXPECT_EQ(board.endDelayMany(), 6u);

        // Counted before both disconnect slots, so a register read made while disconnecting the
        // target would also count against the identification expected below.
        const std::size_t beforeDisconnect = board.dts().accesses().size();
        ASSERT_EQ(session.run(MRL_SLOT_DISCONNECT_TS), MRL_SUCCESS);
        EXPECT_EQ(board.ts()->format(), sim::TsPowerUpFormat);
        ASSERT_EQ(session.run(MRL_SLOT_DISCONNECT_DTS), MRL_SUCCESS);
        EXPECT_TRUE(identified(board.dts(), beforeDisconnect));
        EXPECT_EQ(board.dts().divider(), sim::DtsPowerUpDivider);
        EXPECT_EQ(board.dts().clockSource(), sim::DtsPowerUpClockSource);
        EXPECT_EQ(board.linkDelay(), LinkDelayStart);
        EXPECT_EQ(board.endDelayOnce(), 2u);
        EXPECT_TRUE(board.failureReports().empty());
    }
}

// The predicted link delays: +3 for the adapter of kinds 2 and 3, -1 for a
// target format with a clock divisor; both taken back on disconnect.
TEST(Dot7Scenario, PredictedLinkDelaysAreAppliedAndTakenBack) {
    // The delay goes 4, 7, 6, 7, 4 over the four slots. Checking after each one shows which step
    // applied or took back its part; the final value alone would also pass if no step changed
    // anything.
    Session session(dot7Board(2),
                    {{"DOT7.DTS_USAGE", "enable"}, {"DOT7.DTS_TYPE", "double_decker"}, {"DOT7.TS_FORMAT", "oscan1"}});
    ASSERT_TRUE(session.ready()) << "open result " << session.openResult;
    ASSERT_EQ(session.run(MRL_SLOT_CONNECT_DTS), MRL_SUCCESS);
    EXPECT_EQ(session.board.linkDelay(), LinkDelayStart + 3);
    ASSERT_EQ(session.run(MRL_SLOT_CONNECT_TS), MRL_SUCCESS);
    EXPECT_EQ(session.board.linkDelay(), LinkDelayStart + 2);
    ASSERT_EQ(session.run(MRL_SLOT_DISCONNECT_TS), MRL_SUCCESS);
    EXPECT_EQ(session.board.linkDelay(), LinkDelayStart + 3);
    ASSERT_EQ(session.run(MRL_SLOT_DISCONNECT_DTS), MRL_SUCCESS);
    EXPECT_EQ(session.board.linkDelay(), LinkDelayStart);
}

TEST(Dot7Scenario, KindSevenIsToldInsteadOfScanned) {
    Session session(dot7Board(7), {{"DOT7.DTS_USAGE", "enable"},
                                   {"DOT7.DTS_TYPE", "probe_delta"},
                                   {"DOT7.TS_FORMAT", "oscan1"},
                                   {"DOT7.TS_PIN_WIDTH", "only_two"}});
    ASSERT_TRUE(session.ready()) << "open result " << session.openResult;
    ASSERT_EQ(session.run(MRL_SLOT_CONNECT_DTS), MRL_SUCCESS);
    // The width comes from the only_two keyword and is already in effect after the adapter slot,
    // before the target is connected.
    EXPECT_EQ(session.board.dts().pinCount(), 2);
    ASSERT_EQ(session.run(MRL_SLOT_CONNECT_TS), MRL_SUCCESS);
    EXPECT_EQ(session.board.ts()->format(), 7u);
    // Every two-part command the target took was also told to the adapter.
    std::vector<uint16_t> scanned;
    // Each command is packed with its first part in the high byte: parts 3 and 9 become 0x0309.
    // The comparison below needs the same commands in the same order, and it runs before
    // disconnecting can add more.
    for (const sim::TwoPartCommand &command : session.board.ts()->commands())
        scanned.push_back(static_cast<uint16_t>(command.part1 << 8 | command.part2));
    EXPECT_EQ(session.board.dts().notifiedCommands(), scanned);
    // Holds for both connect slots together: neither read nor wrote an adapter register.
    EXPECT_TRUE(session.board.dts().accesses().empty());
    ASSERT_EQ(session.run(MRL_SLOT_DISCONNECT_TS), MRL_SUCCESS);
    ASSERT_EQ(session.run(MRL_SLOT_DISCONNECT_DTS), MRL_SUCCESS);
    EXPECT_EQ(session.board.ts()->format(), sim::TsPowerUpFormat);
    EXPECT_EQ(session.board.linkDelay(), LinkDelayStart);
}

}  // namespace
}  // namespace morlo::scenario
