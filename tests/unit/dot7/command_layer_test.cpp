// The command layer: records built byte-exact, DTS register access, control
// levels, two-part commands, read-backs, the end-delay swap, the clock
// fallback and the busy wait.
#include "dot7/command_layer.h"
#include "scan/scan_commands.h"

#include <chrono>
#include <cstring>

#include "dot7_fixture.h"

namespace morlo::test {
namespace {

// Copies the object representation, padding and reserved bytes included, so a comparison also
// notices a stray value in a field nobody names. The record must be trivially copyable, and the
// expected byte lists assume a little-endian host.
template <typename Record>
std::vector<std::uint8_t> bytesOf(const Record &record) {
    std::vector<std::uint8_t> bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

// The buffer is fixed at ten words while the copy length is the size of the record, so a record
// grown beyond 40 bytes would overrun it.
std::vector<std::uint32_t> wordsOf(const ScanRecord &record) {
    std::vector<std::uint32_t> words(10);
    std::memcpy(words.data(), &record, sizeof record);
    return words;
}

using CommandLayerTest = Dot7Test;

// ---- records ---------------------------------------------------------

TEST_F(CommandLayerTest, MoveRecordCarriesOnlyExitPathAndEndState) {
    // Leaving through Update-DR is exit path 2 and Pause-DR is state 5, which end up in the third
    // and fourth words. The other eight words must stay zero for a plain move.
    ASSERT_EQ(moveTap(&handle, MRL_EXIT_VIA_UPDATE_DR, MRL_TAP_PAUSE_DR), 0);
    ASSERT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(fake.calls[0].text, "MoveTo x2 s5");
    EXPECT_EQ(wordsOf(*fake.calls[0].scan), (std::vector<std::uint32_t>{0, 0, 2, 5, 0, 0, 0, 0, 0, 0}));
}

// A fill scan keeps its length out of the scan record: the 300 appears in the descriptor, while
// the record looks the same for other lengths.
TEST_F(CommandLayerTest, FillScanRecordAndDescriptorAreByteExact) {
    ASSERT_EQ(
        fillScan(&handle, MRL_ENTRY_VIA_UPDATE_DR, MRL_REGISTER_DATA, MRL_EXIT_SHORTEST, MRL_TAP_RUN_TEST_IDLE, 300, 1),
        0);
    const AdapterCall &call = fake.calls.at(0);
    EXPECT_EQ(call.text, "ScanFill e2 r2 x1 s2 n300 fill1");
    EXPECT_EQ(wordsOf(*call.scan), (std::vector<std::uint32_t>{2, 2, 1, 2, 2, 4, 0, 1, 1, 0}));
    // 300 is 0x12C, stored low byte first as 2C 01 at offset 8, and the fill value 1 follows at
    // offset 12.
    EXPECT_EQ(bytesOf(*call.fill), (std::vector<std::uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 0x2C, 0x01, 0, 0, 1, 0, 0, 0}));
}

// 40 bits need two words, hence the word array format shown as f2. In contrast to a fill scan, the
// bit count goes into the ninth word of the scan record.
TEST_F(CommandLayerTest, BufferScansCarryTheBitCountAndTheWordAddresses) {
    const std::uint32_t out[2] = {0x12345678, 0x9};
    std::uint32_t in[2] = {0, 0};
    ASSERT_EQ(shiftOut(&handle, MRL_ENTRY_FROM_CURRENT, MRL_REGISTER_INSTRUCTION, MRL_TAP_PAUSE_IR, 40,
                       MRL_DATA_WORD_ARRAY, out),
              0);
    ASSERT_EQ(shiftInOut(&handle, MRL_ENTRY_FROM_CURRENT, MRL_REGISTER_DATA, MRL_TAP_PAUSE_DR, 40, MRL_DATA_WORD_ARRAY,
                         out, in),
              0);
    ASSERT_EQ(fake.calls.size(), 2u);
    EXPECT_EQ(fake.texts(), (Calls{"ScanOut e1 r1 x1 s6 n40 f2", "ScanInOut e1 r2 x1 s5 n40 f2"}));
    // The two records differ only in the register, 1 for instruction and 2 for data, and in the
    // pause state, 6 or 5. The direction of the transfer shows in the descriptor, not here.
    EXPECT_EQ(wordsOf(*fake.calls[0].scan), (std::vector<std::uint32_t>{1, 1, 1, 6, 2, 4, 0, 4, 40, 0}));
    EXPECT_EQ(wordsOf(*fake.calls[1].scan), (std::vector<std::uint32_t>{1, 2, 1, 5, 2, 4, 0, 4, 40, 0}));
    const DataDescriptor &outOnly = *fake.calls[0].data;
    EXPECT_EQ(outOnly.segments, 1u);
    EXPECT_EQ(outOnly.format, MRL_DATA_WORD_ARRAY);
    EXPECT_EQ(outOnly.reserved, 0u);
    // Compares addresses, not contents: the descriptor must refer to the caller's own buffer.
    EXPECT_EQ(outOnly.outBits, out);
    // An output-only scan has no capture buffer, and the null pointer says so.
    EXPECT_EQ(outOnly.inBits, nullptr);
    EXPECT_EQ(fake.calls[1].data->inBits, in);
    EXPECT_EQ(fake.calls[1].outWords, (std::vector<std::uint32_t>{0x12345678, 0x9}));
    EXPECT_EQ(in[0], 0xFFFFFFFFu);  // the fake's default capture: all ones
    // 32 of the 40 captured bits fill the first word, which leaves 8 ones for the second.
    EXPECT_EQ(in[1], 0xFFu);
}

// Each call has one null among otherwise usable arguments, so a refusal points at that argument.
// The routines must check before they build a record or reach the adapter.
TEST_F(CommandLayerTest, EveryRoutineRefusesANullHandleOrPointerWithoutACall) {
    const std::uint32_t word = 0;
    std::uint32_t value32 = 0;
    std::uint8_t value8 = 0;
    EndDelayRecord save{};
    EXPECT_EQ(moveTap(nullptr, MRL_EXIT_SHORTEST, MRL_TAP_RUN_TEST_IDLE), MRL_BAD_ARGUMENT);
    EXPECT_EQ(fillScan(nullptr, MRL_ENTRY_FROM_CURRENT, MRL_REGISTER_INSTRUCTION, MRL_EXIT_SHORTEST,
                       MRL_TAP_RUN_TEST_IDLE, 8, 1),
              MRL_BAD_ARGUMENT);
    EXPECT_EQ(shiftOut(nullptr, MRL_ENTRY_FROM_CURRENT, MRL_REGISTER_DATA, MRL_TAP_RUN_TEST_IDLE, 17,
                       MRL_DATA_SINGLE_WORD, &word),
              MRL_BAD_ARGUMENT);
    EXPECT_EQ(shiftOut(&handle, MRL_ENTRY_FROM_CURRENT, MRL_REGISTER_DATA, MRL_TAP_RUN_TEST_IDLE, 17,
                       MRL_DATA_SINGLE_WORD, nullptr),
              MRL_BAD_ARGUMENT);
    EXPECT_EQ(shiftInOut(&handle, MRL_ENTRY_FROM_CURRENT, MRL_REGISTER_DATA, MRL_TAP_RUN_TEST_IDLE, 17,
                         MRL_DATA_SINGLE_WORD, &word, nullptr),
              MRL_BAD_ARGUMENT);
    EXPECT_EQ(writeDtsRegister(nullptr, 2, 0x80), MRL_BAD_ARGUMENT);
    EXPECT_EQ(readDtsRegister(nullptr, 2, &value8), MRL_BAD_ARGUMENT);
    EXPECT_EQ(readDtsRegister(&handle, 2, nullptr), MRL_BAD_ARGUMENT);
    EXPECT_EQ(setControlLevel(nullptr, 2, 64), MRL_BAD_ARGUMENT);
    EXPECT_EQ(sendTwoPartCommand(nullptr, 3, 16), MRL_BAD_ARGUMENT);
    EXPECT_EQ(readBackRegister(nullptr, 2, &value32), MRL_BAD_ARGUMENT);
    EXPECT_EQ(readBackRegister(&handle, 2, nullptr), MRL_BAD_ARGUMENT);
    // The swap takes three pointers and is tried with each of them null in turn.
    EXPECT_EQ(installDtsEndDelays(nullptr, &handle.dot7, &save), MRL_BAD_ARGUMENT);
    EXPECT_EQ(installDtsEndDelays(&handle, nullptr, &save), MRL_BAD_ARGUMENT);
    EXPECT_EQ(installDtsEndDelays(&handle, &handle.dot7, nullptr), MRL_BAD_ARGUMENT);
    EXPECT_EQ(fallBackClock(nullptr), MRL_BAD_ARGUMENT);
    EXPECT_TRUE(fake.calls.empty());
}

// ---- DTS registers ---------------------------------------------------

TEST_F(CommandLayerTest, RegisterWriteShiftsTheAccessWordThenSettles) {
    // The access word has 17 bits: the register number in bits 0 to 7, a read flag in bit 8 and
    // the value from bit 9 up. Here 0x81 shifted left by 9 is 0x10200, and register 3 makes it
    // 0x10203 with the flag clear.
    ASSERT_EQ(writeDtsRegister(&handle, 3, 0x81), 0);
    EXPECT_EQ(fake.texts(), (Calls{"ScanOut e1 r2 x1 s2 n17 f1 0x10203", "Settle"}));
    EXPECT_EQ(fake.dtsWrites, (std::vector<std::pair<std::uint8_t, std::uint8_t>>{{3, 0x81}}));
}

// The settle belongs to a write that went out, so a failed scan returns its own code at once. If
// the scan succeeds, the result of the settle becomes the result of the write.
TEST_F(CommandLayerTest, FailedRegisterWriteSkipsTheSettle) {
    fake.failOn(AdapterSlot::ScanOut, -41);
    EXPECT_EQ(writeDtsRegister(&handle, 4, 0), -41);
    EXPECT_EQ(fake.count(AdapterSlot::Settle), 0u);
    // Without this the scripted scan failure would still end the write before it reached the
    // settle.
    fake.clearScripts();
    fake.failOn(AdapterSlot::Settle, -42);
    EXPECT_EQ(writeDtsRegister(&handle, 4, 0), -42);
}

TEST_F(CommandLayerTest, RegisterReadTakesBitsNineToSixteenOfTheCapture) {
    // The capture comes back in the same layout as the access word, so 0x5A arrives as 0xB400 and
    // has to be shifted right by 9.
    fake.dtsRegisters[8] = 0x5A;
    std::uint8_t value = 0;
    ASSERT_EQ(readDtsRegister(&handle, 8, &value), 0);
    EXPECT_EQ(value, 0x5A);
    // A read of register 8 sends 0x1ff08: the number 8, the read flag in bit 8 and ones in the
    // eight value bits. No settle follows a read.
    EXPECT_EQ(fake.texts(), (Calls{"ScanInOut e1 r2 x1 s2 n17 f1 0x1ff08"}));
}

TEST_F(CommandLayerTest, FailedRegisterReadLeavesAllOnes) {
    fake.failOn(AdapterSlot::ScanInOut, -43);
    // Starting from 0 proves that the failed read itself stored the 0xFF. Callers thus see the
    // same value as from a DTS that drives nothing but ones.
    std::uint8_t value = 0;
    EXPECT_EQ(readDtsRegister(&handle, 2, &value), -43);
    EXPECT_EQ(value, 0xFF);
}

// For this kind both register routines report success without a scan. The read still stores 0, so
// a caller never goes on with the 0x33 it had before.
TEST_F(CommandLayerTest, KindSevenHasNoRegisters) {
    handle.dtsType = DtsProbeDelta;
    std::uint8_t value = 0x33;
    EXPECT_EQ(writeDtsRegister(&handle, 2, 0x80), 0);
    EXPECT_EQ(readDtsRegister(&handle, 8, &value), 0);
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(fake.calls.empty());
}

// ---- control levels --------------------------------------------------

struct FlushCase {
    // Total length of the flush; the list after it holds the pieces it has to be split into.
    std::uint32_t flushBits;
    Calls expected;
};

// Pieces before the last stop in state 6, the instruction pause, and the last one ends in state 2,
// idle. 3000 bits become 1024, 1024 and 952. The cases at 1024 and 1025 pin the limit: the first
// still fits one scan, the second leaves a single bit over.
TEST_F(CommandLayerTest, LevelZeroFlushesInPiecesOfAtMost1024Bits) {
    const FlushCase cases[] = {
        {1, {"ScanFill e1 r1 x1 s2 n1 fill1"}},
        {1024, {"ScanFill e1 r1 x1 s2 n1024 fill1"}},
        {1025, {"ScanFill e1 r1 x1 s6 n1024 fill1", "ScanFill e1 r1 x1 s2 n1 fill1"}},
        {2048, {"ScanFill e1 r1 x1 s6 n1024 fill1", "ScanFill e1 r1 x1 s2 n1024 fill1"}},
        {3000,
         {"ScanFill e1 r1 x1 s6 n1024 fill1", "ScanFill e1 r1 x1 s6 n1024 fill1", "ScanFill e1 r1 x1 s2 n952 fill1"}},
    };
    for (const FlushCase &entry : cases) {
        fake.clearCalls();
        EXPECT_EQ(setControlLevel(&handle, 0, entry.flushBits), 0);
        EXPECT_EQ(fake.texts(), entry.expected) << entry.flushBits << " bits";
    }
}

// The flush now stops in state 5, the data pause, and N passes through Update-DR follow. N minus 1
// of them are moves with exit path 2; the last is the entry of the closing one-bit scan, e2. Level
// 3 therefore shows two moves, and level 1 none.
TEST_F(CommandLayerTest, LevelNMakesNZeroBitScansAndAOneBitScan) {
    const std::pair<std::uint32_t, Calls> cases[] = {
        {1, {"ScanFill e1 r1 x1 s5 n2048 fill1", "ScanFill e2 r2 x1 s2 n1 fill1"}},
        {3, {"ScanFill e1 r1 x1 s5 n2048 fill1", "MoveTo x2 s5", "MoveTo x2 s5", "ScanFill e2 r2 x1 s2 n1 fill1"}},
        {7,
         {"ScanFill e1 r1 x1 s5 n2048 fill1", "MoveTo x2 s5", "MoveTo x2 s5", "MoveTo x2 s5", "MoveTo x2 s5",
          "MoveTo x2 s5", "MoveTo x2 s5", "ScanFill e2 r2 x1 s2 n1 fill1"}},
    };
    for (const auto &[level, expected] : cases) {
        fake.clearCalls();
        // Splitting the flush at 1024 bits applies to level 0 only; 2048 bits go out here as one
        // scan.
        EXPECT_EQ(setControlLevel(&handle, level, 2048), 0);  // one flush scan, however long
        EXPECT_EQ(fake.texts(), expected) << "level " << level;
    }
}

// Levels run from 0 to 7 and a flush needs at least one bit. Both limits are checked before the
// first scan, so a refused call leaves the TAP where it was.
TEST_F(CommandLayerTest, ControlLevelRefusesLevelAboveSevenAndEmptyFlush) {
    EXPECT_EQ(setControlLevel(&handle, 8, 64), MRL_BAD_ARGUMENT);
    EXPECT_EQ(setControlLevel(&handle, 2, 0), MRL_BAD_ARGUMENT);
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(CommandLayerTest, ControlLevelStopsAtTheFirstFailure) {
    // Level 4 would make three moves and a closing scan. With the second move failing, the list
    // ends at that move, since the fake also records calls that fail.
    fake.failOn(AdapterSlot::MoveTo, -44, 2);
    EXPECT_EQ(setControlLevel(&handle, 4, 64), -44);
    EXPECT_EQ(fake.texts(), (Calls{"ScanFill e1 r1 x1 s5 n64 fill1", "MoveTo x2 s5", "MoveTo x2 s5"}));
}

// ---- two-part commands and read-backs --------------------------------

TEST_F(CommandLayerTest, TwoPartCommandsShiftTheirPartsAsBitCounts) {
    // Each part is sent as the length of a data scan, the first ending in the data pause and the
    // second in idle. A scan of no bits cannot be asked for, so a zero part turns into moves: two
    // for the first part, to enter the pause and then leave and re-enter it through Update-DR, and
    // one for the second.
    const std::tuple<std::uint8_t, std::uint8_t, Calls> cases[] = {
        {0, 0, {"MoveTo x1 s5", "MoveTo x2 s5", "MoveTo x1 s2"}},
        {3, 16, {"ScanFill e1 r2 x2 s5 n3 fill1", "ScanFill e1 r2 x1 s2 n16 fill1"}},
        {0, 12, {"MoveTo x1 s5", "MoveTo x2 s5", "ScanFill e1 r2 x1 s2 n12 fill1"}},
        {2, 0, {"ScanFill e1 r2 x2 s5 n2 fill1", "MoveTo x1 s2"}},
    };
    for (const auto &[part1, part2, expected] : cases) {
        fake.clearCalls();
        EXPECT_EQ(sendTwoPartCommand(&handle, part1, part2), 0);
        // The casts make the parts print as numbers; a stream would write an eight-bit value as a
        // character.
        EXPECT_EQ(fake.texts(), expected) << int(part1) << ", " << int(part2);
    }
}

// The notification goes out between the two parts and packs them into one word, the first in the
// high byte: 6 and 16 give 0x610. Its failure is dropped, so the second part must still be sent
// and the command must still return 0.
TEST_F(CommandLayerTest, KindSevenIsToldOfEachCommandAndItsResultIgnored) {
    handle.dtsType = DtsProbeDelta;
    fake.failOn(AdapterSlot::Dot7Notify, -45);
    EXPECT_EQ(sendTwoPartCommand(&handle, 6, 16), 0);
    EXPECT_EQ(fake.texts(),
              (Calls{"ScanFill e1 r2 x2 s5 n6 fill1", "Dot7Notify 0x1000 0x610", "ScanFill e1 r2 x1 s2 n16 fill1"}));
}

// The second part on its own would be read as something else, so nothing may follow a failed first
// part.
TEST_F(CommandLayerTest, TwoPartCommandStopsAfterAFailedFirstPart) {
    fake.failOn(AdapterSlot::ScanFill, -46);
    EXPECT_EQ(sendTwoPartCommand(&handle, 3, 16), -46);
    EXPECT_EQ(fake.calls.size(), 1u);
}

// The register index travels as the second part of command 9, then 32 ones are shifted out while
// the value is captured.
TEST_F(CommandLayerTest, ReadBackSendsCommandNineThenCaptures32Bits) {
    fake.readBackValues[5] = 0x06000000;
    std::uint32_t value = 0;
    ASSERT_EQ(readBackRegister(&handle, 5, &value), 0);
    EXPECT_EQ(value, 0x06000000u);
    EXPECT_EQ(fake.texts(), (Calls{"ScanFill e1 r2 x2 s5 n9 fill1", "ScanFill e1 r2 x1 s2 n5 fill1",
                                   "ScanInOut e1 r2 x1 s2 n32 f1 0xffffffff"}));
}

// Index 0 makes the second part empty, so a move replaces its scan. The notification word is
// 0x900, command 9 with a zero low byte, and the capture itself is not announced.
TEST_F(CommandLayerTest, ReadBackOfIndexZeroOnKindSeven) {
    handle.dtsType = DtsProbeDelta;
    fake.readBackValues[0] = 0x1234;
    std::uint32_t value = 0;
    ASSERT_EQ(readBackRegister(&handle, 0, &value), 0);
    EXPECT_EQ(value, 0x1234u);
    EXPECT_EQ(fake.texts(), (Calls{"ScanFill e1 r2 x2 s5 n9 fill1", "Dot7Notify 0x1000 0x900", "MoveTo x1 s2",
                                   "ScanInOut e1 r2 x1 s2 n32 f1 0xffffffff"}));
}

TEST_F(CommandLayerTest, FailedReadBackLeavesAllOnes) {
    // The first slot fails while the command is being sent, the second during the capture. Either
    // way the caller finds all ones instead of the 0 it started with.
    for (AdapterSlot failing : {AdapterSlot::ScanFill, AdapterSlot::ScanInOut}) {
        fake.clearScripts();
        fake.failOn(failing, -47);
        std::uint32_t value = 0;
        EXPECT_EQ(readBackRegister(&handle, 2, &value), -47);
        EXPECT_EQ(value, 0xFFFFFFFFu);
    }
}

// ---- end delays, clock fallback, wait --------------------------------

TEST_F(CommandLayerTest, EndDelaySwapSavesTheSettingsInForceAndInstallsTheGivenOnes) {
    fake.endDelays.endOnce = 70;
    fake.endDelays.endMany = 80;
    fake.endDelays.reserved44[3] = 0xAB;  // kept unchanged in the saved copy
    handle.dot7.dtsEndOnce = 5;
    // A configured delay counts only with its given flag set, which is why the 5 reaches the
    // adapter and the 9 below does not.
    handle.dot7.dtsEndOnceGiven = 1;
    handle.dot7.dtsEndMany = 9;  // not given: stays 0 in the installed record
    // Taken before the call, because the swap replaces the settings held by the fake.
    const EndDelayRecord inForce = fake.endDelays;
    EndDelayRecord save{};
    ASSERT_EQ(installDtsEndDelays(&handle, &handle.dot7, &save), 0);
    EXPECT_EQ(fake.texts(), (Calls{"GetEndDelays", "SetEndDelays o5 m0"}));
    // The query must select both groups of settings, or the saved copy would be incomplete when it
    // is put back later.
    const EndDelayRecord asked = *fake.calls[0].endDelays;
    EXPECT_EQ(asked.selectOnce, 1);
    EXPECT_EQ(asked.selectMany, 1);
    EXPECT_EQ(bytesOf(save), bytesOf(inForce));
    // The installed record is built from zeros and not from the saved copy: offsets 12 and 32 hold
    // ones, offset 36 the given 5, and the reserved 0xAB must not turn up in it.
    std::vector<std::uint8_t> installed(52, 0);
    installed[12] = 1;
    installed[32] = 1;
    installed[36] = 5;
    EXPECT_EQ(bytesOf(*fake.calls[1].endDelays), installed);
}

// Without a saved copy the old settings could not be put back, so a failed query must end the swap
// before anything is installed.
TEST_F(CommandLayerTest, EndDelaySwapInstallsNothingWhenTheSaveFails) {
    fake.failOn(AdapterSlot::GetEndDelays, -48);
    EndDelayRecord save{};
    EXPECT_EQ(installDtsEndDelays(&handle, &handle.dot7, &save), -48);
    EXPECT_EQ(fake.texts(), (Calls{"GetEndDelays"}));
}

TEST_F(CommandLayerTest, ClockFallsBackOnlyFromTheFollowingPrograms) {
    handle.clock.beginning = 0x0310;
    // The fallback programs the clock with the configured beginning value, and only for the
    // adaptive and inverter programs. For the other two it succeeds without touching the adapter.
    const std::pair<std::uint32_t, Calls> cases[] = {
        {ProgramAdaptive, {"ProgramClock 4 0x310"}},
        {ProgramInverter, {"ProgramClock 4 0x310"}},
        {ProgramAutomatic, {}},
        {ProgramSpecific, {}},
    };
    for (const auto &[program, expected] : cases) {
        fake.clearCalls();
        handle.clock.program = program;
        EXPECT_EQ(fallBackClock(&handle), 0);
        EXPECT_EQ(fake.texts(), expected) << "program " << program;
    }
    handle.clock.program = ProgramAdaptive;
    fake.failOn(AdapterSlot::ProgramClock, -49);
    // When the fallback does program the clock, a failure of that call is returned to the caller.
    EXPECT_EQ(fallBackClock(&handle), -49);
}

TEST(BusyWaitTest, WaitsAtLeastTheRequestedUnits) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    // A wait of zero units has to return too; its time simply counts towards the measured span.
    busyWait(0);
    busyWait(20972);  // 20.0005 ms in 1/1048576 s; the margin is the clocks' granularity
    // Only a lower bound is checked, since a busy machine may stretch the wait by an unknown
    // amount.
    EXPECT_GE(Clock::now() - start, std::chrono::microseconds(19990));
}

}  // namespace
}  // namespace morlo::test
