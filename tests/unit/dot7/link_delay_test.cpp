// Link-delay changes and the shared take-back stack.
#include "dot7/mode_format.h"
#include "dot7_fixture.h"

namespace morlo::test {
namespace {

// Runs relative and absolute link-delay changes, and their take-back, against a recording adapter
// whose delay starts at 8. A change reads the delay and its range, checks the result, adjusts the
// adapter and then pushes the signed difference onto the stack in the ControlState. A take-back
// pops the newest entry and applies its negative through the same adapter calls. The stack belongs
// to the ControlState and not to the handle, so the order of changes across handles decides what a
// take-back undoes.
class LinkDelayTest : public Dot7Test {
protected:
    std::int32_t relative(std::int32_t change, Handle *on = nullptr) {
        return changeLinkDelay(on ? on : &handle, false, 0, true, change);
    }
    std::int32_t takeBack(Handle *on = nullptr) { return takeBackLinkDelay(on ? on : &handle); }
    std::vector<std::int32_t> stack() const {
        return std::vector<std::int32_t>(state.linkDelayStack, state.linkDelayStack + state.linkDelayDepth);
    }
};

// An absolute target is turned into a difference before it reaches the adapter: 8 + 3 gives 11,
// and target 20 then becomes 20 - 11 = 9. The stack holds 9, not 20, so a take-back needs no
// knowledge of how the change was asked for.
TEST_F(LinkDelayTest, RelativeAndAbsoluteChangesAreAppliedAndRecorded) {
    ASSERT_EQ(relative(3), 0);
    ASSERT_EQ(changeLinkDelay(&handle, true, 20, false, 0), 0);  // from 11 to 20
    EXPECT_EQ(fake.texts(), (Calls{"GetLinkDelay", "AdjustLinkDelay 3", "GetLinkDelay", "AdjustLinkDelay 9"}));
    EXPECT_EQ(fake.linkDelayCurrent, 20u);
    EXPECT_EQ(stack(), (std::vector<std::int32_t>{3, 9}));
}

// The delay goes 8, 11, 9 and back through 11 to 8. The third take-back finds depth 0 and still
// succeeds, with an adjustment by 0.
TEST_F(LinkDelayTest, TakeBackUndoesInReverseOrderThenMakesZeroChanges) {
    ASSERT_EQ(relative(3), 0);
    ASSERT_EQ(relative(-2), 0);
    fake.clearCalls();
    ASSERT_EQ(takeBack(), 0);
    ASSERT_EQ(takeBack(), 0);
    ASSERT_EQ(takeBack(), 0);  // empty stack
    EXPECT_EQ(fake.texts(AdapterSlot::AdjustLinkDelay),
              (Calls{"AdjustLinkDelay 2", "AdjustLinkDelay -3", "AdjustLinkDelay 0"}));
    EXPECT_EQ(fake.linkDelayCurrent, 8u);
    EXPECT_TRUE(stack().empty());
}

// Entries carry no mark of the handle that pushed them. The first handle therefore pops the 5 and
// applies -5 to its own adapter, and the other handle is left with the 2.
TEST_F(LinkDelayTest, TwoHandlesOfOneControllerShareTheStack) {
    RecordingAdapter otherFake;
    Handle other{};
    otherFake.attach(&other);
    other.controlState = &state;
    ASSERT_EQ(relative(2), 0);
    ASSERT_EQ(relative(5, &other), 0);
    ASSERT_EQ(takeBack(), 0);  // undoes the other handle's change first
    ASSERT_EQ(takeBack(&other), 0);
    EXPECT_EQ(fake.texts(AdapterSlot::AdjustLinkDelay), (Calls{"AdjustLinkDelay 2", "AdjustLinkDelay -5"}));
    EXPECT_EQ(otherFake.texts(AdapterSlot::AdjustLinkDelay), (Calls{"AdjustLinkDelay 5", "AdjustLinkDelay -2"}));
    EXPECT_TRUE(stack().empty());
}

// From a delay of 8 the sums are 13 and 3, each one step outside 4 to 12. The change of -9 wraps
// to 0xFFFFFFFF and fails against the maximum.
TEST_F(LinkDelayTest, ChangesOutsideTheRangeAreRefused) {
    fake.linkDelayMinimum = 4;
    fake.linkDelayMaximum = 12;
    const struct {
        bool absolute;
        std::uint32_t target;
        std::int32_t change;
    } cases[] = {{false, 0, 5}, {false, 0, -5}, {true, 13, 0}, {true, 3, 0}, {false, 0, -9}};
    for (const auto &entry : cases) {
        EXPECT_EQ(changeLinkDelay(&handle, entry.absolute, entry.target, !entry.absolute, entry.change),
                  MRL_LINK_DELAY_RANGE)
            << entry.target << " " << entry.change;
    }
    EXPECT_EQ(relative(4), 0);  // the maximum itself is in range
    EXPECT_EQ(fake.count(AdapterSlot::AdjustLinkDelay), 1u);
    EXPECT_EQ(stack(), (std::vector<std::int32_t>{4}));
}

// Both the sum and the absolute difference are taken modulo 2^32: 0xFFFFFFFE + 4 is 2, and 3 -
// 0xFFFFFFFE is 5. Signed or widened arithmetic would refuse these cases or report another change.
TEST_F(LinkDelayTest, TheRangeIsCheckedOnTheUnsigned32BitSum) {
    const struct {
        std::uint32_t minimum, maximum, current;
        bool absolute;
        std::uint32_t target;
        std::int32_t change;
        std::int32_t applied;
    } cases[] = {
        {0, 0xFFFFFFFF, 8, false, 0, -9, -9},                  // wraps to the top of a full range
        {0, 31, 0xFFFFFFFE, false, 0, 4, 4},                   // wraps round into the range
        {0, 31, 0xFFFFFFFE, true, 3, 0, 5},                    // absolute, across the wrap
        {0x7FFFFFF0, 0x80000010, 0x7FFFFFFF, false, 0, 2, 2},  // beyond the signed maximum
    };
    for (const auto &entry : cases) {
        fake.linkDelayMinimum = entry.minimum;
        fake.linkDelayMaximum = entry.maximum;
        fake.linkDelayCurrent = entry.current;
        fake.clearCalls();
        EXPECT_EQ(changeLinkDelay(&handle, entry.absolute, entry.target, !entry.absolute, entry.change), 0)
            << entry.current << " " << entry.change;
        EXPECT_EQ(fake.texts(AdapterSlot::AdjustLinkDelay), Calls{"AdjustLinkDelay " + std::to_string(entry.applied)});
    }
}

// The pop comes before the range check, so a refusal loses the entry: 1 - 3 wraps to 0xFFFFFFFE,
// the adapter is not called again, and the 3 cannot be retried.
TEST_F(LinkDelayTest, ARefusedTakeBackStaysPopped) {
    ASSERT_EQ(relative(3), 0);
    fake.linkDelayCurrent = 1;  // taking back 3 would wrap below the minimum
    EXPECT_EQ(takeBack(), MRL_LINK_DELAY_RANGE);
    EXPECT_TRUE(stack().empty());
    EXPECT_EQ(fake.count(AdapterSlot::AdjustLinkDelay), 1u);
}

// Recording stops at depth 15 without an error. Sixteen steps raise the delay from 8 to 24, but
// only fifteen can be popped, and the sixteenth take-back is a change by 0, which leaves 9.
TEST_F(LinkDelayTest, TheSixteenthChangeIsAppliedButNotRecorded) {
    fake.linkDelayMaximum = 100;
    for (int i = 1; i <= 16; ++i) ASSERT_EQ(relative(1), 0);
    EXPECT_EQ(fake.linkDelayCurrent, 24u);
    EXPECT_EQ(state.linkDelayDepth, 15);
    EXPECT_EQ(state.linkDelayStack[15], 0);
    for (int i = 1; i <= 16; ++i) ASSERT_EQ(takeBack(), 0);
    EXPECT_EQ(fake.linkDelayCurrent, 9u);  // one step can never be taken back
}

// A change is pushed only after the adapter has accepted it, and a take-back pops only after the
// delay has been read.
TEST_F(LinkDelayTest, AdapterFailuresArePassedOnAndNothingIsRecorded) {
    fake.failOn(AdapterSlot::AdjustLinkDelay, -51);
    EXPECT_EQ(relative(2), -51);
    EXPECT_TRUE(stack().empty());
    fake.clearScripts();
    ASSERT_EQ(relative(2), 0);
    fake.failOn(AdapterSlot::GetLinkDelay, -52);
    EXPECT_EQ(takeBack(), -52);
    EXPECT_EQ(stack(), (std::vector<std::int32_t>{2}));  // nothing popped before the range was known
}

TEST_F(LinkDelayTest, RefusesAHandleWithoutControlState) {
    // The null handle goes to changeLinkDelay directly, because relative() would replace a null
    // pointer with the fixture's handle.
    EXPECT_EQ(changeLinkDelay(nullptr, false, 0, true, 1), MRL_BAD_ARGUMENT);
    handle.controlState = nullptr;
    EXPECT_EQ(relative(1), MRL_BAD_ARGUMENT);
    EXPECT_TRUE(fake.calls.empty());
}

}  // namespace
}  // namespace morlo::test
