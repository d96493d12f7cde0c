// What a clock above the board's limit does to the captured bits: they arrive
// one bit late, and each one is wrong with the clock model's error rate. The
// errors come from a generator seeded by the board description, so a run can
// be repeated bit for bit.
#pragma once

#include <cstdint>

#include "sim/bit_register.h"
#include "sim/clock_model.h"

namespace morlo::sim {

class LateCapture {
public:
    explicit LateCapture(uint32_t seed);

    // Passes count captured bits through, in place, while the clock is too fast;
    // leaves them as they are otherwise.
    void pass(const ClockModel &clock, uint32_t *bits, uint64_t count);

private:
    uint32_t nextRandom();

    bool late_ = false;  // the bit still on its way from the last scan
    uint64_t state_;
};

}  // namespace morlo::sim
