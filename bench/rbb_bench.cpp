// The remote_bitbang wire on loopback, in TCK cycles per second with TDO
// sampled on every cycle:
// - the client: long captured DR scans (ScanInOut through the scan
//   controller over the client) against the project's server;
// - the server: against a client that floods it with cycles and reads the
//   replies as they come, never waiting for them;
// - OpenOCD 0.12 against the same server, timed as a whole process running a
//   Tcl loop of long drscans, less the time of the same process without the
//   loop (start, connect, chain examination, shutdown).
// After the benchmarks it prints the three rates and their ratios. Without an
// openocd program on the PATH the OpenOCD benchmark is skipped.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/scan_records.h"
#include "bench/timed_process.h"
#include "morlo/morlo.h"
#include "remote/bitbang_client.h"
#include "remote/bitbang_protocol.h"
#include "remote/bitbang_server.h"
#include "remote/socket.h"
#include "sim/scan_controller.h"

namespace {

using namespace morlo;

constexpr uint32_t ScanBits = 1u << 20;       // one captured DR scan of the client
constexpr uint64_t FloodCycles = 1u << 20;    // cycles of one flood
constexpr uint32_t OpenOcdScanBits = 100000;  // one drscan of OpenOCD
constexpr int OpenOcdScans = 30;              // drscans in its loop
constexpr uint32_t BenchIdcode = 0x4BA00477;

// The measured rates, for the summary.
double clientRate = 0, serverRate = 0, openOcdRate = 0;
std::string openOcdCommand;

// One device with an IDCODE and a 4-bit instruction register.
std::vector<sim::DeviceDescription> benchDevices() {
    sim::DeviceDescription device;
    device.irLength = 4;
    device.hasIdcode = true;
    device.idcode = BenchIdcode;
    return {device};
}

// The project's server on a free loopback port, serving from a thread of its own.
class ServedBoard {
public:
    ServedBoard() : server_(benchDevices()) {
        std::string error;
        listening_ = server_.listen({}, &error);
        if (listening_)
            thread_ = std::thread([this] {
                std::string ignored;
                server_.serve(
                    stop_, [](const std::string &) {}, {}, &ignored);
            });
    }
    ~ServedBoard() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    bool listening() const { return listening_; }
    uint16_t port() const { return server_.port(); }

private:
    remote::BitbangServer server_;
    std::atomic<bool> stop_{false};
    bool listening_ = false;
    std::thread thread_;
};

void ClientCapturedDrScan(benchmark::State &state) {
    ServedBoard served;
    remote::BitbangClient client;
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
    clientRate = static_cast<double>(cycles) / bench::secondsSince(start);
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

void ServerAgainstFloodingClient(benchmark::State &state) {
    ServedBoard served;
    remote::Socket socket;
    std::string error;
    if (!served.listening() ||
        remote::connectTo("127.0.0.1", served.port(), 5000, &socket, &error) != remote::Connect::Done) {
        state.SkipWithError("no server to connect to");
        return;
    }
    socket.setBufferSizes(1 << 22);
    // Into Shift-DR (TMS 0, 1, 0, 0 from Test-Logic-Reset), then sampled
    // shift cycles with TMS 0: TCK low, 'R', TCK high.
    std::vector<uint8_t> enter;
    for (bool tms : {false, true, false, false}) {
        enter.push_back(remote::pinByte(false, tms, false));
        enter.push_back(remote::pinByte(true, tms, false));
    }
    std::vector<uint8_t> cycles;
    cycles.reserve(FloodCycles * 3);
    for (uint64_t i = 0; i < FloodCycles; ++i) {
        const bool tdi = (i * 0x9E3779B97F4A7C15ull) >> 63;
        cycles.push_back(remote::pinByte(false, false, tdi));
        cycles.push_back(remote::ReadTdo);
        cycles.push_back(remote::pinByte(true, false, tdi));
    }
    if (!flood(socket, enter, 0, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    uint64_t servedCycles = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!flood(socket, cycles, FloodCycles, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        servedCycles += FloodCycles;
    }
    serverRate = static_cast<double>(servedCycles) / bench::secondsSince(start);
    state.counters["TCK/s"] = benchmark::Counter(static_cast<double>(servedCycles), benchmark::Counter::kIsRate);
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

BENCHMARK(ClientCapturedDrScan)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ServerAgainstFloodingClient)->Unit(benchmark::kMillisecond)->UseRealTime();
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
