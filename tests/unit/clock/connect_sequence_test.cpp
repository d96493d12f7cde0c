/*
 * Runs ConnectScanPath against a scripted adapter and judges each run by the calls the adapter
 * received, the records posted to it and the code returned. A full run asks for the controller
 * kind and clock caps, sets the overflow option, checks readiness, saves the end delays and the
 * TAP state, calibrates, measures the path lengths, then programs, searches or tests by the chosen
 * program. It finishes by giving back the TAP state first and the delays last. Tests steer this
 * through the handle's clock and dot7 options and through failures scripted for an adapter slot.
 * Calls, posted records and scripts pile up in the adapter, so a test with several runs clears
 * what it is about to compare.
 */
#include "clock/connect_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "clock/clock_program.h"
#include "clock/clock_records.h"
#include "clock/clock_search.h"
#include "clock_fixture.h"
#include "exports/interface_table.h"

namespace morlo::test {
namespace {

using Records = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

class ConnectSequence : public ClockFixture {
protected:
    // The two delays differ from each other and from 0, so a swapped pair or a restore that never
    // happened shows up in the texts. The resting state set here is the one printed as s6, which
    // restoredAtTheEnd expects the TAP to be moved back to.
    ConnectSequence() {
        adapter.endDelays.endOnce = 5;
        adapter.endDelays.endMany = 7;
        adapter.tapState = MRL_TAP_PAUSE_IR;
    }

    // The last two calls: the TAP back to where it was and the delays back.
    bool restoredAtTheEnd() const {
        // Works on the text of the calls, so it proves the order too: delays given back before the
        // TAP move would fail. The size check keeps size() - 2 from wrapping round when fewer than
        // two calls were made.
        const std::vector<std::string> texts = adapter.texts();
        return texts.size() >= 2 && texts[texts.size() - 2] == "MoveTo x1 s6" && texts.back() == "SetEndDelays o5 m7";
    }

    // The call that follows the last ProgramClock.
    std::string callAfterLastProgramming() const {
        const std::vector<std::string> texts = adapter.texts();
        // Walks backwards, because calibration programs the clock as well and only the final
        // programming is wanted. The test i-- > 0 compares before it decrements, so the unsigned
        // index stops after 0. An empty string means that there was no programming or that nothing
        // followed it.
        for (std::size_t i = texts.size(); i-- > 0;) {
            if (texts[i].rfind("ProgramClock", 0) == 0) return i + 1 < texts.size() ? texts[i + 1] : "";
        }
        return "";
    }

    // Value records carry a number from bit 8 up, as in 0x301, and a number of 16 or more would
    // reach the bits masked by 0xF000 and look like a step. They are therefore left out by their
    // low four bits before the step is compared.
    std::vector<std::uint32_t> tagsWithStep(std::uint32_t step) const {
        std::vector<std::uint32_t> tags;
        for (const auto &record : records()) {
            if ((record.first & 0xF) != RecordKindValue && (record.first & 0xF000) == step)
                tags.push_back(record.first);
        }
        return tags;
    }
};

// Kind 1 is turned away after one query. Kind 2 gets as far as the caps, and canProgram = 0 ends
// the run there. Both count as success, with nothing saved or changed, so there is no restore to
// look for.
TEST_F(ConnectSequence, ControllerWithoutClockIsLeftAlone) {
    adapter.controllerKind = 1;
    EXPECT_EQ(ConnectScanPath(&handle), 0);
    EXPECT_EQ(adapter.texts(), (std::vector<std::string>{"QueryInfo 3"}));
    adapter.clearCalls();
    adapter.controllerKind = 2;
    adapter.canProgram = 0;
    EXPECT_EQ(ConnectScanPath(&handle), 0);
    EXPECT_EQ(adapter.texts(), (std::vector<std::string>{"QueryInfo 3", "GetClockCaps"}));
    EXPECT_EQ(ConnectScanPath(nullptr), MRL_BAD_ARGUMENT);
}

// Calibration makes two passes, at 500 kHz and one slightly higher, and each posts four records: a
// status, the nominal rate, the measured rate and the deviation. After them come the scan length
// of 2048 bits, the status of the measurement and the lengths 10 and 3.
TEST_F(ConnectSequence, InitialOptionsCalibrateTwiceMeasureAndSearch) {
    ASSERT_EQ(ConnectScanPath(&handle), 0);
    const std::vector<std::string> texts = adapter.texts();
    const std::vector<std::string> opening = {
        "QueryInfo 3",        "GetClockCaps", "QueryOption",          "SetOption 0",
        "GetClockCaps",       "MeasureClock", "SetClockRate 1000000",  // the clock as found: 1 MHz
        "QueryReady",         "Synchronize",  "GetTapState",          "GetEndDelays",
        "SetEndDelays o0 m0", "GetTapState",  "GetClockCaps",         "ProgramClock 4 0xff00",
        "GetClockCaps",       "MeasureClock", "SetClockRate 500000"};
    // Stops the test here if there are too few calls, since the iterator range on the next line
    // would run past the end.
    ASSERT_GE(texts.size(), opening.size());
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + opening.size()), opening);
    // Index 1 is the second programming, the raised setting. The first is already pinned by the
    // text "ProgramClock 4 0xff00" above.
    EXPECT_EQ(programmed().at(1), (std::pair<std::uint32_t, ClockSetting>{ProgramSpecific, packClock(-1, 9)}));

    // 500 kHz raised by 8: d = (64 * 9) >> 6 = 9, 570,312 Hz.
    const Records calibrationAndLengths = {{0x12006, ClockMinimum},
                                           {0x001, 500000},
                                           {0x101, 500000},
                                           {0x201, 0},
                                           {0x12006, packClock(-1, 9)},
                                           {0x301, 570312},
                                           {0x401, 570312},
                                           {0x501, 0},
                                           {0x601, 2048},
                                           {0x13400E, ClockMinimum},
                                           {0x701, 10},
                                           {0x801, 3}};
    const Records posted = records();
    // Strictly greater, because the record just after this prefix is read as well, as the first
    // one of the search.
    ASSERT_GT(posted.size(), calibrationAndLengths.size());
    EXPECT_EQ(Records(posted.begin(), posted.begin() + calibrationAndLengths.size()), calibrationAndLengths);
    // Then the search: its first try at the beginning frequency.
    EXPECT_EQ(posted[calibrationAndLengths.size()], (std::pair<std::uint32_t, std::uint32_t>{0x43800E, ClockMinimum}));
    EXPECT_EQ(posted.back().first, 0x13D00Eu);

    // Finish: every instruction register gets ones, then the TAP and the delays.
    EXPECT_EQ(texts.at(texts.size() - 3), "ScanFill e1 r1 x1 s6 n10 fill1");
    EXPECT_TRUE(restoredAtTheEnd());
    EXPECT_EQ(adapter.endDelays.endOnce, 5u);
    EXPECT_EQ(adapter.programmedSetting, ClockLegacy);
}

// The deviation is 500,000 - 465,000 = 35,000 Hz and the limit 500,000 / 16 = 31,250 Hz. The first
// pass fails, so the second is not run. The value numbers jump from 0x201 to 0x601, which shows
// that a number belongs to a quantity and is not a running count. Later records carry
// NoClockSetting instead of a frequency.
TEST_F(ConnectSequence, ClockFoundOffTakesThePlainBranch) {
    adapter.measureFactor = 0.93;  // 465,000 Hz for 500 kHz: off by more than a sixteenth
    ASSERT_EQ(ConnectScanPath(&handle), 0);
    const Records expected = {{0x21006, ClockMinimum},
                              {0x001, 500000},
                              {0x101, 465000},
                              {0x201, 35000},
                              {0x601, 2048},
                              {0x13400E, NoClockSetting},
                              {0x701, 10},
                              {0x801, 3},
                              {0x13500E, NoClockSetting}};
    EXPECT_EQ(records(), expected);
    // The single programming is that of the first calibration pass; the plain branch programs no
    // clock of its own.
    EXPECT_EQ(adapter.count(AdapterSlot::ProgramClock), 1u);
    EXPECT_EQ(adapter.texts(AdapterSlot::SetClockMode), (std::vector<std::string>{"SetClockMode 1"}));
    EXPECT_TRUE(restoredAtTheEnd());
}

// The limit itself counts as off. At 0.9375 the deviation is 31,250 Hz, equal to 500,000 / 16; at
// 0.9376 it is 31,200 Hz and passes. 0.9375 is 15/16, which a double holds exactly, so rounding
// cannot move the first case off the edge.
TEST_F(ConnectSequence, CalibrationEdgeIsASixteenth) {
    // 468,750 Hz is exactly a sixteenth below 500 kHz: off.
    adapter.measureFactor = 0.9375;
    ASSERT_EQ(ConnectScanPath(&handle), 0);
    EXPECT_EQ(records().at(0).first, 0x21006u);
    adapter.postedValues.clear();
    adapter.measureFactor = 0.9376;
    ASSERT_EQ(ConnectScanPath(&handle), 0);
    EXPECT_EQ(records().at(0).first, 0x12006u);

    // The sixteenth is a whole number of hertz: 570,312 >> 4 = 35,644, so a
    // deviation of exactly 35,644 Hz in the second pass is off.
    adapter.postedValues.clear();
    // Only the raised setting is measured low; the first pass sees exactly 500,000 Hz and passes,
    // or the second would not run. The true sixteenth of 570,312 is 35,644.5, so a limit kept with
    // its fraction would let this deviation through.
    adapter.measureHook = [this] { return adapter.programmedSetting == packClock(-1, 9) ? 570312u - 35644u : 500000u; };
    ASSERT_EQ(ConnectScanPath(&handle), 0);
    const Records secondPass = {{0x21006, packClock(-1, 9)}, {0x301, 570312}, {0x401, 534668}, {0x501, 35644}};
    const Records posted = records();
    // Four records for each of the two passes. The second pass starts at index 4, after the four
    // of the first.
    ASSERT_GE(posted.size(), 8u);
    EXPECT_EQ(Records(posted.begin() + 4, posted.begin() + 8), secondPass);
}

// Without a test the last record is 0x5006, where the tested run of the same program ends with
// 0x13500E.
TEST_F(ConnectSequence, TestModeNothingSkipsTestAndFinalFill) {
    handle.clock.program = ProgramNothing;
    handle.clock.testMode = TestModeNothing;
    ASSERT_EQ(ConnectScanPath(&handle), 0);
    EXPECT_EQ(adapter.count(AdapterSlot::ProgramClock), 0u);
    EXPECT_EQ(records().back(), (std::pair<std::uint32_t, std::uint32_t>{0x5006, NoClockSetting}));
    for (const AdapterCall &call : adapter.calls) {
        // The final fill is recognised by its length, the 10 bits of the instruction path; other
        // fills of a run may be there but must not have that length.
        if (call.slot == AdapterSlot::ScanFill) {
            EXPECT_NE(call.fill->bitCount, 10u);
        }
    }
    EXPECT_TRUE(restoredAtTheEnd());
}

// Leaving the clock alone does not turn off the data test: the default test mode still runs it, at
// whatever clock is set.
TEST_F(ConnectSequence, ProgramNothingStillTests) {
    handle.clock.program = ProgramNothing;
    ASSERT_EQ(ConnectScanPath(&handle), 0);
    EXPECT_EQ(adapter.count(AdapterSlot::ProgramClock), 0u);
    EXPECT_EQ(records().back(), (std::pair<std::uint32_t, std::uint32_t>{0x13500E, NoClockSetting}));
}

TEST_F(ConnectSequence, FixedProgramsRunAtTheirOwnClock) {
    struct Case {
        std::uint32_t program;
        ClockSetting setting;
        std::int32_t strict;
        const char *announced;  // the rate announced right after programming
    };
    // Two settings that no other row uses, 16 MHz and 1 * 96 / 64 = 1.5 MHz, so the table shows
    // which field a program reads. ProgramSpecific and ProgramAdaptive take the frequency and
    // ProgramInverter the beginning, while the remaining rows have a constant of their own.
    handle.clock.frequency = packClock(4, 0);
    handle.clock.beginning = packClock(0, 32);
    const Case cases[] = {
        {ProgramReference, ClockLegacy, MRL_STRICT_FIXED, "SetClockRate 10375000"},
        {ProgramSpecific, packClock(4, 0), MRL_STRICT_FIXED, "SetClockRate 16000000"},
        {ProgramAdaptive, packClock(4, 0), MRL_STRICT_ADAPTIVE, "SetClockRate 16000000"},
        {ProgramInverter, packClock(0, 32), MRL_STRICT_INVERTER, "SetClockRate 1500000"},
        {ProgramSuperlow, ClockSuperlow, MRL_STRICT_FIXED, "SetClockRate 488"},
        {ProgramMinimum, ClockMinimum, MRL_STRICT_FIXED, "SetClockRate 500000"},
        {ProgramLegacy, ClockLegacy, MRL_STRICT_FIXED, "SetClockRate 10375000"},
        {ProgramExchange, ClockExchange, MRL_STRICT_FIXED, "SetClockRate 35000000"},
        {ProgramMaximum, ClockMaximum, MRL_STRICT_FIXED, "SetClockRate 64000000"},
    };
    for (const Case &c : cases) {
        handle.clock.program = c.program;
        // Must be set again for each case, because the end of the loop body leaves TestModeNothing
        // in the handle.
        handle.clock.testMode = TestModeDefault;
        adapter.clearCalls();
        adapter.postedValues.clear();
        ASSERT_EQ(ConnectScanPath(&handle), 0) << c.program;
        // The last programming is compared, since calibration may have programmed the clock before
        // it.
        EXPECT_EQ(programmed().back(), (std::pair<std::uint32_t, ClockSetting>{c.program, c.setting}));
        // The rate is announced directly after programming, with no caps query or measurement in
        // between as calibration has. It is in whole hertz: 1 MHz / 2048 is 488.28 and is
        // announced as 488.
        EXPECT_EQ(callAfterLastProgramming(), c.announced) << c.program;
        EXPECT_EQ(records().back(), (std::pair<std::uint32_t, std::uint32_t>{0x13700E, c.setting}));
        // A fixed program goes straight to its clock, so no record of the climbing search may
        // appear.
        EXPECT_EQ(tagsWithStep(StepClimbFirst).size(), 0u);

        // A scan error in the test fails strict mode with the program's code.
        adapter.clearCalls();
        adapter.clearScripts();
        adapter.failOn(AdapterSlot::ScanInOut, -353, 9);  // after the 8 scans of the measurement
        // The adapter's -353 is not passed on. Strict mode replaces it with the code in the row,
        // which differs for the adaptive and inverter programs. The record keeps the setting that
        // failed.
        EXPECT_EQ(ConnectScanPath(&handle), c.strict) << c.program;
        EXPECT_EQ(records().back(), (std::pair<std::uint32_t, std::uint32_t>{0x19700E, c.setting}));
        EXPECT_TRUE(restoredAtTheEnd());
        adapter.clearScripts();

        handle.clock.testMode = TestModeNothing;
        adapter.postedValues.clear();
        EXPECT_EQ(ConnectScanPath(&handle), 0);
        EXPECT_EQ(records().back(), (std::pair<std::uint32_t, std::uint32_t>{0x7006, c.setting}));
    }
}

// The branches' own data test runs without recovery: a mismatch there is
// recorded (outcome 4) but never followed by a reset. The external program
// measures and tests at its 2 MHz beginning, both too fast.
TEST_F(ConnectSequence, TheBranchTestsRunWithoutRecovery) {
    // Late bits are what makes the comparison fail. ProgramMaximum starts at 500 kHz, below this
    // limit, and is tested at 64 MHz, far above it. TestModeContinue keeps the mismatch from
    // failing the connection, so the run returns 0 and the outcome is seen in the record.
    adapter.lateAboveHz = 1000000;
    handle.clock.testMode = TestModeContinue;
    for (std::uint32_t program : {ProgramMaximum, ProgramExternal}) {
        handle.clock.program = program;
        handle.clock.beginning = program == ProgramExternal ? packClock(1, 0) : ClockMinimum;
        adapter.clearCalls();
        adapter.postedValues.clear();
        ASSERT_EQ(ConnectScanPath(&handle), 0) << program;
        const std::uint32_t step = program == ProgramExternal ? 0x5000 : 0x7000;
        EXPECT_EQ(records().back().first, 0x14000Eu | step) << program;
        EXPECT_EQ(adapter.count(AdapterSlot::ResetScan), 0u) << program;
    }
}

// A controller that cannot measure its clock is not asked to.
TEST_F(ConnectSequence, TheClockIsMeasuredOnlyWhenTheControllerCan) {
    adapter.canMeasure = 0;
    // With no program and no test, calibration and the data test add no calls, which leaves the
    // opening measurement of the found clock as the one to look for.
    handle.clock.program = ProgramNothing;
    handle.clock.testMode = TestModeNothing;
    ASSERT_EQ(ConnectScanPath(&handle), 0);
    const std::vector<std::string> opening = {"QueryInfo 3", "GetClockCaps", "QueryOption", "SetOption 0",
                                              "QueryReady"};
    const std::vector<std::string> texts = adapter.texts();
    ASSERT_GE(texts.size(), opening.size());
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + opening.size()), opening);
    EXPECT_EQ(adapter.count(AdapterSlot::MeasureClock), 0u);
    // One caps query, the one that decides whether the clock can be programmed. The second query
    // in the opening of the default run goes with the measurement and disappears with it.
    EXPECT_EQ(adapter.count(AdapterSlot::GetClockCaps), 1u);
}

// ProgramExternal reaches the same step as a calibration that was off, seen in the 0x5000 of the
// record, but makes no SetClockMode call.
TEST_F(ConnectSequence, PlainBranchStrictFailure) {
    handle.clock.program = ProgramExternal;
    adapter.failOn(AdapterSlot::ScanInOut, -353, 9);  // the plain test's first scan, after 8 of the measurement
    EXPECT_EQ(ConnectScanPath(&handle), MRL_STRICT_PLAIN);
    EXPECT_EQ(records().back(), (std::pair<std::uint32_t, std::uint32_t>{0x19500E, NoClockSetting}));
    EXPECT_EQ(adapter.texts(AdapterSlot::SetClockMode), std::vector<std::string>{});
    EXPECT_TRUE(restoredAtTheEnd());
}

// The same failing scan as in the strict test before, but the test mode lets the connection
// succeed.
TEST_F(ConnectSequence, PlainBranchFailureOutsideStrictModeGoesOn) {
    handle.clock.program = ProgramExternal;
    handle.clock.testMode = TestModeContinue;
    adapter.failOn(AdapterSlot::ScanInOut, -353, 9);
    EXPECT_EQ(ConnectScanPath(&handle), 0);
    EXPECT_TRUE(restoredAtTheEnd());
}

// Two paths that never change have a code of their own. A scan error during the measurement does
// not: the adapter's -350 is replaced by MRL_STRICT_MEASURE. The delays and the TAP state were
// saved before the measurement, so both failures must give them back.
TEST_F(ConnectSequence, MeasurementFailuresInStrictMode) {
    adapter.instructionPath().stuck = DelayLine::Stuck::AtOne;
    adapter.dataPath().stuck = DelayLine::Stuck::AtOne;
    EXPECT_EQ(ConnectScanPath(&handle), MRL_PATHS_CONSTANT);
    EXPECT_TRUE(restoredAtTheEnd());

    adapter.instructionPath().stuck = adapter.dataPath().stuck = DelayLine::Stuck::None;
    adapter.clearCalls();
    adapter.failOn(AdapterSlot::ScanInOut, -350, 1);
    EXPECT_EQ(ConnectScanPath(&handle), MRL_STRICT_MEASURE);
    EXPECT_TRUE(restoredAtTheEnd());
}

TEST_F(ConnectSequence, ZeroOrInconsistentInstructionLengthSkipsTheFinalFill) {
    adapter.setPaths(0, 3, 0);
    handle.clock.testMode = TestModeContinue;
    ASSERT_EQ(ConnectScanPath(&handle), 0);
    // With an instruction length of 0 there is nothing to fill, so the call before the two
    // restoring ones must be something else. rfind with position 0 tests for a prefix and gives
    // npos when it is missing.
    EXPECT_NE(adapter.texts().at(adapter.texts().size() - 3).rfind("ScanFill e1 r1 x1 s6 n", 0), 0u);
    EXPECT_TRUE(restoredAtTheEnd());

    adapter.setPaths(10, 3, 0);
    adapter.instructionPath().late = true;  // the two runs disagree
    adapter.clearCalls();
    ASSERT_EQ(ConnectScanPath(&handle), 0);
    for (const AdapterCall &call : adapter.calls) {
        if (call.slot == AdapterSlot::ScanFill) {
            // 11 is the length of 10 plus the one late bit, the value a fill would use if it
            // trusted a disagreeing measurement.
            EXPECT_NE(call.fill->bitCount, 11u);
        }
    }
    EXPECT_TRUE(restoredAtTheEnd());
}

// MakeReady is tried once, and a controller still not ready then gives MRL_NOT_READY. This happens
// before the delays are read, so there is nothing to give back. An error from MakeReady itself is
// returned as it is.
TEST_F(ConnectSequence, ControllerThatDoesNotBecomeReady) {
    adapter.ready = 0;
    adapter.readyAfterMakeReady = 0;
    EXPECT_EQ(ConnectScanPath(&handle), MRL_NOT_READY);
    EXPECT_EQ(adapter.count(AdapterSlot::MakeReady), 1u);
    EXPECT_EQ(adapter.count(AdapterSlot::GetEndDelays), 0u);

    adapter.readyAfterMakeReady = 1;
    EXPECT_EQ(ensureControllerReady(&handle), 0);

    adapter.failOn(AdapterSlot::MakeReady, -70);
    // Needed to get to MakeReady again, as a ready controller would not be asked.
    adapter.ready = 0;
    EXPECT_EQ(ensureControllerReady(&handle), -70);
}

// A failed Synchronize, a failed state query and a state that is not a resting one each lead to
// one ResetScan and one more try. A second failure becomes MRL_NOT_READY, hiding the adapter's
// code, whereas a failing ResetScan is reported with its own.
TEST_F(ConnectSequence, SynchronisationAndTapStateGetOneRecoveryEach) {
    adapter.failOn(AdapterSlot::Synchronize, -71, 1);
    EXPECT_EQ(ensureControllerReady(&handle), 0);
    EXPECT_EQ(adapter.texts(), (std::vector<std::string>{"QueryReady", "Synchronize", "ResetScan 0 1 0 0 0 0",
                                                         "Synchronize", "GetTapState"}));
    // Without a call number the script fails every Synchronize, so the retry fails too.
    adapter.failOn(AdapterSlot::Synchronize, -71);
    EXPECT_EQ(ensureControllerReady(&handle), MRL_NOT_READY);
    adapter.clearScripts();

    adapter.tapState = 3;  // not a resting state
    adapter.clearCalls();
    EXPECT_EQ(ensureControllerReady(&handle), MRL_NOT_READY);
    EXPECT_EQ(adapter.texts(AdapterSlot::ResetScan), (std::vector<std::string>{"ResetScan 0 1 0 0 0 0"}));
    EXPECT_EQ(adapter.count(AdapterSlot::GetTapState), 2u);

    adapter.tapState = MRL_TAP_TEST_LOGIC_RESET;
    adapter.failOn(AdapterSlot::GetTapState, -72, 1);
    EXPECT_EQ(ensureControllerReady(&handle), 0);
    adapter.failOn(AdapterSlot::ResetScan, -73);
    // A state that is not a resting one forces the recovery, and only then is the failing
    // ResetScan reached.
    adapter.tapState = 4;
    EXPECT_EQ(ensureControllerReady(&handle), -73);
    EXPECT_EQ(ensureControllerReady(nullptr), MRL_BAD_ARGUMENT);
}

// The library presets what it reads back: a TAP state of 0, which no resting
// state has, and a flag and value of 0 for every controller query, so a slot
// that succeeds without writing its output leaves a known value behind.
TEST_F(ConnectSequence, OutputsArePresetBeforeTheAdapterIsAsked) {
    ASSERT_EQ(ConnectScanPath(&handle), 0);
    // The loop below would pass without checking anything if no query had been made.
    ASSERT_FALSE(adapter.queryInfoOnEntry.empty());
    for (const auto &[flag, value] : adapter.queryInfoOnEntry) {
        EXPECT_EQ(flag, 0);
        EXPECT_EQ(value, 0u);
    }
    ASSERT_EQ(adapter.tapStateOnEntry.size(), 2u);  // the readiness check, then the state saved for the end
    EXPECT_EQ(adapter.tapStateOnEntry, (std::vector<std::uint32_t>{0, 0}));

    // A state never written is no resting state: one recovery, then not ready.
    adapter.silentTapState = true;
    adapter.clearCalls();
    adapter.tapStateOnEntry.clear();
    EXPECT_EQ(ensureControllerReady(&handle), MRL_NOT_READY);
    EXPECT_EQ(adapter.texts(AdapterSlot::ResetScan), (std::vector<std::string>{"ResetScan 0 1 0 0 0 0"}));
    EXPECT_EQ(adapter.tapStateOnEntry, (std::vector<std::uint32_t>{0, 0}));

    // Without the readiness check the unwritten saved state is where the TAP is sent back to.
    handle.dot7.dtsUsage = DtsUsageEnable;
    // Enabling dot7 leaves a single GetTapState, the one that saves the state, and nothing rejects
    // the 0 it finds.
    adapter.clearCalls();
    EXPECT_EQ(ConnectScanPath(&handle), 0);
    EXPECT_EQ(adapter.count(AdapterSlot::GetTapState), 1u);
    const std::vector<std::string> texts = adapter.texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], "MoveTo x1 s0");

    // A controller kind never written is no kind with a clock range.
    adapter.silentQueryInfo = true;
    ClockSetting floor = 0, ceiling = 0;
    EXPECT_EQ(getClockRange(&handle, &floor, &ceiling), MRL_BAD_ARGUMENT);
}

// The controller is set never to become ready, so a result of 0 proves that the check was skipped.
// The first record is the scan length 0x601, which follows eight calibration records in the
// default run.
TEST_F(ConnectSequence, EnabledDot7SkipsTheReadinessCheckAndCalibration) {
    handle.dot7.dtsUsage = DtsUsageEnable;
    handle.dot7.tsFormat = FormatOscan0;
    adapter.ready = 0;
    adapter.readyAfterMakeReady = 0;
    ASSERT_EQ(ConnectScanPath(&handle), 0);
    EXPECT_EQ(adapter.count(AdapterSlot::QueryReady), 0u);
    EXPECT_EQ(records().at(0), (std::pair<std::uint32_t, std::uint32_t>{0x601, 2048}));
}

// OverflowSilent sends 1 as the option value where the default options send 0. A refused option
// ends the run before the delays are read, while a refused record comes after the save and
// therefore has to restore.
TEST_F(ConnectSequence, SilentOverflowAndRefusedRecords) {
    handle.clock.overflow = OverflowSilent;
    handle.clock.testMode = TestModeNothing;
    handle.clock.program = ProgramNothing;
    ASSERT_EQ(ConnectScanPath(&handle), 0);
    EXPECT_EQ(adapter.optionValues, (std::vector<std::uint8_t>{1}));

    adapter.clearCalls();
    adapter.acceptSetOption = false;
    EXPECT_EQ(ConnectScanPath(&handle), MRL_RECORD_REFUSED);
    EXPECT_EQ(adapter.count(AdapterSlot::GetEndDelays), 0u);

    // A refused record after the delays were saved: given back all the same.
    adapter.acceptSetOption = true;
    adapter.acceptPostValue = false;
    adapter.clearCalls();
    EXPECT_EQ(ConnectScanPath(&handle), MRL_RECORD_REFUSED);
    EXPECT_TRUE(restoredAtTheEnd());
}

TEST_F(ConnectSequence, EarlyFailuresGiveBackWhatWasSaved) {
    // A failing calibration: TAP and delays back, the failure kept.
    adapter.failOn(AdapterSlot::ProgramClock, -80);
    EXPECT_EQ(ConnectScanPath(&handle), -80);
    EXPECT_TRUE(restoredAtTheEnd());
    EXPECT_EQ(adapter.endDelays.endMany, 7u);

    // The TAP state could not be read: only the delays.
    adapter.clearScripts();
    adapter.clearCalls();
    // The second query is the one that saves the state for the end; the first belongs to the
    // readiness check. No saved state means no MoveTo.
    adapter.failOn(AdapterSlot::GetTapState, -81, 2);
    EXPECT_EQ(ConnectScanPath(&handle), -81);
    EXPECT_EQ(adapter.texts().back(), "SetEndDelays o5 m7");
    EXPECT_EQ(adapter.count(AdapterSlot::MoveTo), 0u);

    // Zeroing failed after the save: the saved delays are put back.
    adapter.clearScripts();
    adapter.clearCalls();
    // The first SetEndDelays is the zeroing. Its failure does not tell whether the delays changed,
    // so the saved values are written back in any case.
    adapter.failOn(AdapterSlot::SetEndDelays, -82, 1);
    EXPECT_EQ(ConnectScanPath(&handle), -82);
    EXPECT_EQ(adapter.texts(AdapterSlot::SetEndDelays),
              (std::vector<std::string>{"SetEndDelays o0 m0", "SetEndDelays o5 m7"}));

    // Nothing saved: nothing to give back.
    adapter.clearScripts();
    adapter.clearCalls();
    adapter.failOn(AdapterSlot::GetEndDelays, -83);
    EXPECT_EQ(ConnectScanPath(&handle), -83);
    EXPECT_EQ(adapter.count(AdapterSlot::SetEndDelays), 0u);

    // A failing clean-up does not hide the first failure.
    adapter.clearScripts();
    adapter.failOn(AdapterSlot::ProgramClock, -84);
    adapter.failOn(AdapterSlot::MoveTo, -85);
    EXPECT_EQ(ConnectScanPath(&handle), -84);
}

// If the work succeeded, an error of the clean-up becomes the result. The second SetEndDelays is
// the restore, the first being the zeroing.
TEST_F(ConnectSequence, FailingFinishIsReported) {
    handle.clock.program = ProgramNothing;
    handle.clock.testMode = TestModeNothing;  // the finish is the only move
    adapter.failOn(AdapterSlot::SetEndDelays, -86, 2);
    EXPECT_EQ(ConnectScanPath(&handle), -86);
    EXPECT_EQ(adapter.endDelays.endOnce, 0u);  // the restore was refused
    // The refused restore left zeros in the adapter, and the next run would save those as the
    // original delays.
    adapter.endDelays.endOnce = 5;
    adapter.endDelays.endMany = 7;
    adapter.clearScripts();
    adapter.failOn(AdapterSlot::MoveTo, -87);
    EXPECT_EQ(ConnectScanPath(&handle), -87);
    // A failing move does not stop the clean-up: the delays are still given back after it.
    EXPECT_EQ(adapter.texts().back(), "SetEndDelays o5 m7");
}

// The saved record comes back with both select flags at 1, as does the zeroing record held by the
// adapter. The third argument may be left out, but the place for the saved delays may not.
TEST_F(ConnectSequence, ClearEndDelaysSavesThenZeroes) {
    EndDelayRecord saved{};
    bool didSave = false;
    ASSERT_EQ(clearEndDelays(&handle, &saved, &didSave), 0);
    EXPECT_TRUE(didSave);
    EXPECT_EQ(saved.endOnce, 5u);
    EXPECT_EQ(saved.selectOnce, 1);
    EXPECT_EQ(saved.selectMany, 1);
    EXPECT_EQ(adapter.endDelays.endOnce, 0u);
    EXPECT_EQ(adapter.endDelays.selectMany, 1);
    EXPECT_EQ(clearEndDelays(&handle, nullptr), MRL_BAD_ARGUMENT);
}

// Compares addresses only and calls nothing, so an operation stored under the wrong slot number is
// found without an adapter.
TEST(InterfaceSlots, HoldTheClockOperations) {
    InterfaceTable *table = nullptr;
    ASSERT_EQ(createInterfaceTable(&table), 0);
    EXPECT_EQ(table->slots[MRL_SLOT_PROGRAM_CLOCK_FREQUENCY], &ProgramClockFrequency);
    EXPECT_EQ(table->slots[MRL_SLOT_PROGRAM_CLOCK_BEGINNING], &ProgramClockBeginning);
    EXPECT_EQ(table->slots[MRL_SLOT_CONNECT_SCAN_PATH], &ConnectScanPath);
    EXPECT_EQ(deleteInterfaceTable(&table), 0);
}

}  // namespace
}  // namespace morlo::test
