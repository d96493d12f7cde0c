/*
 * Runs the measurement of scan path lengths against a simulated adapter whose instruction and data
 * paths are delay lines with a settable length, fault and lateness, then compares results, logged
 * adapter calls and posted records. The tests climb in layers: the search for the transition in a
 * captured buffer, then measureScanPath and flushPath, and last measurePathLengths, which also
 * programs the clock and posts records. Within one test the adapter and handle are shared, so
 * logged calls and posted records pile up until cleared, and a fault set on a path stays until it
 * is changed.
 */
#include "clock/path_measurement.h"

#include <gtest/gtest.h>

#include "clock/clock_records.h"
#include "clock_fixture.h"
#include "platform/heap.h"

namespace morlo::test {
namespace {

// Two halves of scanBits / 32 words, each filled with `first` then
// `second`, with `tail` ones carried over into the second half.
std::vector<std::uint32_t> capture(std::uint32_t scanBits, std::uint32_t first, std::uint32_t second,
                                   std::uint32_t tailBits) {
    // Whole words only, so scanBits has to be a multiple of 32. 2048 bits give 64 words for each
    // half, 128 in all.
    const std::uint32_t half = scanBits / 32;
    std::vector<std::uint32_t> words(2 * half, second);
    for (std::uint32_t i = 0; i < half; ++i) words[i] = first;
    // Bits run from bit 0 of a word upward. A tail of 45 rewrites all of word 64 and bits 0 to 12
    // of word 65.
    for (std::uint32_t bit = 0; bit < tailBits; ++bit) {
        std::uint32_t &word = words[half + bit / 32];
        // The bit is cleared before it is set because `second` may be all ones, where an OR alone
        // could not write a zero. Only the lowest bit of `first` is copied, so `first` must be all
        // ones or all zeros.
        word = (word & ~(1u << (bit % 32))) | ((first & 1u) << (bit % 32));
    }
    return words;
}

TEST(LocateTransition, FindsWhereTheOldContentsEnd) {
    // The length is the tail less the extra bits, as in 45 - 5 = 40. Tails of 31 and 32 put the
    // end just before and exactly on a word boundary, and a tail of 0 puts it on the first bit of
    // the second half.
    struct Case {
        std::uint32_t tail, extra;
        std::int32_t length;
    };
    for (const Case &c : {Case{10, 0, 10}, Case{0, 0, 0}, Case{32, 0, 32}, Case{45, 5, 40}, Case{31, 0, 31}}) {
        // The last argument of locateTransition names the level whose end is searched for, so the
        // same tail must give the same length from this capture and from its inverse below.
        const auto ones = capture(2048, 0xFFFFFFFFu, 0, c.tail);
        EXPECT_EQ(locateTransition(ones.data(), 2048, c.extra, true), c.length) << c.tail;
        const auto zeros = capture(2048, 0, 0xFFFFFFFFu, c.tail);
        EXPECT_EQ(locateTransition(zeros.data(), 2048, c.extra, false), c.length) << c.tail;
    }
    // Nothing but ones: the whole buffer; a one at once in the zeros run.
    const std::vector<std::uint32_t> allOnes(128, 0xFFFFFFFFu);
    // No zero turns up in the second half, so the result is the full 2048 bits less the 3 extra
    // ones, 2045.
    EXPECT_EQ(locateTransition(allOnes.data(), 2048, 3, true), 2048 - 3);
    // The zeros run should begin with a half full of zeros. Ones there give a negative result,
    // -2051, which cannot be taken for a length. A clean first half with a tail of 0 gives 0
    // instead, as in the table above.
    EXPECT_EQ(locateTransition(allOnes.data(), 2048, 3, false), -(2048 + 3));
}

class PathMeasurementTest : public ClockFixture {
protected:
    // Leaves both lengths unknown so that they are measured. The extra bits are read from the
    // adapter at the time of the call, so setPaths has to come before path().
    ScanPathSpec path(std::uint32_t scanBits = 2048) const {
        return ScanPathSpec{0, 0, adapter.extraPathBits, scanBits, 0, 0, 0, 0};
    }
    // Results land in the members `m` and `fault`, which the next call reuses, so a test must
    // check them before it measures again.
    std::int32_t measure(const ScanPathSpec &s, bool resetOnFault = KeepPathOnFault) {
        return measureScanPath(&handle, &s, &m, EvaluateLengths, resetOnFault, &fault);
    }
    PathMeasurement m{};
    // Starts as true so that a measurement which never writes it cannot pass a check for no fault.
    bool fault = true;
};

TEST_F(PathMeasurementTest, CleanPathsGiveTheirLengthsWithOnesAndZeros) {
    struct Case {
        std::uint32_t ir, dr, extra, scanBits;
    };
    // The cases cover an empty instruction path, lengths that cross a word (37 + 4 extra bits),
    // one that fills exactly two words (64), a path that nearly fills its scan (200 of 256), and a
    // scan of only 64 bits.
    for (const Case &c :
         {Case{10, 3, 0, 2048}, Case{0, 1, 0, 2048}, Case{37, 5, 4, 2048}, Case{200, 64, 0, 256}, Case{7, 2, 1, 64}}) {
        adapter.setPaths(c.ir, c.dr, c.extra);
        ASSERT_EQ(measure(path(c.scanBits)), 0) << c.ir;
        EXPECT_FALSE(fault);
        EXPECT_EQ(m.irLengthByOnes, static_cast<std::int32_t>(c.ir));
        EXPECT_EQ(m.irLengthByZeros, static_cast<std::int32_t>(c.ir));
        EXPECT_EQ(m.drLengthByOnes, static_cast<std::int32_t>(c.dr));
        EXPECT_EQ(m.drLengthByZeros, static_cast<std::int32_t>(c.dr));
        EXPECT_TRUE(m.irLengthValid && m.drLengthValid);
        EXPECT_FALSE(m.irStuckAtOne || m.irStuckAtZero || m.drStuckAtOne || m.drStuckAtZero);
    }
}

TEST_F(PathMeasurementTest, ScansFlushThenTwoRunsOfTwoHalvesPerPath) {
    ASSERT_EQ(measure(path()), 0);
    // The instruction path (r1) comes first, the data path (r2) second. The zeros run ends by
    // shifting ones, which leaves the instruction registers full of ones, the bypass code of IEEE
    // 1149.1, before the data path is measured.
    const std::vector<std::string> expected = {
        "ScanFill e1 r1 x1 s6 n2048 fill1", "Synchronize",
        "ScanInOut e1 r1 x1 s6 n2048 f2",   "ScanInOut e1 r1 x1 s6 n2048 f2",
        "ScanInOut e1 r1 x1 s6 n2048 f2",   "ScanInOut e1 r1 x1 s6 n2048 f2",
        "ScanFill e1 r2 x1 s5 n2048 fill1", "Synchronize",
        "ScanInOut e1 r2 x1 s5 n2048 f2",   "ScanInOut e1 r2 x1 s5 n2048 f2",
        "ScanInOut e1 r2 x1 s5 n2048 f2",   "ScanInOut e1 r2 x1 s5 n2048 f2",
    };
    EXPECT_EQ(adapter.texts(), expected);
    // The ones run shifts ones then zeros; the zeros run the opposite.
    std::vector<std::uint32_t> firstWords;
    // One word per scan is enough to tell which level a half shifts. Eight scans are expected: two
    // paths, two runs, two halves.
    for (const AdapterCall &call : adapter.calls) {
        if (call.slot == AdapterSlot::ScanInOut) firstWords.push_back(call.outWords.at(0));
    }
    EXPECT_EQ(firstWords, (std::vector<std::uint32_t>{~0u, 0, 0, ~0u, ~0u, 0, 0, ~0u}));
}

TEST_F(PathMeasurementTest, StuckPathsGiveTheirVerdicts) {
    using Stuck = DelayLine::Stuck;
    struct Case {
        Stuck ir, dr;
        std::int32_t verdict;
    };
    // The order matters: the check after the loop relies on the last case having a clean
    // instruction path.
    for (const Case &c :
         {Case{Stuck::AtOne, Stuck::None, MRL_IR_PATH_CONSTANT}, Case{Stuck::AtZero, Stuck::AtOne, MRL_PATHS_CONSTANT},
          Case{Stuck::None, Stuck::AtZero, MRL_DR_PATH_CONSTANT}}) {
        adapter.setPaths(10, 3, 2);
        // Both faults are written in every round, so none carries over from the case before.
        adapter.instructionPath().stuck = c.ir;
        adapter.dataPath().stuck = c.dr;
        EXPECT_EQ(measure(path()), c.verdict);
        EXPECT_TRUE(fault);
        // A fault on one path leaves both lengths invalid. In the last case the instruction path
        // still measures 10, yet its valid flag stays false.
        EXPECT_FALSE(m.irLengthValid || m.drLengthValid);
    }
    // An instruction path stuck at one: everything seen in the ones run,
    // a one at once in the zeros run.
    EXPECT_EQ(m.irLengthByOnes, 10);  // the last case has a clean instruction path
    adapter.instructionPath().stuck = Stuck::AtOne;
    adapter.dataPath().stuck = Stuck::None;
    EXPECT_EQ(measure(path()), MRL_IR_PATH_CONSTANT);
    // The extra bits are 2 from the last setPaths call. The ones never end, so this is 2046, and
    // the zeros run gives -2050.
    EXPECT_EQ(m.irLengthByOnes, 2048 - 2);
    EXPECT_EQ(m.irLengthByZeros, -(2048 + 2));
    EXPECT_TRUE(m.irStuckAtOne);
    EXPECT_FALSE(m.irStuckAtZero);
}

TEST_F(PathMeasurementTest, LengthsThatDisagreeGiveTheirVerdicts) {
    // A path that answers one bit late sees one bit more with ones and a one
    // at once with zeros.
    struct Case {
        bool irLate, drLate;
        std::int32_t verdict;
    };
    // Lateness of both paths is set in each case. The last one leaves only the data path late,
    // which the checks after the loop depend on.
    for (const Case &c : {Case{true, true, MRL_PATHS_DISAGREE}, Case{true, false, MRL_IR_PATH_DISAGREES},
                          Case{false, true, MRL_DR_PATH_DISAGREES}}) {
        adapter.instructionPath().late = c.irLate;
        adapter.dataPath().late = c.drLate;
        EXPECT_EQ(measure(path()), c.verdict);
        EXPECT_TRUE(fault);
    }
    EXPECT_EQ(m.irLengthByOnes, 10);
    // The data path holds 3 bits, and the late answer adds one. For the zeros run only the sign is
    // checked.
    EXPECT_EQ(m.drLengthByOnes, 4);
    EXPECT_LT(m.drLengthByZeros, 0);
}

TEST_F(PathMeasurementTest, AStuckPathIsNamedBeforeADisagreeingOne) {
    using Stuck = DelayLine::Stuck;
    struct Case {
        bool irLate;
        Stuck dr;
        bool drLate;
        Stuck ir;
        std::int32_t verdict;
    };
    // The two cases put the stuck path once on the data side and once on the instruction side.
    // Code that judged one path completely before the other would fail one of them.
    for (const Case &c : {Case{true, Stuck::AtZero, false, Stuck::None, MRL_DR_PATH_CONSTANT},
                          Case{false, Stuck::None, true, Stuck::AtOne, MRL_IR_PATH_CONSTANT}}) {
        adapter.instructionPath().late = c.irLate;
        adapter.instructionPath().stuck = c.ir;
        adapter.dataPath().late = c.drLate;
        adapter.dataPath().stuck = c.dr;
        EXPECT_EQ(measure(path()), c.verdict);
        EXPECT_TRUE(fault);
    }
}

TEST_F(PathMeasurementTest, PathLongerThanTheScanLooksStuck) {
    // The first zero would need 3000 shifts to come out, but the second half has only 2048, so
    // nothing but ones is seen.
    adapter.setPaths(3000, 3, 0);
    EXPECT_EQ(measure(path()), MRL_IR_PATH_CONSTANT);
    EXPECT_TRUE(m.irStuckAtOne);
}

TEST_F(PathMeasurementTest, ResetOnFaultOnlyWhenAsked) {
    adapter.dataPath().stuck = DelayLine::Stuck::AtZero;
    EXPECT_EQ(measure(path(), KeepPathOnFault), MRL_DR_PATH_CONSTANT);
    EXPECT_EQ(adapter.count(AdapterSlot::ResetScan), 0u);
    // The reset does not replace the verdict as long as it succeeds.
    EXPECT_EQ(measure(path(), ResetPathOnFault), MRL_DR_PATH_CONSTANT);
    EXPECT_EQ(adapter.texts(AdapterSlot::ResetScan), (std::vector<std::string>{"ResetScan 1 0 1 0 0 0"}));
    // A failing reset is what the caller hears.
    adapter.failOn(AdapterSlot::ResetScan, -62);
    // The reset's own result, -62, takes the place of the path verdict.
    EXPECT_EQ(measure(path(), ResetPathOnFault), -62);
}

TEST_F(PathMeasurementTest, KnownLengthsAreNotMeasured) {
    ScanPathSpec both = path();
    both.irLengthKnown = both.drLengthKnown = 1;
    both.irLength = 12;
    both.drLength = 4;
    ASSERT_EQ(measure(both), 0);
    // With both lengths given, the adapter is not touched at all, not even for a flush.
    EXPECT_TRUE(adapter.calls.empty());
    EXPECT_TRUE(m.irLengthValid && m.drLengthValid);
    EXPECT_EQ(m.irLengthByZeros, 12);
    EXPECT_EQ(m.drLengthByOnes, 4);

    // Only the instruction length known: the instruction path is flushed to
    // bypass and only the data path is measured.
    ScanPathSpec irOnly = path();
    irOnly.irLengthKnown = 1;
    irOnly.irLength = 10;
    ASSERT_EQ(measure(irOnly), 0);
    EXPECT_EQ(adapter.texts().at(0), "ScanFill e1 r1 x1 s6 n2048 fill1");
    // The flush of the instruction path is a ScanFill, so only the ScanInOut calls are held to the
    // data register.
    for (const AdapterCall &call : adapter.calls) {
        if (call.slot == AdapterSlot::ScanInOut) {
            EXPECT_EQ(call.scan->registerId, MRL_REGISTER_DATA);
        }
    }
    EXPECT_EQ(m.drLengthByOnes, 3);

    // Only the data length known: only the instruction path is scanned.
    ScanPathSpec drOnly = path();
    drOnly.drLengthKnown = 1;
    drOnly.drLength = 7;
    // The scans of the data path from the step before would otherwise fail the register check
    // below.
    adapter.clearCalls();
    ASSERT_EQ(measure(drOnly), 0);
    for (const AdapterCall &call : adapter.calls) {
        // Calls such as Synchronize carry no scan, so the pointer is tested before it is read.
        if (call.scan) {
            EXPECT_EQ(call.scan->registerId, MRL_REGISTER_INSTRUCTION) << call.text;
        }
    }
    // Two runs of two halves for a single path.
    EXPECT_EQ(adapter.count(AdapterSlot::ScanInOut), 4u);
    EXPECT_EQ(m.irLengthByOnes, 10);
    EXPECT_EQ(m.drLengthByOnes, 7);
    EXPECT_EQ(m.drLengthByZeros, 7);
    EXPECT_TRUE(m.irLengthValid && m.drLengthValid);
}

TEST_F(PathMeasurementTest, FlushGoesInChunksThatAreNotShortened) {
    // 2080 is 2048 + 32. The remaining 32 bits are sent as a second full chunk, so 4096 ones are
    // shifted.
    ASSERT_EQ(flushPath(&handle, InstructionPath, 2080), 0);
    EXPECT_EQ(adapter.texts(), (std::vector<std::string>{"ScanFill e1 r1 x1 s6 n2048 fill1", "Synchronize",
                                                         "ScanFill e1 r1 x1 s6 n2048 fill1", "Synchronize"}));
    adapter.clearCalls();
    // A request smaller than a chunk goes out with its exact size and need not be a multiple of
    // 32. Below 64 bits it is refused.
    ASSERT_EQ(flushPath(&handle, DataPath, 100), 0);
    EXPECT_EQ(adapter.texts(), (std::vector<std::string>{"ScanFill e1 r2 x1 s5 n100 fill1", "Synchronize"}));
    EXPECT_EQ(flushPath(&handle, DataPath, 63), MRL_SCAN_BITS_RANGE);
}

TEST_F(PathMeasurementTest, ShortOrUnevenScansAndScanErrors) {
    EXPECT_EQ(measure(path(32)), MRL_SCAN_BITS_RANGE);
    EXPECT_TRUE(adapter.calls.empty());
    // Halves of whole words only.
    EXPECT_EQ(measure(path(100)), MRL_SCAN_BITS_RANGE);

    // A failing instruction scan: the data path is not measured.
    adapter.clearCalls();
    // The third argument picks the call that fails, here the second ScanInOut, which is the second
    // half of the ones run.
    adapter.failOn(AdapterSlot::ScanInOut, -350, 2);
    EXPECT_EQ(measure(path(), ResetPathOnFault), -350);
    EXPECT_EQ(m.irResult, -350);
    EXPECT_EQ(m.drResult, 0);
    // A scan error is not a path fault, but it still triggers the reset that was asked for.
    EXPECT_FALSE(fault);
    EXPECT_EQ(adapter.count(AdapterSlot::ScanInOut), 2u);
    EXPECT_EQ(adapter.texts(AdapterSlot::ResetScan), (std::vector<std::string>{"ResetScan 1 0 1 0 0 0"}));
}

TEST_F(PathMeasurementTest, RefusedBufferIsReportedAndNothingLeaks) {
    // Taken before the measurement, so blocks the fixture holds are not counted as leaks. The
    // first buffer already exists when the second is refused and has to be released.
    const std::int64_t before = liveBlocks();
    refuseAllocationsFrom(2);  // the zeros run of the instruction path
    EXPECT_EQ(measure(path()), MRL_NO_MEMORY);
    refuseAllocationsFrom(0);
    EXPECT_EQ(liveBlocks(), before);
}

TEST_F(PathMeasurementTest, StepPostsTheOutcomeAndLengths) {
    // The step reads and updates this setting. Since nothing is in force yet, it programs the
    // minimum clock and stores it here.
    ClockSetting current = NoClockSetting;
    ASSERT_EQ(measurePathLengths(&handle, &current, false, &m), 0);
    EXPECT_EQ(current, ClockMinimum);
    // The order of the records is part of the check: scan size, outcome with the clock,
    // instruction length, data length.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {
        {0x601, 2048}, {0x13400E, ClockMinimum}, {0x701, 10}, {0x801, 3}};
    EXPECT_EQ(records(), expected);
    EXPECT_EQ(adapter.texts().at(3), "ProgramClock 4 0xff00");
}

TEST_F(PathMeasurementTest, StepWithBothSizesConfiguredScansNothing) {
    // The sizes count only with their flags set. They are then posted as the lengths, and the
    // clock setting stays as it was.
    handle.clock.pathIrSizeSet = handle.clock.pathDrSizeSet = 1;
    handle.clock.pathIrSize = 24;
    handle.clock.pathDrSize = 2;
    ClockSetting current = NoClockSetting;
    ASSERT_EQ(measurePathLengths(&handle, &current, false, &m), 0);
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {
        {0x601, 2048}, {0x3006, 0}, {0x701, 24}, {0x801, 2}};
    EXPECT_EQ(records(), expected);
    EXPECT_EQ(adapter.count(AdapterSlot::ProgramClock), 0u);
    EXPECT_EQ(adapter.count(AdapterSlot::ScanInOut), 0u);
    EXPECT_EQ(current, NoClockSetting);
}

TEST_F(PathMeasurementTest, StepInStrictModeStopsOnAFault) {
    adapter.instructionPath().stuck = DelayLine::Stuck::AtOne;
    adapter.dataPath().stuck = DelayLine::Stuck::AtOne;
    ClockSetting current = ClockMinimum;  // already in force: nothing programmed
    EXPECT_EQ(measurePathLengths(&handle, &current, false, &m), MRL_PATHS_CONSTANT);
    // The fault record is the last one, which shows that no lengths were posted after it.
    EXPECT_EQ(records().back(), (std::pair<std::uint32_t, std::uint32_t>{0x15400E, NoClockSetting}));
    EXPECT_EQ(adapter.count(AdapterSlot::ProgramClock), 0u);
}

// Every verdict of the measurement is the step's result as it is, from
// -230 to -235; only a scan error becomes -501.
TEST_F(PathMeasurementTest, StepInStrictModePassesEveryVerdictOn) {
    using Stuck = DelayLine::Stuck;
    struct Case {
        bool irLate, drLate;
        Stuck ir, dr;
        std::int32_t code;
    };
    for (const Case &c :
         {Case{true, true, Stuck::None, Stuck::None, -230}, Case{true, false, Stuck::None, Stuck::None, -231},
          Case{false, true, Stuck::None, Stuck::None, -232}, Case{false, false, Stuck::AtOne, Stuck::AtZero, -233},
          Case{false, false, Stuck::AtZero, Stuck::None, -234}, Case{false, false, Stuck::None, Stuck::AtOne, -235}}) {
        adapter.instructionPath().late = c.irLate;
        adapter.dataPath().late = c.drLate;
        adapter.instructionPath().stuck = c.ir;
        adapter.dataPath().stuck = c.dr;
        // Each round expects the same last record, so a leftover from the round before could hide
        // a missing one.
        adapter.postedValues.clear();
        ClockSetting current = ClockMinimum;
        EXPECT_EQ(measurePathLengths(&handle, &current, false, &m), c.code);
        EXPECT_EQ(records().back(), (std::pair<std::uint32_t, std::uint32_t>{0x15400E, NoClockSetting})) << c.code;
    }
}

TEST_F(PathMeasurementTest, StepInStrictModeTurnsAScanErrorIntoItsOwnCode) {
    adapter.failOn(AdapterSlot::ScanInOut, -351, 1);
    ClockSetting current = ClockMinimum;
    // The scan's own code, -351, does not reach the caller, and the record differs from the one
    // for a path fault (0x17400E, not 0x15400E).
    EXPECT_EQ(measurePathLengths(&handle, &current, false, &m), MRL_STRICT_MEASURE);
    EXPECT_EQ(records().back(), (std::pair<std::uint32_t, std::uint32_t>{0x17400E, NoClockSetting}));
}

TEST_F(PathMeasurementTest, StepOutsideStrictModeRecordsAndGoesOn) {
    handle.clock.testMode = TestModeContinue;
    adapter.dataPath().stuck = DelayLine::Stuck::AtZero;
    ClockSetting current = NoClockSetting;
    ASSERT_EQ(measurePathLengths(&handle, &current, false, &m), 0);
    const auto posted = records();
    // Guards the indexing below: scan size, fault, and both lengths are posted although the data
    // path is stuck.
    ASSERT_EQ(posted.size(), 4u);
    EXPECT_EQ(posted[1].first, 0x15400Eu);
    EXPECT_EQ(posted[2], (std::pair<std::uint32_t, std::uint32_t>{0x701, 10}));
    EXPECT_EQ(posted[3].first, 0x801u);

    // A data path one bit late: 4 bits with ones, a one at once with zeros.
    // The length posted is the one found with ones.
    adapter.dataPath().stuck = DelayLine::Stuck::None;
    adapter.dataPath().late = true;
    // Without this, index 1 would still point at the fault record of the first run.
    adapter.postedValues.clear();
    ASSERT_EQ(measurePathLengths(&handle, &current, false, &m), 0);
    EXPECT_EQ(records().at(1).first, 0x15400Eu);
    EXPECT_EQ(records().back(), (std::pair<std::uint32_t, std::uint32_t>{0x801, 4}));
}

TEST_F(PathMeasurementTest, ExtraBitsAreAskedOnce) {
    adapter.extraPathBits = 6;
    std::uint32_t bits = 0;
    ASSERT_EQ(getExtraPathBits(&handle, &bits), 0);
    EXPECT_EQ(bits, 6u);
    EXPECT_EQ(adapter.texts(), (std::vector<std::string>{"QueryInfo 2"}));
    adapter.failOn(AdapterSlot::QueryInfo, -60);
    EXPECT_EQ(getExtraPathBits(&handle, &bits), -60);
    // On failure the output is set to zero and does not keep the 6 from the successful call.
    EXPECT_EQ(bits, 0u);
    EXPECT_EQ(getExtraPathBits(&handle, nullptr), MRL_BAD_ARGUMENT);
}

}  // namespace
}  // namespace morlo::test
