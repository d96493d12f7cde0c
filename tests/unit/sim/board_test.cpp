// The checks of a board description: each problem is named, a sound
// description passes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "morlo/morlo.h"
#include "sim/board.h"

namespace morlo::sim {
namespace {

// Builds a board description that passes checkBoard, which the table test then spoils one field at
// a time to see the matching problem named. It fills in a second device, a slot fault and a path
// fault so that the cases have entries to change. The last test looks up the meanings of the
// board's own result codes.
BoardDescription soundBoard() {
    BoardDescription board;
    board.devices.resize(2);
    board.devices[1].irLength = 8;
    board.devices[1].irCapture = 0x81;
    board.devices[1].hasIdcode = true;
    board.devices[1].idcode = 0x0BA00477;
    board.faults.slots = {{MRL_ADAPTER_PROGRAM_CLOCK, 2, -350}};
    board.faults.paths = {{ScanPath::Data, PathFaultKind::Long, 100}};
    return board;
}

// The table below rests on this: a problem in the base description would add itself to each case.
TEST(BoardCheck, SoundDescriptionHasNoProblem) { EXPECT_TRUE(checkBoard(soundBoard()).empty()); }

TEST(BoardCheck, EveryBadFieldIsNamed) {
    struct Case {
        std::function<void(BoardDescription &)> spoil;
        const char *named;
    };
    // Messages count devices from 1, so spoiling devices[0] is reported as devices[1]. Each value
    // breaks a single rule: 0x101 needs nine bits where the length is 8 but still ends in 01,
    // while 0x83 fits in eight bits and ends in 11.
    const std::vector<Case> cases = {
        {[](auto &b) { b.devices[0].irLength = 0; }, "devices[1]: the instruction length"},
        {[](auto &b) { b.devices[0].irLength = MaxIrLength + 1; }, "devices[1]: the instruction length"},
        {[](auto &b) { b.devices[1].irCapture = 0x101; }, "devices[2]: the instruction capture value does not fit"},
        {[](auto &b) { b.devices[1].irCapture = 0x83; }, "must end in the bits 01"},
        {[](auto &b) { b.devices[1].idcode = 0x0BA00476; }, "IDCODE must have bit 0 set"},
        {[](auto &b) { b.devices.resize(MaxDevices + 1); }, "at most 1024 devices"},
        {[](auto &b) { b.extraBits = MaxExtraBits + 1; }, "extra bits"},
        {[](auto &b) { b.startSetting = 0x0340; }, "starting clock setting"},
        {[](auto &b) { b.measureFactor = 0.0; }, "measurement factor"},
        {[](auto &b) { b.measureFactor = 1.0 / 0.0; }, "measurement factor"},
        {[](auto &b) { b.linkDelayMinimum = 20; }, "minimum lies above the maximum"},
        {[](auto &b) { b.linkDelayStart = 16; }, "starting link delay"},
        {[](auto &b) { b.dtsKind = 16; }, "adapter kind"},
        {[](auto &b) { b.faults.slots[0].slot = 14; }, "slot 14 is not a slot"},
        {[](auto &b) { b.faults.slots[0].code = 0; }, "failure code must be negative"},
        {[](auto &b) { b.faults.paths[0].extraLength = 0; }, "a long path adds"},
        {[](auto &b) {
             b.faults.paths.push_back({ScanPath::Data, PathFaultKind::Broken, 0});
         },
         "one fault per path"},
        {[](auto &b) { b.faults.paths[0].path = static_cast<ScanPath>(3); }, "instruction or the data path"},
    };
    for (const Case &c : cases) {
        // A new copy for each case, because spoil changes the description in place.
        BoardDescription board = soundBoard();
        c.spoil(board);
        const std::vector<std::string> problems = checkBoard(board);
        // Exactly one problem is required, so a new case must not break two rules at once. The
        // assertion also ends the test before problems[0] is read from an empty list.
        ASSERT_EQ(problems.size(), 1u) << c.named;
        EXPECT_NE(problems[0].find(c.named), std::string::npos) << problems[0];
    }
}

TEST(BoardCheck, BoardCodesHaveMeanings) {
    EXPECT_NE(boardResultMeaning(BoardRequestRefused), nullptr);
    EXPECT_NE(boardResultMeaning(SyncLostCode), nullptr);
    // A code that is not the board's own gives null, which lets a caller tell it from a known one.
    EXPECT_EQ(boardResultMeaning(-113), nullptr);
}

}  // namespace
}  // namespace morlo::sim
