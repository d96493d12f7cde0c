// A JTAG chain: one TAP controller state shared by devices in series, each
// with its instruction register, BYPASS and an optional IDCODE.
//
// The chain is driven one TCK at a time (clock) or, for a run of shifts,
// word-wide (shiftRun); both give the same bits and the same end state.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/bit_register.h"
#include "sim/board.h"
#include "sim/tap_state.h"

namespace morlo::sim {

// Told of every state the TAP enters (a state held for several TCKs is told once).
class TapObserver {
public:
    virtual void onTapState(TapState state) = 0;

protected:
    ~TapObserver() = default;
};

class TapChain {
public:
    explicit TapChain(const std::vector<DeviceDescription> &devices);

    TapState state() const { return state_; }
    void setObserver(TapObserver *observer) { observer_ = observer; }

    // One TCK. In a Shift state the chain shifts tdi in and returns the bit
    // that left at TDO; elsewhere TDO is not driven and reads 0.
    bool clock(bool tms, bool tdi);

    // count TCKs in Shift-DR or Shift-IR (count >= 1): TMS 0 for all but the
    // last, 1 for the last, so the TAP ends in Exit1. tdo (may be null)
    // receives the count bits that left; tdi and tdo must not overlap. The
    // same as count calls of clock. beyond (may be null) is a stage past the
    // chain's TDO that the bits pass before tdo, shifted with the chain.
    void shiftRun(const uint32_t *tdi, uint64_t count, uint32_t *tdo, BitRegister *beyond = nullptr);
    // The same with TMS 0 on every TCK: the TAP stays in its Shift state.
    void shiftStay(const uint32_t *tdi, uint64_t count, uint32_t *tdo, BitRegister *beyond = nullptr);

    // TDO as the chain drives it now: in a Shift state the bit the next TCK
    // shifts out, elsewhere 0 (not driven).
    bool tdo() const;

    // TRST: the TAP goes to Test-Logic-Reset at once, whatever its state.
    void reset();

    // The number of bits of the instruction path, and of the data path with
    // the instructions now in force.
    uint32_t pathLength(ScanPath path) const;

    std::size_t deviceCount() const { return devices_.size(); }
    // Whether a device's data path is BYPASS (rather than IDCODE).
    bool inBypass(std::size_t device) const { return !devices_[device].selectsIdcode; }

private:
    struct Device {
        DeviceDescription description;
        BitRegister instructionShift;  // the instruction register's shift stage
        BitRegister instruction;       // the instruction in force
        BitRegister data;              // the selected data register: BYPASS (1 bit) or IDCODE (32)
        bool selectsIdcode = false;
        bool bypassHeld = false;  // a stale BYPASS: the bit it held at the last Update-DR
    };

    void enter(TapState state);
    void resetDevices();
    void updateInstructions();
    void captureRegisters(bool instructionPath);
    void updateData();
    BitRegister &stage(Device &device, bool instructionPath);
    void shiftPath(const uint32_t *tdi, uint64_t count, uint32_t *tdo, BitRegister *beyond);

    std::vector<Device> devices_;
    TapState state_ = TapState::TestLogicReset;
    TapObserver *observer_ = nullptr;
    BitRegister path_;  // the whole path gathered for a word-wide run
};

}  // namespace morlo::sim
