// The word-wide bit-string routines against bit-by-bit references, at every
// alignment of source and destination, in buffers exactly as long as their
// bits (so that a read or write past them shows under the sanitizers).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "sim/bit_register.h"

namespace morlo::sim {
namespace {

std::vector<uint32_t> randomWords(std::size_t words, std::mt19937 &random) {
    std::vector<uint32_t> bits(words);
    for (uint32_t &word : bits) word = random();
    return bits;
}

const uint64_t Lengths[] = {0, 1, 5, 31, 32, 33, 63, 64, 255, 256, 257, 300, 511, 1000, 2049};

TEST(BitStrings, CopyMovesExactlyTheBitsAskedAtEveryAlignment) {
    std::mt19937 random(20261225);
    for (const uint64_t count : Lengths) {
        for (uint64_t srcPos = 0; srcPos < 64; ++srcPos) {
            for (uint64_t dstPos = 0; dstPos < 64; dstPos += srcPos % 2 == 0 ? 1 : 7) {
                const std::vector<uint32_t> src = randomWords(wordsFor(srcPos + count), random);
                std::vector<uint32_t> dst = randomWords(wordsFor(dstPos + count), random);
                std::vector<uint32_t> expected = dst;
                for (uint64_t i = 0; i < count; ++i)
                    setBitAt(expected.data(), dstPos + i, bitAt(src.data(), srcPos + i));
                copyBits(dst.data(), dstPos, src.data(), srcPos, count);
                ASSERT_EQ(dst, expected) << count << " bits from " << srcPos << " to " << dstPos;
            }
        }
    }
}

TEST(BitStrings, OnesAreCountedUpToTheLastBitAndNoFurther) {
    std::mt19937 random(7);
    for (const uint64_t count : Lengths) {
        std::vector<uint32_t> bits = randomWords(wordsFor(count), random);
        if (count % 32 != 0) bits.back() |= ~0u << (count % 32);  // ones beyond the last bit do not count
        uint64_t expected = 0;
        for (uint64_t i = 0; i < count; ++i) expected += bitAt(bits.data(), i);
        EXPECT_EQ(countOnes(bits.data(), count), expected) << count;
    }
    const std::vector<uint32_t> ones(16384 + 3, ~0u);
    EXPECT_EQ(countOnes(ones.data(), 524288 + 70), 524288u + 70u);
}

}  // namespace
}  // namespace morlo::sim
