// Slot 2 (connect the scan path) of the real library on the simulated board:
// measured lengths, the clock the search settles on, and the codes of the
// fixed programs and test modes on a board whose clock is always too fast.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scenario_session.h"
#include "sim/clock_model.h"

namespace morlo::scenario {
namespace {

constexpr uint32_t TagScanBits = 0x601;
constexpr uint32_t TagIrLength = 0x701;
constexpr uint32_t TagDrLength = 0x801;
constexpr uint32_t ClockDefaultTarget = 0x0313;  // 10.375 MHz

// Four devices, 22 instruction bits, two with an IDCODE.
sim::BoardDescription fourDevices(uint64_t maxWorkingHz, uint32_t extraBits = 0) {
    sim::BoardDescription board;
    board.devices.resize(4);
    const uint32_t lengths[] = {4, 5, 6, 7};
    for (int i = 0; i < 4; ++i) board.devices[i].irLength = lengths[i];
    board.devices[1].hasIdcode = true;
    board.devices[1].idcode = 0x4BA00477;
    board.devices[3].hasIdcode = true;
    board.devices[3].idcode = 0x06413041;
    board.maxWorkingHz = maxWorkingHz;
    board.extraBits = extraBits;
    board.endDelayOnce = 3;
    board.endDelayMany = 7;
    return board;
}

void expectPathLeftAsFound(const Session &session) {
    const sim::ScanController &board = session.board;
    EXPECT_EQ(board.tapState(), sim::TapState::TestLogicReset);  // where the board started
    EXPECT_EQ(board.endDelayOnce(), 3u);
    EXPECT_EQ(board.endDelayMany(), 7u);
    EXPECT_TRUE(board.postedWords().size() % 2 == 0);
}

TEST(ConnectScenario, DefaultOptionsMeasureThePathAndProgramTheTarget) {
    for (uint32_t extraBits : {0u, 5u}) {
        Session session(fourDevices(100000000, extraBits), {});
        ASSERT_TRUE(session.ready()) << "open result " << session.openResult;
        ASSERT_EQ(session.run(MRL_SLOT_CONNECT_SCAN_PATH), MRL_SUCCESS) << "extra bits " << extraBits;
        EXPECT_EQ(session.lastValue(TagScanBits), 2048);
        EXPECT_EQ(session.lastValue(TagIrLength), 22) << "extra bits " << extraBits;
        EXPECT_EQ(session.lastValue(TagDrLength), 4) << "extra bits " << extraBits;
        EXPECT_EQ(session.board.clock().setting(), ClockDefaultTarget);
        expectPathLeftAsFound(session);
    }
}

TEST(ConnectScenario, SearchSettlesJustBelowAMaximumUnderTheTarget) {
    for (uint64_t maximum : {7000000ull, 3300000ull}) {
        Session session(fourDevices(maximum), {});
        ASSERT_TRUE(session.ready()) << "open result " << session.openResult;
        ASSERT_EQ(session.run(MRL_SLOT_CONNECT_SCAN_PATH), MRL_SUCCESS);
        const double hz = session.board.clock().hz();
        EXPECT_LE(hz, static_cast<double>(maximum));
        // No further below than one retreat step (57/64 with the retreat of 8)
        // and one grid unit of 1/64 of an octave, allowed on both truncations.
        EXPECT_GE(hz, static_cast<double>(maximum) * 57.0 / 64.0 * 62.0 / 64.0) << "maximum " << maximum;
        EXPECT_EQ(session.lastValue(TagIrLength), 22);
        expectPathLeftAsFound(session);
    }
}

// A beginning below the controller's floor: 0.1 MHz on controller kind 2,
// whose floor is 500 kHz, on a board good to 300 kHz. The climb fails at
// 0.3515625 MHz; the retreat backs off below it and settles under the
// board's limit rather than jumping up to the floor.
TEST(ConnectScenario, RetreatFromABeginningBelowTheFloorStaysBelowTheFailure) {
    Session session(fourDevices(300000), {{"KOVIT.TCLK_BEGINNING", "0.1"}});
    ASSERT_TRUE(session.ready()) << "open result " << session.openResult;
    ASSERT_EQ(session.run(MRL_SLOT_CONNECT_SCAN_PATH), MRL_SUCCESS);
    const double hz = session.board.clock().hz();
    EXPECT_LE(hz, 300000.0);
    EXPECT_GE(hz, 300000.0 * 57.0 / 64.0 * 62.0 / 64.0);
    EXPECT_EQ(session.lastValue(TagIrLength), 22);
    expectPathLeftAsFound(session);
}

// The program "default" calibrates and searches exactly as "automatic" does:
// the same clock programs, measurements and records, to the same clock.
TEST(ConnectScenario, TheDefaultProgramCalibratesAndSearchesAsAutomatic) {
    Session automatic(fourDevices(7000000), {{"KOVIT.TCLK_PROGRAM", "automatic"}});
    Session byDefault(fourDevices(7000000), {{"KOVIT.TCLK_PROGRAM", "default"}});
    ASSERT_TRUE(automatic.ready() && byDefault.ready());
    ASSERT_EQ(automatic.run(MRL_SLOT_CONNECT_SCAN_PATH), MRL_SUCCESS);
    ASSERT_EQ(byDefault.run(MRL_SLOT_CONNECT_SCAN_PATH), MRL_SUCCESS);
    EXPECT_GT(automatic.board.callCount(MRL_ADAPTER_MEASURE_CLOCK), 0u);  // it calibrated
    EXPECT_GT(automatic.board.clock().programs().size(), 3u);             // and searched
    EXPECT_EQ(byDefault.board.callCount(MRL_ADAPTER_MEASURE_CLOCK),
              automatic.board.callCount(MRL_ADAPTER_MEASURE_CLOCK));
    const auto &programs = automatic.board.clock().programs();
    const auto &defaults = byDefault.board.clock().programs();
    ASSERT_EQ(defaults.size(), programs.size());
    for (std::size_t i = 0; i < programs.size(); ++i) {
        EXPECT_EQ(defaults[i].setting, programs[i].setting) << "program call " << i;
    }
    EXPECT_EQ(byDefault.board.postedWords(), automatic.board.postedWords());
    EXPECT_EQ(byDefault.board.clock().setting(), automatic.board.clock().setting());
}

// A frequency text too small for its unit is refused when the handle opens.
TEST(ConnectScenario, ATinyFrequencyTextFailsTheOpen) {
    Session session(fourDevices(100000000), {{"KOVIT.TCLK_FREQUENCY", "0.00000000000000000000000000000000001Hz"}});
    EXPECT_EQ(session.openResult, MRL_TCLK_FREQUENCY);
}

// A board whose clock is too fast at every setting: with the path sizes
// given in the configuration every data test comes back one bit late.
TEST(ConnectScenario, FixedProgramsOnAFailingBoardGiveTheCodesOfTheirTestMode) {
    struct Program {
        const char *keyword;
        int32_t strictCode;
    };
    const std::vector<Program> programs = {
        {"nothing", MRL_STRICT_PLAIN},  {"external", MRL_STRICT_PLAIN},    {"reference", MRL_STRICT_FIXED},
        {"specific", MRL_STRICT_FIXED}, {"adaptive", MRL_STRICT_ADAPTIVE}, {"inverter", MRL_STRICT_INVERTER},
        {"superlow", MRL_STRICT_FIXED}, {"minimum", MRL_STRICT_FIXED},     {"legacy", MRL_STRICT_FIXED},
        {"exchange", MRL_STRICT_FIXED}, {"maximum", MRL_STRICT_FIXED},
    };
    struct TestMode {
        const char *keyword;
        bool strict;
    };
    const std::vector<TestMode> modes = {
        {"default", true}, {"nothing", false}, {"continue", false}, {"surrender", true}};
    for (const Program &program : programs) {
        for (const TestMode &mode : modes) {
            Session session(fourDevices(0), {{"KOVIT.TCLK_PROGRAM", program.keyword},
                                             {"KOVIT.TCLK_TESTMODE", mode.keyword},
                                             {"KOVIT.TCLK_PATH_IRSIZE", "22"},
                                             {"KOVIT.TCLK_PATH_DRSIZE", "4"}});
            ASSERT_TRUE(session.ready()) << program.keyword << " / " << mode.keyword;
            EXPECT_EQ(session.run(MRL_SLOT_CONNECT_SCAN_PATH), mode.strict ? program.strictCode : MRL_SUCCESS)
                << program.keyword << " / " << mode.keyword;
        }
    }
}

TEST(ConnectScenario, TheSameFixedProgramsPassOnAGoodBoard) {
    for (const char *program : {"reference", "specific", "adaptive", "inverter", "minimum", "maximum"}) {
        Session session(fourDevices(100000000),
                        {{"KOVIT.TCLK_PROGRAM", program}, {"KOVIT.TCLK_TESTMODE", "surrender"}});
        ASSERT_TRUE(session.ready()) << program;
        EXPECT_EQ(session.run(MRL_SLOT_CONNECT_SCAN_PATH), MRL_SUCCESS) << program;
        EXPECT_EQ(session.lastValue(TagIrLength), 22) << program;
        expectPathLeftAsFound(session);
    }
}

}  // namespace
}  // namespace morlo::scenario
