// The board's fault switches under the real library: each gives the code the
// library's sequences promise for it, and the run ends cleanly.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "scenario_session.h"

namespace morlo::scenario {
namespace {

// Plants faults in a three-device board description, opens a Session on it, runs one connect slot
// and compares the result code. Scan path cases go through expectConnectResults, which starts each
// from a fresh chainBoard so that faults cannot add up across cases. The adapter cases have their
// own loop because they also need a type keyword and check the board's failure reports. A fault
// has to be in the description before the Session is built, since the Session makes its board from
// it.
sim::BoardDescription chainBoard() {
    sim::BoardDescription board;
    board.devices.resize(3);
    board.devices[0].irLength = 4;
    board.devices[1].irLength = 6;
    board.devices[2].irLength = 5;
    return board;
}

// `fault` edits the description in place. `expected` is either a library code or the very number
// planted in a failing slot, which shows whether the library passes an adapter's error on or
// replaces it.
struct FaultCase {
    const char *name;
    std::function<void(sim::BoardDescription &)> fault;
    Properties properties;
    int32_t expected;
};

// A session that does not open ends the whole helper, because ASSERT returns from this function
// and the remaining cases are skipped. A wrong result code is only recorded, and the loop goes on.
void expectConnectResults(const std::vector<FaultCase> &cases) {
    for (const FaultCase &c : cases) {
        sim::BoardDescription description = chainBoard();
        c.fault(description);
        Session session(description, c.properties);
        ASSERT_TRUE(session.ready()) << c.name << ": open result " << session.openResult;
        EXPECT_EQ(session.run(MRL_SLOT_CONNECT_SCAN_PATH), c.expected) << c.name;
    }
}

TEST(FaultScenario, ControllerFaultsGetOneRecovery) {
    using sim::FaultSpan;
    // The cases come in pairs: a fault that lasts until recovery must end in success, and the same
    // fault made permanent must end in MRL_NOT_READY, whichever of the three it is.
    expectConnectResults({
        {"not ready until made ready", [](auto &b) { b.faults.notReady = FaultSpan::UntilRecovery; }, {}, MRL_SUCCESS},
        {"never ready", [](auto &b) { b.faults.notReady = FaultSpan::Always; }, {}, MRL_NOT_READY},
        {"loses synchronisation once", [](auto &b) { b.faults.lostSync = FaultSpan::UntilRecovery; }, {}, MRL_SUCCESS},
        {"never synchronises", [](auto &b) { b.faults.lostSync = FaultSpan::Always; }, {}, MRL_NOT_READY},
        {"TAP away until reset", [](auto &b) { b.faults.tapAway = FaultSpan::UntilRecovery; }, {}, MRL_SUCCESS},
        {"TAP always away", [](auto &b) { b.faults.tapAway = FaultSpan::Always; }, {}, MRL_NOT_READY},
    });
}

TEST(FaultScenario, RecoveryCallsAreTheOnesTheLibraryNames) {
    sim::BoardDescription description = chainBoard();
    description.faults.notReady = sim::FaultSpan::UntilRecovery;
    // With both faults set, one connect has to go through both recoveries, the make-ready call and
    // the reset scan checked below.
    description.faults.lostSync = sim::FaultSpan::UntilRecovery;
    Session session(description, {});
    ASSERT_TRUE(session.ready());
    ASSERT_EQ(session.run(MRL_SLOT_CONNECT_SCAN_PATH), MRL_SUCCESS);
    EXPECT_EQ(session.board.callCount(MRL_ADAPTER_MAKE_READY), 1u);
    // Guards the front() call below, which is undefined on an empty container.
    ASSERT_FALSE(session.board.resetScans().empty());
    const std::array<uint8_t, 6> recover = {0, 1, 0, 0, 0, 0};
    EXPECT_EQ(session.board.resetScans().front().flags, recover);
}

TEST(FaultScenario, RecordChannelAndFailingSlots) {
    // The last number of a slot entry is the planted error. -350, -352, -77 and -78 must come back
    // unchanged from the connect slot, while -351 from the captured scan must turn into
    // MRL_STRICT_MEASURE.
    expectConnectResults({
        {"accepted byte withheld", [](auto &b) { b.faults.withholdAccepted = true; }, {}, MRL_RECORD_REFUSED},
        {"clock capabilities fail",
         [](auto &b) {
             b.faults.slots = {{MRL_ADAPTER_GET_CLOCK_CAPS, 0, -350}};
         },
         {},
         -350},
        {"controller kind query fails",
         [](auto &b) {
             b.faults.slots = {{MRL_ADAPTER_QUERY_INFO, 1, -352}};
         },
         {},
         -352},
        {"clock programming fails",
         [](auto &b) {
             b.faults.slots = {{MRL_ADAPTER_PROGRAM_CLOCK, 0, -77}};
         },
         {},
         -77},
        {"first captured scan fails, strict",
         [](auto &b) {
             b.faults.slots = {{MRL_ADAPTER_SCAN_IN_OUT, 1, -351}};
         },
         {},
         MRL_STRICT_MEASURE},
        {"restoring the end delays fails",
         [](auto &b) {
             b.faults.slots = {{MRL_ADAPTER_SET_END_DELAYS, 2, -78}};
         },
         {},
         -78},
    });
}

TEST(FaultScenario, PathFaultsGiveTheirVerdicts) {
    using sim::PathFaultKind;
    using sim::ScanPath;
    // A stuck path gives a constant verdict whether it sticks at one or at zero, and two stuck
    // paths give a code of their own instead of the first one found. Broken and overlong paths
    // count as disagreeing.
    expectConnectResults({
        {"instruction path stuck at one",
         [](auto &b) {
             b.faults.paths = {{ScanPath::Instruction, PathFaultKind::StuckAtOne, 0}};
         },
         {},
         MRL_IR_PATH_CONSTANT},
        {"data path stuck at zero",
         [](auto &b) {
             b.faults.paths = {{ScanPath::Data, PathFaultKind::StuckAtZero, 0}};
         },
         {},
         MRL_DR_PATH_CONSTANT},
        {"both paths stuck",
         [](auto &b) {
             b.faults.paths = {{ScanPath::Instruction, PathFaultKind::StuckAtZero, 0},
                               {ScanPath::Data, PathFaultKind::StuckAtOne, 0}};
         },
         {},
         MRL_PATHS_CONSTANT},
        {"data path broken",
         [](auto &b) {
             b.faults.paths = {{ScanPath::Data, PathFaultKind::Broken, 0}};
         },
         {},
         MRL_DR_PATH_DISAGREES},
        {"instruction path longer than the scan",
         [](auto &b) {
             b.faults.paths = {{ScanPath::Instruction, PathFaultKind::Long, 5000}};
         },
         {},
         MRL_IR_PATH_DISAGREES},
        {"stuck path, test mode continue",
         [](auto &b) {
             // The same fault as in the first case; only the test mode property differs, and it
             // turns the verdict into success.
             b.faults.paths = {{ScanPath::Instruction, PathFaultKind::StuckAtOne, 0}};
         },
         {{"KOVIT.TCLK_TESTMODE", "continue"}},
         MRL_SUCCESS},
    });
}

TEST(FaultScenario, AdapterFaultsAreReported) {
    struct Dot7Fault {
        const char *name;
        std::function<void(sim::BoardDescription &)> fault;
        const char *typeKeyword;
        int32_t expected;
    };
    // A missing adapter gives two different codes: MRL_DTS_SILENT with the chain cut to one
    // device, MRL_DTS_SIGNATURE with all three devices present.
    const std::vector<Dot7Fault> cases = {
        {"no adapter behind a one-device chain", [](auto &b) { b.devices.resize(1); }, "double_decker", MRL_DTS_SILENT},
        {"no adapter behind a longer chain", [](auto &) {}, "double_decker", MRL_DTS_SIGNATURE},
        {"adapter of another kind", [](auto &b) { b.dtsKind = 3; }, "double_decker", MRL_DTS_KIND},
        {"adapter of an unknown kind", [](auto &b) { b.dtsKind = 9; }, "automatic", MRL_DTS_KIND},
        {"link delay out of range",
         [](auto &b) {
             b.dtsKind = 2;
             // Connecting an adapter of kind 2 raises the link delay by 3, which a maximum of 2
             // cannot hold.
             b.linkDelayMaximum = 2;
         },
         "double_decker", MRL_LINK_DELAY_RANGE},
        {"register scan fails",
         [](auto &b) {
             b.dtsKind = 2;
             b.faults.slots = {{MRL_ADAPTER_SCAN_OUT, 3, -353}};
         },
         "double_decker", -353},
    };
    for (const Dot7Fault &c : cases) {
        sim::BoardDescription description = chainBoard();
        c.fault(description);
        Session session(description, {{"DOT7.DTS_USAGE", "enable"}, {"DOT7.DTS_TYPE", c.typeKeyword}});
        ASSERT_TRUE(session.ready()) << c.name << ": open result " << session.openResult;
        EXPECT_EQ(session.run(MRL_SLOT_CONNECT_DTS), c.expected) << c.name;
        // The comparison is with a one-element list, so the failure must be reported exactly once
        // and with the same code the slot returned.
        EXPECT_EQ(session.board.failureReports(), std::vector<int32_t>({c.expected})) << c.name;
    }
}

}  // namespace
}  // namespace morlo::scenario
