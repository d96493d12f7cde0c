/*
 * Checks scanPathTest, which shifts a pattern and then its complement through the instruction and
 * data paths and compares what comes out after the path's delay. The path lengths are written by
 * hand instead of measured, so a test can hand over a wrong or unknown length on purpose. The
 * adapter's delay lines stand for the real path and can be stuck, late or longer by extra bits.
 * Results come back as a code for errors and three flags for what the data showed, so a mismatch
 * still returns 0.
 */
#include "clock/data_test.h"

#include <gtest/gtest.h>

#include "clock_fixture.h"
#include "platform/heap.h"

namespace morlo::test {
namespace {

// Both runs get the same length, as in a measurement that agrees with itself. With valid = false
// the numbers stay in place, which shows that the flag decides and not the value.
PathMeasurement lengths(std::int32_t ir, std::int32_t dr, bool valid = true) {
    PathMeasurement m{};
    m.irLengthByOnes = m.irLengthByZeros = ir;
    m.drLengthByOnes = m.drLengthByZeros = dr;
    m.irLengthValid = m.drLengthValid = valid ? 1 : 0;
    return m;
}

class DataTest : public ClockFixture {
protected:
    // The helper takes recover before data and instruction, while PathTestPlan lists data,
    // instruction, recover. All are bool, so a mixed-up order would still compile.
    std::int32_t test(const PathMeasurement &m, std::uint32_t scanBits = 2048, bool recover = false, bool data = true,
                      bool instruction = true) {
        return scanPathTest(&handle, &m, scanBits, PathTestPlan{data, instruction, recover}, &mismatch, &irConstant,
                            &drConstant);
    }
    // They start as true, so a flag found false after the first call was really cleared by it.
    bool mismatch = true, irConstant = true, drConstant = true;
};

TEST_F(DataTest, CleanPathsPassBothPatterns) {
    ASSERT_EQ(test(lengths(10, 3)), 0);
    EXPECT_FALSE(mismatch || irConstant || drConstant);
    const std::vector<std::string> instructionPattern = {"ScanOut e1 r1 x1 s6 n32 f2",
                                                         "ScanInOut e1 r1 x1 s6 n2048 f2"};
    // Ones in the instruction registers select BYPASS in IEEE 1149.1, which gives the data path a
    // known length. The fill is repeated before each of the two data patterns. The 32-bit preload
    // then covers the 3-bit path with pattern before the compared scan starts.
    const std::vector<std::string> dataPattern = {"ScanFill e1 r1 x1 s6 n2048 fill1", "Synchronize", "MoveTo x2 s5",
                                                  "ScanOut e1 r2 x1 s5 n32 f2", "ScanInOut e1 r2 x1 s5 n2048 f2"};
    std::vector<std::string> expected = {"QueryInfo 2"};
    for (const auto *pattern : {&instructionPattern, &instructionPattern, &dataPattern, &dataPattern}) {
        expected.insert(expected.end(), pattern->begin(), pattern->end());
    }
    EXPECT_EQ(adapter.texts(), expected);
    // The pattern 0x5533CCAA, then its complement 0xAACC3355, in every word
    // of the preload and of the scan.
    std::vector<std::uint32_t> shifted;
    for (const AdapterCall &call : adapter.calls) {
        if (call.slot != AdapterSlot::ScanInOut && call.slot != AdapterSlot::ScanOut) continue;
        for (std::uint32_t word : call.outWords) EXPECT_EQ(word, call.outWords.front()) << call.text;
        // 2048 bits are 64 words, so index 63 is the last one; the loop above has already shown
        // that the words of a call are equal.
        if (call.slot == AdapterSlot::ScanInOut) shifted.push_back(call.outWords.at(63));
    }
    EXPECT_EQ(shifted, (std::vector<std::uint32_t>{0x5533CCAAu, 0xAACC3355u, 0x5533CCAAu, 0xAACC3355u}));
}

TEST_F(DataTest, WindowsFollowThePathAndTheExtraBits) {
    struct Case {
        std::uint32_t ir, dr, extra, scanBits;
        // The preload rounded up to whole words: 33 bits need 2 words, 100 bits need 4, and a
        // length of 0 needs no preload at all.
        std::size_t leadWords;
    };
    for (const Case &c :
         {Case{33, 1, 0, 2048, 2}, Case{10, 3, 5, 2048, 1}, Case{0, 0, 0, 64, 0}, Case{100, 31, 1, 160, 4}}) {
        adapter.setPaths(c.ir, c.dr, c.extra);
        adapter.clearCalls();
        // The extra bits are not part of the lengths handed over, so the test has to learn them
        // from the adapter. For 10 + 5 a window placed at bit 10 instead of 15 would mismatch.
        ASSERT_EQ(test(lengths(static_cast<std::int32_t>(c.ir), static_cast<std::int32_t>(c.dr)), c.scanBits), 0);
        EXPECT_FALSE(mismatch) << c.ir << " " << c.extra;
        const std::vector<std::string> outs = adapter.texts(AdapterSlot::ScanOut);
        if (c.leadWords == 0) {
            EXPECT_TRUE(outs.empty());
        } else {
            ASSERT_FALSE(outs.empty());
            EXPECT_EQ(outs.front(), "ScanOut e1 r1 x1 s6 n" + std::to_string(32 * c.leadWords) + " f2");
        }
    }
}

// With a delay that is a whole number of words the windows start at bit 0
// and the last one starts at scanBits - 32: a single bit wrong in the last
// captured word is a mismatch.
TEST_F(DataTest, TheLastWindowIsCompared) {
    adapter.setPaths(32, 3, 0);
    // A copy, because onScanInOut is replaced next and the new function has to call the old one.
    // It also serves to put the old behaviour back.
    const auto deliver = adapter.onScanInOut;
    adapter.onScanInOut = [deliver](const ScanRecord &record, const DataDescriptor &data) {
        deliver(record, data);
        // The last bit of the scan: for 2048 bits this is word 63, bit 31. One flipped bit does
        // not make the capture constant, so only the mismatch flag may be set.
        if (record.registerId == MRL_REGISTER_INSTRUCTION) data.inBits[record.bitCount / 32 - 1] ^= 1u << 31;
    };
    ASSERT_EQ(test(lengths(32, 3)), 0);
    EXPECT_TRUE(mismatch);
    EXPECT_FALSE(irConstant);
    adapter.onScanInOut = deliver;
    ASSERT_EQ(test(lengths(32, 3)), 0);
    EXPECT_FALSE(mismatch);
}

TEST_F(DataTest, WrongOrUnknownLengthMismatches) {
    EXPECT_EQ(test(lengths(11, 3)), 0);
    EXPECT_TRUE(mismatch);
    EXPECT_FALSE(irConstant);
    // An unknown instruction length is taken as 0.
    EXPECT_EQ(test(lengths(10, 3, false)), 0);
    EXPECT_TRUE(mismatch);
    // A clock too fast: every bit one late.
    adapter.lateAboveHz = 1;
    EXPECT_EQ(test(lengths(10, 3)), 0);
    EXPECT_TRUE(mismatch);
    EXPECT_FALSE(irConstant || drConstant);
}

// A constant instruction path ends its pass after the first pattern; the complement is not sent.
// The data path is then not tested, only filled with ones and moved on, so drConstant stays clear.
// With a stuck data path the instruction pass has already succeeded and irConstant is clear.
TEST_F(DataTest, StuckPathIsConstantAndTheDataPassIsOnlyRestored) {
    adapter.instructionPath().stuck = DelayLine::Stuck::AtOne;
    ASSERT_EQ(test(lengths(10, 3)), 0);
    EXPECT_TRUE(mismatch);
    EXPECT_TRUE(irConstant);
    EXPECT_FALSE(drConstant);
    const std::vector<std::string> expected = {
        "QueryInfo 2",
        "ScanOut e1 r1 x1 s6 n32 f2",
        "ScanInOut e1 r1 x1 s6 n2048 f2",
        "ScanFill e1 r1 x1 s6 n2048 fill1",
        "Synchronize",
        "MoveTo x1 s2",  // instruction path restored
        "ScanFill e1 r2 x1 s5 n2048 fill1",
        "Synchronize",
        "MoveTo x1 s2",  // data path restored
    };
    EXPECT_EQ(adapter.texts(), expected);

    adapter.clearCalls();
    adapter.instructionPath().stuck = DelayLine::Stuck::None;
    adapter.dataPath().stuck = DelayLine::Stuck::AtZero;
    ASSERT_EQ(test(lengths(10, 3)), 0);
    EXPECT_TRUE(mismatch && drConstant);
    EXPECT_FALSE(irConstant);
}

// The reset needs both a failed pass and the recover option: a pass that succeeds with recovery
// and one that fails without it make no ResetScan.
TEST_F(DataTest, RecoveryResetsThePathOnlyAfterAFailedPass) {
    ASSERT_EQ(test(lengths(10, 3), 2048, true), 0);
    EXPECT_EQ(adapter.count(AdapterSlot::ResetScan), 0u);
    ASSERT_EQ(test(lengths(11, 3), 2048, false), 0);
    EXPECT_EQ(adapter.count(AdapterSlot::ResetScan), 0u);
    ASSERT_EQ(test(lengths(11, 3), 2048, true), 0);
    EXPECT_EQ(adapter.texts(AdapterSlot::ResetScan), (std::vector<std::string>{"ResetScan 1 0 1 0 0 0"}));
    // A failing reset replaces the result, and a failed test reports no flags.
    adapter.failOn(AdapterSlot::ResetScan, -63);
    adapter.instructionPath().stuck = DelayLine::Stuck::AtOne;
    EXPECT_EQ(test(lengths(10, 3), 2048, true), -63);
    EXPECT_FALSE(mismatch || irConstant || drConstant);
}

TEST_F(DataTest, ScanErrorIsReturnedWithClearFlags) {
    // Scans 1 and 2 are the pattern and its complement on the instruction path, so the third is
    // the first on the data path. The path is moved on before the reset, as the last two calls
    // show.
    adapter.failOn(AdapterSlot::ScanInOut, -352, 3);  // the first data-path pattern
    adapter.instructionPath().stuck = DelayLine::Stuck::None;
    EXPECT_EQ(test(lengths(10, 3), 2048, true), -352);
    EXPECT_FALSE(mismatch || irConstant || drConstant);
    const std::vector<std::string> texts = adapter.texts();
    EXPECT_EQ(texts.back(), "ResetScan 1 0 1 0 0 0");
    EXPECT_EQ(texts.at(texts.size() - 2), "MoveTo x1 s2");
}

TEST_F(DataTest, OnlyTheEnabledPassesRun) {
    ASSERT_EQ(test(lengths(10, 3), 2048, false, true, false), 0);
    for (const AdapterCall &call : adapter.calls) {
        if (call.slot == AdapterSlot::ScanInOut) {
            EXPECT_EQ(call.scan->registerId, MRL_REGISTER_DATA);
        }
    }
    adapter.clearCalls();
    // With both passes off only the opening query is left, and the test succeeds.
    ASSERT_EQ(test(lengths(10, 3), 2048, false, false, false), 0);
    EXPECT_EQ(adapter.texts(), (std::vector<std::string>{"QueryInfo 2"}));
}

// A scan of 64 bits is accepted and one of 63 is refused whatever the lengths. A path that is too
// long is an error and not a mismatch, so the flag stays clear.
TEST_F(DataTest, PathsThatDoNotFitAndShortScans) {
    adapter.extraPathBits = 2;
    // 31 + 2 + 31 fits into 64 bits, 32 + 2 + 31 does not.
    adapter.setPaths(31, 3, 2);
    EXPECT_EQ(test(lengths(31, 3), 64), 0);
    EXPECT_EQ(test(lengths(32, 3), 64), MRL_PATH_TOO_LONG);
    EXPECT_FALSE(mismatch);
    EXPECT_EQ(test(lengths(10, 3), 63), MRL_SCAN_BITS_RANGE);
    EXPECT_EQ(scanPathTest(&handle, nullptr, 2048, TestBothPaths, &mismatch, &irConstant, &drConstant),
              MRL_BAD_ARGUMENT);
    EXPECT_EQ(scanPathTest(&handle, nullptr, 2048, TestBothPaths, nullptr, &irConstant, &drConstant), MRL_BAD_ARGUMENT);
}

// The 4096 bits go out as two fills of 2048, each followed by Synchronize, before the move to
// idle. An instruction length that takes up all 4096 bits is refused.
TEST_F(DataTest, PreparePathFillsWithThePatternBitAndMovesOn) {
    ScanPathSpec path{0, 0, 0, 4096, 1, 10, 1, 3};
    ASSERT_EQ(preparePath(&handle, &path, PrepareToIdle), 0);
    EXPECT_EQ(adapter.texts(),
              (std::vector<std::string>{"ScanFill e1 r2 x1 s5 n2048 fill0", "Synchronize",
                                        "ScanFill e1 r2 x1 s5 n2048 fill0", "Synchronize", "MoveTo x1 s2"}));
    path.selectIr = 1;
    path.irLength = 4096;
    EXPECT_EQ(preparePath(&handle, &path, PrepareToPauseDr), MRL_PATH_TOO_LONG);
    EXPECT_EQ(preparePath(&handle, nullptr, PrepareToPauseDr), MRL_BAD_ARGUMENT);
}

// The third allocation is refused, so blocks obtained before it must be released on the way out.
// The count taken beforehand proves it. Refusal is switched off again before the comparison, or it
// would reach into later tests.
TEST_F(DataTest, RefusedBufferIsReportedAndNothingLeaks) {
    const std::int64_t before = liveBlocks();
    refuseAllocationsFrom(3);
    EXPECT_EQ(test(lengths(10, 3)), MRL_NO_MEMORY);
    refuseAllocationsFrom(0);
    EXPECT_EQ(liveBlocks(), before);
    EXPECT_EQ(resetAfterFailure(nullptr), MRL_BAD_ARGUMENT);
}

}  // namespace
}  // namespace morlo::test
