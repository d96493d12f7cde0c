// A scan path modelled as a delay line of `delay` bits: a scan of n bits
// returns the oldest n bits of (contents followed by the bits shifted in)
// and keeps the newest `delay` bits as the new contents, so a path of L bits
// behind a controller that adds E bits returns what was shifted in L + E bits
// earlier. Works a word at a time; used by the test fakes and the benchmark.
#pragma once

#include <cstdint>
#include <vector>

namespace morlo::test {

class DelayLine {
public:
    enum class Stuck { None, AtOne, AtZero };

    explicit DelayLine(std::uint32_t delay = 0) { setDelay(delay); }

    // A new length; the contents become all ones (a freshly flushed path).
    void setDelay(std::uint32_t delay);
    std::uint32_t delay() const { return delay_; }

    Stuck stuck = Stuck::None;  // the output stays at one or zero
    bool late = false;          // the output comes one bit late (a clock too fast)

    // Shifts `bits` bits in: from `in`, or copies of fillBit when `in` is
    // null. The bits that come out go to `out` when it is not null; `out` may
    // be the same buffer as `in`.
    void shift(const std::uint32_t *in, std::uint32_t bits, std::uint8_t fillBit, std::uint32_t *out);

private:
    // 32 bits of (contents followed by the input) starting at `position`.
    std::uint32_t joinedWord(std::uint64_t position) const;
    std::uint32_t inputWord(std::uint64_t position) const;
    static std::uint32_t readWord(const std::uint32_t *words, std::uint64_t wordCount, std::uint64_t position);

    std::uint32_t delay_ = 0;
    std::vector<std::uint32_t> contents_;
    std::vector<std::uint32_t> output_;
    // The scan being shifted.
    const std::uint32_t *in_ = nullptr;
    std::uint64_t inWords_ = 0;
    std::uint32_t fillWord_ = 0;
};

}  // namespace morlo::test
