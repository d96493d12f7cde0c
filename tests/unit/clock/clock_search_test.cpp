#include "clock/clock_search.h"

#include <gtest/gtest.h>

#include <iterator>

#include "clock/clock_records.h"
#include "clock_fixture.h"

namespace morlo::test {
namespace {

constexpr ClockSetting S(int e, unsigned m) { return packClock(e, m); }

ClockSearchState initialState(ClockSetting floor = ClockMinimum, ClockSetting ceiling = ClockMaximum) {
    ClockSearchState s{};
    s.first = ClockMinimum;
    s.target = ClockLegacy;
    s.advance = 12;
    s.retreat = 8;
    s.floor = floor;
    s.ceiling = ceiling;
    return s;
}

struct Step {
    bool done = false;
    ClockSetting next = 0;
};

Step step(ClockSearchState *s, std::uint32_t mode, ClockSetting current, bool lastFailed = false) {
    Step out;
    EXPECT_EQ(clockSearchStep(lastFailed, current, mode, &out.done, &out.next, s), 0);
    return out;
}

TEST(ClockSearchStep, InitialOptionsClimbNineteenSettingsIntoTheWindow) {
    ClockSearchState s = initialState();
    Step st = step(&s, SearchStart, NoClockSetting);
    EXPECT_EQ(s.windowLow, S(3, 19));
    EXPECT_EQ(s.windowHigh, S(3, 30));
    const std::vector<ClockSetting> expected = {S(-1, 0), S(-1, 13), S(-1, 28), S(-1, 46), S(0, 2),  S(0, 15), S(0, 31),
                                                S(0, 50), S(1, 4),   S(1, 17),  S(1, 33),  S(1, 52), S(2, 5),  S(2, 19),
                                                S(2, 35), S(2, 55),  S(3, 7),   S(3, 21),  S(3, 30)};
    std::vector<ClockSetting> climbed = {st.next};
    while (!st.done) {
        st = step(&s, SearchClimb, climbed.back());
        climbed.push_back(st.next);
    }
    EXPECT_EQ(climbed, expected);
}

TEST(ClockSearchStep, WindowAtTheFloorOrUnderTheCeiling) {
    ClockSearchState low = initialState(ClockMinimum);
    low.target = S(-2, 0);
    step(&low, SearchStart, NoClockSetting);
    EXPECT_EQ(low.windowLow, ClockMinimum);
    EXPECT_EQ(low.windowHigh, S(-1, 9));

    ClockSearchState high = initialState(ClockFloorLow, ClockCeiling6);
    step(&high, SearchStart, NoClockSetting);
    EXPECT_EQ(high.windowHigh, ClockCeiling6);
    EXPECT_EQ(high.windowLow, S(2, 22));  // 6 MHz lowered by 8: d = (96 * 7) >> 6 = 10
}

TEST(ClockSearchStep, MidpointsOnTheGrid) {
    EXPECT_EQ(clockMidpoint(S(1, 40), S(2, 8)), S(1, 56));
    EXPECT_EQ(clockMidpoint(S(1, 50), S(2, 20)), S(2, 3));
    EXPECT_EQ(clockMidpoint(S(1, 51), S(2, 20)), S(2, 3));
    EXPECT_EQ(clockMidpoint(S(3, 10), S(3, 20)), S(3, 15));
    EXPECT_EQ(clockMidpoint(S(1, 0), S(2, 0)), S(1, 32));
    // An odd distance whose half ends exactly at the upper octave's start.
    EXPECT_EQ(clockMidpoint(S(1, 47), S(2, 16)), S(2, 0));
}

TEST(ClockSearchStep, BisectionStartsOneOctaveBelowAndEndsOnAdjacentPoints) {
    ClockSearchState s = initialState();
    Step st = step(&s, SearchStartBisection, S(2, 0), true);
    EXPECT_FALSE(st.done);
    EXPECT_EQ(s.bisectLow, S(1, 0));
    EXPECT_EQ(s.bisectHigh, S(2, 0));
    EXPECT_EQ(st.next, S(1, 32));
    // Below 1 MHz the lower bound is 500 kHz.
    st = step(&s, SearchStartBisection, S(-1, 40), true);
    EXPECT_EQ(s.bisectLow, ClockMinimum);

    for (const auto &bounds : {std::pair{S(3, 10), S(3, 12)}, std::pair{S(2, 62), S(3, 0)}}) {
        s.bisectLow = bounds.first;
        s.bisectHigh = bounds.second;
        st = step(&s, SearchBisect, 0,
                  true);  // the midpoint failed: it becomes the upper bound
        EXPECT_TRUE(st.done);
        EXPECT_EQ(st.next, bounds.first);
    }
    s.bisectLow = S(2, 63);
    s.bisectHigh = S(3, 1);
    st = step(&s, SearchBisect, 0, false);  // (3,0) passed
    EXPECT_TRUE(st.done);
    EXPECT_EQ(st.next, S(3, 0));
}

TEST(ClockSearchStep, BisectionBelowHalfAMegahertzStaysBelowTheFailure) {
    // Kind 3: the floor is far below, so the bound is one octave down.
    ClockSearchState s = initialState(ClockSuperlow);
    Step st = step(&s, SearchStartBisection, S(-3, 0), true);
    EXPECT_FALSE(st.done);
    EXPECT_EQ(s.bisectLow, S(-4, 0));
    EXPECT_EQ(st.next, S(-4, 32));
    // A floor within the octave below is the bound.
    s.floor = S(-4, 40);
    st = step(&s, SearchStartBisection, S(-3, 0), true);
    EXPECT_EQ(s.bisectLow, S(-4, 40));
    EXPECT_TRUE(ClockSettingBelow(st.next, S(-3, 0)) && ClockSettingAtLeast(st.next, S(-4, 40)));
    // At or under the floor there is nothing to bisect: retreat from there.
    s.floor = ClockMinimum;
    st = step(&s, SearchStartBisection, S(-3, 0), true);
    EXPECT_TRUE(st.done);
    EXPECT_EQ(st.next, S(-3, 0));
}

TEST(ClockSearchStep, RetreatPullsBackToTheWindowAndStopsAtTheFloor) {
    ClockSearchState s = initialState();
    step(&s, SearchStart, NoClockSetting);
    Step st = step(&s, SearchFirstRetreat, S(3, 40));
    EXPECT_EQ(st.next, S(3, 19));  // lowered to (3,29), still in the window: its low end
    EXPECT_FALSE(st.done);
    st = step(&s, SearchFirstRetreat, S(2, 19));
    EXPECT_EQ(st.next, S(2, 10));
    st = step(&s, SearchRetreat, S(-1, 5));
    EXPECT_TRUE(st.done);
    EXPECT_EQ(st.next, ClockMinimum);
    st = step(&s, SearchRetreat, ClockMinimum);
    EXPECT_TRUE(st.done);
}

// The retreat's floor: the controller's, 500 kHz on kind 2, unless the
// beginning lies below it, as 0.1 MHz (-4,38) does; the window and the
// bisection's lower bound keep to the controller's floor.
TEST(ClockSearchStep, RetreatBelowTheFloorStopsAtTheBeginning) {
    struct Case {
        ClockSetting first;
        std::uint32_t mode;
        ClockSetting current;
        bool done;
        ClockSetting next;
    };
    const Case cases[] = {
        // The standard case, the beginning at the floor: (-1,5) lowered is
        // (-2,60), under the floor, which is tried instead.
        {S(-1, 0), SearchFirstRetreat, S(-1, 5), true, S(-1, 0)},
        {S(-1, 0), SearchRetreat, S(-1, 0), true, S(-1, 0)},
        // Below the floor: d = (90 * 7) >> 6 = 9, then (81 * 7) >> 6 = 8.
        {S(-4, 38), SearchFirstRetreat, S(-2, 26), false, S(-2, 17)},
        {S(-4, 38), SearchRetreat, S(-2, 17), false, S(-2, 9)},
        // (-4,40) lowered is (-4,29), under the beginning, which is tried.
        {S(-4, 38), SearchRetreat, S(-4, 40), true, S(-4, 38)},
        {S(-4, 38), SearchRetreat, S(-4, 38), true, S(-4, 38)},
        {S(-4, 38), SearchFirstRetreat, S(-4, 38), true, S(-4, 38)},
        // Nothing to bisect between the controller's floor and (-2,26).
        {S(-4, 38), SearchStartBisection, S(-2, 26), true, S(-2, 26)},
    };
    for (const Case &c : cases) {
        ClockSearchState s = initialState();
        s.first = c.first;
        step(&s, SearchStart, NoClockSetting);
        EXPECT_EQ(s.windowLow, S(3, 19));
        const Step st = step(&s, c.mode, c.current, true);
        EXPECT_EQ(st.done, c.done) << c.mode << " from " << std::hex << c.current;
        EXPECT_EQ(st.next, c.next) << c.mode << " from " << std::hex << c.current;
    }
}

TEST(ClockSearchStep, RetreatOfStepOneStillMovesDownEveryTime) {
    ClockSearchState s = initialState();
    s.retreat = 1;
    step(&s, SearchStart, NoClockSetting);
    ClockSetting current = S(0, 1);
    Step st = step(&s, SearchFirstRetreat, current);
    EXPECT_EQ(st.next, S(0, 0));
    st = step(&s, SearchRetreat, st.next);
    EXPECT_EQ(st.next, S(-1, 63));
    EXPECT_EQ(gridUnitBelow(S(3, 19)), S(3, 18));
}

TEST(ClockSearchStep, UnknownModeIsRefused) {
    ClockSearchState s = initialState();
    bool done = true;
    ClockSetting next = 0;
    EXPECT_EQ(clockSearchStep(false, 0, 6, &done, &next, &s), MRL_SEARCH_MODE);
    EXPECT_EQ(clockSearchStep(false, 0, SearchStart, nullptr, &next, &s), MRL_BAD_ARGUMENT);
}

using ClockRangeTest = ClockFixture;

TEST_F(ClockRangeTest, RangeByControllerKind) {
    struct Case {
        std::uint32_t kind;
        ClockSetting floor, ceiling;
    };
    // Every kind with a clock range: 500 kHz, 488.28125 Hz or about 91.55 Hz
    // up to 64, 6 or 30 MHz.
    constexpr ClockSetting halfMegahertz = S(-1, 0), superlow = S(-11, 0), floorLow = S(-14, 32);
    constexpr ClockSetting max64 = S(6, 0), max6 = S(2, 32), max30 = S(4, 56);
    for (const Case &c :
         {Case{2, halfMegahertz, max64}, Case{7, halfMegahertz, max64}, Case{3, superlow, max64},
          Case{4, superlow, max64}, Case{5, superlow, max64}, Case{6, superlow, max64}, Case{8, superlow, max64},
          Case{10, floorLow, max6}, Case{11, floorLow, max30}, Case{12, floorLow, max30}, Case{15, floorLow, max30}}) {
        adapter.controllerKind = c.kind;
        ClockSetting floor = 0, ceiling = 0;
        ASSERT_EQ(getClockRange(&handle, &floor, &ceiling), 0);
        EXPECT_EQ(floor, c.floor) << c.kind;
        EXPECT_EQ(ceiling, c.ceiling) << c.kind;
    }
    for (std::uint32_t kind : {0u, 1u, 9u, 13u, 14u, 16u}) {
        adapter.controllerKind = kind;
        ClockSetting floor = 0, ceiling = 0;
        EXPECT_EQ(getClockRange(&handle, &floor, &ceiling), MRL_BAD_ARGUMENT) << kind;
        EXPECT_EQ(floor, NoClockSetting);
    }
    adapter.failOn(AdapterSlot::QueryInfo, -61);
    ClockSetting floor = 0, ceiling = 0;
    EXPECT_EQ(getClockRange(&handle, &floor, &ceiling), -61);
    EXPECT_EQ(getClockRange(&handle, nullptr, &ceiling), MRL_BAD_ARGUMENT);
}

// The search loop against delay-line paths of 10 and 3 bits.
class ClockSearchLoop : public ClockFixture {
protected:
    ClockSearchLoop() {
        m.irLengthByOnes = m.irLengthByZeros = 10;
        m.drLengthByOnes = m.drLengthByZeros = 3;
        m.irLengthValid = m.drLengthValid = 1;
    }

    std::int32_t search() { return searchTestClock(&handle, &m, NoClockSetting); }

    // The scan-test records of the search: (step code, outcome) and setting.
    struct Try {
        std::uint32_t step, outcome, repeat;
        ClockSetting setting;
    };
    std::vector<Try> tries() const {
        std::vector<Try> found;
        for (const auto &[tag, value] : recordsOfKind(RecordKindScanTest)) {
            found.push_back({tag & 0xF000, (tag >> 16) & 0xF, tag >> 20, value});
        }
        return found;
    }

    // The number of ScanInOut calls made before the try numbered `index` (0
    // first).
    unsigned scansBeforeTry(std::size_t index) const {
        unsigned scans = 0, programs = 0;
        for (const AdapterCall &call : adapter.calls) {
            if (call.slot == AdapterSlot::ProgramClock && programs++ == index) break;
            if (call.slot == AdapterSlot::ScanInOut) ++scans;
        }
        return scans;
    }

    std::size_t firstTryOf(std::uint32_t stepCode) const {
        const std::vector<Try> all = tries();
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (all[i].step == stepCode) return i;
        }
        return all.size();
    }

    PathMeasurement m{};
};

TEST_F(ClockSearchLoop, EveryTryPassingEndsOneRetreatBelowTheBisection) {
    ASSERT_EQ(search(), 0);
    const std::vector<Try> all = tries();
    ASSERT_GT(all.size(), 20u);
    EXPECT_EQ(all[0].step, StepClimbFirst);
    EXPECT_EQ(all[0].repeat, 4u);
    EXPECT_EQ(all[0].setting, ClockMinimum);
    EXPECT_EQ(all[1].step, StepClimbLater);
    EXPECT_EQ(all[18].setting, S(3, 30));
    EXPECT_EQ(all[19].step, StepBisectFirst);
    // The octave below the window's top, (2,30)..(3,30): half = 32 - 0 / 2,
    // and 30 + 32 stays below 64, so the first midpoint is (2,62).
    EXPECT_EQ(all[19].setting, S(2, 62));
    EXPECT_EQ(all[20].step, StepBisectLater);
    EXPECT_EQ(all.back().step, StepRetreatFirst);
    EXPECT_EQ(all.back().setting, S(3, 19));  // pulled back to the window's low end
    for (const Try &t : all) {
        EXPECT_EQ(t.outcome, 3u);
        // Climbing tries repeat 4, bisection and retreat tries 1.
        EXPECT_EQ(t.repeat, t.step == StepClimbFirst || t.step == StepClimbLater ? 4u : 1u) << std::hex << t.step;
    }
    // Every try announces its rate right after programming it.
    const std::vector<std::string> texts = adapter.texts();
    std::size_t programs = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].rfind("ProgramClock", 0) != 0) continue;
        ++programs;
        ASSERT_LT(i + 1, texts.size());
        EXPECT_EQ(texts[i + 1].rfind("SetClockRate ", 0), 0u) << i;
    }
    EXPECT_EQ(programs, all.size());
    EXPECT_EQ(adapter.count(AdapterSlot::SetClockRate), all.size());
    const std::vector<std::string> rates = adapter.texts(AdapterSlot::SetClockRate);
    EXPECT_EQ(rates.at(0), "SetClockRate 500000");  // (-1,0)
    EXPECT_EQ(rates.at(1),
              "SetClockRate 601562");                  // (-1,13): 500 kHz * 77/64, truncated
    EXPECT_EQ(rates.at(18), "SetClockRate 11750000");  // (3,30), the window's top
    // A passing try needs no recovery.
    EXPECT_EQ(adapter.count(AdapterSlot::ResetScan), 0u);
    // The clock stays at the setting tried last.
    EXPECT_EQ(adapter.programmedSetting, S(3, 19));
    EXPECT_EQ(programmed().back().first, ProgramAutomatic);
}

TEST_F(ClockSearchLoop, TooFastBoardIsNarrowedDownAndBackedOff) {
    adapter.lateAboveHz = 6000000;
    ASSERT_EQ(search(), 0);
    const std::vector<Try> all = tries();
    const std::size_t bisect = firstTryOf(StepBisectFirst);
    ASSERT_LT(bisect, all.size());
    EXPECT_EQ(all[bisect - 1].setting, S(2, 35));  // 6.1875 MHz, the first too fast
    EXPECT_EQ(all[bisect - 1].outcome, 4u);
    // (1,35)..(2,35): half 32, and 35 + 32 passes 64, so the midpoint is
    // counted from the upper bound: (2, 35 - 32).
    EXPECT_EQ(all[bisect].setting, S(2, 3));
    EXPECT_EQ(all.back().outcome, 3u);
    EXPECT_LE(ClockSettingToHz(all.back().setting), 6000000);
    EXPECT_EQ(adapter.programmedSetting, all.back().setting);
    // The bisection ends on the fastest passing grid point, 6 MHz exactly.
    const std::size_t retreat = firstTryOf(StepRetreatFirst);
    EXPECT_EQ(all[retreat - 1].setting, S(2, 32));
    EXPECT_EQ(all[retreat].setting, S(2, 22));  // one retreat step below
    // The search tests with recovery on: every bad try is followed by a reset.
    std::size_t bad = 0;
    for (const Try &t : all) bad += t.outcome != 3u;
    ASSERT_GT(bad, 0u);
    EXPECT_EQ(adapter.count(AdapterSlot::ResetScan), bad);
    for (const std::string &reset : adapter.texts(AdapterSlot::ResetScan)) EXPECT_EQ(reset, "ResetScan 1 0 1 0 0 0");
}

TEST_F(ClockSearchLoop, StrictModeEndsOnATestErrorWithThePhaseCode) {
    // A dry run in continue mode finds where each phase starts.
    handle.clock.testMode = TestModeContinue;
    adapter.lateAboveHz = 6000000;
    ASSERT_EQ(search(), 0);
    const unsigned climbScan = scansBeforeTry(3) + 1;
    const unsigned bisectScan = scansBeforeTry(firstTryOf(StepBisectFirst) + 1) + 1;
    const unsigned retreatScan = scansBeforeTry(firstTryOf(StepRetreatFirst)) + 1;

    struct Case {
        unsigned scan;
        std::int32_t code;
        std::uint32_t step;
    };
    for (const Case &c :
         {Case{climbScan, MRL_STRICT_CLIMB, StepClimbLater}, Case{bisectScan, MRL_STRICT_BISECT, StepBisectLater},
          Case{retreatScan, MRL_STRICT_RETREAT, StepRetreatFirst}}) {
        DelayLineAdapter board(10, 3);
        board.attach(&handle);
        board.lateAboveHz = 6000000;
        board.failOn(AdapterSlot::ScanInOut, -352, c.scan);
        handle.clock.testMode = TestModeDefault;
        EXPECT_EQ(search(), c.code);
        const auto posted = board.postedPairs();
        ASSERT_FALSE(posted.empty());
        EXPECT_EQ(posted.back().first & 0xF000, c.step);
        EXPECT_EQ((posted.back().first >> 16) & 0xF, 8u);  // -352
        adapter.attach(&handle);
    }
}

TEST_F(ClockSearchLoop, ContinueModeLetsTestErrorsSteer) {
    handle.clock.testMode = TestModeContinue;
    handle.clock.beginning = S(2, 0);
    adapter.failOn(AdapterSlot::ScanInOut, -350);
    ASSERT_EQ(search(), 0);
    const std::vector<Try> all = tries();
    ASSERT_FALSE(all.empty());
    for (const Try &t : all) EXPECT_EQ(t.outcome, 6u);
    EXPECT_EQ(all.back().setting, ClockMinimum);  // backed off to the floor
}

TEST_F(ClockSearchLoop, EighthConstantOutcomeOfAPhaseFails) {
    adapter.controllerKind = 3;  // floor 488 Hz: a long retreat
    handle.clock.beginning = ClockLegacy;
    adapter.instructionPath().stuck = DelayLine::Stuck::AtOne;
    EXPECT_EQ(search(), MRL_IR_PATH_CONSTANT);
    std::size_t retreats = 0, bisections = 0;
    for (const Try &t : tries()) {
        EXPECT_EQ(t.outcome, 10u);
        retreats += t.step == StepRetreatFirst || t.step == StepRetreatLater;
        bisections += t.step == StepBisectFirst || t.step == StepBisectLater;
    }
    EXPECT_EQ(bisections, 7u);  // each phase counts on its own
    EXPECT_EQ(retreats, 8u);

    // A constant data path: the instruction pass passes, the data pass
    // mismatches with constant data (outcome 11), and the eighth fails.
    adapter.instructionPath().stuck = DelayLine::Stuck::None;
    adapter.dataPath().stuck = DelayLine::Stuck::AtZero;
    adapter.postedValues.clear();
    EXPECT_EQ(search(), MRL_DR_PATH_CONSTANT);
    retreats = 0;
    for (const Try &t : tries()) {
        EXPECT_EQ(t.outcome, 11u);
        retreats += t.step == StepRetreatFirst || t.step == StepRetreatLater;
    }
    EXPECT_EQ(retreats, 8u);
    adapter.dataPath().stuck = DelayLine::Stuck::None;
    adapter.instructionPath().stuck = DelayLine::Stuck::AtOne;

    // Outside strict mode nothing is counted: the retreat reaches the floor.
    handle.clock.testMode = TestModeContinue;
    adapter.postedValues.clear();
    ASSERT_EQ(search(), 0);
    EXPECT_EQ(tries().back().setting, ClockSuperlow);
}

TEST_F(ClockSearchLoop, RetreatOfStepOneReachesTheFloorOneGridUnitAtATime) {
    handle.clock.retreat = 1;
    handle.clock.beginning = S(2, 0);
    adapter.lateAboveHz = 1;  // every try mismatches, without constant data
    ASSERT_EQ(search(), 0);
    std::vector<ClockSetting> retreat;
    for (const Try &t : tries()) {
        if (t.step == StepRetreatFirst || t.step == StepRetreatLater) retreat.push_back(t.setting);
    }
    // Every grid point from (0,63) down to (-1,0), one unit at a time.
    std::vector<ClockSetting> expected;
    for (int e : {0, -1}) {
        for (int m = 63; m >= 0; --m) expected.push_back(S(e, static_cast<unsigned>(m)));
    }
    EXPECT_EQ(retreat, expected);
}

TEST_F(ClockSearchLoop, FailureBelowHalfAMegahertzBisectsBelowIt) {
    adapter.controllerKind = 3;
    handle.clock.beginning = S(-3, 0);  // 125 kHz
    adapter.lateAboveHz = 100000;
    ASSERT_EQ(search(), 0);
    for (const Try &t : tries()) {
        if (t.step == StepBisectFirst || t.step == StepBisectLater) {
            EXPECT_TRUE(ClockSettingBelow(t.setting, S(-3, 0)) && ClockSettingAtLeast(t.setting, S(-4, 0)));
        }
    }
    EXPECT_EQ(tries().back().outcome, 3u);
    EXPECT_LE(ClockSettingToHz(adapter.programmedSetting), 100000);

    // On kind 2 nothing lies between the floor and the failure: straight to
    // the retreat, which stops at the beginning below the floor instead of
    // climbing to the floor's 500 kHz.
    adapter.controllerKind = 2;
    adapter.postedValues.clear();
    ASSERT_EQ(search(), 0);
    const std::vector<Try> all = tries();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].step, StepRetreatFirst);
    EXPECT_EQ(all[1].setting, S(-3, 0));
}

// A beginning below the controller's floor: 0.1 MHz on kind 2 (floor 500
// kHz) against a board good to 300 kHz. The climb passes up to (-2,11),
// 0.293 MHz, and fails at (-2,26), 0.3515625 MHz; nothing lies between the
// floor and that failure, so the retreat starts from it. Lowered by 8 it
// gives (-2,17), 0.316 MHz, still too fast, then (-2,9), 0.285 MHz, which
// passes. The floor of 500 kHz, above the failure, is never tried.
TEST_F(ClockSearchLoop, RetreatFromBelowTheFloorNeverRaisesTheClock) {
    handle.clock.beginning = S(-4, 38);  // "0.1": 0.099609375 MHz
    adapter.lateAboveHz = 300000;
    ASSERT_EQ(search(), 0);
    struct Expected {
        std::uint32_t step, outcome;
        ClockSetting setting;
    };
    const Expected expected[] = {
        {StepClimbFirst, 3, S(-4, 38)},  {StepClimbLater, 3, S(-4, 58)}, {StepClimbLater, 3, S(-3, 9)},
        {StepClimbLater, 3, S(-3, 23)},  {StepClimbLater, 3, S(-3, 40)}, {StepClimbLater, 3, S(-3, 61)},
        {StepClimbLater, 3, S(-2, 11)},  {StepClimbLater, 4, S(-2, 26)}, {StepRetreatFirst, 4, S(-2, 17)},
        {StepRetreatLater, 3, S(-2, 9)},
    };
    const std::vector<Try> all = tries();
    ASSERT_EQ(all.size(), std::size(expected));
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].step, expected[i].step) << i;
        EXPECT_EQ(all[i].outcome, expected[i].outcome) << i;
        EXPECT_EQ(all[i].setting, expected[i].setting) << i;
    }
    EXPECT_EQ(adapter.programmedSetting, S(-2, 9));

    // Every retreat fails: it goes down to the beginning and ends there,
    // never above the setting that failed.
    adapter.lateAboveHz = 1;
    adapter.postedValues.clear();
    ASSERT_EQ(search(), 0);
    const std::vector<Try> failing = tries();
    ASSERT_EQ(failing.size(), 2u);  // the beginning fails: no climb, no bisection
    EXPECT_EQ(failing[1].step, StepRetreatFirst);
    EXPECT_EQ(failing[1].setting, S(-4, 38));
}

TEST_F(ClockSearchLoop, FailuresOfProgrammingAndPostingEndTheSearch) {
    adapter.failOn(AdapterSlot::ProgramClock, -42, 3);
    EXPECT_EQ(search(), -42);
    EXPECT_EQ(tries().size(), 2u);
    adapter.clearScripts();
    adapter.withholdPostNumber = adapter.postedValues.size() + 1;
    EXPECT_EQ(search(), MRL_RECORD_REFUSED);
    adapter.controllerKind = 9;
    EXPECT_EQ(search(), MRL_BAD_ARGUMENT);
    EXPECT_EQ(searchTestClock(nullptr, &m, 0), MRL_BAD_ARGUMENT);
}

}  // namespace
}  // namespace morlo::test
