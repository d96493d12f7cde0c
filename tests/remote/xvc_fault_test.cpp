// Faults on both sides of the XVC wire: the client meets servers that refuse,
// end the stream, reset it, answer getinfo: wrongly, send a reply one byte
// short or stall, and ends each with its code and a text naming where and
// after how much (also when the run is interrupted or its deadline passes);
// the server meets clients that send unknown commands, oversized shifts, half
// a command or a flood they never read, and goes on serving the next client
// with bounded memory.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fake_server.h"
#include "remote/xvc_client.h"
#include "remote/xvc_protocol.h"
#include "served_board.h"
#include "sim/scan_controller.h"
#include "unit/sim/board_requests.h"

namespace morlo::remote {
namespace {

using test::FakeServer;
using test::readBytes;
using test::sendText;
using Clock = std::chrono::steady_clock;

sim::BoardDescription twoDevices() {
    sim::BoardDescription board;
    board.devices.resize(2);
    board.devices[0].irLength = 4;
    board.devices[0].hasIdcode = true;
    board.devices[0].idcode = 0x4BA00477;
    board.devices[1].irLength = 6;
    return board;
}

const std::string Info = "xvcServer_v1.0:2048\n";

// getinfo: answered with Info, then the next request read whole.
std::string answerInfo(Socket &client) {
    readBytes(client, XvcGetInfo.size());
    sendText(client, Info);
    return Info;
}

// A server that answers getinfo: with Info and each shift with reply(bits),
// until a reply is not the shift's own length: then it waits for the client
// to leave (with linger) or leaves at once.
FakeServer::Behaviour scripted(std::function<std::string(uint32_t bits)> reply, bool linger) {
    return [reply, linger](Socket &client) {
        answerInfo(client);
        for (;;) {
            const std::string header = readBytes(client, 10);
            if (header.size() < 10) return;
            const uint32_t bits = getLe32(reinterpret_cast<const uint8_t *>(header.data()) + 6);
            if (readBytes(client, 2 * xvcVectorBytes(bits)).size() < 2 * xvcVectorBytes(bits)) return;
            const std::string answer = reply(bits);
            sendText(client, answer);
            if (answer.size() == xvcVectorBytes(bits)) continue;
            if (linger) readBytes(client, 1u << 20, 1000);
            return;
        }
    };
}

// The sound reply of each shift, one byte short for the 4000-bit scan's
// shift before its exit cycle (3999 bits).
std::string shortScanReply(uint32_t bits) { return std::string(xvcVectorBytes(bits) - (bits == 3999 ? 1 : 0), '\0'); }

// The sound reply of each shift, with a byte more for the last: the 4000-bit
// scan's exit cycle, a shift of its own after the 3999 bits (a byte more on
// a reply with more in flight would be taken for the next one's).
std::function<std::string(uint32_t)> longLastReply() {
    auto scanned = std::make_shared<bool>(false);
    return [scanned](uint32_t bits) {
        const bool last = *scanned;
        *scanned = bits == 3999;
        return std::string(xvcVectorBytes(bits) + (last ? 1 : 0), '\0');
    };
}

struct ClientFault {
    const char *name;
    FakeServer::Behaviour server;
    bool atConnect;  // the fault shows in connect, else in the scan after it
    int32_t code;
    std::vector<std::string> failures;  // the failure text after "127.0.0.1:PORT: " holds one of these
};

TEST(XvcClientFaults, EachServerFaultEndsTheRequestWithItsCodeAndPlace) {
    const std::vector<ClientFault> cases = {
        {"the server ends the stream instead of answering getinfo:",
         [](Socket &client) { readBytes(client, XvcGetInfo.size()); },
         true,
         XvcConnectionLost,
         {"the server ended the connection instead of answering getinfo: (0 of its bytes received) after 8 bytes sent "
          "and 0 received"}},
        {"a getinfo: answer of another protocol",
         [](Socket &client) {
             readBytes(client, XvcGetInfo.size());
             sendText(client, "hello\n");
             readBytes(client, 1, 500);
         },
         true,
         XvcBadAnswer,
         {"the answer to getinfo: is 'hello' (68 65 6C 6C 6F), not xvcServer_v1.<minor>:<N>"}},
        {"a getinfo: answer of 0 bytes",
         [](Socket &client) {
             readBytes(client, XvcGetInfo.size());
             sendText(client, "xvcServer_v1.0:0\n");
             readBytes(client, 1, 500);
         },
         true,
         XvcBadAnswer,
         {"a vector size of 0 bytes leaves no room for one bit of TMS and TDI"}},
        {"a getinfo: answer of 1 byte",
         [](Socket &client) {
             readBytes(client, XvcGetInfo.size());
             sendText(client, "xvcServer_v1.0:1\n");
             readBytes(client, 1, 500);
         },
         true,
         XvcBadAnswer,
         {"a vector size of 1 bytes leaves no room"}},
        {"a getinfo: answer beyond 32 bits",
         [](Socket &client) {
             readBytes(client, XvcGetInfo.size());
             sendText(client, "xvcServer_v1.0:99999999999\n");
             readBytes(client, 1, 500);
         },
         true,
         XvcBadAnswer,
         {"its vector size is not a 32-bit number"}},
        {"a getinfo: answer without an end of line",
         [](Socket &client) {
             readBytes(client, XvcGetInfo.size());
             sendText(client, std::string(100, 'x'));
             readBytes(client, 1, 500);
         },
         true,
         XvcBadAnswer,
         {"the answer to getinfo: has no end of line within 64 bytes"}},
        {"the server says nothing to getinfo:",
         [](Socket &client) { readBytes(client, 1u << 20, 1000); },
         true,
         XvcTimedOut,
         {"no byte moved for 300 ms (the progress timeout) waiting for the answer to getinfo:, 0 of its bytes "
          "received"}},
        {"a reply one byte short, then the server waits",
         scripted(shortScanReply, true),
         false,
         XvcTimedOut,
         {"no byte moved for 300 ms (the progress timeout) with 2 shifts awaiting their replies (499 of 500 bytes of "
          "the first received), after "}},
        {"a reply one byte short, then the server leaves",
         scripted(shortScanReply, false),
         false,
         XvcConnectionLost,
         {"the server ended the connection with 2 shifts awaiting their replies (499 of 500 bytes of the first "
          "received), after ",
          // A close with bytes unread may reset the connection instead.
          "the connection was reset ("}},
        {"the server closes with bytes unread, which resets the connection",
         [](Socket &client) {
             answerInfo(client);
             readBytes(client, 3);
         },
         false,
         XvcConnectionLost,
         // Wine's Winsock ends such a close with a plain end of the stream.
         {"the connection was reset (", "the server ended the connection with "}},
        {"more reply bytes than the shift asked for",
         scripted(longLastReply(), true),
         false,
         XvcBadAnswer,
         {"the server sent 1 bytes more than the replies of its shifts"}},
    };
    for (const ClientFault &fault : cases) {
        FakeServer server(fault.server);
        XvcClient client;
        XvcClientOptions options;
        options.progressTimeoutMs = 300;
        const int32_t connected = client.connect("127.0.0.1", server.port(), options);
        const std::string prefix = "127.0.0.1:" + std::to_string(server.port()) + ": ";
        if (fault.atConnect) {
            EXPECT_EQ(connected, fault.code) << fault.name << ": " << client.failure();
        } else {
            ASSERT_EQ(connected, 0) << fault.name << ": " << client.failure();
            EXPECT_EQ(test::capturedScan(client), fault.code) << fault.name << ": " << client.failure();
        }
        EXPECT_EQ(client.failure().rfind(prefix, 0), 0u) << fault.name << ": " << client.failure();
        bool named = false;
        for (const std::string &text : fault.failures) named |= client.failure().find(text) != std::string::npos;
        EXPECT_TRUE(named) << fault.name << ": " << client.failure();
        // Failed for good: the next request answers the same code at once.
        EXPECT_EQ(test::capturedScan(client), fault.code) << fault.name;
        EXPECT_NE(xvcResultMeaning(fault.code), nullptr);
    }
}

TEST(XvcClientFaults, ARefusedConnectNamesTheEndpoint) { test::expectRefusedConnect<XvcClient>(XvcConnectFailed); }

// A server that offers more than the client takes gets shifts of the
// client's own bound, which it answers; a settck: answer of 0 is refused.
TEST(XvcClientFaults, AHugeVectorSizeIsBoundedAndAPeriodOfZeroRefused) {
    FakeServer server([](Socket &client) {
        readBytes(client, XvcGetInfo.size());
        sendText(client, "xvcServer_v1.0:4294967295\n");
        readBytes(client, 11);
        sendText(client, std::string(4, '\0'));
        readBytes(client, 1, 1000);
    });
    XvcClient client;
    ASSERT_EQ(client.connect("127.0.0.1", server.port()), 0) << client.failure();
    EXPECT_EQ(client.offeredVectorBytes(), 4294967295u);
    EXPECT_EQ(client.shiftBytes(), MaxXvcVectorBytes);
    double setHz = 1;
    EXPECT_EQ(client.setClock(10e6, &setHz), XvcBadAnswer);
    EXPECT_NE(client.failure().find("the answer to settck: 100 ns is a period of 0 ns"), std::string::npos)
        << client.failure();
}

// The watch ends a wait on a silent server: the user's interruption and the
// run's deadline each with a code of their own, in well under the progress
// timeout.
TEST(XvcClientFaults, TheWatchEndsAWaitOnASilentServer) {
    for (const bool interrupt : {true, false}) {
        FakeServer server([](Socket &client) {
            answerInfo(client);
            readBytes(client, 1u << 20, 2000);
        });
        sim::WireWatch watch;
        XvcClientOptions options;
        options.watch = &watch;
        XvcClient client;
        ASSERT_EQ(client.connect("127.0.0.1", server.port(), options), 0) << client.failure();
        std::thread user;
        if (interrupt)
            user = std::thread([&watch] {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                watch.interrupted = true;
            });
        else
            watch.deadline = Clock::now() + std::chrono::milliseconds(200);
        const auto start = Clock::now();
        EXPECT_EQ(test::capturedScan(client), interrupt ? XvcInterrupted : XvcDeadlinePassed) << client.failure();
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
        EXPECT_NE(client.failure().find(interrupt ? "interrupted with 1 shifts awaiting their replies"
                                                  : "the run's deadline passed with 1 shifts awaiting their replies"),
                  std::string::npos)
            << client.failure();
        if (user.joinable()) user.join();
    }
}

// The cycles a run moved reach the watch as their replies come.
TEST(XvcClientFaults, TheWatchCountsTheCyclesMoved) {
    test::ServedXvcBoard served(twoDevices());
    sim::WireWatch watch;
    XvcClientOptions options;
    options.watch = &watch;
    XvcClient client;
    ASSERT_EQ(client.connect("127.0.0.1", served.port(), options), 0) << client.failure();
    const std::vector<uint32_t> tms(1, 0x1Fu);
    ASSERT_EQ(client.clockTms(tms.data(), 6), 0);
    std::vector<uint32_t> tdi(1000, 0);
    const uint32_t toShiftDr[1] = {0x2u};  // Run-Test/Idle, Select-DR, Capture-DR, Shift-DR: 0 1 0 0
    ASSERT_EQ(client.clockTms(toShiftDr, 4), 0);
    ASSERT_EQ(client.shift(tdi.data(), 32000, nullptr), 0) << client.failure();
    EXPECT_EQ(watch.cyclesMoved.load(), 6u + 4u + 32000u);
}

std::string le32(uint32_t value) {
    uint8_t bytes[4];
    putLe32(bytes, value);
    return std::string(reinterpret_cast<const char *>(bytes), 4);
}

struct ServerFault {
    const char *name;
    std::string sent;      // what the client sends before it leaves
    std::string answered;  // what the server answers before it ends the client
    std::string ending;
    bool protocolError;
};

TEST(XvcServerFaults, EachBadClientEndsWithAMessageAndTheNextIsServed) {
    const std::vector<ServerFault> cases = {
        {"a memory command of version 1.1", "mrd:" + le32(0) + le32(4), "",
         "the bytes 'mrd:....' (6D 72 64 3A 00 00 00 00) at offset 0 are no command of this server (getinfo:, "
         "settck:, shift:); nothing was answered",
         true},
        {"garbage after a sound command", "getinfo:hello", "",
         "the bytes 'hello' (68 65 6C 6C 6F) at offset 8 are no command of this server (getinfo:, settck:, shift:); "
         "nothing was answered",
         true},
        {"a shift longer than the vector size offered", "shift:" + le32(8193), "",
         "a shift of 8193 bits at offset 0 needs 2050 vector bytes, more than the 2048 this server offers", true},
        {"half a command, then the end of the stream", "settck:" + le32(100) + "shift:" + le32(16) + "ab", le32(100),
         "the client ended the connection", false},
        {"a shift of no bits answers nothing", "shift:" + le32(0), "", "the client ended the connection", false},
    };
    test::ServedXvcBoard served(twoDevices());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const ServerFault &fault = cases[i];
        {
            Socket client = test::connectRaw(served.port());
            sendText(client, fault.sent);
            if (!fault.protocolError) {
                // The client leaves once it has what was answered.
                EXPECT_EQ(readBytes(client, fault.answered.size(), 500), fault.answered) << fault.name;
                client.close();
            } else {
                // The server ends the client at once, with nothing answered.
                EXPECT_EQ(readBytes(client, 1u << 20, 2000), fault.answered) << fault.name;
            }
            const ClientAccount account = served.client(2 * i);
            EXPECT_EQ(account.ending, fault.ending) << fault.name;
            EXPECT_EQ(account.protocolError, fault.protocolError) << fault.name;
        }
        test::expectServed<XvcClient>(served.port());
    }
}

// A client that sends shifts and never reads their replies: the server stops
// reading once its bound of unsent replies is reached, so its memory stays
// bounded while the flood backs up in the client's socket; after the stall
// timeout the client is dropped and the next one served.
TEST(XvcServerFaults, AFloodWithoutReadingIsBoundedAndDropped) {
    test::ServedXvcBoard served(twoDevices(), 500);
    {
        Socket flood = test::connectRaw(served.port());
        std::string shifts;
        for (int i = 0; i < 64; ++i) shifts += "shift:" + le32(8192) + std::string(2048, '\0');
        uint64_t sent = 0;
        std::string error;
        // Send until the server has not taken a byte for a second.
        for (auto quiet = Clock::now(); Clock::now() - quiet < std::chrono::seconds(1);) {
            bool readable = false, writable = false;
            ASSERT_TRUE(flood.waitFor(false, true, 50, &readable, &writable, &error)) << error;
            std::size_t moved = 0;
            if (!writable ||
                flood.send(reinterpret_cast<const uint8_t *>(shifts.data()), shifts.size(), &moved, &error) !=
                    Io::Done ||
                moved == 0)
                continue;
            sent += moved;
            quiet = Clock::now();
        }
        const ClientAccount account = served.client(0);
        EXPECT_NE(account.ending.find("replies unread for 500 ms"), std::string::npos) << account.ending;
        EXPECT_GT(sent, 2 * MaxPendingReplies);
        EXPECT_LE(account.mostPending, 2 * MaxPendingReplies);
        EXPECT_LT(account.bytesRead, sent);  // the rest waited in the sockets, not in the server
    }
    test::expectServed<XvcClient>(served.port());
}

}  // namespace
}  // namespace morlo::remote
