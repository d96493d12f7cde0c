// Bytes into the remote_bitbang server, over loopback. One server serves a
// three-device chain for the whole run; each input is one client: "t" and
// "r" (TRST asserted and released, so every input starts in
// Test-Logic-Reset), the input's bytes, then "Q" (inputs of odd length) or
// the end of the client's stream alone (a half-close). The client reads
// every reply until the server closes the connection.
//
// The replies must be exactly those of a reference that feeds the same bytes
// to a chain of its own one TCK at a time, by the protocol's rules
// (support/bitbang_reference.h): the server's word-wide runs of shift cycles
// must give the same bits. The server
// ends a client at the first byte outside the protocol (or an early "Q");
// the reference stops there too. A client the server neither answers nor
// closes within the time limit is a hang.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "remote/bitbang_protocol.h"
#include "remote/bitbang_server.h"
#include "remote/socket.h"
#include "sim/tap_chain.h"
#include "support/bitbang_reference.h"

namespace {

using namespace morlo;

constexpr int WaitMs = 5000;

[[noreturn]] void finding(const std::string &what) {
    std::fprintf(stderr, "fuzz_bitbang_server: %s\n", what.c_str());
    std::abort();
}

std::vector<sim::DeviceDescription> chainDevices() {
    std::vector<sim::DeviceDescription> devices(3);
    devices[0].irLength = 4;
    devices[1].irLength = 5;
    devices[1].hasIdcode = true;
    devices[1].idcode = 0x4BA00477;
    devices[2].irLength = 8;
    return devices;
}

// The server, listening on a free loopback port, served from a thread of its own.
struct ServedChain {
    remote::BitbangServer server{chainDevices()};
    std::atomic<bool> stop{false};
    std::thread thread;

    ServedChain() {
        std::string error;
        if (!server.listen(remote::ServerOptions{}, &error)) finding("the server cannot listen: " + error);
        thread = std::thread([this] {
            std::string failure;
            if (!server.serve(
                    stop, [](const std::string &) {}, nullptr, &failure))
                finding("the server stopped: " + failure);
        });
        thread.detach();
    }
};

ServedChain &served() {
    static ServedChain *chain = new ServedChain();  // lives for the whole run
    return *chain;
}

// Sends bytes and reads every reply until the server closes; with halfClose
// this side's stream is ended once everything is sent.
std::string exchange(std::uint16_t port, const std::vector<std::uint8_t> &bytes, bool halfClose) {
    remote::Socket socket;
    std::string error;
    if (remote::connectTo("127.0.0.1", port, WaitMs, &socket, &error) != remote::Connect::Done)
        finding("no connection to the server: " + error);
    std::string replies;
    std::size_t sent = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitMs);
    for (;;) {
        if (std::chrono::steady_clock::now() > deadline) finding("the server neither answered nor closed");
        bool readable = false, writable = false;
        if (!socket.waitFor(true, sent < bytes.size(), 100, &readable, &writable, &error))
            finding("waiting for the server failed: " + error);
        if (writable) {
            std::size_t moved = 0;
            const remote::Io io = socket.send(bytes.data() + sent, bytes.size() - sent, &moved, &error);
            // The server may end a client at a bad byte before it has read everything.
            if (io == remote::Io::Reset || io == remote::Io::Failed) sent = bytes.size();
            sent += moved;
            if (sent >= bytes.size() && halfClose) socket.shutdownSend();
        }
        if (!readable) continue;
        std::uint8_t in[4096];
        std::size_t got = 0;
        switch (socket.receive(in, sizeof in, &got, &error)) {
        case remote::Io::Done: replies.append(reinterpret_cast<const char *>(in), got); break;
        case remote::Io::WouldBlock: break;
        case remote::Io::Closed:
        case remote::Io::Reset: return replies;
        case remote::Io::Failed: finding("receiving from the server failed: " + error);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static test::ByteByByteChain reference(chainDevices());
    std::vector<std::uint8_t> bytes = {'t', 'r'};
    bytes.insert(bytes.end(), data, data + size);
    // Inputs of odd length end with 'Q', the others with the end of the
    // stream alone (a half-close): either way every reply is delivered.
    const bool halfClose = size % 2 == 0;
    if (!halfClose) bytes.push_back(remote::Quit);
    std::size_t used = 0;
    const std::string expected = reference.replies(
        std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()), &used);
    const std::string got = exchange(served().server.port(), bytes, halfClose);
    // A client ended before its last byte leaves bytes unread, and the close
    // may then reset the connection and lose replies in flight: those must
    // be a beginning of the reference's.
    // (The reference counts the byte that ended it: a bad last byte of a
    // half-closed input ended the client early too.)
    const auto isProtocolByte = [](std::uint8_t byte) {
        return remote::isPinByte(byte) || remote::isResetByte(byte) || byte == remote::ReadTdo ||
               byte == remote::BlinkOn || byte == remote::BlinkOff;
    };
    const bool endedEarly = used < bytes.size() || (halfClose && !isProtocolByte(bytes.back()));
    if (endedEarly ? expected.compare(0, got.size(), got) != 0 || got.size() > expected.size() : got != expected) {
        finding("the server answered " + std::to_string(got.size()) + " replies \"" + got.substr(0, 64) +
                "\", the reference " + std::to_string(expected.size()) + " \"" + expected.substr(0, 64) + "\"");
    }
    return 0;
}
