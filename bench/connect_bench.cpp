// The library's own cost of a whole connect: ConnectScanPath with default
// options against an in-memory controller whose paths are clean delay lines.
// One run is recorded request by request; each iteration then times (a) a
// whole run and (b) the controller alone replaying the recorded requests.
// The library's time is (a) - (b), reported per scanned bit: a bit the
// library asked the controller to shift (ScanFill, ScanOut, ScanInOut).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "base/clock_setting.h"
#include "clock/connect_sequence.h"
#include "frame/handle.h"
#include "support/delay_line.h"

namespace {

using morlo::test::DelayLine;

// Names one value per adapter slot that table() fills. The slot functions store it in a Request,
// and serveRecorded() switches on it to call the same function again. A new slot needs a value
// here, a record() call, a case and a table entry, or its work drops out of the replay.
enum class Slot : std::uint8_t {
    QueryReady,
    MakeReady,
    GetEndDelays,
    SetEndDelays,
    GetTapState,
    MoveTo,
    ScanFill,
    ScanOut,
    ScanInOut,
    QueryOption,
    SetOption,
    PostValue,
    ResetScan,
    SetClockRate,
    QueryInfo,
    GetClockCaps,
    ProgramClock,
    MeasureClock,
    SetClockMode,
    Synchronize
};

// Holds copies of the scan and fill records, so it does not depend on how long the caller keeps
// its own. The shifted words sit in the shared `data` vector and are found by offset, because a
// pointer would dangle when the vector grows during recording.
struct Request {
    Slot slot;
    ScanRecord scan;
    FillDescriptor fill;
    std::uint32_t first, second;        // scalar arguments
    std::size_t dataOffset, dataWords;  // the words shifted out, in the recording
};

// The controller: two delay lines and a clock that measures what it was
// programmed to. Every request goes through a `serve` member; the ScanAdapter
// slots add the recording.
class BenchController {
public:
    BenchController() { reset(); }

    // Puts the state that requests change back to its start, so that a run and its replay begin
    // alike. The recording and its bit count are left alone, as every iteration replays them.
    void reset() {
        ir_.setDelay(irBits);
        dr_.setDelay(drBits);
        tapState_ = MRL_TAP_RUN_TEST_IDLE;
        setting_ = morlo::ClockMinimum;
    }

    ScanAdapter *table();
    // Must be false during replay(): the replayed slots call record() too, and a push_back there
    // would invalidate the loop over `requests` and the pointers into `data`.
    bool recording = false;
    std::vector<Request> requests;
    std::vector<std::uint32_t> data;
    std::uint64_t scannedBits = 0;

    // Goes through the whole recording even after a failure and returns how many requests gave a
    // nonzero result.
    std::int32_t replay() {
        std::int32_t failures = 0;
        for (const Request &r : requests) failures += serveRecorded(r) != 0;
        return failures;
    }

    static constexpr std::uint32_t irBits = 6, drBits = 2;

    // ---- the controller's work
    std::int32_t serveMove(const ScanRecord &scan) {
        tapState_ = scan.endState;
        return 0;
    }
    // The length comes from the fill descriptor, not from scan.bitCount as in serveShift(). No
    // words go in or out; the line is fed the fill bit.
    std::int32_t serveFill(const ScanRecord &scan, const FillDescriptor &fill) {
        pathOf(scan).shift(nullptr, fill.bitCount, fill.fillBit, nullptr);
        tapState_ = scan.endState;
        return 0;
    }
    // `in` is null for ScanOut, which wants no captured bits.
    std::int32_t serveShift(const ScanRecord &scan, const std::uint32_t *out, std::uint32_t *in) {
        pathOf(scan).shift(out, scan.bitCount, 0, in);
        tapState_ = scan.endState;
        return 0;
    }
    std::int32_t serveProgram(std::uint32_t setting) {
        setting_ = setting;
        return 0;
    }
    // Follows the last programmed setting, or ClockMinimum after reset(). The rate given to
    // setClockRate() has no effect on it.
    std::uint32_t measured() const { return static_cast<std::uint32_t>(morlo::ClockSettingToHz(setting_)); }
    std::uint32_t tapState() const { return tapState_; }

    // Null scan or fill pointers are stored as zeroed records, so a Request can be copied whatever
    // its slot.
    void record(Slot slot, const ScanRecord *scan, const FillDescriptor *fill, std::uint32_t first,
                std::uint32_t second, const std::uint32_t *out, std::uint32_t outBits) {
        // Outside the recording run a slot pays only for this test, and pays it in the timed run
        // and the replay alike, so it cancels in the subtraction.
        if (!recording) return;
        // data.size() is read before the words are appended, which makes it the index of this
        // request's first word.
        Request r{slot, scan ? *scan : ScanRecord{}, fill ? *fill : FillDescriptor{}, first, second, data.size(), 0};
        if (out != nullptr) {
            // Rounds up to whole words: 32 bits give 63 / 32 = 1 word, 33 bits give 64 / 32 = 2.
            r.dataWords = (outBits + 31) / 32;
            data.insert(data.end(), out, out + r.dataWords);
        }
        // No slot passes both a fill and outgoing words, so a bit is counted once. A MoveTo passes
        // neither and adds nothing.
        if (fill != nullptr) scannedBits += fill->bitCount;
        if (out != nullptr) scannedBits += outBits;
        requests.push_back(r);
    }

private:
    // Any register other than the instruction register goes to the data line.
    DelayLine &pathOf(const ScanRecord &scan) { return scan.registerId == MRL_REGISTER_INSTRUCTION ? ir_ : dr_; }

    // Every recorded request again, through the same slots the library called.
    std::int32_t serveRecorded(const Request &r);

    DelayLine ir_, dr_;
    std::uint32_t tapState_ = MRL_TAP_RUN_TEST_IDLE;
    std::uint32_t setting_ = 0;
    // Kept between requests so that its capacity is reused; once it has grown to the longest
    // capture, replaying allocates nothing for it.
    std::vector<std::uint32_t> replayIn_;
};

// The cast is unchecked: the context must be the BenchController itself, as set in
// handle.adapterContext or passed as `this` by serveRecorded().
BenchController *self(void *context) { return static_cast<BenchController *>(context); }

// Like the slots below, records the request first and then answers it; a result of 0 is what
// replay() takes as success.
std::int32_t queryReady(void *c, std::uint8_t *ready) {
    self(c)->record(Slot::QueryReady, nullptr, nullptr, 0, 0, nullptr, 0);
    *ready = 1;
    return 0;
}
std::int32_t makeReady(void *c, std::uint8_t, std::uint8_t, std::uint8_t) {
    self(c)->record(Slot::MakeReady, nullptr, nullptr, 0, 0, nullptr, 0);
    return 0;
}
// Leaves the caller's delay record untouched.
std::int32_t getEndDelays(void *c, EndDelayRecord *) {
    self(c)->record(Slot::GetEndDelays, nullptr, nullptr, 0, 0, nullptr, 0);
    return 0;
}
std::int32_t setEndDelays(void *c, const EndDelayRecord *) {
    self(c)->record(Slot::SetEndDelays, nullptr, nullptr, 0, 0, nullptr, 0);
    return 0;
}
// Gives the end state of the last move or scan, or Run-Test/Idle after reset().
std::int32_t getTapState(void *c, std::uint32_t *state) {
    self(c)->record(Slot::GetTapState, nullptr, nullptr, 0, 0, nullptr, 0);
    *state = self(c)->tapState();
    return 0;
}
std::int32_t moveTo(void *c, const ScanRecord *scan, const void *, std::uint32_t) {
    self(c)->record(Slot::MoveTo, scan, nullptr, 0, 0, nullptr, 0);
    return self(c)->serveMove(*scan);
}
std::int32_t scanFill(void *c, const ScanRecord *scan, const FillDescriptor *fill) {
    self(c)->record(Slot::ScanFill, scan, fill, 0, 0, nullptr, 0);
    return self(c)->serveFill(*scan, *fill);
}
std::int32_t scanOut(void *c, const ScanRecord *scan, const DataDescriptor *data) {
    self(c)->record(Slot::ScanOut, scan, nullptr, 0, 0, data->outBits, scan->bitCount);
    return self(c)->serveShift(*scan, data->outBits, nullptr);
}
// Only the outgoing words are recorded. The capture buffer belongs to the caller, so the replay
// supplies one of its own.
std::int32_t scanInOut(void *c, const ScanRecord *scan, const DataDescriptor *data) {
    self(c)->record(Slot::ScanInOut, scan, nullptr, 0, 0, data->outBits, scan->bitCount);
    return self(c)->serveShift(*scan, data->outBits, data->inBits);
}
std::int32_t queryOption(void *c, std::uint32_t, std::uint8_t *accepted) {
    self(c)->record(Slot::QueryOption, nullptr, nullptr, 0, 0, nullptr, 0);
    *accepted = 1;
    return 0;
}
// The option number is not recorded, since the answer does not depend on it; the replay passes
// MRL_RECORD_CHANNEL for each option request.
std::int32_t setOption(void *c, std::uint32_t, std::uint8_t *accepted, std::uint8_t value) {
    self(c)->record(Slot::SetOption, nullptr, nullptr, value, 0, nullptr, 0);
    *accepted = 1;
    return 0;
}
std::int32_t postValue(void *c, std::uint32_t, std::uint8_t *accepted, std::uint32_t value) {
    self(c)->record(Slot::PostValue, nullptr, nullptr, value, 0, nullptr, 0);
    *accepted = 1;
    return 0;
}
std::int32_t resetScan(void *c, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) {
    self(c)->record(Slot::ResetScan, nullptr, nullptr, 0, 0, nullptr, 0);
    return 0;
}
std::int32_t setClockRate(void *c, const RateRecord *rate) {
    self(c)->record(Slot::SetClockRate, nullptr, nullptr, rate->hz, 0, nullptr, 0);
    return 0;
}
// The selector is recorded because it decides the value returned.
std::int32_t queryInfo(void *c, std::uint32_t selector, std::uint8_t *flag, std::uint32_t *value) {
    self(c)->record(Slot::QueryInfo, nullptr, nullptr, selector, 0, nullptr, 0);
    *flag = 1;
    *value = selector == MRL_INFO_CONTROLLER_KIND ? 2 : 0;  // controller kind 2, no extra bits
    return 0;
}
std::int32_t getClockCaps(void *c, std::uint8_t *canProgram, std::uint8_t *canMeasure) {
    self(c)->record(Slot::GetClockCaps, nullptr, nullptr, 0, 0, nullptr, 0);
    *canProgram = *canMeasure = 1;
    return 0;
}
std::int32_t programClock(void *c, std::uint8_t, std::uint32_t program, std::uint32_t setting) {
    self(c)->record(Slot::ProgramClock, nullptr, nullptr, program, setting, nullptr, 0);
    return self(c)->serveProgram(setting);
}
std::int32_t measureClock(void *c, std::uint32_t *hz) {
    self(c)->record(Slot::MeasureClock, nullptr, nullptr, 0, 0, nullptr, 0);
    *hz = self(c)->measured();
    return 0;
}
std::int32_t setClockMode(void *c, std::uint8_t mode) {
    self(c)->record(Slot::SetClockMode, nullptr, nullptr, mode, 0, nullptr, 0);
    return 0;
}
std::int32_t synchronize(void *c, std::uint32_t, std::uint32_t) {
    self(c)->record(Slot::Synchronize, nullptr, nullptr, 0, 0, nullptr, 0);
    return 0;
}

// Rebuilds the arguments of one call from its Request, with locals to receive the outputs.
// Arguments the slot functions ignore are given fixed values.
std::int32_t BenchController::serveRecorded(const Request &r) {
    std::uint8_t byte = 0, other = 0;
    std::uint32_t word = 0;
    EndDelayRecord delays{};
    RateRecord rate{1, {0, 0, 0}, r.first};
    // Used by the two shift cases only. For a request recorded after the last shift the offset
    // equals data.size(), so the pointer is one past the end and is never read.
    DataDescriptor descriptor{1, MRL_DATA_WORD_ARRAY, 0, data.data() + r.dataOffset, nullptr};
    switch (r.slot) {
    case Slot::QueryReady: return queryReady(this, &byte);
    case Slot::MakeReady: return makeReady(this, 1, 1, 0);
    case Slot::GetEndDelays: return getEndDelays(this, &delays);
    case Slot::SetEndDelays: return setEndDelays(this, &delays);
    case Slot::GetTapState: return getTapState(this, &word);
    case Slot::MoveTo: return moveTo(this, &r.scan, nullptr, 1);
    case Slot::ScanFill: return scanFill(this, &r.scan, &r.fill);
    case Slot::ScanOut: return scanOut(this, &r.scan, &descriptor);
    case Slot::ScanInOut:
        // Resize before taking data(), as growing may move the buffer. dataWords was rounded up
        // from the bit count, so the whole capture fits.
        replayIn_.resize(r.dataWords);
        descriptor.inBits = replayIn_.data();
        return scanInOut(this, &r.scan, &descriptor);
    case Slot::QueryOption: return queryOption(this, MRL_RECORD_CHANNEL, &byte);
    case Slot::SetOption: return setOption(this, MRL_RECORD_CHANNEL, &byte, static_cast<std::uint8_t>(r.first));
    case Slot::PostValue: return postValue(this, MRL_RECORD_CHANNEL, &byte, r.first);
    case Slot::ResetScan: return resetScan(this, 1, 0, 1, 0, 0, 0);
    case Slot::SetClockRate: return setClockRate(this, &rate);
    case Slot::QueryInfo: return queryInfo(this, r.first, &byte, &word);
    case Slot::GetClockCaps: return getClockCaps(this, &byte, &other);
    case Slot::ProgramClock: return programClock(this, 1, r.first, r.second);
    case Slot::MeasureClock: return measureClock(this, &word);
    case Slot::SetClockMode: return setClockMode(this, static_cast<std::uint8_t>(r.first));
    case Slot::Synchronize: return synchronize(this, 12, 0);
    }
    return 0;
}

// The table is built once, on the first call, and shared by all controllers. It holds no
// controller pointer; the context passed to each slot tells them apart.
ScanAdapter *BenchController::table() {
    static ScanAdapter adapter = [] {
        // Value-initialised, so a slot not assigned below is null rather than indeterminate.
        ScanAdapter a{};
        a.QueryReady = &queryReady;
        a.MakeReady = &makeReady;
        a.GetEndDelays = &getEndDelays;
        a.SetEndDelays = &setEndDelays;
        a.GetTapState = &getTapState;
        a.MoveTo = &moveTo;
        a.ScanFill = &scanFill;
        a.ScanOut = &scanOut;
        a.ScanInOut = &scanInOut;
        a.QueryOption = &queryOption;
        a.SetOption = &setOption;
        a.PostValue = &postValue;
        a.ResetScan = &resetScan;
        a.SetClockRate = &setClockRate;
        a.QueryInfo = &queryInfo;
        a.GetClockCaps = &getClockCaps;
        a.ProgramClock = &programClock;
        a.MeasureClock = &measureClock;
        a.SetClockMode = &setClockMode;
        a.Synchronize = &synchronize;
        return a;
    }();
    return &adapter;
}

double secondsOf(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_ConnectScanPath(benchmark::State &state) {
    BenchController controller;
    Handle handle{};
    handle.adapter = controller.table();
    handle.adapterContext = &controller;
    // The benchmark argument: 2048, 65536 or 524288.
    handle.clock.scanBits = static_cast<std::uint32_t>(state.range(0));

    // The recording run comes before any timing, so growing the vectors is not measured.
    // Subtracting the replay is meaningful only while later runs make the same requests as this
    // one.
    controller.recording = true;
    if (morlo::ConnectScanPath(&handle) != 0) {
        state.SkipWithError("the connect sequence failed");
        return;
    }
    controller.recording = false;

    double runSeconds = 0, adapterSeconds = 0;
    for (auto _ : state) {
        // Done before `start` is taken, so it is not charged to the run.
        controller.reset();
        const auto start = std::chrono::steady_clock::now();
        const std::int32_t result = morlo::ConnectScanPath(&handle);
        const auto middle = std::chrono::steady_clock::now();
        // The run has moved the TAP state and clock setting; the replay has to start from where
        // the run started.
        controller.reset();
        const std::int32_t failures = controller.replay();
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(failures);
        const double run = secondsOf(middle - start), adapter = secondsOf(end - middle);
        runSeconds += run;
        adapterSeconds += adapter;
        // Timing noise can make the replay the longer part: a run of 40 us and a replay of 42 us
        // report 0, not -2. The sums above keep the unclamped values, so library_us can differ
        // from the reported time.
        state.SetIterationTime(run - adapter > 0 ? run - adapter : 0);
    }
    const double iterations = static_cast<double>(state.iterations());
    // Bits of the single recorded run, so they are set against the time per iteration, not the
    // total.
    const double bits = static_cast<double>(controller.scannedBits);
    const double librarySeconds = (runSeconds - adapterSeconds) / iterations;
    state.counters["run_us"] = runSeconds / iterations * 1e6;
    state.counters["adapter_us"] = adapterSeconds / iterations * 1e6;
    state.counters["library_us"] = librarySeconds * 1e6;
    state.counters["scanned_bits"] = bits;
    state.counters["requests"] = static_cast<double>(controller.requests.size());
    // For example, 0.002 s of library time over 1,000,000 bits is 2,000,000 ns / 1,000,000 = 2 ns
    // per bit.
    state.counters["library_ns_per_bit"] = librarySeconds * 1e9 / bits;
}
// UseManualTime makes the benchmark report the times given to SetIterationTime; otherwise the
// replay would count as part of the result.
BENCHMARK(BM_ConnectScanPath)->Arg(2048)->Arg(65536)->Arg(524288)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

// Stands outside the unnamed namespace because it defines main().
BENCHMARK_MAIN();
