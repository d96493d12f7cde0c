// The remote_bitbang and XVC wires on loopback, in TCK cycles per second with
// TDO captured on every cycle:
// - each client: long captured DR scans (ScanInOut through the scan
//   controller over the client) against the project's server of its protocol;
// - each server: against a client that floods it with cycles (remote_bitbang)
//   or shifts (XVC) and reads the replies as they come, never waiting for them;
// - OpenOCD 0.12 against the same server, timed as a whole process running a
//   Tcl loop of long drscans, less the time of the same process without the
//   loop (start, connect, chain examination, shutdown).
// - the client's CPU time over the wall time of a captured DR scan against a
//   slow server, one that takes 64 bytes at a time and sleeps about 10 us
//   after each (a simulator behind the wire): the client must leave the CPU to it.
// After the benchmarks it prints the rates, their ratios and the client's CPU share. Without an
// openocd program on the PATH the OpenOCD benchmark is skipped.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <time.h>

#include "base/scan_records.h"
#include "bench/timed_process.h"
#include "morlo/morlo.h"
#include "remote/bitbang_client.h"
#include "remote/bitbang_protocol.h"
#include "remote/bitbang_server.h"
#include "remote/bitbang_session.h"
#include "remote/socket.h"
#include "remote/xvc_client.h"
#include "remote/xvc_protocol.h"
#include "remote/xvc_server.h"
#include "sim/scan_controller.h"

namespace {

using namespace morlo;

constexpr uint32_t ScanBits = 1u << 20;       // one captured DR scan of the client
constexpr uint64_t FloodCycles = 1u << 20;    // cycles of one flood
constexpr uint32_t OpenOcdScanBits = 100000;  // one drscan of OpenOCD
constexpr int OpenOcdScans = 30;              // drscans in its loop
constexpr uint32_t BenchIdcode = 0x4BA00477;
constexpr uint32_t SlowScanBits = 1u << 16;  // one captured DR scan against the slow server

// The client's CPU time over wall time against the slow server.
double slowCpuShare = -1;

// The measured rates, for the summary.
double clientRate = 0, serverRate = 0, openOcdRate = 0, xvcClientRate = 0, xvcServerRate = 0;
std::string openOcdCommand;

// One device with an IDCODE and a 4-bit instruction register.
sim::BoardDescription benchBoard() {
    sim::BoardDescription board;
    board.devices.resize(1);
    board.devices[0].irLength = 4;
    board.devices[0].hasIdcode = true;
    board.devices[0].idcode = BenchIdcode;
    return board;
}

// What each server is built from.
std::vector<sim::DeviceDescription> boardFor(remote::BitbangServer *) { return benchBoard().devices; }
sim::BoardDescription boardFor(remote::XvcServer *) { return benchBoard(); }

// One of the project's servers on a free loopback port, serving from a thread of its own.
template <typename Server>
class Served {
public:
    Served() : server_(boardFor(static_cast<Server *>(nullptr))) {
        std::string error;
        listening_ = server_.listen({}, &error);
        if (listening_)
            thread_ = std::thread([this] {
                std::string ignored;
                server_.serve(
                    stop_, [](const std::string &) {}, {}, &ignored);
            });
    }
    ~Served() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    bool listening() const { return listening_; }
    uint16_t port() const { return server_.port(); }

private:
    Server server_;
    std::atomic<bool> stop_{false};
    bool listening_ = false;
    std::thread thread_;
};

using ServedBoard = Served<remote::BitbangServer>;

template <typename Client, typename Server>
void ClientCapturedDrScan(benchmark::State &state, double *rate) {
    Served<Server> served;
    Client client;
    if (!served.listening() || client.connect("127.0.0.1", served.port()) != 0) {
        state.SkipWithError("no server to connect to");
        return;
    }
    sim::ScanController controller(client);
    ScanAdapter &adapter = *controller.adapter();
    std::vector<uint32_t> out(ScanBits / 32, 0x5533CCAAu), in(ScanBits / 32);
    const ScanRecord record = bufferRecord(MRL_ENTRY_FROM_CURRENT, MRL_REGISTER_DATA, MRL_TAP_PAUSE_DR, ScanBits);
    const DataDescriptor data = dataDescriptor(MRL_DATA_WORD_ARRAY, out.data(), in.data());
    uint64_t cycles = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (adapter.ScanInOut(controller.context(), &record, &data) != 0) {
            state.SkipWithError(client.failure().c_str());
            return;
        }
        cycles += ScanBits;
        benchmark::DoNotOptimize(in.data());
    }
    *rate = static_cast<double>(cycles) / bench::secondsSince(start);
    state.counters["TCK/s"] = benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
}

// Sends all of bytes from a thread of its own, never waiting for a reply,
// while this thread reads the replies as they come until wanted are in.
bool flood(remote::Socket &socket, const std::vector<uint8_t> &bytes, uint64_t wanted, std::string *error) {
    std::atomic<bool> sendFailed{false};
    std::thread sender([&] {
        std::string ignored;
        for (std::size_t sent = 0; sent < bytes.size() && !sendFailed;) {
            bool readable = false, writable = false;
            std::size_t moved = 0;
            if (!socket.waitFor(false, true, 10000, &readable, &writable, &ignored) || !writable ||
                socket.send(bytes.data() + sent, bytes.size() - sent, &moved, &ignored) > remote::Io::WouldBlock)
                sendFailed = true;
            sent += moved;
        }
    });
    std::vector<uint8_t> replies(1 << 20);
    bool ok = true;
    for (uint64_t received = 0; ok && received < wanted && !sendFailed;) {
        bool readable = false, writable = false;
        std::size_t moved = 0;
        ok = socket.waitFor(true, false, 10000, &readable, &writable, error) && readable &&
             socket.receive(replies.data(), replies.size(), &moved, error) <= remote::Io::WouldBlock;
        received += moved;
    }
    if (!ok) sendFailed = true;
    sender.join();
    if (sendFailed && error->empty()) *error = "the flood to the server failed";
    return ok && !sendFailed.load();
}

// A flood of one protocol: the bytes into Shift-DR (and the replies they
// get), then the flood's bytes, the replies to them and the TCK cycles they move.
struct Flood {
    std::vector<uint8_t> enter;
    uint64_t enterReplies = 0;
    std::vector<uint8_t> bytes;
    uint64_t replies = 0;
    uint64_t cycles = 0;
};

// The remote_bitbang flood: from Test-Logic-Reset into Shift-DR (TMS 0, 1,
// 0, 0), then sampled shift cycles with TMS 0: TCK low, 'R', TCK high.
Flood bitbangFlood() {
    Flood flood;
    for (bool tms : {false, true, false, false}) {
        flood.enter.push_back(remote::pinByte(false, tms, false));
        flood.enter.push_back(remote::pinByte(true, tms, false));
    }
    flood.bytes.reserve(FloodCycles * 3);
    for (uint64_t i = 0; i < FloodCycles; ++i) {
        const bool tdi = (i * 0x9E3779B97F4A7C15ull) >> 63;
        flood.bytes.push_back(remote::pinByte(false, false, tdi));
        flood.bytes.push_back(remote::ReadTdo);
        flood.bytes.push_back(remote::pinByte(true, false, tdi));
    }
    flood.replies = flood.cycles = FloodCycles;
    return flood;
}

// The XVC flood: one shift into Shift-DR, then shifts of the vector size
// offered with TMS 0 (16 times the cycles, as each carries many).
Flood xvcFlood() {
    Flood flood;
    const auto shift = [](std::vector<uint8_t> *bytes, uint32_t bits, uint8_t tms, uint64_t seed) {
        bytes->insert(bytes->end(), remote::XvcShift.begin(), remote::XvcShift.end());
        uint8_t count[4];
        remote::putLe32(count, bits);
        bytes->insert(bytes->end(), count, count + 4);
        const std::size_t vector = remote::xvcVectorBytes(bits);
        bytes->push_back(tms);
        bytes->insert(bytes->end(), vector - 1, 0);
        for (std::size_t b = 0; b < vector; ++b) bytes->push_back(static_cast<uint8_t>((seed + b) * 0x9Du));
    };
    shift(&flood.enter, 4, 0x2, 0);
    flood.enterReplies = 1;
    const uint32_t shiftBits = remote::XvcServedVectorBytes / 2 * 8;
    const uint64_t count = 16 * FloodCycles / shiftBits;
    for (uint64_t i = 0; i < count; ++i) shift(&flood.bytes, shiftBits, 0, i);
    flood.replies = count * remote::xvcVectorBytes(shiftBits);
    flood.cycles = count * shiftBits;
    return flood;
}

template <typename Server>
void ServerAgainstFloodingClient(benchmark::State &state, const Flood &traffic, double *rate) {
    Served<Server> served;
    remote::Socket socket;
    std::string error;
    if (!served.listening() ||
        remote::connectTo("127.0.0.1", served.port(), 5000, &socket, &error) != remote::Connect::Done) {
        state.SkipWithError("no server to connect to");
        return;
    }
    socket.setBufferSizes(1 << 22);
    if (!flood(socket, traffic.enter, traffic.enterReplies, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    uint64_t servedCycles = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!flood(socket, traffic.bytes, traffic.replies, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        servedCycles += traffic.cycles;
    }
    *rate = static_cast<double>(servedCycles) / bench::secondsSince(start);
    state.counters["TCK/s"] = benchmark::Counter(static_cast<double>(servedCycles), benchmark::Counter::kIsRate);
}

void RbbServerAgainstFloodingClient(benchmark::State &state) {
    ServerAgainstFloodingClient<remote::BitbangServer>(state, bitbangFlood(), &serverRate);
}
void XvcServerAgainstFloodingClient(benchmark::State &state) {
    ServerAgainstFloodingClient<remote::XvcServer>(state, xvcFlood(), &xvcServerRate);
}

// The OpenOCD command against the server on port, with a loop of scans drscans.
std::string openOcd(uint16_t port, int scans) {
    const std::string tap = "bench.tap";
    char idcode[16];
    std::snprintf(idcode, sizeof idcode, "0x%08x", BenchIdcode);
    return "openocd -c 'adapter driver remote_bitbang' -c 'remote_bitbang host 127.0.0.1' -c 'remote_bitbang port " +
           std::to_string(port) + "' -c 'transport select jtag' -c 'jtag newtap bench tap -irlen 4 -expected-id " +
           idcode + "' -c init -c 'irscan " + tap + " 0' -c 'for {set i 0} {$i < " + std::to_string(scans) +
           "} {incr i} { drscan " + tap + " " + std::to_string(OpenOcdScanBits) + " 0 }' -c shutdown";
}

void OpenOcdDrScanLoop(benchmark::State &state) {
    if (!bench::openOcdOnPath()) {
        state.SkipWithError("no openocd on the PATH");
        return;
    }
    ServedBoard served;
    if (!served.listening()) {
        state.SkipWithError("no server");
        return;
    }
    openOcdCommand = openOcd(served.port(), OpenOcdScans);
    double loopSeconds = 0;
    for (auto _ : state) {
        const double without = bench::timedRun(openOcd(served.port(), 0));
        const double with = bench::timedRun(openOcdCommand);
        if (without < 0 || with < 0) {
            state.SkipWithError("openocd failed");
            return;
        }
        loopSeconds = with - without;
        state.SetIterationTime(loopSeconds);
    }
    const double cycles = static_cast<double>(OpenOcdScans) * OpenOcdScanBits;
    openOcdRate = cycles / loopSeconds;
    state.counters["TCK/s"] = benchmark::Counter(cycles, benchmark::Counter::kIsRate);
}

void RbbClientCapturedDrScan(benchmark::State &state) {
    ClientCapturedDrScan<remote::BitbangClient, remote::BitbangServer>(state, &clientRate);
}
void XvcClientCapturedDrScan(benchmark::State &state) {
    ClientCapturedDrScan<remote::XvcClient, remote::XvcServer>(state, &xvcClientRate);
}

BENCHMARK(RbbClientCapturedDrScan)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(XvcClientCapturedDrScan)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RbbServerAgainstFloodingClient)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(XvcServerAgainstFloodingClient)->Unit(benchmark::kMillisecond)->UseRealTime();

// A server that answers slowly, as a simulator behind the wire does: it
// takes 64 bytes at a time, sends the replies they ask for, and sleeps about
// 10 us before the next 64.
class SlowServer {
public:
    SlowServer() : session_(benchBoard()) {
        std::string error;
        listening_ = remote::listenOn("127.0.0.1", 0, &listener_, &port_, &error);
        if (listening_) thread_ = std::thread([this] { serve(); });
    }
    ~SlowServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    bool listening() const { return listening_; }
    uint16_t port() const { return port_; }

private:
    void serve() {
        std::string error, peer;
        bool readable = false, writable = false;
        while (!stop_ && (!listener_.waitFor(true, false, 100, &readable, &writable, &error) || !readable)) {}
        remote::Socket client;
        if (stop_ || !remote::acceptFrom(listener_, &client, &peer, &error)) return;
        remote::ClientAccount account;
        const remote::SessionLog::Log ignore = [](const std::string &) {};
        remote::SessionLog log(ignore);
        session_.begin(&account, &log);
        uint8_t in[64];
        std::vector<uint8_t> replies;
        while (!stop_) {
            if (!client.waitFor(true, false, 100, &readable, &writable, &error)) return;
            if (!readable) continue;
            std::size_t got = 0, used = 0;
            const remote::Io io = client.receive(in, sizeof in, &got, &error);
            if (io == remote::Io::Closed || io > remote::Io::WouldBlock) return;
            if (session_.take(in, got, &replies, &used) != remote::Taken::More) return;
            for (std::size_t sent = 0, moved = 0; sent < replies.size(); sent += moved)
                if (client.send(replies.data() + sent, replies.size() - sent, &moved, &error) > remote::Io::WouldBlock)
                    return;
            replies.clear();
            std::this_thread::sleep_for(std::chrono::microseconds(10));
        }
    }

    remote::BitbangSession session_;
    remote::Socket listener_;
    uint16_t port_ = 0;
    bool listening_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void ClientAgainstSlowServer(benchmark::State &state) {
    SlowServer served;
    remote::BitbangClient client;
    if (!served.listening() || client.connect("127.0.0.1", served.port()) != 0) {
        state.SkipWithError("no server to connect to");
        return;
    }
    sim::ScanController controller(client);
    ScanAdapter &adapter = *controller.adapter();
    std::vector<uint32_t> out(SlowScanBits / 32, 0x5533CCAAu), in(SlowScanBits / 32);
    const ScanRecord record = bufferRecord(MRL_ENTRY_FROM_CURRENT, MRL_REGISTER_DATA, MRL_TAP_PAUSE_DR, SlowScanBits);
    const DataDescriptor data = dataDescriptor(MRL_DATA_WORD_ARRAY, out.data(), in.data());
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double cpuBefore = threadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        if (adapter.ScanInOut(controller.context(), &record, &data) != 0) {
            state.SkipWithError(client.failure().c_str());
            return;
        }
        wall += bench::secondsSince(start);
        cpu += threadCpuSeconds() - cpuBefore;
    }
    slowCpuShare = cpu / wall;
    state.counters["client CPU %"] = 100 * slowCpuShare;
}

BENCHMARK(ClientAgainstSlowServer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(OpenOcdDrScanLoop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void printRate(const std::string &what, double rate) { std::printf("  %-44s %12.0f\n", what.c_str(), rate); }

void printSummary() {
    std::printf("\nremote_bitbang on loopback, TCK cycles per second with TDO sampled on every cycle:\n");
    printRate("morlo client, " + std::to_string(ScanBits) + "-bit captured DR scans", clientRate);
    printRate("morlo serve, against a flooding client", serverRate);
    printRate("OpenOCD, " + std::to_string(OpenOcdScans) + " drscans of " + std::to_string(OpenOcdScanBits) + " bits",
              openOcdRate);
    if (clientRate > 0 && openOcdRate > 0)
        std::printf("  client / OpenOCD: %.1f (target: at least 20)\n", clientRate / openOcdRate);
    if (clientRate > 0 && serverRate > 0)
        std::printf("  server / client:  %.2f (the server must outrun the client: above 1)\n", serverRate / clientRate);
    std::printf("XVC on loopback, TCK cycles per second with TDO captured on every cycle:\n");
    printRate("morlo client, " + std::to_string(ScanBits) + "-bit captured DR scans", xvcClientRate);
    printRate("morlo serve --protocol xvc, flooding client", xvcServerRate);
    if (xvcClientRate > 0 && clientRate > 0)
        std::printf("  XVC client / remote_bitbang client: %.1f (target: at least 3)\n", xvcClientRate / clientRate);
    if (xvcClientRate > 0 && xvcServerRate > 0)
        std::printf("  XVC server / XVC client: %.2f (the server must outrun the client: above 1)\n",
                    xvcServerRate / xvcClientRate);
    if (slowCpuShare >= 0)
        std::printf(
            "  client CPU time / wall time against a server sleeping ~10 us per 64 bytes: %.1f %% "
            "(target: under 5 %%)\n",
            100 * slowCpuShare);
    if (!openOcdCommand.empty()) std::printf("OpenOCD ran as:\n  %s\n", openOcdCommand.c_str());
}

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    benchmark::Shutdown();
    return 0;
}
