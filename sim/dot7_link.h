// The IEEE 1149.7 control levels as the adapter (DTS) and the target
// controller (TS) see them on the TAP, and the routing of data scans to them.
//
// Rules of this model, both sides alike:
// - Test-Logic-Reset and every Update-IR return to control level 0, unlocked.
// - Unlocked, each data scan that shifts no bit (Capture-DR to Update-DR with
//   no Shift-DR clock) counts one more zero-bit scan, up to 7; the next data
//   scan that shifts locks the control level at that count (a shifting scan
//   with no count before it is an ordinary scan).
// - Locked at level 7, every data scan goes to the DTS as a register access:
//   bits 0 to 7 the register, bit 8 the read flag, bits 9 to 16 the data. A
//   read is answered on bits 9 to 16 of the same scan's capture; a write of a
//   scan of exactly 17 bits takes effect at Update-DR.
// - Locked at level 2, every data scan goes to the TS (dot7_target.h), which
//   answers a pending read-back on the first 32 captured bits.
// The answers are the controller's capture itself: they do not pass the
// target chain or the controller's pipeline bits.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/board.h"
#include "sim/dot7_adapter.h"
#include "sim/dot7_target.h"
#include "sim/tap_chain.h"

namespace morlo::sim {

constexpr uint32_t DtsLevel = 7;
constexpr uint32_t TsCommandLevel = 2;

class Dot7Link : public TapObserver {
public:
    explicit Dot7Link(const BoardDescription &board);

    void onTapState(TapState state) override;

    // A run of count bits of the current data scan: tdi what went in, captured
    // (may be null) the run's capture, which the answering side overwrites.
    void onDataShift(const uint32_t *tdi, uint64_t count, uint32_t *captured);

    // The control level locked in, 0 while none is.
    uint32_t controlLevel() const { return locked_ ? level_ : 0; }

    Dot7Adapter &adapter() { return adapter_; }
    const Dot7Adapter &adapter() const { return adapter_; }
    const Dot7Target *target() const { return target_.get(); }

private:
    void reset();
    void finishDataScan();
    bool toAdapter() const { return locked_ && level_ == DtsLevel && adapter_.hasRegisters(); }
    bool toTarget() const { return locked_ && level_ == TsCommandLevel && target_ != nullptr; }

    Dot7Adapter adapter_;
    std::unique_ptr<Dot7Target> target_;
    uint32_t zeroScans_ = 0;
    uint32_t level_ = 0;
    bool locked_ = false;
    uint64_t scanBits_ = 0;  // bits shifted in the current data scan
    uint32_t scanHead_ = 0;  // its first 32 bits in
};

}  // namespace morlo::sim
