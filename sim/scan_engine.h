// The scan controller's engine: it walks the TAP along the routes the
// library's requests name, shifts the bits word-wide, and puts what the
// target chain gives through the controller's own path: path faults, the
// late and unreliable bits of a clock that is too fast, and the pipeline
// (extra) bits.
//
// Routes (each leg the shortest TMS route, see tap_state.h):
// - entry 1: straight to Shift of the requested register. From Run-Test/Idle
//   that passes a new Capture; from the Pause state of the same register it
//   goes back into shifting the same scan; from the Pause state of the other
//   register it passes that register's Update, then Capture of the requested one.
// - entry 2: through Update of the scan in progress (from Pause-DR: Update-DR),
//   then Capture and Shift of the requested register.
// - exit path 1: from Exit1 (or, for a move, from where the TAP is) to the end
//   state by the shortest route.
// - exit path 2 (end state Pause-DR): through Update of the scan in progress,
//   then Capture-DR, Exit1-DR, Pause-DR, so a new data scan is captured but
//   not shifted.
//
// Capture: bit i of the capture is the bit that reached the controller on the
// ith shift of the scan. The controller's pipeline of extraBits bits sits
// between the chain's TDO and the capture and keeps its contents from one scan
// to the next, so a path of L bits returns what was shifted L + extraBits
// shifts earlier (at power-up the pipeline holds zeros).
#pragma once

#include <cstdint>
#include <vector>

#include "morlo/morlo.h"
#include "sim/bit_register.h"
#include "sim/board.h"
#include "sim/clock_model.h"
#include "sim/dot7_link.h"
#include "sim/late_capture.h"
#include "sim/tap_chain.h"

namespace morlo::sim {

// The longest scan one request may ask for.
constexpr uint64_t MaxScanBits = 1u << 24;

class ScanEngine : private TapObserver {
public:
    ScanEngine(const BoardDescription &board, const ClockModel &clock);
    ScanEngine(const ScanEngine &) = delete;
    ScanEngine &operator=(const ScanEngine &) = delete;

    // MoveTo: the record's exit path and end state, nothing shifted.
    int32_t move(const ScanRecord &record);
    // A scan of bitCount bits: tdi the bits in (bitCount of them), capture
    // (may be null, may be tdi itself) receives the captured bits.
    int32_t scan(const ScanRecord &record, uint64_t bitCount, const uint32_t *tdi, uint32_t *capture);

    TapState state() const { return chain_.state(); }
    const TapChain &chain() const { return chain_; }
    const Dot7Link &dot7() const { return dot7_; }
    Dot7Link &dot7() { return dot7_; }

    // While tracing, every state the TAP enters is kept, in order.
    void setTracing(bool on) {
        tracing_ = on;
        trace_.clear();
    }
    const std::vector<TapState> &trace() const { return trace_; }

private:
    void onTapState(TapState state) override;
    static bool validEndState(uint32_t code);
    int32_t checkExit(const ScanRecord &record) const;
    void walk(TapState to);
    void passUpdate();
    void exitTo(const ScanRecord &record);
    void throughControllerPath(bool instructionPath, uint64_t bitCount, uint32_t *bits);

    TapChain chain_;
    Dot7Link dot7_;
    const ClockModel &clock_;
    uint32_t extraBits_;
    PathFault pathFault_[2];  // by instruction (0) and data (1) path
    bool hasPathFault_[2] = {false, false};
    BitRegister longStage_[2];
    LateCapture late_;
    BitRegister pipeline_;
    uint32_t noise_ = 0x2545F491u;  // state of the broken path's noise
    std::vector<uint32_t> runIn_, runOut_, spare_;
    bool tracing_ = false;
    std::vector<TapState> trace_;
};

}  // namespace morlo::sim
