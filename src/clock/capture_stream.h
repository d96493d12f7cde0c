// The captured bits of a scan, read as one stream: bit i is bit (i mod 32)
// of word i / 32. Both the path-length locator and the data test's window
// compare read it a word at a time.
#pragma once

#include <cstdint>

namespace morlo {

class CaptureStream {
public:
    CaptureStream(const std::uint32_t *words, std::uint32_t wordCount) : words_(words), wordCount_(wordCount) {}

    std::uint32_t wordCount() const { return wordCount_; }
    std::uint32_t word(std::uint32_t index) const { return words_[index]; }

    // The number of leading words equal to `fill` (all ones or all zeros).
    std::uint32_t leadingWordsEqualTo(std::uint32_t fill) const {
        std::uint32_t count = 0;
        while (count < wordCount_ && words_[count] == fill) ++count;
        return count;
    }

    // The 32 stream bits starting at bit `start`; the caller keeps
    // start + 32 within the stream.
    std::uint32_t windowAt(std::uint32_t start) const {
        const std::uint32_t index = start / 32, shift = start % 32;
        if (shift == 0) return words_[index];
        return (words_[index] >> shift) | (words_[index + 1] << (32 - shift));
    }

    // Whether every window starting at `first`, first + 32, ... while the
    // window fits into `bits` equals `expected`, and whether every one of
    // them was all zeros or all ones.
    void compareWindows(std::uint32_t first, std::uint32_t bits, std::uint32_t expected, bool *mismatch,
                        bool *constant) const {
        bool differs = false, onlyConstant = true;
        for (std::uint64_t start = first; start + 32 <= bits; start += 32) {
            const std::uint32_t window = windowAt(static_cast<std::uint32_t>(start));
            differs |= window != expected;
            onlyConstant &= window == 0 || window == 0xFFFFFFFFu;
        }
        *mismatch = differs;
        *constant = onlyConstant;
    }

private:
    const std::uint32_t *words_;
    std::uint32_t wordCount_;
};

// The number of significant bits of a word: the smallest p with w >> p == 0.
inline std::uint32_t significantBits(std::uint32_t word) {
    return word == 0 ? 0 : 32u - static_cast<std::uint32_t>(__builtin_clz(word));
}

}  // namespace morlo
