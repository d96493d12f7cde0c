// Faults on both sides of the remote_bitbang wire: a client meets servers that
// refuse, end the stream, answer a bad byte or stall, and ends each with its
// code and a text naming where and after how much; the server meets clients
// that send garbage, leave at once or flood it without reading, and goes on
// serving the next client with bounded memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fake_server.h"
#include "remote/bitbang_client.h"
#include "remote/bitbang_protocol.h"
#include "served_board.h"
#include "sim/scan_controller.h"
#include "unit/sim/board_requests.h"

namespace morlo::remote {
namespace {

using test::connectRaw;
using test::FakeServer;
using test::readBytes;
using test::sendText;
using Clock = std::chrono::steady_clock;

std::vector<sim::DeviceDescription> twoDevices() {
    std::vector<sim::DeviceDescription> devices(2);
    devices[0].irLength = 4;
    devices[0].hasIdcode = true;
    devices[0].idcode = 0x4BA00477;
    devices[1].irLength = 6;
    return devices;
}

struct ClientFault {
    const char *name;
    FakeServer::Behaviour server;
    int32_t code;
    std::vector<std::string> failures;  // the failure text after "127.0.0.1:PORT: " holds one of these
};

TEST(RemoteClientFaults, EachServerFaultEndsTheRequestWithItsCodeAndPlace) {
    const std::vector<ClientFault> cases = {
        {"the server ends the stream once the client waits for replies",
         [](Socket &client) { readBytes(client, 1u << 20, 200); },
         RemoteConnectionLost,
         {"the server ended the connection after 48 bytes sent and 0 replies received, 10 replies awaited"}},
        {"the server closes with bytes unread, which resets the connection",
         [](Socket &client) { readBytes(client, 3); },
         RemoteConnectionLost,
         // Wine's Winsock ends such a close with a plain end of the stream.
         {"the connection was reset (", "the server ended the connection after "}},
        {"the server answers 'x' to the first 'R'",
         [](Socket &client) {
             readBytes(client, 20);
             sendText(client, "x");
             readBytes(client, 1u << 20);
         },
         RemoteBadReply,
         {"reply 1 is 0x78 'x', not '0' or '1', after "}},
        {"the server answers '1' and then '2'",
         [](Socket &client) {
             readBytes(client, 20);
             sendText(client, "12");
             readBytes(client, 1u << 20);
         },
         RemoteBadReply,
         {"reply 2 is 0x32 '2', not '0' or '1'"}},
        {"the server reads everything and never answers",
         [](Socket &client) { readBytes(client, 1u << 20); },
         RemoteTimedOut,
         {"no byte moved for 300 ms (the progress timeout) after "}},
    };
    for (const ClientFault &fault : cases) {
        FakeServer server(fault.server);
        BitbangClient client;
        ClientOptions options;
        options.progressTimeoutMs = 300;
        options.repliesInFlight = 10;
        ASSERT_EQ(client.connect("127.0.0.1", server.port(), options), 0) << fault.name << ": " << client.failure();
        const auto start = Clock::now();
        EXPECT_EQ(test::capturedScan(client), fault.code) << fault.name << ": " << client.failure();
        const std::string place = "127.0.0.1:" + std::to_string(server.port()) + ": ";
        EXPECT_EQ(client.failure().rfind(place, 0), 0u) << fault.name << ": " << client.failure();
        bool named = false;
        for (const std::string &failure : fault.failures)
            named = named || client.failure().find(failure) != std::string::npos;
        EXPECT_TRUE(named) << fault.name << ": " << client.failure();
        // Once failed, the client answers the same code without touching the wire.
        EXPECT_EQ(test::capturedScan(client), fault.code) << fault.name;
        // No hang: well within the 10 s a fake server waits at most.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(8)) << fault.name;
    }
}

// A scripted server: answers every 'R' with '0', and with one more '1'
// unasked after reply surplusAfter (when set); with paceMs, one byte every
// paceMs. It ends when the client has ended its stream and every reply is
// out, or after 10 s.
FakeServer::Behaviour scripted(int64_t surplusAfter, int paceMs = 0) {
    return [=](Socket &client) {
        std::string owed;
        int64_t asked = 0;
        bool ended = false, unasked = false;
        for (const auto end = Clock::now() + std::chrono::seconds(10);
             Clock::now() < end && !(ended && owed.empty());) {
            bool readable = false, writable = false;
            std::string error;
            if (!client.waitFor(!ended, !owed.empty(), 100, &readable, &writable, &error)) return;
            if (readable) {
                uint8_t buffer[4096];
                std::size_t got = 0;
                const Io io = client.receive(buffer, sizeof buffer, &got, &error);
                if (io == Io::Closed) ended = true;
                if (io == Io::Reset || io == Io::Failed) return;
                for (std::size_t i = 0; i <= got; ++i) {
                    if (asked == surplusAfter && !unasked) owed += static_cast<char>(ReplyHigh), unasked = true;
                    if (i == got) break;
                    if (buffer[i] == Quit) ended = true;
                    if (buffer[i] == ReadTdo) ++asked, owed += static_cast<char>(ReplyLow);
                }
            }
            if (writable && !owed.empty()) {
                std::size_t moved = 0;
                const std::size_t size = paceMs > 0 ? 1 : owed.size();
                if (client.send(reinterpret_cast<const uint8_t *>(owed.data()), size, &moved, &error) > Io::WouldBlock)
                    return;
                owed.erase(0, moved);
                if (paceMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(paceMs));
            }
        }
    };
}

struct WatchCase {
    const char *name;
    FakeServer::Behaviour server;
    int interruptAfterMs;  // set from a thread beside the scan (0: never)
    int deadlineMs;        // the run's deadline, set before it (0: none)
    int32_t code;
    const char *failure;
};

// A run's watch ends a request that waits on a server long before the
// progress timeout: at once when the run is interrupted, and when its
// deadline passes even though the server still moves a byte now and then.
TEST(RemoteClientFaults, TheRunsWatchEndsAWaitingRequest) {
    const auto silent = [](Socket &client) { readBytes(client, 1u << 20, 1500); };
    const std::vector<WatchCase> cases = {
        {"interrupted while the server never answers", silent, 200, 0, RemoteInterrupted,
         "the run was interrupted after "},
        {"the deadline passes while the server never answers", silent, 0, 300, RemoteDeadlinePassed,
         "the run's deadline passed after "},
        {"the deadline passes while the server trickles a reply every 100 ms", scripted(-1, 100), 0, 700,
         RemoteDeadlinePassed, "the run's deadline passed after "},
    };
    for (const WatchCase &watchCase : cases) {
        FakeServer server(watchCase.server);
        sim::WireWatch watch;
        if (watchCase.deadlineMs > 0) watch.deadline = Clock::now() + std::chrono::milliseconds(watchCase.deadlineMs);
        BitbangClient client;
        ClientOptions options;
        options.progressTimeoutMs = 5000;
        options.watch = &watch;
        ASSERT_EQ(client.connect("127.0.0.1", server.port(), options), 0) << watchCase.name << ": " << client.failure();
        const auto start = Clock::now();
        std::thread interrupting([&] {
            if (watchCase.interruptAfterMs == 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(watchCase.interruptAfterMs));
            watch.interrupted = true;
        });
        EXPECT_EQ(test::capturedScan(client), watchCase.code) << watchCase.name << ": " << client.failure();
        interrupting.join();
        EXPECT_NE(client.failure().find(watchCase.failure), std::string::npos)
            << watchCase.name << ": " << client.failure();
        // Well within the progress timeout.
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500)) << watchCase.name;
    }
}

// A byte the server sends unasked puts every reply after it out of step:
// wherever it comes, the scan or the run's finish fails, and no scan with
// replies out of step is reported sound.
TEST(RemoteClientFaults, AnUnrequestedByteFailsTheScanOrTheFinish) {
    const struct {
        const char *name;
        int64_t surplusAfter;
    } cases[] = {{"before the first reply", 0}, {"mid-stream", 2345}, {"after the last reply", 4000}};
    for (const auto &surplus : cases) {
        FakeServer server(scripted(surplus.surplusAfter));
        BitbangClient client;
        ClientOptions options;
        options.repliesInFlight = 10;
        ASSERT_EQ(client.connect("127.0.0.1", server.port(), options), 0) << surplus.name << ": " << client.failure();
        int32_t result = test::capturedScan(client);
        if (result == 0) result = client.finish();
        EXPECT_EQ(result, RemoteUnrequestedReply) << surplus.name << ": " << client.failure();
        EXPECT_NE(client.failure().find("1 unrequested bytes after reply "), std::string::npos)
            << surplus.name << ": " << client.failure();
    }
    // The same server without the surplus: the scan and the finish are sound.
    FakeServer server(scripted(-1));
    BitbangClient client;
    ASSERT_EQ(client.connect("127.0.0.1", server.port()), 0) << client.failure();
    EXPECT_EQ(test::capturedScan(client), 0) << client.failure();
    EXPECT_EQ(client.finish(), 0) << client.failure();
}

TEST(RemoteClientFaults, ARefusedConnectNamesTheEndpoint) {
    test::expectRefusedConnect<BitbangClient>(RemoteConnectFailed);
}

TEST(RemoteServerFaults, GarbageEndsThatClientWithTheByteAndItsOffset) {
    test::ServedBoard served(twoDevices());
    {
        Socket garbage = connectRaw(served.port());
        // Blink bytes are protocol bytes; the line feed is not.
        sendText(garbage, "0R4RBb\nQ");
        const ClientAccount account = served.client(0);
        EXPECT_TRUE(account.protocolError);
        EXPECT_EQ(account.ending, "byte 0x0A at offset 6 is not part of the remote_bitbang protocol");
    }
    test::expectServed<BitbangClient>(served.port());
}

TEST(RemoteServerFaults, AClientThatConnectsAndLeavesIsForgotten) {
    test::ServedBoard served(twoDevices());
    { Socket leaving = connectRaw(served.port()); }
    EXPECT_EQ(served.client(0).ending, "the client ended the connection");
    test::expectServed<BitbangClient>(served.port());
}

// A client that asks for replies and never reads them: the server stops
// reading once its bound of unsent replies is reached, so its memory stays
// bounded while the flood backs up in the client's socket; after the stall
// timeout the client is dropped and the next one served.
TEST(RemoteServerFaults, AFloodWithoutReadingIsBoundedAndDropped) {
    test::ServedBoard served(twoDevices(), 500);
    {
        Socket flood = connectRaw(served.port());
        const std::vector<uint8_t> asks(1u << 16, ReadTdo);
        uint64_t sent = 0;
        std::string error;
        // Send until the server has not taken a byte for a second.
        for (auto quiet = Clock::now(); Clock::now() - quiet < std::chrono::seconds(1);) {
            bool readable = false, writable = false;
            ASSERT_TRUE(flood.waitFor(false, true, 50, &readable, &writable, &error)) << error;
            std::size_t moved = 0;
            if (!writable || flood.send(asks.data(), asks.size(), &moved, &error) != Io::Done || moved == 0) continue;
            sent += moved;
            quiet = Clock::now();
        }
        const ClientAccount account = served.client(0);
        EXPECT_NE(account.ending.find("replies unread for 500 ms"), std::string::npos) << account.ending;
        EXPECT_GT(sent, MaxPendingReplies);
        EXPECT_LE(account.mostPending, 2 * MaxPendingReplies);
        EXPECT_LT(account.bytesRead, sent);  // the rest waited in the sockets, not in the server
    }
    test::expectServed<BitbangClient>(served.port());
}

}  // namespace
}  // namespace morlo::remote
