/*
 * Runs the test-clock functions against a fake adapter and compares the ordered text of the calls
 * it recorded, so an added, dropped or reordered adapter call fails a test. The usual path is a
 * feature query, then programming or measuring if the features allow it, then an announcement of
 * the rate through SetClockRate. The fixture holds the handle and the adapter, whose call list
 * grows until clearCalls, so a test with several stages clears it before comparing the next list.
 * Some tests swap in a copied adapter table with one entry replaced.
 */
#include "clock/clock_program.h"

#include <gtest/gtest.h>

#include "clock_fixture.h"

namespace morlo::test {
namespace {

using ClockProgramming = ClockFixture;

// Both slots return 0 for these program numbers without even a feature query. The call list is
// checked once after the loop, so it covers all fourteen calls. A null handle is an argument
// error, not a quiet success.
TEST_F(ClockProgramming, SlotsDoNothingForProgramsOutsideTheFixedGroup) {
    for (std::uint32_t program : {0u, 1u, 2u, 3u, 5u, 8u, 12u}) {
        handle.clock.program = program;
        EXPECT_EQ(ProgramClockFrequency(&handle), 0);
        EXPECT_EQ(ProgramClockBeginning(&handle), 0);
    }
    EXPECT_TRUE(adapter.calls.empty());
    EXPECT_EQ(ProgramClockFrequency(nullptr), MRL_BAD_ARGUMENT);
    EXPECT_EQ(ProgramClockBeginning(nullptr), MRL_BAD_ARGUMENT);
}

// The setting is programmed undivided and only the announced rate is reduced: packClock(3, 16)
// goes out as 0x310, which is 10 MHz, and 10000000 / 16 gives 625000. The divisor comes from
// handle.tsFormat, not from handle.dot7.tsFormat, which the beginning-clock test below sets.
TEST_F(ClockProgramming, FrequencySlotAnnouncesTheRateDividedByTheFormatDivisor) {
    handle.clock.program = ProgramAdaptive;
    handle.clock.frequency = packClock(3, 16);  // 10 MHz
    handle.tsFormat = FormatOscan0;             // divisor 16
    ASSERT_EQ(ProgramClockFrequency(&handle), 0);
    EXPECT_EQ(adapter.texts(),
              (std::vector<std::string>{"GetClockCaps", "ProgramClock 6 0x310", "SetClockRate 625000"}));
    adapter.clearCalls();
    handle.tsFormat = FormatJscan0;  // no divisor: the full rate
    ASSERT_EQ(ProgramClockFrequency(&handle), 0);
    EXPECT_EQ(adapter.texts().back(), "SetClockRate 10000000");
}

// The program handed to the adapter is 4 here although the handle says ProgramInverter;
// programBeginningClock, tested at the end, passes 6 for the same handle value. The two entry
// points must not be merged without keeping that difference.
TEST_F(ClockProgramming, BeginningSlotAlwaysProgramsAsSpecific) {
    handle.clock.program = ProgramInverter;
    ASSERT_EQ(ProgramClockBeginning(&handle), 0);
    EXPECT_EQ(adapter.texts(),
              (std::vector<std::string>{"GetClockCaps", "ProgramClock 4 0xff00", "SetClockRate 500000"}));
}

// A missing programming ability skips ProgramClock and is not an error. The announcement depends
// on the Announce argument alone, so with Announce::No the feature query is the only call left. A
// last argument of 0 is refused.
TEST_F(ClockProgramming, AnnouncesEvenWhenTheClockCannotBeProgrammed) {
    adapter.canProgram = 0;
    ASSERT_EQ(programTestClock(&handle, ProgramSpecific, ClockMinimum, Announce::Yes, 1), 0);
    EXPECT_EQ(adapter.texts(), (std::vector<std::string>{"GetClockCaps", "SetClockRate 500000"}));
    adapter.clearCalls();
    ASSERT_EQ(programTestClock(&handle, ProgramSpecific, ClockMinimum, Announce::No, 1), 0);
    EXPECT_EQ(adapter.texts(), (std::vector<std::string>{"GetClockCaps"}));
    EXPECT_EQ(programTestClock(&handle, ProgramSpecific, ClockMinimum, Announce::Yes, 0), MRL_BAD_ARGUMENT);
}

// The adapter's own code, -40, comes back unchanged, and no rate is announced for a setting that
// was not programmed.
TEST_F(ClockProgramming, FailuresStopTheSequence) {
    adapter.failOn(AdapterSlot::ProgramClock, -40);
    EXPECT_EQ(programTestClock(&handle, ProgramSpecific, ClockMinimum, Announce::Yes, 1), -40);
    EXPECT_EQ(adapter.count(AdapterSlot::SetClockRate), 0u);
}

TEST_F(ClockProgramming, FeaturesOfAControllerWithoutClockTakeOneCall) {
    adapter.controllerKind = 1;
    // Starting both outputs at 9 shows that they are written with 0 and not merely left alone when
    // the controller kind rules out a clock.
    std::uint8_t canProgram = 9, canMeasure = 9;
    ASSERT_EQ(getClockFeatures(&handle, &canProgram, &canMeasure), 0);
    EXPECT_EQ(canProgram, 0);
    EXPECT_EQ(canMeasure, 0);
    EXPECT_EQ(adapter.texts(), (std::vector<std::string>{"QueryInfo 3"}));

    adapter.controllerKind = 2;
    adapter.canMeasure = 0;
    ASSERT_EQ(getClockFeatures(&handle, &canProgram, &canMeasure), 0);
    // With kind 2, programming is reported while measuring follows the adapter's own flag, so the
    // two features are independent.
    EXPECT_EQ(canProgram, 1);
    EXPECT_EQ(canMeasure, 0);
    EXPECT_EQ(getClockFeatures(&handle, nullptr, &canMeasure), MRL_BAD_ARGUMENT);
}

// The announced rate is the measured one, not the nominal one: 500000 Hz times 1.01 gives 505000.
// Without the measuring ability the call still succeeds, but it sets the output to 0 and announces
// nothing, so a caller has to read 0 as no measurement.
TEST_F(ClockProgramming, MeasurementAnnouncesTheMeasuredRate) {
    adapter.programmedSetting = ClockMinimum;
    adapter.measureFactor = 1.01;
    std::uint32_t hz = 0;
    ASSERT_EQ(measureTestClock(&handle, &hz), 0);
    EXPECT_EQ(hz, 505000u);
    EXPECT_EQ(adapter.texts(), (std::vector<std::string>{"GetClockCaps", "MeasureClock", "SetClockRate 505000"}));

    adapter.canMeasure = 0;
    hz = 7;
    adapter.clearCalls();
    ASSERT_EQ(measureTestClock(&handle, &hz), 0);
    EXPECT_EQ(hz, 0u);
    EXPECT_EQ(adapter.texts(), (std::vector<std::string>{"GetClockCaps"}));

    adapter.canMeasure = 1;
    adapter.failOn(AdapterSlot::MeasureClock, -41);
    EXPECT_EQ(measureTestClock(&handle, &hz), -41);
    EXPECT_EQ(hz, 0u);
}

// GetClockCaps failing: the measurement returns that failure even when it
// cannot measure, and asks for no measurement; the clock mode is not set.
// The second adapter reports both features and fails all the same.
TEST_F(ClockProgramming, AFailingFeatureQueryEndsMeasurementAndClockMode) {
    adapter.failOn(AdapterSlot::GetClockCaps, -43);
    std::uint32_t hz = 7;
    EXPECT_EQ(measureTestClock(&handle, &hz), -43);
    EXPECT_EQ(hz, 0u);
    EXPECT_EQ(applyClockMode(&handle, 1), -43);
    // One query for each of the two functions and nothing after either, so neither goes on to
    // measure, announce or set a mode.
    EXPECT_EQ(adapter.texts(), (std::vector<std::string>{"GetClockCaps", "GetClockCaps"}));

    // The table is copied by value, so replacing one entry leaves the fixture's table as it was,
    // and the handle can point at the copy while this test runs. The outputs are set to 1 before
    // the failure to prove that the return code is checked before the features are believed.
    ScanAdapter failingCaps = *adapter.table();
    failingCaps.GetClockCaps = [](void *, std::uint8_t *canProgram, std::uint8_t *canMeasure) -> std::int32_t {
        *canProgram = 1;
        *canMeasure = 1;
        return -44;
    };
    handle.adapter = &failingCaps;
    adapter.clearCalls();
    hz = 7;
    EXPECT_EQ(measureTestClock(&handle, &hz), -44);
    EXPECT_EQ(hz, 0u);
    EXPECT_EQ(applyClockMode(&handle, 1), -44);
    // The replacement function records nothing, so an empty list means that no other slot was
    // reached. The message is evaluated only when the check fails, which keeps front() from
    // running on an empty list.
    EXPECT_TRUE(adapter.calls.empty()) << adapter.texts().front();

    EXPECT_EQ(measureTestClock(nullptr, &hz), MRL_BAD_ARGUMENT);
    EXPECT_EQ(measureTestClock(&handle, nullptr), MRL_BAD_ARGUMENT);
}

// An adapter that reports success without writing the frequency: the
// measurement keeps its preset of 0 and announces that.
TEST_F(ClockProgramming, AMeasurementLeftUnwrittenIsZero) {
    ScanAdapter silent = *adapter.table();
    silent.MeasureClock = [](void *, std::uint32_t *) -> std::int32_t { return 0; };
    handle.adapter = &silent;
    std::uint32_t hz = 7;
    ASSERT_EQ(measureTestClock(&handle, &hz), 0);
    EXPECT_EQ(hz, 0u);
    EXPECT_EQ(adapter.texts(), (std::vector<std::string>{"GetClockCaps", "SetClockRate 0"}));
}

// Clock features left unwritten are none: nothing is programmed, the rate is
// still announced.
TEST_F(ClockProgramming, UnwrittenClockFeaturesProgramNothing) {
    ScanAdapter silent = *adapter.table();
    silent.GetClockCaps = [](void *, std::uint8_t *, std::uint8_t *) -> std::int32_t { return 0; };
    handle.adapter = &silent;
    ASSERT_EQ(programTestClock(&handle, ProgramSpecific, ClockMinimum, Announce::Yes, 1), 0);
    EXPECT_EQ(adapter.texts(), (std::vector<std::string>{"SetClockRate 500000"}));
    // ... and nothing is measured or switched.
    adapter.clearCalls();
    std::uint32_t hz = 7;
    EXPECT_EQ(measureTestClock(&handle, &hz), 0);
    EXPECT_EQ(hz, 0u);
    EXPECT_EQ(applyClockMode(&handle, 1), 0);
    EXPECT_TRUE(adapter.calls.empty());
}

// Mode 0 still costs a feature query; only SetClockMode is left out. A controller that cannot
// measure gets the same single call for mode 1, and the result is 0 in both cases.
TEST_F(ClockProgramming, ClockModeOnlyForAMeasuringControllerAndANonZeroMode) {
    ASSERT_EQ(applyClockMode(&handle, 0), 0);
    EXPECT_EQ(adapter.texts(), (std::vector<std::string>{"GetClockCaps"}));
    adapter.clearCalls();
    ASSERT_EQ(applyClockMode(&handle, 1), 0);
    EXPECT_EQ(adapter.texts(), (std::vector<std::string>{"GetClockCaps", "SetClockMode 1"}));
    adapter.clearCalls();
    adapter.canMeasure = 0;
    ASSERT_EQ(applyClockMode(&handle, 1), 0);
    EXPECT_EQ(adapter.texts(), (std::vector<std::string>{"GetClockCaps"}));
}

// The setting is ClockMinimum in each row; what varies is the program number and whether the rate
// is announced. The announcement is dropped for ProgramExternal, for a clock that is off, and for
// DtsUsageEnable combined with FormatOscan0. The last two rows differ only in format, which shows
// that DtsUsageEnable by itself does not suppress it.
TEST_F(ClockProgramming, BeginningForATestKeepsAdaptiveAndAnnouncesOnlyWhenStandard) {
    struct Case {
        std::uint32_t program;
        bool clockOff;
        std::uint32_t dtsUsage, tsFormat;
        std::vector<std::string> texts;
    };
    const std::vector<Case> cases = {
        {ProgramAutomatic, false, 0, FormatJscan0, {"GetClockCaps", "ProgramClock 4 0xff00", "SetClockRate 500000"}},
        {ProgramInverter, false, 0, FormatJscan0, {"GetClockCaps", "ProgramClock 6 0xff00", "SetClockRate 500000"}},
        {ProgramExternal, false, 0, FormatJscan0, {"GetClockCaps", "ProgramClock 4 0xff00"}},
        {ProgramAutomatic, true, 0, FormatJscan0, {"GetClockCaps", "ProgramClock 4 0xff00"}},
        {ProgramAutomatic, false, DtsUsageEnable, FormatOscan0, {"GetClockCaps", "ProgramClock 4 0xff00"}},
        {ProgramAutomatic,
         false,
         DtsUsageEnable,
         FormatJscan0,
         {"GetClockCaps", "ProgramClock 4 0xff00", "SetClockRate 500000"}},
    };
    for (const Case &c : cases) {
        adapter.clearCalls();
        handle.clock.program = c.program;
        handle.dot7.dtsUsage = c.dtsUsage;
        handle.dot7.tsFormat = c.tsFormat;
        // The third argument is both input and output: it brings in the setting in force and
        // leaves holding the new one. The fourth reports what this call programmed.
        ClockSetting current = NoClockSetting, programmed = 0;
        ASSERT_EQ(programBeginningClock(&handle, c.clockOff, &current, &programmed), 0);
        EXPECT_EQ(adapter.texts(), c.texts) << c.program;
        EXPECT_EQ(current, ClockMinimum);
        EXPECT_EQ(programmed, ClockMinimum);
    }
    // Already in force, or program nothing: no call and no setting.
    for (std::uint32_t program : {ProgramAutomatic, ProgramNothing}) {
        adapter.clearCalls();
        handle.clock.program = program;
        // ProgramNothing starts with no setting in force, so the program itself must be what
        // prevents the call. ProgramAutomatic starts at ClockMinimum, so there the matching
        // setting prevents it.
        ClockSetting current = program == ProgramNothing ? NoClockSetting : ClockMinimum, programmed = 0;
        ASSERT_EQ(programBeginningClock(&handle, false, &current, &programmed), 0);
        EXPECT_TRUE(adapter.calls.empty());
        EXPECT_EQ(programmed, NoClockSetting);
    }
}

}  // namespace
}  // namespace morlo::test
