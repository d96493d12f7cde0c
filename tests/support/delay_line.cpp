/*
 * Computes scans on one continuous bit stream: the old contents first, then the input. Output
 * words are read from the start of that stream and the new contents from `bits` onwards, both
 * through joinedWord. The scan's input is held in members only while shift runs.
 */
#include "support/delay_line.h"

#include <algorithm>

namespace morlo::test {

void DelayLine::setDelay(std::uint32_t delay) {
    delay_ = delay;
    contents_.assign((delay + 31) / 32 + 1, 0xFFFFFFFFu);
}

std::uint32_t DelayLine::readWord(const std::uint32_t *words, std::uint64_t wordCount, std::uint64_t position) {
    const std::uint64_t index = position / 32;
    const unsigned shift = static_cast<unsigned>(position % 32);
    const std::uint32_t low = index < wordCount ? words[index] : 0;
    // Returning here also avoids the shift by 32 below, which is undefined for a 32-bit value.
    if (shift == 0) return low;
    const std::uint32_t high = index + 1 < wordCount ? words[index + 1] : 0;
    return (low >> shift) | (high << (32 - shift));
}

std::uint32_t DelayLine::inputWord(std::uint64_t position) const {
    return in_ == nullptr ? fillWord_ : readWord(in_, inWords_, position);
}

std::uint32_t DelayLine::joinedWord(std::uint64_t position) const {
    if (position >= delay_) return inputWord(position - delay_);
    const std::uint64_t fromContents = delay_ - position;  // contents bits left from here
    std::uint32_t word = readWord(contents_.data(), contents_.size(), position);
    if (fromContents >= 32) return word;
    // The word straddles the seam. With delay 40 and position 32, 8 bits are left, so keep is 0xFF
    // and the upper 24 bits come from the first input word.
    const std::uint32_t keep = (1u << fromContents) - 1u;
    return (word & keep) | (inputWord(0) << fromContents);
}

void DelayLine::shift(const std::uint32_t *in, std::uint32_t bits, std::uint8_t fillBit, std::uint32_t *out) {
    in_ = in;
    inWords_ = (static_cast<std::uint64_t>(bits) + 31) / 32;
    fillWord_ = fillBit ? 0xFFFFFFFFu : 0u;
    const std::uint32_t outWords = static_cast<std::uint32_t>(inWords_);

    if (out != nullptr) {
        // Output is built in a separate buffer because `out` may be `in`, and the input is still
        // needed for the new contents.
        output_.resize(outWords);
        const std::uint32_t stuckWord = stuck == Stuck::AtOne ? 0xFFFFFFFFu : 0u;
        for (std::uint32_t j = 0; j < outWords; ++j) {
            if (stuck != Stuck::None) {
                output_[j] = stuckWord;
            } else if (!late) {
                output_[j] = joinedWord(32ull * j);
            } else {
                // One bit late: a stale one first, then the stream.
                const std::uint32_t previous = j == 0 ? 1u : joinedWord(32ull * j - 1) & 1u;
                output_[j] = (joinedWord(32ull * j) << 1) | previous;
            }
        }
    }
    // Must be done before anything is written to `out`. The old contents are read too: with delay
    // 40 and an 8-bit scan, 32 old bits stay and 8 new ones follow.
    std::vector<std::uint32_t> kept((delay_ + 31) / 32 + 1, 0);
    for (std::uint32_t j = 0; j * 32 < delay_; ++j) kept[j] = joinedWord(static_cast<std::uint64_t>(bits) + 32ull * j);
    contents_.swap(kept);
    if (out != nullptr && outWords > 0) {
        // Bits past the scan in the last word stay as they were.
        const unsigned tail = bits % 32;
        if (tail != 0) {
            const std::uint32_t mask = (1u << tail) - 1u;
            output_[outWords - 1] = (output_[outWords - 1] & mask) | (out[outWords - 1] & ~mask);
        }
        std::copy(output_.begin(), output_.end(), out);
    }
    in_ = nullptr;
}

}  // namespace morlo::test
