#include "sim/late_capture.h"

#include <cmath>

namespace morlo::sim {

LateCapture::LateCapture(uint32_t seed) : state_(0x9E3779B97F4A7C15ull ^ seed) {}

// splitmix64: every seed, 0 as well, gives a full-period stream.
uint32_t LateCapture::nextRandom() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
}

void LateCapture::pass(const ClockModel &clock, uint32_t *bits, uint64_t count) {
    if (!clock.tooFast()) return;
    spare_.assign(wordsFor(count) + 1, 0);
    late_.shiftThrough(bits, count, spare_.data());
    copyBits(bits, 0, spare_.data(), 0, count);
    const double threshold = std::ldexp(clock.errorRate(), 32);
    for (uint64_t i = 0; i < count; ++i)
        if (nextRandom() < threshold) setBitAt(bits, i, !bitAt(bits, i));
}

}  // namespace morlo::sim
