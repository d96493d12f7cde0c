// Hostile and slow clients of the served board, one fixture each: a client
// that ends its stream with small socket buffers, idle clients ahead of a real
// one, a backlog of many idle connections, a slow but honest reader, a client
// that toggles the resets without end. Each row gives what must come of it
// (replies delivered, how the client ended, what the log says), within a time
// bound and with the server's memory bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "remote/bitbang_client.h"
#include "remote/bitbang_protocol.h"
#include "served_board.h"
#include "sim/scan_controller.h"
#include "unit/sim/board_requests.h"

namespace morlo::remote {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::vector<sim::DeviceDescription> oneDevice() {
    std::vector<sim::DeviceDescription> devices(1);
    devices[0].irLength = 4;
    devices[0].hasIdcode = true;
    devices[0].idcode = 0x4BA00477;
    return devices;
}

Socket connectRaw(uint16_t port) {
    Socket socket;
    std::string error;
    EXPECT_EQ(connectTo("127.0.0.1", port, 5000, &socket, &error), Connect::Done) << error;
    return socket;
}

// Sends all of bytes (reading nothing) within 10 s; false when it could not.
bool sendAll(Socket &socket, const std::string &bytes) {
    std::string error;
    std::size_t sent = 0;
    for (const auto end = Clock::now() + std::chrono::seconds(10); sent < bytes.size() && Clock::now() < end;) {
        bool readable = false, writable = false;
        if (!socket.waitFor(false, true, 100, &readable, &writable, &error)) return false;
        std::size_t moved = 0;
        if (writable && socket.send(reinterpret_cast<const uint8_t *>(bytes.data()) + sent, bytes.size() - sent, &moved,
                                    &error) > Io::WouldBlock)
            return false;
        sent += moved;
    }
    return sent == bytes.size();
}

// Reads until the server closes or 15 s passed, at most chunk bytes every
// pauseMs (0: as fast as they come); answers the bytes read.
uint64_t readToEnd(Socket &socket, std::size_t chunk, int pauseMs) {
    uint64_t total = 0;
    std::vector<uint8_t> buffer(chunk);
    std::string error;
    for (const auto end = Clock::now() + std::chrono::seconds(15); Clock::now() < end;) {
        bool readable = false, writable = false;
        if (!socket.waitFor(true, false, 100, &readable, &writable, &error)) break;
        if (!readable) continue;
        std::size_t got = 0;
        if (socket.receive(buffer.data(), buffer.size(), &got, &error) != Io::Done) break;
        total += got;
        if (pauseMs > 0) std::this_thread::sleep_for(milliseconds(pauseMs));
    }
    return total;
}

// A real client: the IDCODE of the one device comes out of a scan from Test-Logic-Reset.
int32_t realScan(uint16_t port, std::string *failure) {
    BitbangClient client;
    if (int32_t code = client.connect("127.0.0.1", port)) return *failure = client.failure(), code;
    sim::ScanController controller(client);
    sim::test::BoardRequests r(controller);
    uint32_t out = 0, in = 0;
    int32_t code = r.move(MRL_EXIT_SHORTEST, MRL_TAP_TEST_LOGIC_RESET);
    if (code == 0) code = r.shiftInOut(MRL_ENTRY_FROM_CURRENT, MRL_REGISTER_DATA, MRL_TAP_RUN_TEST_IDLE, 32, &out, &in);
    if (code == 0 && in != 0x4BA00477u) return *failure = "a wrong IDCODE", -1;
    *failure = client.failure();
    return code;
}

std::size_t logged(const std::vector<std::string> &log, const std::string &part) {
    return static_cast<std::size_t>(std::count_if(
        log.begin(), log.end(), [&](const std::string &line) { return line.find(part) != std::string::npos; }));
}

struct HostileClient {
    const char *name;
    ServerOptions options;
    std::function<void(test::ServedBoard &)> run;  // the client, and what must come of it
    std::chrono::seconds within;
};

// Small buffers on the server's side too, so that the replies back up in the
// server whatever the system's largest buffers are.
ServerOptions serverOptions(int socketBufferBytes, int firstByteMs = 5000, int stallMs = 60000) {
    ServerOptions options;
    options.socketBufferBytes = socketBufferBytes;
    options.firstByteTimeoutMs = firstByteMs;
    options.stallTimeoutMs = stallMs;
    return options;
}

TEST(RemoteHostileClients, EachIsEndedOrServedAsItDeserves) {
    const std::vector<HostileClient> cases = {
        {"half-close with small socket buffers: every reply is delivered", serverOptions(16384),
         [](test::ServedBoard &served) {
             constexpr std::size_t Requests = 800000;
             Socket socket = connectRaw(served.port());
             socket.setBufferSizes(16384);
             ASSERT_TRUE(sendAll(socket, std::string(Requests, static_cast<char>(ReadTdo))));
             socket.shutdownSend();
             EXPECT_EQ(readToEnd(socket, 65536, 0), Requests);
             EXPECT_EQ(served.client(0).ending, "the client ended the connection");
         },
         std::chrono::seconds(10)},
        {"an idle client ahead of a real one is ended after the first-byte timeout", serverOptions(1 << 22, 300),
         [](test::ServedBoard &served) {
             Socket idle = connectRaw(served.port());
             std::string failure;
             EXPECT_EQ(realScan(served.port(), &failure), 0) << failure;
             EXPECT_EQ(served.client(0).ending, "the client sent nothing for 300 ms (the first-byte timeout)");
         },
         std::chrono::seconds(5)},
        {"a backlog of many idle connections: those beyond it are closed at once", serverOptions(1 << 22, 1000),
         [](test::ServedBoard &served) {
             std::vector<Socket> idle;
             for (int i = 0; i < 40; ++i) idle.push_back(connectRaw(served.port()));
             // One served and four waiting: the other 35 are closed at once.
             std::this_thread::sleep_for(milliseconds(200));
             std::size_t closed = 0;
             for (Socket &socket : idle) {
                 bool readable = false, writable = false;
                 std::string error;
                 uint8_t byte = 0;
                 std::size_t got = 0;
                 if (socket.waitFor(true, false, 0, &readable, &writable, &error) && readable &&
                     socket.receive(&byte, 1, &got, &error) != Io::WouldBlock && got == 0)
                     ++closed;
             }
             EXPECT_EQ(closed, 35u);
             EXPECT_EQ(logged(served.log(), "turned away: 4 clients wait already (the backlog)"), 35u);
             // The five kept are ended in turn by the first-byte timeout; then a real client is served.
             for (std::size_t n = 0; n < 5; ++n) served.client(n, std::chrono::seconds(4));
             std::string failure;
             EXPECT_EQ(realScan(served.port(), &failure), 0) << failure;
         },
         std::chrono::seconds(12)},
        {"a slow honest reader is not dropped, though it takes longer than the stall timeout",
         serverOptions(1 << 19, 5000, 500),
         [](test::ServedBoard &served) {
             constexpr std::size_t Requests = 1200000;
             Socket socket = connectRaw(served.port());
             socket.setBufferSizes(65536);
             std::thread sender([&] {
                 sendAll(socket, std::string(Requests, static_cast<char>(ReadTdo)));
                 socket.shutdownSend();
             });
             // At most 320 KB/s, steady: far slower than the server, and
             // slower than the server's own socket drains within the stall
             // timeout far enough for the system to report room.
             const uint64_t read = readToEnd(socket, 32768, 100);
             sender.join();
             EXPECT_EQ(read, Requests);
             const ClientAccount account = served.client(0);
             EXPECT_EQ(account.ending, "the client ended the connection");
             EXPECT_LE(account.mostPending, 2 * MaxPendingReplies);
         },
         std::chrono::seconds(15)},
        {"resets toggled without end are logged once each, with a count", ServerOptions{},
         [](test::ServedBoard &served) {
             std::string toggles;
             for (int i = 0; i < 100000; ++i) toggles += "tr su";  // t: TRST, u: both, s: SRST, r: neither
             toggles.erase(std::remove(toggles.begin(), toggles.end(), ' '), toggles.end());
             Socket socket = connectRaw(served.port());
             ASSERT_TRUE(sendAll(socket, toggles + "Q"));
             served.client(0);
             const std::vector<std::string> log = served.log();
             EXPECT_LE(log.size(), 10u);
             EXPECT_EQ(logged(log, "TRST asserted: the chain is reset to Test-Logic-Reset (and 100000 times more"), 1u);
             EXPECT_EQ(logged(log, "SRST released (and "), 1u);
         },
         std::chrono::seconds(5)},
    };
    for (const HostileClient &client : cases) {
        SCOPED_TRACE(client.name);
        const auto start = Clock::now();
        {
            test::ServedBoard served(oneDevice(), client.options);
            client.run(served);
        }
        EXPECT_LT(Clock::now() - start, client.within);
    }
}

// Each client finds the chain as after power-up: what the one before it
// shifted in, and the state it left the TAP in, are gone.
TEST(RemoteHostileClients, EachClientFindsTheChainAsAfterPowerUp) {
    test::ServedBoard served(oneDevice());
    {
        BitbangClient first;
        ASSERT_EQ(first.connect("127.0.0.1", served.port()), 0) << first.failure();
        sim::ScanController controller(first);
        sim::test::BoardRequests r(controller);
        // BYPASS in force, the TAP left in Run-Test/Idle.
        ASSERT_EQ(
            r.fill(MRL_ENTRY_FROM_CURRENT, MRL_REGISTER_INSTRUCTION, MRL_EXIT_SHORTEST, MRL_TAP_RUN_TEST_IDLE, 4, 1),
            0);
    }
    BitbangClient second;
    ASSERT_EQ(second.connect("127.0.0.1", served.port()), 0) << second.failure();
    // TMS 0, 1, 0, 0 reaches Shift-DR from Test-Logic-Reset with IDCODE captured
    // (from Run-Test/Idle it would capture BYPASS).
    const uint32_t toShiftDr = 0x2;
    ASSERT_EQ(second.clockTms(&toShiftDr, 4), 0) << second.failure();
    uint32_t out = 0, in = 0;
    ASSERT_EQ(second.shift(&out, 32, &in), 0) << second.failure();
    EXPECT_EQ(in, 0x4BA00477u);
}

}  // namespace
}  // namespace morlo::remote
