/*
 * Holds the fault state taken from the board description: per-slot call counters choose injected
 * codes, and three flags stay on until a recovery call clears those whose span allows it.
 */
#include "sim/fault_switches.h"

namespace morlo::sim {

FaultSwitches::FaultSwitches(const BoardFaults &faults)
    : faults_(faults),
      notReady_(faults.notReady != FaultSpan::None),
      syncLost_(faults.lostSync != FaultSpan::None),
      tapAway_(faults.tapAway != FaultSpan::None) {}

int32_t FaultSwitches::injected(uint32_t slot) {
    if (slot >= MRL_ADAPTER_SLOTS) return 0;
    // Counts from 1, which leaves 0 in a fault's call field free to mean every call. The first
    // matching entry wins.
    const uint32_t call = ++calls_[slot];
    for (const SlotFault &fault : faults_.slots)
        if (fault.slot == slot && (fault.call == 0 || fault.call == call)) return fault.code;
    return 0;
}

void FaultSwitches::madeReady() {
    // A fault with another span stays on, however often recovery is tried.
    if (faults_.notReady == FaultSpan::UntilRecovery) notReady_ = false;
}

void FaultSwitches::scanReset() {
    if (faults_.lostSync == FaultSpan::UntilRecovery) syncLost_ = false;
    if (faults_.tapAway == FaultSpan::UntilRecovery) tapAway_ = false;
}

}  // namespace morlo::sim
