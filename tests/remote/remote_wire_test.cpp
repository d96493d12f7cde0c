// The scan controller over the remote_bitbang client, against the project's
// server on loopback: every request gives the same bits and TAP states as the
// controller over the in-process board of the same chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "remote/bitbang_client.h"
#include "served_board.h"
#include "sim/scan_controller.h"
#include "unit/sim/board_requests.h"

namespace morlo::remote {
namespace {

using sim::test::BoardRequests;

constexpr uint32_t IR = MRL_REGISTER_INSTRUCTION;
constexpr uint32_t DR = MRL_REGISTER_DATA;

// Five devices, IR lengths 2 to 8, one without IDCODE.
std::vector<sim::DeviceDescription> fiveDevices() {
    std::vector<sim::DeviceDescription> devices(5);
    const uint32_t lengths[] = {2, 8, 5, 3, 7};
    const uint32_t idcodes[] = {0x4BA00477, 0, 0x0682E02F, 0xFFF0FFFF, 0x1234567F};
    for (std::size_t i = 0; i < devices.size(); ++i) {
        devices[i].irLength = lengths[i];
        devices[i].irCapture = i == 1 ? 0x25 : 0x1;
        devices[i].hasIdcode = idcodes[i] != 0;
        devices[i].idcode = idcodes[i];
    }
    return devices;
}

std::vector<uint32_t> noise(std::size_t words, uint32_t seed) {
    std::vector<uint32_t> bits(words);
    for (uint32_t &word : bits) word = seed = seed * 1664525u + 1013904223u;
    return bits;
}

// One step of a request sequence: it runs on a board's requests and appends
// what it captured.
using Step = std::function<int32_t(BoardRequests &, std::vector<uint32_t> *captured)>;

Step scanInOut(uint32_t entry, uint32_t reg, uint32_t endState, uint32_t bits, uint32_t seed) {
    return [=](BoardRequests &r, std::vector<uint32_t> *captured) {
        const std::vector<uint32_t> out = noise(sim::wordsFor(bits), seed);
        std::vector<uint32_t> in(out.size(), 0);
        const int32_t result = r.shiftInOut(entry, reg, endState, bits, out.data(), in.data());
        captured->insert(captured->end(), in.begin(), in.end());
        return result;
    };
}

Step fill(uint32_t entry, uint32_t reg, uint32_t exitPath, uint32_t endState, uint32_t bits, uint8_t bit) {
    return [=](BoardRequests &r, std::vector<uint32_t> *) { return r.fill(entry, reg, exitPath, endState, bits, bit); };
}

Step move(uint32_t exitPath, uint32_t endState) {
    return [=](BoardRequests &r, std::vector<uint32_t> *) { return r.move(exitPath, endState); };
}

struct SequenceCase {
    const char *name;
    std::vector<Step> steps;
};

TEST(RemoteWire, RequestsGiveTheSameBitsAsTheInProcessBoard) {
    const std::vector<SequenceCase> cases = {
        {"IDCODEs after reset",
         {move(MRL_EXIT_SHORTEST, MRL_TAP_TEST_LOGIC_RESET),
          scanInOut(MRL_ENTRY_FROM_CURRENT, DR, MRL_TAP_RUN_TEST_IDLE, 160, 1)}},
        {"instruction capture, then bypass everywhere",
         {scanInOut(MRL_ENTRY_FROM_CURRENT, IR, MRL_TAP_PAUSE_IR, 25, 2),
          fill(MRL_ENTRY_FROM_CURRENT, IR, MRL_EXIT_SHORTEST, MRL_TAP_RUN_TEST_IDLE, 64, 1),
          scanInOut(MRL_ENTRY_FROM_CURRENT, DR, MRL_TAP_PAUSE_DR, 300, 3)}},
        {"a scan continued from Pause-DR and one through Update-DR",
         {scanInOut(MRL_ENTRY_FROM_CURRENT, DR, MRL_TAP_PAUSE_DR, 40, 4),
          scanInOut(MRL_ENTRY_FROM_CURRENT, DR, MRL_TAP_PAUSE_DR, 33, 5),
          scanInOut(MRL_ENTRY_VIA_UPDATE_DR, DR, MRL_TAP_PAUSE_DR, 97, 6),
          move(MRL_EXIT_VIA_UPDATE_DR, MRL_TAP_PAUSE_DR),
          scanInOut(MRL_ENTRY_FROM_CURRENT, IR, MRL_TAP_RUN_TEST_IDLE, 31, 7)}},
        {"a long data scan with every device in bypass",
         {fill(MRL_ENTRY_FROM_CURRENT, IR, MRL_EXIT_SHORTEST, MRL_TAP_RUN_TEST_IDLE, 2048, 1),
          scanInOut(MRL_ENTRY_FROM_CURRENT, DR, MRL_TAP_RUN_TEST_IDLE, 524288, 8)}},
    };
    for (const SequenceCase &sequence : cases) {
        test::ServedBoard served(fiveDevices());
        BitbangClient client;
        ASSERT_EQ(client.connect("127.0.0.1", served.port()), 0) << client.failure();
        sim::ScanController remote(client);
        sim::BoardDescription description;
        description.devices = fiveDevices();
        sim::ScanController local(description);
        BoardRequests remoteRequests(remote), localRequests(local);
        for (std::size_t i = 0; i < sequence.steps.size(); ++i) {
            std::vector<uint32_t> fromRemote, fromLocal;
            EXPECT_EQ(sequence.steps[i](remoteRequests, &fromRemote), 0)
                << sequence.name << " step " << i << ": " << client.failure();
            EXPECT_EQ(sequence.steps[i](localRequests, &fromLocal), 0) << sequence.name << " step " << i;
            EXPECT_EQ(fromRemote, fromLocal) << sequence.name << " step " << i;
            EXPECT_EQ(remote.tapState(), local.tapState()) << sequence.name << " step " << i;
        }
    }
}

// Over a wire it does not simulate the controller claims no measurement, no
// extra bits and no IEEE 1149.7 adapter, and keeps the clock it is given.
TEST(RemoteWire, TheControllerSaysWhatItCanKnow) {
    test::ServedBoard served(fiveDevices());
    BitbangClient client;
    ASSERT_EQ(client.connect("127.0.0.1", served.port()), 0) << client.failure();
    sim::ScanController remote(client);
    ScanAdapter &a = *remote.adapter();
    uint8_t canProgram = 0, canMeasure = 1, flag = 0;
    uint32_t extraBits = 99, hz = 0;
    EXPECT_EQ(a.GetClockCaps(remote.context(), &canProgram, &canMeasure), 0);
    EXPECT_EQ(canProgram, 1);
    EXPECT_EQ(canMeasure, 0);
    EXPECT_EQ(a.QueryInfo(remote.context(), MRL_INFO_EXTRA_PATH_BITS, &flag, &extraBits), 0);
    EXPECT_EQ(extraBits, 0u);
    EXPECT_NE(a.MeasureClock(remote.context(), &hz), 0);
    EXPECT_EQ(a.ProgramClock(remote.context(), 1, 4, 0x0310), 0);
    EXPECT_EQ(remote.clock().setting(), 0x0310u);
    uint16_t word = 0;
    EXPECT_NE(a.Dot7Notify(remote.context(), 0, 0, 0x1002, 0, &word), 0);
    EXPECT_EQ(remote.simulated(), nullptr);
}

// A bound of a few replies in flight still carries a long sampled scan,
// without a reply lost or out of order.
TEST(RemoteWire, FewRepliesInFlightCarryALongScan) {
    test::ServedBoard served(fiveDevices());
    BitbangClient client;
    ClientOptions options;
    options.repliesInFlight = 7;
    ASSERT_EQ(client.connect("127.0.0.1", served.port(), options), 0) << client.failure();
    sim::ScanController remote(client);
    BoardRequests r(remote);
    ASSERT_EQ(r.fill(MRL_ENTRY_FROM_CURRENT, IR, MRL_EXIT_SHORTEST, MRL_TAP_RUN_TEST_IDLE, 64, 1), 0);
    const uint32_t bits = 20000;
    const std::vector<uint32_t> out = noise(sim::wordsFor(bits), 9);
    std::vector<uint32_t> in(out.size(), 0);
    ASSERT_EQ(r.shiftInOut(MRL_ENTRY_FROM_CURRENT, DR, MRL_TAP_RUN_TEST_IDLE, bits, out.data(), in.data()), 0)
        << client.failure();
    // Five devices in bypass: what went in comes out five shifts later.
    for (uint32_t i = 5; i < bits; ++i) ASSERT_EQ(sim::bitAt(in.data(), i), sim::bitAt(out.data(), i - 5)) << i;
    EXPECT_EQ(client.repliesReceived(), bits);  // the fill samples nothing
}

// The run's watch counts every TCK cycle sent, sampled or not, and a watch
// that is neither interrupted nor past its deadline changes nothing.
TEST(RemoteWire, TheWatchCountsTheCyclesSent) {
    test::ServedBoard served(fiveDevices());
    sim::WireWatch watch;
    watch.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    BitbangClient client;
    ClientOptions options;
    options.watch = &watch;
    options.repliesInFlight = 1000;
    ASSERT_EQ(client.connect("127.0.0.1", served.port(), options), 0) << client.failure();
    const uint32_t toShiftDr = 0x2;  // TMS 0, 1, 0, 0 from Run-Test/Idle or Test-Logic-Reset
    ASSERT_EQ(client.clockTms(&toShiftDr, 4), 0) << client.failure();
    const std::vector<uint32_t> out = noise(sim::wordsFor(40000), 11);
    std::vector<uint32_t> in(out.size(), 0);
    ASSERT_EQ(client.shift(out.data(), 40000, in.data()), 0) << client.failure();
    EXPECT_EQ(watch.cyclesMoved, 40004u);
    const uint32_t toShiftAgain = 0x5;  // TMS 1, 0, 1, 0, 0: Exit1-DR, Update-DR, Run-Test/Idle, ..., Shift-DR
    ASSERT_EQ(client.clockTms(&toShiftAgain, 5), 0) << client.failure();
    ASSERT_EQ(client.shift(out.data(), 30000, nullptr), 0) << client.failure();
    EXPECT_EQ(watch.cyclesMoved, 70009u);
    EXPECT_EQ(client.repliesReceived(), 40000u);
}

// One client at a time: a second one waits in the listen backlog, its
// requests unanswered, and is served once the first has left.
TEST(RemoteWire, ASecondClientIsServedAfterTheFirstLeaves) {
    test::ServedBoard served(fiveDevices());
    auto first = std::make_unique<BitbangClient>();
    ASSERT_EQ(first->connect("127.0.0.1", served.port()), 0) << first->failure();
    BitbangClient second;
    ASSERT_EQ(second.connect("127.0.0.1", served.port()), 0) << second.failure();
    std::atomic<bool> secondDone{false};
    int32_t secondResult = -1;
    std::thread waiting([&] {
        sim::ScanController controller(second);
        BoardRequests r(controller);
        secondResult = r.move(MRL_EXIT_SHORTEST, MRL_TAP_RUN_TEST_IDLE);
        std::vector<uint32_t> out(4, 0), in(4, 0);
        if (secondResult == 0)
            secondResult = r.shiftInOut(MRL_ENTRY_FROM_CURRENT, DR, MRL_TAP_RUN_TEST_IDLE, 100, out.data(), in.data());
        secondDone = true;
    });
    {
        sim::ScanController controller(*first);
        BoardRequests r(controller);
        EXPECT_EQ(r.fill(MRL_ENTRY_FROM_CURRENT, IR, MRL_EXIT_SHORTEST, MRL_TAP_RUN_TEST_IDLE, 64, 1), 0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(secondDone) << "the second client was answered while the first was served";
    first.reset();  // the first leaves
    waiting.join();
    EXPECT_EQ(secondResult, 0) << second.failure();
    EXPECT_EQ(served.client(0).ending, "the client said 'Q'");
}

// TRST takes the chain to Test-Logic-Reset whatever its state, and so
// selects IDCODE again; SRST is only logged; 'Q' ends the client.
TEST(RemoteWire, TrstResetsTheChainAndSrstIsLogged) {
    test::ServedBoard served(fiveDevices());
    {
        BitbangClient client;
        ASSERT_EQ(client.connect("127.0.0.1", served.port()), 0) << client.failure();
        sim::ScanController controller(client);
        BoardRequests r(controller);
        // Every device in BYPASS, the TAP in Run-Test/Idle.
        ASSERT_EQ(r.fill(MRL_ENTRY_FROM_CURRENT, IR, MRL_EXIT_SHORTEST, MRL_TAP_RUN_TEST_IDLE, 64, 1), 0);
        ASSERT_EQ(client.setResets(true, true), 0) << client.failure();
        ASSERT_EQ(client.setResets(false, false), 0) << client.failure();
        // From Test-Logic-Reset these four TCKs reach Shift-DR (from Run-Test/Idle
        // they would end in Shift-DR as well, but capture BYPASS).
        const uint32_t toShift = 0x2;  // TMS 0, 1, 0, 0
        ASSERT_EQ(client.clockTms(&toShift, 4), 0) << client.failure();
        std::vector<uint32_t> out(2, 0), in(2, 0);
        ASSERT_EQ(client.shift(out.data(), 64, in.data()), 0) << client.failure();
        // Nearest TDO first: device 4's IDCODE, then device 3's.
        EXPECT_EQ(in[0], 0x1234567Fu);
        EXPECT_EQ(in[1], 0xFFF0FFFFu);
    }
    EXPECT_EQ(served.client(0).ending, "the client said 'Q'");
    const std::vector<std::string> log = served.log();
    auto logged = [&](const std::string &line) { return std::find(log.begin(), log.end(), line) != log.end(); };
    EXPECT_TRUE(logged("TRST asserted: the chain is reset to Test-Logic-Reset"));
    EXPECT_TRUE(logged("SRST asserted (this board has no system reset)"));
    EXPECT_TRUE(logged("SRST released"));
}

}  // namespace
}  // namespace morlo::remote
