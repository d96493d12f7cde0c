// The FTDI wire against the simulated FT2232H of the libusb stand-in
// (tests/ftdi_sim), beside OpenOCD's ftdi driver against the same stand-in,
// for long captured DR scans:
// - TCK cycles per second: morlo's ScanInOut through the scan controller
//   over the wire; OpenOCD timed as a whole process running a Tcl loop of
//   drscans, less the time of the same process without the loop;
// - USB transfers per million scanned bits and the average bulk write, from
//   the stand-in's counters (MORLO_FTDI_SIM_STATS), less those of the same
//   run without the scans (open, set-up and close).
// After the benchmarks it prints the figures, their ratios and the targets.
// The program runs itself again with the stand-in first on the library
// path; without an openocd program on the PATH the OpenOCD side is skipped.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/scan_records.h"
#include "bench/timed_process.h"
#include "ftdi/usb_probe.h"
#include "morlo/morlo.h"
#include "sim/scan_controller.h"

namespace {

using namespace morlo;

constexpr uint32_t ScanBits = 1u << 20;       // one captured DR scan of morlo
constexpr int MorloScans = 16;                // scans of one timed iteration
constexpr uint32_t OpenOcdScanBits = 100000;  // one drscan of OpenOCD
constexpr int OpenOcdScans = 1000;            // drscans in its loop
constexpr double BenchClockHz = 30e6;         // both at the chip's fastest TCK
constexpr const char *StandinMark = "MORLO_FTDI_BENCH_STANDIN";

// The stand-in's counters of interface A, as one run left them.
struct UsbCounts {
    double outTransfers = 0, outBytes = 0, inTransfers = 0;
    bool read = false;

    UsbCounts operator-(const UsbCounts &other) const {
        return {outTransfers - other.outTransfers, outBytes - other.outBytes, inTransfers - other.inTransfers, read};
    }
};

UsbCounts readCounts(const std::string &path) {
    std::ifstream file(path);
    std::map<std::string, double> values;
    std::string name;
    double value = 0;
    while (file >> name >> value) values[name] = value;
    UsbCounts counts;
    counts.read = values.count("chip1.A.out_transfers") != 0;
    counts.outTransfers = values["chip1.A.out_transfers"];
    counts.outBytes = values["chip1.A.out_bytes"];
    counts.inTransfers = values["chip1.A.in_transfers"];
    return counts;
}

struct Side {
    double tckPerSecond = 0;
    double scannedBits = 0;
    UsbCounts usb;
};
Side morloSide, openOcdSide;
std::string openOcdCommand;
std::string statsPath;

// One run of morlo on the stand-in: open, scans captured DR scans, close;
// the stand-in writes its counters at the close.
bool morloRun(int scans, double *elapsed, std::string *error) {
    std::unique_ptr<ftdi::FtdiWire> wire;
    if (ftdi::openProbe(ftdi::ProbeAddress(), {}, &wire) != 0) return *error = wire->failure(), false;
    double setHz = 0;
    if (wire->setClock(BenchClockHz, &setHz) != 0) return *error = wire->failure(), false;
    sim::ScanController controller(*wire);
    ScanAdapter &adapter = *controller.adapter();
    std::vector<uint32_t> out(ScanBits / 32, 0x5533CCAAu), in(ScanBits / 32);
    const ScanRecord record = bufferRecord(MRL_ENTRY_FROM_CURRENT, MRL_REGISTER_DATA, MRL_TAP_PAUSE_DR, ScanBits);
    const DataDescriptor data = dataDescriptor(MRL_DATA_WORD_ARRAY, out.data(), in.data());
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < scans; ++i)
        if (adapter.ScanInOut(controller.context(), &record, &data) != 0) return *error = wire->failure(), false;
    *elapsed = bench::secondsSince(start);
    benchmark::DoNotOptimize(in.data());
    return true;
}

void MorloCapturedDrScan(benchmark::State &state) {
    std::string error;
    double elapsed = 0, total = 0;
    if (!morloRun(0, &elapsed, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const UsbCounts setUp = readCounts(statsPath);
    UsbCounts before = setUp;
    for (auto _ : state) {
        if (!morloRun(MorloScans, &elapsed, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(elapsed);
        total += elapsed;
        const UsbCounts after = readCounts(statsPath);
        morloSide.usb = after - before - setUp;
        before = after;
    }
    morloSide.scannedBits = static_cast<double>(MorloScans) * ScanBits;
    morloSide.tckPerSecond = morloSide.scannedBits * static_cast<double>(state.iterations()) / total;
    state.counters["TCK/s"] = benchmark::Counter(morloSide.tckPerSecond);
}

// The OpenOCD command against the stand-in, with a loop of scans drscans,
// its counters into stats.
std::string openOcd(int scans, const std::string &stats) {
    return "MORLO_FTDI_SIM_STATS=" + stats +
           " openocd -c 'adapter driver ftdi' -c 'ftdi vid_pid 0x0403 0x6010' -c 'ftdi layout_init 0x0008 "
           "0x000b' -c 'adapter speed " +
           std::to_string(static_cast<int>(BenchClockHz / 1000)) +
           "' -c 'transport select jtag' -c 'jtag newtap bench tap -irlen 4 -expected-id 0x4ba00477' -c init -c "
           "'irscan bench.tap 0' -c 'for {set i 0} {$i < " +
           std::to_string(scans) + "} {incr i} { drscan bench.tap " + std::to_string(OpenOcdScanBits) +
           " 0 }' -c shutdown";
}

void OpenOcdDrScanLoop(benchmark::State &state) {
    if (!bench::openOcdOnPath()) {
        state.SkipWithError("no openocd on the PATH");
        return;
    }
    const std::string without = statsPath + ".openocd-without", with = statsPath + ".openocd-with";
    openOcdCommand = openOcd(OpenOcdScans, with);
    double loopSeconds = 0;
    for (auto _ : state) {
        const double plain = bench::timedRun(openOcd(0, without));
        const double looped = bench::timedRun(openOcdCommand);
        if (plain < 0 || looped < 0) {
            state.SkipWithError("openocd failed");
            return;
        }
        state.SetIterationTime(looped - plain);
        loopSeconds += looped - plain;
    }
    openOcdSide.usb = readCounts(with) - readCounts(without);
    openOcdSide.scannedBits = static_cast<double>(OpenOcdScans) * OpenOcdScanBits;
    openOcdSide.tckPerSecond = openOcdSide.scannedBits * static_cast<double>(state.iterations()) / loopSeconds;
    state.counters["TCK/s"] = benchmark::Counter(openOcdSide.tckPerSecond);
}

BENCHMARK(MorloCapturedDrScan)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
BENCHMARK(OpenOcdDrScanLoop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

double transfersPerMegabit(const Side &side) {
    return (side.usb.outTransfers + side.usb.inTransfers) / (side.scannedBits / 1e6);
}
double averageWrite(const Side &side) { return side.usb.outBytes / side.usb.outTransfers; }

void printSide(const char *name, const Side &side) {
    if (side.scannedBits == 0 || !side.usb.read) {
        std::printf("  %-44s not run\n", name);
        return;
    }
    std::printf("  %-44s %12.0f TCK/s  %8.2f transfers per Mbit  %10.0f bytes per write\n", name, side.tckPerSecond,
                transfersPerMegabit(side), averageWrite(side));
}

void printSummary() {
    std::printf("\nFTDI MPSSE on the simulated FT2232H, captured DR scans at a %.0f MHz TCK:\n", BenchClockHz / 1e6);
    printSide(("morlo, " + std::to_string(ScanBits) + "-bit ScanInOut").c_str(), morloSide);
    printSide(("OpenOCD ftdi, drscans of " + std::to_string(OpenOcdScanBits) + " bits").c_str(), openOcdSide);
    if (morloSide.usb.read && openOcdSide.usb.read && morloSide.scannedBits > 0 && openOcdSide.scannedBits > 0) {
        std::printf("  transfers per bit, morlo / OpenOCD: %.3f (target: at most 0.5)\n",
                    transfersPerMegabit(morloSide) / transfersPerMegabit(openOcdSide));
        std::printf("  TCK/s, morlo / OpenOCD:             %.2f (target: at least 1)\n",
                    morloSide.tckPerSecond / openOcdSide.tckPerSecond);
    }
    if (morloSide.usb.read)
        std::printf("  morlo's average write: %.0f bytes (target: at least 4096)\n", averageWrite(morloSide));
    if (!openOcdCommand.empty()) std::printf("OpenOCD ran as:\n  %s\n", openOcdCommand.c_str());
}

// Runs this program again with the stand-in first on the library path, its
// board and a counters file of its own; false when that could not be done.
bool runOnStandin(char **argv) {
    if (std::getenv(StandinMark) != nullptr) return true;
    const char *path = std::getenv("LD_LIBRARY_PATH");
    const std::string libraries = std::string(MORLO_FTDI_STANDIN_DIR) + (path ? ":" + std::string(path) : "");
    const std::string stats = "/tmp/morlo_ftdi_bench." + std::to_string(getpid()) + ".stats";
    setenv("LD_LIBRARY_PATH", libraries.c_str(), 1);
    setenv("MORLO_FTDI_SIM_BOARD", MORLO_FTDI_BENCH_BOARD, 1);
    setenv("MORLO_FTDI_SIM_STATS", stats.c_str(), 1);
    setenv(StandinMark, "1", 1);
    execv("/proc/self/exe", argv);
    std::perror("ftdi_bench: running itself on the stand-in");
    return false;
}

}  // namespace

int main(int argc, char **argv) {
    if (!runOnStandin(argv)) return 1;
    statsPath = std::getenv("MORLO_FTDI_SIM_STATS");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    benchmark::Shutdown();
    for (const char *suffix : {"", ".openocd-without", ".openocd-with"}) std::remove((statsPath + suffix).c_str());
    return 0;
}
