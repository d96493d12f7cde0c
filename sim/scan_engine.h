// The scan controller's engine: it walks the TAP along the routes the
// library's requests name and has a wire (scan_wire.h) clock them: the TMS
// of each walk in one call, the shifts of a scan in another. It follows the
// TAP state itself from the TMS it sends, so GetTapState needs no wire.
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
// Capture: bit i of the capture is the bit the wire gave on the ith shift of
// the scan.
#pragma once

#include <cstdint>
#include <vector>

#include "morlo/morlo.h"
#include "sim/scan_wire.h"
#include "sim/tap_state.h"

namespace morlo::sim {

// The longest scan one request may ask for.
constexpr uint64_t MaxScanBits = 1u << 24;

// Where the TAP is when the engine starts.
enum class TapStart : uint8_t {
    Reset,    // in Test-Logic-Reset (the in-process board at power-up)
    Unknown,  // anywhere: the first request begins with five TCKs of TMS 1
};

class ScanEngine {
public:
    ScanEngine(ScanWire &wire, TapStart start);
    ScanEngine(const ScanEngine &) = delete;
    ScanEngine &operator=(const ScanEngine &) = delete;

    // MoveTo: the record's exit path and end state, nothing shifted.
    int32_t move(const ScanRecord &record);
    // A scan of bitCount bits: tdi the bits in (bitCount of them), capture
    // (may be null, may be tdi itself) receives the captured bits.
    int32_t scan(const ScanRecord &record, uint64_t bitCount, const uint32_t *tdi, uint32_t *capture);

    TapState state() const { return state_; }

    // While tracing, every state the TAP enters is kept, in order.
    void setTracing(bool on) {
        tracing_ = on;
        trace_.clear();
    }
    const std::vector<TapState> &trace() const { return trace_; }

private:
    static bool validEndState(uint32_t code);
    int32_t checkExit(const ScanRecord &record) const;
    void step(bool tms);
    void walk(TapState to);
    void findTap();
    void passUpdate();
    void exitTo(const ScanRecord &record);
    int32_t sendWalk();
    int32_t lost(int32_t result);
    void enter(TapState state);

    ScanWire &wire_;
    TapState state_ = TapState::TestLogicReset;
    bool known_;
    std::vector<uint32_t> walk_;  // TMS of the walk not yet sent
    uint32_t walkLength_ = 0;
    std::vector<uint32_t> runOut_;
    bool tracing_ = false;
    std::vector<TapState> trace_;
};

}  // namespace morlo::sim
