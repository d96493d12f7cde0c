// Hostile server bytes into the remote_bitbang client, over loopback. Each
// input is a scan and a server's schedule: byte 0 sets the scan's length,
// byte 1 the replies the client keeps in flight, and every later byte is one
// step of the server (the top three bits say which, the low five how much):
//
//   0-2  answer up to (n+1)*(step+1)*8 of the replies asked so far, truly
//   3    send a '0' or '1' nobody asked for
//   4    send a byte that is no reply at all
//   5    wait n % 8 ms, then answer one reply (a trickle)
//   6    close the connection
//   7    end the server's stream (a half-close)
//
// After the schedule the server answers the rest truly and waits for the
// client to leave. The client runs one sampled shift and its finish. A scan
// the client reports whole (shift and finish both 0) must carry the true
// bits, and no server that sent a byte unasked may get both past it: the
// client never reports a scan whose replies were out of step. A hang is a
// finding too (the progress timeout bounds every wait).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "remote/bitbang_client.h"
#include "remote/bitbang_protocol.h"
#include "remote/socket.h"
#include "sim/bit_register.h"

namespace {

using namespace morlo;
using Clock = std::chrono::steady_clock;

[[noreturn]] void finding(const std::string &what) {
    std::fprintf(stderr, "fuzz_bitbang_client: %s\n", what.c_str());
    std::abort();
}

// The true TDO of sampled cycle i.
bool truth(uint64_t i) { return ((i * 0x9E3779B1u) >> 31 & 1u) != 0; }

// The server's side of one input.
class ScheduledServer {
public:
    ScheduledServer(remote::Socket &listener, const uint8_t *steps, std::size_t count)
        : listener_(listener), steps_(steps, steps + count) {
        thread_ = std::thread([this] { run(); });
    }
    ~ScheduledServer() { thread_.join(); }
    bool sentUnasked() const { return unasked_; }

private:
    void run() {
        bool readable = false, writable = false;
        std::string error, peer;
        if (!listener_.waitFor(true, false, 2000, &readable, &writable, &error) || !readable ||
            !remote::acceptFrom(listener_, &client_, &peer, &error))
            return;
        for (const uint8_t step : steps_) {
            if (!take(1)) return;
            const int n = step & 31;
            switch (step >> 5) {
            case 0:
            case 1:
            case 2: answer(static_cast<uint64_t>(n + 1) * ((step >> 5) + 1) * 8); break;
            case 3: sendByte(n & 1 ? remote::ReplyHigh : remote::ReplyLow, true); break;
            case 4: sendByte(static_cast<uint8_t>('A' + n), true); break;
            case 5:
                std::this_thread::sleep_for(std::chrono::milliseconds(n % 8));
                answer(1);
                break;
            case 6: return;  // closed as client_ goes
            case 7:
                client_.shutdownSend();
                ended_ = true;
                break;
            }
        }
        // The rest answered truly, until the client leaves (2 s at most).
        for (const auto end = Clock::now() + std::chrono::seconds(2); Clock::now() < end;) {
            if (!take(20)) return;
            answer(UINT64_MAX);
        }
    }

    // Reads what the client sent within waitMs, counting its 'R's; false once it left.
    bool take(int waitMs) {
        bool readable = false, writable = false;
        std::string error;
        if (!client_.waitFor(true, false, waitMs, &readable, &writable, &error)) return false;
        if (!readable) return true;
        uint8_t bytes[65536];
        std::size_t got = 0;
        if (client_.receive(bytes, sizeof bytes, &got, &error) != remote::Io::Done) return false;
        for (std::size_t i = 0; i < got; ++i) {
            asked_ += bytes[i] == remote::ReadTdo ? 1 : 0;
            quit_ = quit_ || bytes[i] == remote::Quit;
        }
        return true;
    }

    void answer(uint64_t most) {
        std::string replies;
        for (; answered_ < asked_ && replies.size() < most; ++answered_)
            replies += static_cast<char>(truth(answered_) ? remote::ReplyHigh : remote::ReplyLow);
        send(replies);
    }

    // An unasked byte counts while the client can still see it: before its
    // 'Q', which it sends only once every reply is in.
    void sendByte(uint8_t byte, bool unasked) {
        unasked_ = unasked_ || (unasked && !quit_);
        send(std::string(1, static_cast<char>(byte)));
    }

    void send(const std::string &bytes) {
        if (ended_) return;
        std::string error;
        for (std::size_t sent = 0, moved = 0; sent < bytes.size(); sent += moved) {
            bool readable = false, writable = false;
            if (!client_.waitFor(false, true, 200, &readable, &writable, &error) || !writable) return;
            if (client_.send(reinterpret_cast<const uint8_t *>(bytes.data()) + sent, bytes.size() - sent, &moved,
                             &error) > remote::Io::WouldBlock)
                return;
        }
    }

    remote::Socket &listener_;
    std::vector<uint8_t> steps_;
    remote::Socket client_;
    uint64_t asked_ = 0, answered_ = 0;
    std::atomic<bool> unasked_{false};
    bool ended_ = false, quit_ = false;
    std::thread thread_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    if (size < 2) return 0;
    static remote::Socket listener;
    static uint16_t port = 0;
    if (!listener.open()) {
        std::string error;
        if (!remote::listenOn("127.0.0.1", 0, &listener, &port, &error)) finding("cannot listen: " + error);
    }
    const uint64_t bits = 1 + static_cast<uint64_t>(data[0]) * 8;
    remote::ClientOptions options;
    options.connectTimeoutMs = 2000;
    options.progressTimeoutMs = 300;
    options.repliesInFlight = 1 + data[1];
    int32_t shifted = -1, finished = -1;
    std::vector<uint32_t> tdi(sim::wordsFor(bits) + 1, 0), tdo(sim::wordsFor(bits) + 1, 0);
    const auto start = Clock::now();
    bool unasked = false;
    {
        ScheduledServer server(listener, data + 2, size - 2);
        remote::BitbangClient client;
        if (client.connect("127.0.0.1", port, options) == 0) {
            shifted = client.shift(tdi.data(), bits, tdo.data());
            finished = client.finish();
        }
        unasked = server.sentUnasked();
    }
    if (Clock::now() - start > std::chrono::seconds(8)) finding("the client took more than 8 s");
    if (shifted != 0 || finished != 0) return 0;
    if (unasked) finding("a server that sent a byte unasked got past the shift and the finish");
    for (uint64_t i = 0; i < bits; ++i)
        if (sim::bitAt(tdo.data(), i) != truth(i))
            finding("the scan was reported whole with bit " + std::to_string(i) + " out of step");
    return 0;
}
