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
    if (!clock.tooFast() || count == 0) return;
    // Every bit moves up one place, in place, a word at a time: the bit still
    // on its way comes first and the run's last bit stays on its way.
    const bool leaving = bitAt(bits, count - 1);
    uint32_t carry = late_ ? 1u : 0u;
    const uint64_t whole = count / 32;
    for (uint64_t i = 0; i < whole; ++i) {
        const uint32_t word = bits[i];
        bits[i] = (word << 1) | carry;
        carry = word >> 31;
    }
    if (const unsigned tail = static_cast<unsigned>(count % 32)) {
        const uint32_t mask = (1u << tail) - 1u;
        bits[whole] = (bits[whole] & ~mask) | (((bits[whole] << 1) | carry) & mask);
    }
    late_ = leaving;
    const double threshold = std::ldexp(clock.errorRate(), 32);
    for (uint64_t i = 0; i < count; ++i)
        if (nextRandom() < threshold) setBitAt(bits, i, !bitAt(bits, i));
}

}  // namespace morlo::sim
