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

TEST(BitStrings, TheFirstOneIsFoundFromAnyPositionAndNeverBeyondTheCount) {
    std::mt19937 random(11);
    for (const uint64_t count : Lengths) {
        for (int ones : {0, 1, 3}) {  // zeros but for a few ones, and ones beyond the last bit
            std::vector<uint32_t> bits(wordsFor(count) + 1, 0);
            for (int k = 0; k < ones && count > 0; ++k) setBitAt(bits.data(), random() % count, true);
            setBitAt(bits.data(), count, true);
            for (uint64_t from = 0; from <= count; from += from < 70 ? 1 : 37) {
                uint64_t expected = from;
                while (expected < count && !bitAt(bits.data(), expected)) ++expected;
                ASSERT_EQ(firstOne(bits.data(), from, count), expected) << count << " bits from " << from;
            }
        }
    }
}

}  // namespace
}  // namespace morlo::sim
