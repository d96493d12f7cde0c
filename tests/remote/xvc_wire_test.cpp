// The scan controller over the XVC client, against the project's XVC server
// on loopback: every request gives the same bits and TAP states as the
// controller over the in-process board, the board file's faults and a clock
// above the board's limit included (the faults over remote_bitbang too); the
// clock is the period the server set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fake_server.h"
#include "remote/bitbang_client.h"
#include "remote/xvc_client.h"
#include "remote/xvc_protocol.h"
#include "served_board.h"
#include "sim/scan_controller.h"
#include "unit/sim/board_requests.h"

namespace morlo::remote {
namespace {

using sim::test::BoardRequests;

constexpr uint32_t IR = MRL_REGISTER_INSTRUCTION;
constexpr uint32_t DR = MRL_REGISTER_DATA;

sim::BoardDescription threeDevices() {
    sim::BoardDescription board;
    board.devices.resize(3);
    const uint32_t lengths[] = {6, 2, 8};
    const uint32_t idcodes[] = {0x0362D093, 0, 0x4BA00477};
    for (std::size_t i = 0; i < board.devices.size(); ++i) {
        board.devices[i].irLength = lengths[i];
        board.devices[i].hasIdcode = idcodes[i] != 0;
        board.devices[i].idcode = idcodes[i];
    }
    board.maxWorkingHz = 5000000;
    return board;
}

std::vector<uint32_t> noise(std::size_t words, uint32_t seed) {
    std::vector<uint32_t> bits(words);
    for (uint32_t &word : bits) word = seed = seed * 1664525u + 1013904223u;
    return bits;
}

// The requests of a case, run on a board; every captured word is appended.
int32_t requests(BoardRequests &r, uint32_t longBits, std::vector<uint32_t> *captured) {
    const auto scan = [&](uint32_t entry, uint32_t reg, uint32_t end, uint32_t bits, uint32_t seed) {
        const std::vector<uint32_t> out = noise(sim::wordsFor(bits), seed);
        std::vector<uint32_t> in(out.size(), 0);
        const int32_t result = r.shiftInOut(entry, reg, end, bits, out.data(), in.data());
        captured->insert(captured->end(), in.begin(), in.end());
        return result;
    };
    int32_t result = r.move(MRL_EXIT_SHORTEST, MRL_TAP_TEST_LOGIC_RESET);
    if (result == 0) result = scan(MRL_ENTRY_FROM_CURRENT, DR, MRL_TAP_RUN_TEST_IDLE, 96, 1);
    if (result == 0) result = scan(MRL_ENTRY_FROM_CURRENT, IR, MRL_TAP_PAUSE_IR, 40, 2);
    if (result == 0) result = scan(MRL_ENTRY_FROM_CURRENT, IR, MRL_TAP_RUN_TEST_IDLE, 16, 3);
    if (result == 0) result = r.fill(MRL_ENTRY_FROM_CURRENT, IR, MRL_EXIT_SHORTEST, MRL_TAP_RUN_TEST_IDLE, 64, 1);
    if (result == 0) result = scan(MRL_ENTRY_FROM_CURRENT, DR, MRL_TAP_PAUSE_DR, 333, 4);
    if (result == 0) result = scan(MRL_ENTRY_VIA_UPDATE_DR, DR, MRL_TAP_RUN_TEST_IDLE, longBits, 5);
    return result;
}

// The requests over a served board give the bits and TAP states of the local one.
void expectSameBits(sim::ScanController &remote, sim::ScanController &local, uint32_t longBits,
                    const std::string &name) {
    BoardRequests remoteRequests(remote), localRequests(local);
    std::vector<uint32_t> fromRemote, fromLocal;
    EXPECT_EQ(requests(remoteRequests, longBits, &fromRemote), 0) << name;
    EXPECT_EQ(requests(localRequests, longBits, &fromLocal), 0) << name;
    EXPECT_EQ(fromRemote, fromLocal) << name;
    EXPECT_EQ(remote.tapState(), local.tapState()) << name;
}

struct BoardCase {
    const char *name;
    std::function<void(sim::BoardDescription &)> change;
    uint32_t setting;  // programmed before the requests; NoClockSetting: none
    uint32_t longBits;
};

// Both protocols serve the board file's faults; XVC its clock as well.
TEST(ServedBoards, RequestsGiveTheSameBitsAsTheInProcessBoard) {
    const auto none = [](sim::BoardDescription &) {};
    const auto path = [](sim::ScanPath which, sim::PathFaultKind kind, uint32_t extra) {
        return [=](sim::BoardDescription &board) { board.faults.paths.push_back({which, kind, extra}); };
    };
    const std::vector<BoardCase> cases = {
        {"a sound board, a scan of one shift's bits", none, sim::NoClockSetting, 8192},
        {"a sound board, a scan across many shifts", none, sim::NoClockSetting, 200001},
        {"the instruction path stuck at one", path(sim::ScanPath::Instruction, sim::PathFaultKind::StuckAtOne, 0),
         sim::NoClockSetting, 500},
        {"the data path open", path(sim::ScanPath::Data, sim::PathFaultKind::Broken, 0), sim::NoClockSetting, 9000},
        {"the data path 3 bits long", path(sim::ScanPath::Data, sim::PathFaultKind::Long, 3), sim::NoClockSetting,
         9000},
        {"two extra bits in the controller", [](sim::BoardDescription &board) { board.extraBits = 2; },
         sim::NoClockSetting, 9000},
        // 8 MHz is a period of 125 ns: the served board runs exactly the clock
        // the local one does, 60 % above its limit.
        {"a clock above the board's limit", none, 0x0300, 20000},
    };
    for (const BoardCase &c : cases) {
        sim::BoardDescription description = threeDevices();
        c.change(description);
        test::ServedXvcBoard served(description);
        XvcClient client;
        ASSERT_EQ(client.connect("127.0.0.1", served.port()), 0) << client.failure();
        sim::ScanController remote(client), local(description);
        if (c.setting != sim::NoClockSetting) {
            ASSERT_EQ(remote.adapter()->ProgramClock(remote.context(), 1, 4, c.setting), 0) << client.failure();
            ASSERT_EQ(local.adapter()->ProgramClock(local.context(), 1, 4, c.setting), 0);
            EXPECT_EQ(remote.wireClockHz(), local.clock().hz()) << c.name;
        }
        expectSameBits(remote, local, c.longBits, c.name + std::string(" over XVC: ") + client.failure());
        // remote_bitbang carries no clock: the faults alone.
        if (c.setting != sim::NoClockSetting) continue;
        test::ServedRbbBoard rbbServed(description);
        BitbangClient rbb;
        ASSERT_EQ(rbb.connect("127.0.0.1", rbbServed.port()), 0) << rbb.failure();
        sim::ScanController overRbb(rbb), again(description);
        expectSameBits(overRbb, again, c.longBits, c.name + std::string(" over remote_bitbang: ") + rbb.failure());
    }
}

struct ClockCase {
    const char *name;
    std::function<void(sim::BoardDescription &)> change;
    double askedHz;
    uint32_t periodNs;  // what the server answers
};

// Kind 2 runs 500 kHz to 64 MHz: a period of 16 to 2000 ns.
TEST(XvcWire, TheClockIsThePeriodTheServerSetWithinTheControllerRange) {
    const auto none = [](sim::BoardDescription &) {};
    const std::vector<ClockCase> cases = {
        {"10 MHz", none, 10e6, 100},
        {"not a whole period: the next slower one", none, 3e6, 334},
        {"above the range: its fastest", none, 100e6, 16},
        {"below the range: its slowest", none, 1000, 2000},
        {"a controller that cannot program its clock keeps 500 kHz",
         [](sim::BoardDescription &board) { board.canProgram = false; }, 10e6, 2000},
        {"a kind without a clock range keeps 500 kHz", [](sim::BoardDescription &board) { board.controllerKind = 1; },
         10e6, 2000},
    };
    for (const ClockCase &c : cases) {
        sim::BoardDescription description = threeDevices();
        c.change(description);
        test::ServedXvcBoard served(description);
        XvcClient client;
        ASSERT_EQ(client.connect("127.0.0.1", served.port()), 0) << client.failure();
        double setHz = 0;
        ASSERT_EQ(client.setClock(c.askedHz, &setHz), 0) << client.failure();
        EXPECT_EQ(client.periodNs(), c.periodNs) << c.name;
        EXPECT_EQ(setHz, 1e9 / c.periodNs) << c.name;
    }
}

// The controller forwards each programmed setting; the report's set clock is
// the one the server answered.
TEST(XvcWire, TheControllerKeepsTheClockTheServerSet) {
    test::ServedXvcBoard served(threeDevices());
    XvcClient client;
    ASSERT_EQ(client.connect("127.0.0.1", served.port()), 0) << client.failure();
    sim::ScanController remote(client);
    ScanAdapter &a = *remote.adapter();
    ASSERT_EQ(a.ProgramClock(remote.context(), 1, 4, 0x0320), 0) << client.failure();  // 12 MHz
    EXPECT_EQ(remote.clock().hz(), 12e6);
    EXPECT_EQ(client.periodNs(), 84u);
    EXPECT_EQ(remote.wireClockHz(), 1e9 / 84);
    ASSERT_EQ(a.ProgramClock(remote.context(), 1, 4, 0x0700), 0) << client.failure();  // 128 MHz
    EXPECT_EQ(remote.wireClockHz(), 62.5e6);
    const std::vector<std::string> log = served.log();
    for (const char *line :
         {"TCK period 84 ns asked, 84 ns set (11.9047619 MHz, above the board's limit of 5000000 Hz: "
          "captured bits arrive late, some flipped)",
          "TCK period 8 ns asked, 16 ns set (62.5 MHz, the controller's fastest, above the board's "
          "limit of 5000000 Hz: captured bits arrive late, some flipped)"})
        EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line;
}

// Every client finds the board at power-up: the controller's extra bits hold
// zeros again and the clock the first client left above the board's limit
// (where bits would come late and flipped) is the board's starting one.
TEST(XvcWire, EachClientStartsFromPowerUp) {
    sim::BoardDescription description = threeDevices();
    description.extraBits = 4;
    test::ServedXvcBoard served(description);
    for (int client = 0; client < 2; ++client) {
        XvcClient wire;
        ASSERT_EQ(wire.connect("127.0.0.1", served.port()), 0) << wire.failure();
        sim::ScanController remote(wire);
        BoardRequests r(remote);
        ASSERT_EQ(r.fill(MRL_ENTRY_FROM_CURRENT, IR, MRL_EXIT_SHORTEST, MRL_TAP_RUN_TEST_IDLE, 16, 1), 0);
        const std::vector<uint32_t> ones(2, 0xFFFFFFFFu);
        std::vector<uint32_t> in(2, 0);
        ASSERT_EQ(r.shiftInOut(MRL_ENTRY_FROM_CURRENT, DR, MRL_TAP_RUN_TEST_IDLE, 64, ones.data(), in.data()), 0);
        // The pipeline's four zeros, then the three bypass bits the reset
        // cleared, then the ones.
        EXPECT_EQ(in[0] & 0x7Fu, 0u) << "client " << client;
        EXPECT_EQ(in[0] >> 7, 0x1FFFFFFu) << "client " << client;
        double setHz = 0;
        if (client == 0) {
            ASSERT_EQ(wire.setClock(20e6, &setHz), 0);
        }
    }
}

// Commands split anywhere across reads give the replies they give whole.
TEST(XvcSession, CommandsSplitAcrossReadsAnswerAsWhole) {
    std::vector<uint8_t> stream(XvcGetInfo.begin(), XvcGetInfo.end());
    const auto add = [&stream](std::string_view command, uint32_t number, const std::vector<uint8_t> &rest) {
        stream.insert(stream.end(), command.begin(), command.end());
        uint8_t bytes[4];
        putLe32(bytes, number);
        stream.insert(stream.end(), bytes, bytes + 4);
        stream.insert(stream.end(), rest.begin(), rest.end());
    };
    add(XvcSetTck, 100, {});
    // From Test-Logic-Reset to Shift-DR, then 40 bits out of the chain.
    add(XvcShift, 4, {0x2, 0x0});
    add(XvcShift, 40, {0, 0, 0, 0, 0x80, 0xA5, 0x5A, 0xFF, 0x00, 0x3C});
    const auto replies = [&](std::size_t piece) {
        XvcSession session(threeDevices());
        ClientAccount account;
        const SessionLog::Log ignore = [](const std::string &) {};
        SessionLog log(ignore);
        session.begin(&account, &log);
        std::vector<uint8_t> out;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            std::size_t used = 0;
            EXPECT_EQ(session.take(stream.data() + at, std::min(piece, stream.size() - at), &out, &used), Taken::More);
        }
        return out;
    };
    const std::vector<uint8_t> whole = replies(stream.size());
    // The info line, the period, one byte for the walk and five for the scan.
    EXPECT_EQ(whole.size(), xvcInfoAnswer(XvcServedVectorBytes).size() + 4 + 1 + 5);
    for (std::size_t piece : {1, 3, 7, 11}) EXPECT_EQ(replies(piece), whole) << "pieces of " << piece;
}

// No shift carries a rise of TMS (a 1 after a 0): a server that drives an
// MPSSE probe sends a run of TMS 0 ending in a 1 as a data shift and then
// clocks the next 0 with TMS still 1. The rises of a walk and a scan's exit
// cycle each begin a shift of their own; the cycles and their order stay.
TEST(XvcWire, EachRiseOfTmsBeginsAShift) {
    std::vector<std::string> shifts;  // each shift's TMS, first cycle first
    {
        test::FakeServer server([&shifts](Socket &client) {
            test::readBytes(client, XvcGetInfo.size());
            test::sendText(client, "xvcServer_v1.0:2048\n");
            for (;;) {
                const std::string header = test::readBytes(client, 10);
                if (header.size() < 10) return;
                const uint32_t bits = getLe32(reinterpret_cast<const uint8_t *>(header.data()) + 6);
                const std::string vectors = test::readBytes(client, 2 * xvcVectorBytes(bits));
                std::string tms;
                for (uint32_t i = 0; i < bits; ++i) tms += (vectors[i / 8] >> (i % 8) & 1) ? '1' : '0';
                shifts.push_back(tms);
                test::sendText(client, std::string(xvcVectorBytes(bits), '\0'));
            }
        });
        XvcClient client;
        ASSERT_EQ(client.connect("127.0.0.1", server.port()), 0) << client.failure();
        const uint32_t walk[1] = {0x64u};  // 0 0 1 0 0 1 1 0, first cycle first
        ASSERT_EQ(client.clockTms(walk, 8), 0) << client.failure();
        const std::vector<uint32_t> tdi(4, 0);
        ASSERT_EQ(client.shift(tdi.data(), 100, nullptr), 0) << client.failure();
        const uint32_t ones[1] = {0x1Fu};
        ASSERT_EQ(client.clockTms(ones, 5), 0) << client.failure();
    }
    const std::vector<std::string> expected = {"00", "100", "110", std::string(99, '0'), "1", "11111"};
    EXPECT_EQ(shifts, expected);
}

}  // namespace
}  // namespace morlo::remote
