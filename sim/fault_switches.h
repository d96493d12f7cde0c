// The board's fault switches: slots told to fail, and the controller faults
// that the readiness checks and their recoveries meet.
#pragma once

#include <array>
#include <cstdint>

#include "morlo/morlo.h"
#include "sim/board.h"

namespace morlo::sim {

class FaultSwitches {
public:
    explicit FaultSwitches(const BoardFaults &faults);

    // Counts one call of slot and answers the code it is told to fail with, or 0.
    int32_t injected(uint32_t slot);
    uint32_t callCount(uint32_t slot) const { return slot < MRL_ADAPTER_SLOTS ? calls_[slot] : 0; }

    bool notReady() const { return notReady_; }
    bool syncLost() const { return syncLost_; }
    bool tapAway() const { return tapAway_; }
    // MakeReady: ends a not-ready fault that lasts until recovery.
    void madeReady();
    // ResetScan: ends a lost synchronisation and a TAP away from rest that
    // last until recovery.
    void scanReset();

    bool withholdAccepted() const { return faults_.withholdAccepted; }

private:
    BoardFaults faults_;
    std::array<uint32_t, MRL_ADAPTER_SLOTS> calls_{};
    bool notReady_;
    bool syncLost_;
    bool tapAway_;
};

}  // namespace morlo::sim
