// Test helpers for the wires' fault tests: a server of one client that does
// what a test tells it with the socket, a raw client, reading and sending
// bytes with time limits, a captured scan over a wire, and the check that a
// served board serves a sound client after a bad one.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "remote/socket.h"
#include "sim/scan_controller.h"
#include "unit/sim/board_requests.h"

namespace morlo::remote::test {

// A server of one client that does what the test tells it with the socket.
class FakeServer {
public:
    using Behaviour = std::function<void(Socket &client)>;
    explicit FakeServer(Behaviour behaviour) {
        std::string error;
        EXPECT_TRUE(listenOn("127.0.0.1", 0, &listener_, &port_, &error)) << error;
        thread_ = std::thread([this, behaviour] {
            bool readable = false, writable = false;
            std::string failure, peer;
            if (!listener_.waitFor(true, false, 10000, &readable, &writable, &failure) || !readable) return;
            Socket client;
            if (acceptFrom(listener_, &client, &peer, &failure)) behaviour(client);
        });
    }
    ~FakeServer() { thread_.join(); }
    uint16_t port() const { return port_; }

private:
    Socket listener_;
    uint16_t port_ = 0;
    std::thread thread_;
};

// Reads from the client until count bytes came, it ended, 10 s passed, or
// (with quietMs) it sent nothing for that long.
inline std::string readBytes(Socket &client, std::size_t count, int quietMs = 0) {
    std::string bytes;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (bytes.size() < count && std::chrono::steady_clock::now() < end) {
        bool readable = false, writable = false;
        std::string error;
        if (!client.waitFor(true, false, quietMs > 0 ? quietMs : 100, &readable, &writable, &error)) break;
        if (!readable && quietMs > 0) break;
        if (!readable) continue;
        uint8_t buffer[4096];
        std::size_t got = 0;
        const std::size_t wanted = std::min(sizeof buffer, count - bytes.size());
        if (client.receive(buffer, wanted, &got, &error) != Io::Done) break;
        bytes.append(reinterpret_cast<const char *>(buffer), got);
    }
    return bytes;
}

inline void sendText(Socket &socket, const std::string &text) {
    std::size_t moved = 0;
    std::string error;
    for (std::size_t sent = 0; sent < text.size(); sent += moved) {
        bool readable = false, writable = false;
        ASSERT_TRUE(socket.waitFor(false, true, 5000, &readable, &writable, &error)) << error;
        ASSERT_NE(
            socket.send(reinterpret_cast<const uint8_t *>(text.data()) + sent, text.size() - sent, &moved, &error),
            Io::Failed)
            << error;
    }
}

// A loopback port nothing listens on: one just listened on and closed.
inline uint16_t closedPort() {
    uint16_t port = 0;
    Socket listener;
    std::string error;
    EXPECT_TRUE(listenOn("127.0.0.1", 0, &listener, &port, &error)) << error;
    return port;
}

// A raw client of the served board.
inline Socket connectRaw(uint16_t port) {
    Socket socket;
    std::string error;
    EXPECT_EQ(connectTo("127.0.0.1", port, 5000, &socket, &error), Connect::Done) << error;
    return socket;
}

// A scan of 4000 bits with TDO captured on every cycle, through the controller.
inline int32_t capturedScan(sim::ScanWire &wire) {
    sim::ScanController controller(wire);
    sim::test::BoardRequests r(controller);
    std::vector<uint32_t> out(125, 0x5533CCAAu), in(125, 0);
    return r.shiftInOut(MRL_ENTRY_FROM_CURRENT, MRL_REGISTER_DATA, MRL_TAP_RUN_TEST_IDLE, 4000, out.data(), in.data());
}

// A Client refused at connect names the endpoint, and every request after
// answers the same code.
template <typename Client>
void expectRefusedConnect(int32_t code) {
    const uint16_t port = closedPort();
    Client client;
    EXPECT_EQ(client.connect("127.0.0.1", port), code);
    EXPECT_EQ(client.failure().rfind("127.0.0.1:" + std::to_string(port) + ": connection refused", 0), 0u)
        << client.failure();
    EXPECT_EQ(capturedScan(client), code);
}

// After a misbehaving client, a sound Client is served: the IDCODE 0x4BA00477
// of device 0 comes out behind the bypass bit of device 1.
template <typename Client>
void expectServed(uint16_t port) {
    Client client;
    ASSERT_EQ(client.connect("127.0.0.1", port), 0) << client.failure();
    sim::ScanController controller(client);
    sim::test::BoardRequests r(controller);
    ASSERT_EQ(r.move(MRL_EXIT_SHORTEST, MRL_TAP_TEST_LOGIC_RESET), 0) << client.failure();
    uint32_t out[2] = {0, 0}, in[2] = {0, 0};
    ASSERT_EQ(r.shiftInOut(MRL_ENTRY_FROM_CURRENT, MRL_REGISTER_DATA, MRL_TAP_RUN_TEST_IDLE, 33, out, in), 0)
        << client.failure();
    EXPECT_EQ(in[0] >> 1 | (in[1] & 1u) << 31, 0x4BA00477u);
}

}  // namespace morlo::remote::test
