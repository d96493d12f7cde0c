// The server's decoding of outside bytes, with seeded random streams: runs of
// shift cycles (which it takes word-wide), cycles that leave the Shift state,
// samples between and outside cycles, odd pin bytes, resets and blinks, all in
// one stream. Its replies must be those of the chain driven one byte at a time
// by the protocol's rules.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "remote/bitbang_protocol.h"
#include "served_board.h"
#include "sim/tap_chain.h"
#include "support/bitbang_reference.h"

namespace morlo::remote {
namespace {

std::vector<sim::DeviceDescription> threeDevices() {
    std::vector<sim::DeviceDescription> devices(3);
    devices[0].irLength = 3;
    devices[0].hasIdcode = true;
    devices[0].idcode = 0x4BA00477;
    devices[1].irLength = 7;
    devices[1].irCapture = 0x45;
    devices[2].irLength = 2;
    devices[2].hasIdcode = true;
    devices[2].idcode = 0x0682E02F;
    return devices;
}

// A stream of protocol bytes: mostly shift-like cycles, with everything else mixed in.
std::string randomStream(uint32_t seed, std::size_t bytes) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> percent(0, 99), bit(0, 1), pin(0, 7), reset(0, 3);
    std::string stream;
    while (stream.size() < bytes) {
        const int kind = percent(random);
        const bool tms = percent(random) < 8, tdi = bit(random) != 0;
        if (kind < 70) {  // a sampled cycle
            stream += static_cast<char>(pinByte(false, tms, tdi));
            stream += static_cast<char>(ReadTdo);
            stream += static_cast<char>(pinByte(true, tms, tdi));
        } else if (kind < 88) {  // a cycle without sampling
            stream += static_cast<char>(pinByte(false, tms, tdi));
            stream += static_cast<char>(pinByte(true, tms, tdi));
        } else if (kind < 94) {
            stream += static_cast<char>(ReadTdo);
        } else if (kind < 98) {
            stream += static_cast<char>('0' + pin(random));
        } else if (kind < 99) {
            stream += static_cast<char>(ResetFirst + reset(random));
        } else {
            stream += static_cast<char>(bit(random) != 0 ? BlinkOn : BlinkOff);
        }
    }
    return stream;
}

// Sends the stream and reads every reply at once, so neither side blocks.
std::string exchange(uint16_t port, const std::string &stream, std::size_t replies) {
    Socket socket;
    std::string error, got;
    EXPECT_EQ(connectTo("127.0.0.1", port, 5000, &socket, &error), Connect::Done) << error;
    std::size_t sent = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((sent < stream.size() || got.size() < replies) && std::chrono::steady_clock::now() < end) {
        bool readable = false, writable = false;
        if (!socket.waitFor(got.size() < replies, sent < stream.size(), 100, &readable, &writable, &error)) break;
        std::size_t moved = 0;
        if (writable) {
            // Pieces of odd sizes, so reads end inside cycles too.
            const std::size_t piece = std::min<std::size_t>(stream.size() - sent, 1 + (sent * 7919) % 5000);
            if (socket.send(reinterpret_cast<const uint8_t *>(stream.data()) + sent, piece, &moved, &error) == Io::Done)
                sent += moved;
        }
        if (readable) {
            uint8_t buffer[65536];
            if (socket.receive(buffer, sizeof buffer, &moved, &error) != Io::Done) break;
            got.append(reinterpret_cast<const char *>(buffer), moved);
        }
    }
    return got;
}

TEST(RemoteServerStream, RandomStreamsGiveTheRepliesOfTheChainByteByByte) {
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        test::ServedBoard served(threeDevices());
        const std::string stream = randomStream(seed, 300000);
        const std::string expected = morlo::test::ByteByByteChain(threeDevices()).replies(stream);
        const std::string got = exchange(served.port(), stream, expected.size());
        ASSERT_EQ(got.size(), expected.size()) << "seed " << seed;
        std::size_t first = 0;
        while (first < got.size() && got[first] == expected[first]) ++first;
        EXPECT_EQ(first, got.size()) << "seed " << seed << ": the replies differ from reply " << first;
    }
}

}  // namespace
}  // namespace morlo::remote
