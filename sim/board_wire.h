// The in-process simulated board as a wire: its TAP chain, clocked word-wide
// for runs of shifts, the IEEE 1149.7 link that watches the TAP and the data
// scans, and the controller's own path from the chain's TDO to the capture:
// path faults, the late and unreliable bits of a clock that is too fast, and
// the pipeline (extra) bits.
//
// Capture: bit i of a shift's TDO is the bit that reached the controller on
// its ith TCK. The pipeline of extraBits bits sits between the chain's TDO and
// the capture and keeps its contents from one scan to the next, so a path of
// L bits returns what was shifted L + extraBits shifts earlier (at power-up
// the pipeline holds zeros).
#pragma once

#include <cstdint>
#include <vector>

#include "sim/bit_register.h"
#include "sim/board.h"
#include "sim/clock_model.h"
#include "sim/dot7_link.h"
#include "sim/late_capture.h"
#include "sim/scan_wire.h"
#include "sim/tap_chain.h"

namespace morlo::sim {

class BoardWire final : public ScanWire, private TapObserver {
public:
    BoardWire(const BoardDescription &board, const ClockModel &clock);
    BoardWire(const BoardWire &) = delete;
    BoardWire &operator=(const BoardWire &) = delete;

    int32_t clockTms(const uint32_t *tms, uint32_t count) override;
    int32_t shift(const uint32_t *tdi, uint64_t count, uint32_t *tdo) override;

    // count TCK cycles with any TMS and TDI, the way a probe that drives the
    // pins itself clocks the board: bit i of tms and tdi on cycle i. tdo (may
    // be null) receives bit i: in a Shift state the bit captured on cycle i
    // through the controller path of that scan path, elsewhere 0 (TDO not
    // driven). Runs of TMS 0 in a Shift state go to the chain word-wide.
    void clockPins(const uint32_t *tms, const uint32_t *tdi, uint64_t count, uint32_t *tdo);
    // One cycle in two steps, for a client that samples TDO apart from the
    // rising edge (remote_bitbang): capture() gives what the controller
    // captures on the coming cycle (in a Shift state it moves the controller
    // path, once a cycle; asked again before the edge it answers the same
    // bit), edge() is the rising edge: the chain takes TMS and TDI.
    // clockPins() after a capture() takes that capture for its first cycle.
    bool capture();
    void edge(bool tms, bool tdi);
    // TRST: the TAP goes to Test-Logic-Reset; the controller path keeps its bits.
    void resetTap();

    const TapChain &chain() const { return chain_; }
    const Dot7Link &dot7() const { return dot7_; }
    Dot7Link &dot7() { return dot7_; }

private:
    void onTapState(TapState state) override { dot7_.onTapState(state); }
    // count shifts of tdi through the chain and the controller path into tdo
    // (may be null); leave: TMS 1 on the last, so the TAP ends in Exit1.
    void shiftThroughPath(const uint32_t *tdi, uint64_t count, uint32_t *tdo, bool leave);
    // The path fault of the scanned path (index) and the late bits of a clock
    // too fast, on count bits at *bits; a delay moves them to *spare and swaps.
    void faultAndLate(unsigned index, uint64_t count, uint32_t **bits, uint32_t **spare);

    TapChain chain_;
    Dot7Link dot7_;
    const ClockModel &clock_;
    PathFault pathFault_[2];  // by instruction (0) and data (1) path
    bool hasPathFault_[2] = {false, false};
    BitRegister longStage_[2];
    LateCapture late_;
    BitRegister pipeline_;
    uint32_t noise_ = 0x2545F491u;            // state of the broken path's noise
    std::vector<uint32_t> scratch_[2];        // the run's bits between the path's delays
    std::vector<uint32_t> pinsIn_, pinsOut_;  // a run of clockPins from bit 0
    bool captured_ = false;                   // capture() moved the path for the coming cycle
    bool capturedBit_ = false;
};

}  // namespace morlo::sim
