/*
 * Checks how clock test records are encoded and how they are posted to the adapter. Tags are built
 * by pure functions, so those tests compare numbers directly, while the posting tests use the
 * fixture's adapter and count the words that reach it. A record is two PostValue calls, tag first
 * and value second, and acceptance is judged by a separate byte as well as by the return code.
 * Posting stops at the first refusal or failure.
 */
#include "clock/clock_records.h"

#include <gtest/gtest.h>

#include "clock_fixture.h"

namespace morlo::test {
namespace {

// The low hex digit E is the kind, bits 12..15 the step, bits 16..19 the outcome, and the repeat
// sits above them: 0x43800E is repeat 4, outcome 3 (passed), step 8. Results -350 to -353 give
// outcomes 6 to 9 and another failure gives 5, ahead of the mismatch flag. With result 0, a
// mismatch gives A for a constant instruction path, B for a constant data path, otherwise 4.
TEST(ScanTestTag, BuildsRepeatOutcomeAndStep) {
    struct Case {
        std::uint32_t step, repeat;
        std::int32_t result;
        bool mismatch, ir, dr;
        std::uint32_t tag;
    };
    const Case cases[] = {
        {StepClimbFirst, RepeatClimb, 0, false, false, false, 0x43800E},  // passing first climb
        {StepClimbLater, RepeatClimb, 0, false, false, false, 0x43900E},  // passing later climb
        {StepBisectLater, RepeatSingle, -352, false, false, false, 0x18B00E},
        {StepBisectFirst, RepeatSingle, -352, false, false, false, 0x18A00E},
        {StepRetreatLater, RepeatSingle, 0, true, true, false, 0x1AC00E},  // instruction path constant
        {StepRetreatLater, RepeatSingle, 0, true, true, true, 0x1AC00E},   // the instruction path wins
        {StepRetreatFirst, RepeatSingle, 0, true, false, true, 0x1BD00E},  // data path constant
        {StepPlainBranch, RepeatSingle, 0, true, false, false, 0x14500E},  // plain mismatch
        {StepFixedBranch, RepeatSingle, -350, false, false, false, 0x16700E},
        {StepFixedBranch, RepeatSingle, -351, false, false, false, 0x17700E},
        {StepFixedBranch, RepeatSingle, -353, false, false, false, 0x19700E},
        {StepPathMeasurement, RepeatSingle, MRL_IR_PATH_CONSTANT, true, false, false, 0x15400E},
        {StepPathMeasurement, RepeatSingle, -354, false, false, false, 0x15400E},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(scanTestTag(c.step, c.repeat, c.result, c.mismatch, c.ir, c.dr), c.tag)
            << std::hex << c.step << " " << std::dec << c.result;
    }
}

// Kind 6, with the step in bits 12..15 and the outcome above it: 0x21006 is outcome 2 for step 1.
// A true second argument gives outcome 0 whatever the third says; otherwise the third chooses 2
// over 1.
TEST(CheckTag, SkippedPassedAndBad) {
    EXPECT_EQ(checkTag(StepCalibrationOff, false, true), 0x21006u);
    EXPECT_EQ(checkTag(StepCalibrationWithin, false, false), 0x12006u);
    EXPECT_EQ(checkTag(StepPlainBranch, true, false), 0x5006u);
    EXPECT_EQ(checkTag(StepFixedBranch, true, true), 0x7006u);
    EXPECT_EQ(checkTag(StepLengthsConfigured, true, false), 0x3006u);
}

// The count must reach 8 before constant data is an error, and 7 still passes. With neither path
// constant, even 20 gives 0.
TEST(ConstantDataVerdict, FailsFromTheEighthOutcome) {
    EXPECT_EQ(constantDataVerdict(7, true, true), 0);
    EXPECT_EQ(constantDataVerdict(8, true, true), MRL_PATHS_CONSTANT);
    EXPECT_EQ(constantDataVerdict(8, true, false), MRL_IR_PATH_CONSTANT);
    EXPECT_EQ(constantDataVerdict(9, false, true), MRL_DR_PATH_CONSTANT);
    EXPECT_EQ(constantDataVerdict(20, false, false), 0);
}

using ClockRecords = ClockFixture;

TEST_F(ClockRecords, PostsTagThenValueAndKeepsKindBits) {
    ASSERT_EQ(postValueRecord(&handle, TagScanBits, 2048), 0);
    ASSERT_EQ(postStatusRecord(&handle, scanTestTag(StepClimbFirst, RepeatClimb, 0, false, false, false), 0x0313), 0);
    ASSERT_EQ(postCalibrationValues(&handle, false, 500000, 499000, 1000), 0);
    // Three calls make five records, because the calibration values go out as three, tagged 0x301,
    // 0x401 and 0x501 in argument order.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {
        {0x601, 2048}, {0x43800E, 0x0313}, {0x301, 500000}, {0x401, 499000}, {0x501, 1000}};
    EXPECT_EQ(records(), expected);
}

TEST_F(ClockRecords, RefusedTagIsNotFollowedByItsValue) {
    adapter.acceptPostValue = false;
    EXPECT_EQ(postClockRecord(&handle, 0x5006, 0x10000), MRL_RECORD_REFUSED);
    EXPECT_EQ(adapter.count(AdapterSlot::PostValue), 1u);
    // The calibration values stop at the first refusal as well.
    adapter.clearCalls();
    EXPECT_EQ(postCalibrationValues(&handle, true, 1, 2, 3), MRL_RECORD_REFUSED);
    // Three records would take six words, but the first refused tag ends the whole group.
    EXPECT_EQ(adapter.count(AdapterSlot::PostValue), 1u);
}

// A success code is not enough: the second word also needs its acceptance. Both words have been
// sent by then, so the refusal does not mean that the adapter saw nothing.
TEST_F(ClockRecords, RefusedValueWordIsRefusedEvenWhenTheCallSucceeds) {
    adapter.withholdPostNumber = 2;
    EXPECT_EQ(postClockRecord(&handle, 0x601, 2048), MRL_RECORD_REFUSED);
    EXPECT_EQ(adapter.count(AdapterSlot::PostValue), 2u);
}

// The byte is cleared once, before the first word: a failing call that leaves
// it clear is a refusal, one that follows an accepted first word keeps its code.
TEST_F(ClockRecords, AcceptedByteIsClearedOnceForBothWords) {
    struct Case {
        const char *name;
        AdapterSlot slot;
        unsigned nth;
        std::int32_t expected;
    };
    // The same -91 yields two results depending on what came before. On a first call nothing has
    // been accepted, so the refusal replaces it; on a second call the earlier acceptance stands
    // and -91 is returned.
    const Case cases[] = {
        {"tag word fails", AdapterSlot::PostValue, 1, MRL_RECORD_REFUSED},
        {"value word fails", AdapterSlot::PostValue, 2, -91},
        {"query fails", AdapterSlot::QueryOption, 1, MRL_RECORD_REFUSED},
        {"set fails", AdapterSlot::SetOption, 1, -91},
    };
    for (const Case &c : cases) {
        adapter.clearCalls();
        // Scripted failures outlast clearCalls, so without this the first row's failing tag word
        // would also stop the second row before its value word.
        adapter.clearScripts();
        adapter.failOn(c.slot, -91, c.nth);
        const std::int32_t result = c.slot == AdapterSlot::PostValue ? postClockRecord(&handle, 0x601, 2048)
                                                                     : setRecordOverflow(&handle, 1);
        EXPECT_EQ(result, c.expected) << c.name;
        // The count equals the position of the failing call, so nothing is retried or sent after
        // it.
        EXPECT_EQ(adapter.count(c.slot), c.nth) << c.name;
    }
}

// The query guards the set: if it is refused, SetOption is not called.
TEST_F(ClockRecords, OverflowIsQueriedThenSet) {
    ASSERT_EQ(setRecordOverflow(&handle, 1), 0);
    EXPECT_EQ(adapter.texts(), (std::vector<std::string>{"QueryOption", "SetOption 1"}));
    adapter.acceptQueryOption = false;
    adapter.clearCalls();
    EXPECT_EQ(setRecordOverflow(&handle, 0), MRL_RECORD_REFUSED);
    EXPECT_EQ(adapter.texts(), (std::vector<std::string>{"QueryOption"}));
    // Accepting the query again lets the sequence reach SetOption, so this last refusal comes from
    // the set itself.
    adapter.acceptQueryOption = true;
    adapter.acceptSetOption = false;
    EXPECT_EQ(setRecordOverflow(&handle, 0), MRL_RECORD_REFUSED);
}

}  // namespace
}  // namespace morlo::test
