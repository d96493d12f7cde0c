// The IEEE 1149.7 side of the board: control levels set by zero-bit data
// scans, the adapter's registers at level 7, and the target's two-part
// commands, format and read-backs at level 2, all reached with the request
// sequences the library sends.
#include <gtest/gtest.h>

#include "board_requests.h"
#include "sim/scan_controller.h"

namespace morlo::sim {
namespace {

using test::BoardRequests;

// Both devices keep their default settings. Two devices also mean two bypass bits in the data
// path, which is the lag that an unanswered register read shows further down.
BoardDescription dot7Board(uint32_t kind) {
    BoardDescription board;
    board.devices.resize(2);
    board.dtsKind = kind;
    return board;
}

TEST(Dot7ControlLevel, ZeroBitScansSetTheLevelTheNextShiftingScanLocks) {
    for (uint32_t level = 1; level <= 7; ++level) {
        // A new board for each level, so that a lock left by one round cannot make the next one
        // pass.
        ScanController board(dot7Board(2));
        BoardRequests req(board);
        req.move(MRL_EXIT_SHORTEST, MRL_TAP_RUN_TEST_IDLE);
        req.setControlLevel(level, 64);
        EXPECT_EQ(board.controlLevel(), level);
        // Further data scans keep the lock; an instruction scan ends it.
        req.command(0, 0);
        EXPECT_EQ(board.controlLevel(), level);
        // Level 0 comes last because a release can be told from the power-up state only once a
        // level has been locked.
        req.setControlLevel(0, 64);
        EXPECT_EQ(board.controlLevel(), 0u);
    }
}

TEST(Dot7ControlLevel, OrdinaryScansSetNoLevel) {
    ScanController board(dot7Board(2));
    BoardRequests req(board);
    req.fill(MRL_ENTRY_FROM_CURRENT, MRL_REGISTER_INSTRUCTION, MRL_EXIT_SHORTEST, MRL_TAP_PAUSE_IR, 8, 1);
    // The first of these scans stops in Pause-DR and the second resumes there and ends in
    // Run-Test/Idle. Both shift bits, so neither the paused nor the finished scan may count
    // towards a level.
    req.fill(MRL_ENTRY_FROM_CURRENT, MRL_REGISTER_DATA, MRL_EXIT_SHORTEST, MRL_TAP_PAUSE_DR, 100, 0);
    req.fill(MRL_ENTRY_FROM_CURRENT, MRL_REGISTER_DATA, MRL_EXIT_SHORTEST, MRL_TAP_RUN_TEST_IDLE, 100, 0);
    EXPECT_EQ(board.controlLevel(), 0u);
    // Test-Logic-Reset ends a locked level too.
    req.setControlLevel(3, 64);
    req.move(MRL_EXIT_SHORTEST, MRL_TAP_TEST_LOGIC_RESET);
    EXPECT_EQ(board.controlLevel(), 0u);
}

TEST(Dot7Adapter, RegistersAnswerAtLevelSeven) {
    for (uint32_t kind = 2; kind <= 6; ++kind) {
        ScanController board(dot7Board(kind));
        BoardRequests req(board);
        req.move(MRL_EXIT_SHORTEST, MRL_TAP_RUN_TEST_IDLE);
        req.setControlLevel(7, 64);
        EXPECT_EQ(req.readDts(8), DtsSignature);
        // Register 2 reports the kind less one from bit 4 upwards: kind 2 reads 0x10 and kind 6
        // reads 0x50.
        EXPECT_EQ(req.readDts(2), (kind - 1) << 4);
        EXPECT_EQ(req.readDts(3), DtsPowerUpDivider);
        req.writeDts(3, 1);
        req.writeDts(4, 5);
        // Neither of these two writes to register 2 replaces the other: 0xC0 arrives as edgeIn and
        // 0x30 as edgeOut, and both are still there at the end.
        req.writeDts(2, 0xC0);
        req.writeDts(2, 0x30);
        req.writeDts(8, 0x00);  // the signature is read-only
        req.writeDts(6, 0x3C);
        EXPECT_EQ(req.readDts(3), 1);
        EXPECT_EQ(req.readDts(8), DtsSignature);
        EXPECT_EQ(board.dts().clockSource(), 5);
        EXPECT_EQ(board.dts().registerValue(6), 0x3C);
        EXPECT_EQ(board.dts().edgeIn(), 0xC0);
        EXPECT_EQ(board.dts().edgeOut(), 0x30);
    }
}

TEST(Dot7Adapter, NothingAnswersOutsideLevelSevenOrWithoutRegisters) {
    struct Case {
        uint32_t kind;
        uint32_t level;
    };
    // Kind 2 has the registers but is tried at the wrong levels; kinds 0, 7 and 8 lock level 7 but
    // have no registers to answer.
    for (const Case &c : {Case{2, 2}, Case{2, 6}, Case{0, 7}, Case{7, 7}, Case{8, 7}}) {
        ScanController board(dot7Board(c.kind));
        BoardRequests req(board);
        req.move(MRL_EXIT_SHORTEST, MRL_TAP_RUN_TEST_IDLE);
        req.setControlLevel(c.level, 64);
        // Register 3 is the divider, so a write that got through would show there and in the
        // access log. The read that follows expects 0xFE: 0x1FF08 << 2 is 0x7FC20, >> 9 makes
        // 0x3FE, and the cast keeps the low byte.
        req.writeDts(3, 9);
        // The capture is the access word itself, two bypass bits late.
        EXPECT_EQ(req.readDts(8), static_cast<uint8_t>((0x1FF08u << 2) >> 9))
            << "kind " << c.kind << " level " << c.level;
        EXPECT_EQ(board.dts().divider(), DtsPowerUpDivider);
        EXPECT_TRUE(board.dts().accesses().empty());
    }
}

TEST(Dot7Adapter, KindSevenKeepsWhatItIsTold) {
    ScanController board(dot7Board(7));
    uint16_t pins = 2, command = 0x0310;
    ASSERT_EQ(board.adapter()->Dot7Notify(board.context(), 0, 0, MRL_NOTIFY_PIN_COUNT, 0, &pins), 0);
    ASSERT_EQ(board.adapter()->Dot7Notify(board.context(), 0, 0, MRL_NOTIFY_TWO_PART_COMMAND, 0, &command), 0);
    EXPECT_EQ(board.dts().pinCount(), 2);
    EXPECT_EQ(board.dts().notifiedCommands(), std::vector<uint16_t>({0x0310}));
    // The value arrives through a pointer, and a command notification without one is refused.
    EXPECT_EQ(board.adapter()->Dot7Notify(board.context(), 0, 0, MRL_NOTIFY_TWO_PART_COMMAND, 0, nullptr),
              BoardRequestRefused);
}

TEST(Dot7Target, CommandsAtLevelTwoSetTheFormatAndReadBacksAnswer) {
    BoardDescription description = dot7Board(3);
    description.tsReadBackBit25 = true;
    ScanController board(description);
    BoardRequests req(board);
    req.move(MRL_EXIT_SHORTEST, MRL_TAP_RUN_TEST_IDLE);
    req.setControlLevel(2, 64);
    req.command(2, 5);
    req.command(3, 9);  // OScan1
    EXPECT_EQ(board.ts()->format(), 7u);
    const uint32_t value = req.readBack(2);
    // The expected word is 0x02020005: the flag requested in the description at bit 25, the number
    // 2 from bit 16, and the 5 set earlier in the low bits.
    EXPECT_EQ(value, (1u << 25) | (2u << 16) | 5u);
    // Bit 25 is absent here although the description asks for it; the whole word is 0 now and 12
    // after the next command.
    EXPECT_EQ(req.readBack(0), 0u);
    req.command(0, 12);
    EXPECT_EQ(req.readBack(0), 12u);
    req.command(3, 16);  // MScan
    EXPECT_EQ(board.ts()->format(), 5u);
    req.command(3, 0);  // JScan0
    EXPECT_EQ(board.ts()->format(), 1u);
    const std::vector<TwoPartCommand> &commands = board.ts()->commands();
    // Five commands and three read-backs make eight: a read-back reaches the target as a command
    // and is logged like one.
    ASSERT_EQ(commands.size(), 8u);
    EXPECT_EQ(commands[0].part1, 2);
    EXPECT_EQ(commands[0].part2, 5);
}

TEST(Dot7Target, CommandsOutsideLevelTwoAreIgnored) {
    ScanController board(dot7Board(3));
    BoardRequests req(board);
    req.move(MRL_EXIT_SHORTEST, MRL_TAP_RUN_TEST_IDLE);
    req.setControlLevel(3, 64);
    // At level 2 this same command selects format 7, so the power-up format at the end shows that
    // it was dropped both at level 3 and at level 0.
    req.command(3, 9);
    req.setControlLevel(0, 64);
    req.command(3, 9);
    EXPECT_EQ(board.ts()->format(), TsPowerUpFormat);
    EXPECT_TRUE(board.ts()->commands().empty());
}

TEST(Dot7Target, LeavingLevelTwoDropsAHalfCommand) {
    ScanController board(dot7Board(3));
    BoardRequests req(board);
    req.move(MRL_EXIT_SHORTEST, MRL_TAP_RUN_TEST_IDLE);
    req.setControlLevel(2, 64);
    req.fill(MRL_ENTRY_FROM_CURRENT, MRL_REGISTER_DATA, MRL_EXIT_SHORTEST, MRL_TAP_RUN_TEST_IDLE, 3,
             1);  // part one alone
    // Setting the level again leaves level 2 and returns to it. A surviving half would pair with
    // the first scan of the next command, and format 8 would not result.
    req.setControlLevel(2, 64);
    req.command(3, 10);  // OScan2, read as a whole command
    EXPECT_EQ(board.ts()->format(), 8u);
}

}  // namespace
}  // namespace morlo::sim
