// A ScanAdapter table around another one (the simulated board's) that counts
// every call across all slots, logs each, and can make one call fail: call
// number N (counted from 1 over every slot) answers a given code and does
// nothing else. ReportFailure is the scan manager's: it is passed to the
// board as well, remembered, and answered with ReportedCode, so that an
// operation's result shows whether it came through ReportFailure.
#pragma once

#include <cstdint>
#include <vector>

#include "morlo/morlo.h"

namespace morlo::sweep {

// What ReportFailure answers; no adapter or library code has this value.
constexpr std::int32_t ReportedCode = -7778;

// One call as the wrapper saw it.
struct AdapterCall {
    std::uint32_t slot = 0;
    std::uint32_t exitPath = 0;  // MoveTo, ScanFill
    std::uint32_t endState = 0;  // MoveTo, ScanFill, ScanOut, ScanInOut
    std::uint32_t value = 0;     // PostValue: the word; Dot7Notify: the code; ResetScan: the six flags, one per nibble
    std::uint64_t allocationsBefore = 0;  // heap allocations asked for before the call
};

class CountingAdapter {
public:
    CountingAdapter(ScanAdapter *inner, void *innerContext);
    CountingAdapter(const CountingAdapter &) = delete;
    CountingAdapter &operator=(const CountingAdapter &) = delete;

    ScanAdapter *table() { return &table_; }
    void *context() { return this; }

    // From now on: count from 0, log afresh, and fail call `failCall` (0: none)
    // with `code`. More than `callLimit` calls count as a hang: every call
    // after the limit answers HangCode.
    void arm(std::uint64_t failCall, std::int32_t code, std::uint64_t callLimit);

    const std::vector<AdapterCall> &calls() const { return calls_; }
    const std::vector<std::int32_t> &reported() const { return reported_; }
    bool hung() const { return hung_; }

    static constexpr std::int32_t HangCode = -7779;

    // For the forwarding functions: sees a call first and says whether it
    // answered it (with *answer); the table and context it wraps.
    template <std::uint32_t Slot, typename... Args>
    bool intercept(std::int32_t *answer, Args... args);
    ScanAdapter *inner() const { return inner_; }
    void *innerContext() const { return innerContext_; }

private:
    // Counts and logs one call; the code it must answer instead of calling
    // the board, or 0.
    std::int32_t enter(const AdapterCall &call);

    ScanAdapter *inner_;
    void *innerContext_;
    ScanAdapter table_{};
    std::vector<AdapterCall> calls_;
    std::vector<std::int32_t> reported_;
    std::uint64_t failCall_ = 0;
    std::int32_t code_ = 0;
    std::uint64_t callLimit_ = 0;
    bool hung_ = false;
};

}  // namespace morlo::sweep
