// Throughput of the simulated board: 524288-bit ScanInOut requests, the
// longest scan the library asks for, through a chain of ten devices.
#include <benchmark/benchmark.h>

#include <vector>

#include "morlo/morlo.h"
#include "sim/scan_controller.h"

namespace {

constexpr uint32_t ScanBits = 524288;

void ScanInOutThroughTenDevices(benchmark::State &state) {
    morlo::sim::BoardDescription description;
    description.devices.resize(10);
    for (std::size_t i = 0; i < description.devices.size(); ++i) {
        description.devices[i].irLength = 4 + static_cast<uint32_t>(i % 5);
        description.devices[i].hasIdcode = i % 2 == 0;
        description.devices[i].idcode = 0x0BA00477;
    }
    description.extraBits = static_cast<uint32_t>(state.range(0));
    morlo::sim::ScanController board(description);
    ScanAdapter &adapter = *board.adapter();

    std::vector<uint32_t> bits(ScanBits / 32);
    uint32_t seed = 1;
    for (uint32_t &word : bits) word = seed = seed * 1664525u + 1013904223u;
    ScanRecord record{};
    record.entry = MRL_ENTRY_FROM_CURRENT;
    record.registerId = static_cast<uint32_t>(state.range(1));
    record.exitPath = MRL_EXIT_SHORTEST;
    record.endState = record.registerId == MRL_REGISTER_INSTRUCTION ? MRL_TAP_PAUSE_IR : MRL_TAP_PAUSE_DR;
    record.word4 = 2;
    record.word5 = 4;
    record.word7 = 4;
    record.bitCount = ScanBits;
    // Captured into the buffer shifted out, as the library's measurement does.
    const DataDescriptor data{1, MRL_DATA_WORD_ARRAY, 0, bits.data(), bits.data()};

    for (auto _ : state) {
        if (adapter.ScanInOut(board.context(), &record, &data) != 0) state.SkipWithError("scan refused");
        benchmark::DoNotOptimize(bits.data());
        benchmark::ClobberMemory();
    }
    state.counters["Mbit/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * ScanBits / 1e6,
                                                  benchmark::Counter::kIsRate);
}

// Arguments: the controller's extra bits, the register (1 instruction, 2 data).
BENCHMARK(ScanInOutThroughTenDevices)->Args({0, 2})->Args({0, 1})->Args({3, 2})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
