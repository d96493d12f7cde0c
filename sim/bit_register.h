// Bit strings of the board: shift registers, delay lines and the word-wide
// copy that moves long runs of bits without touching them one by one.
//
// Bit i of a string is bit (i mod 32) of word i / 32, the order of the
// library's scan buffers.
#pragma once

#include <cstdint>
#include <vector>

namespace morlo::sim {

// Copies count bits from src starting at bit srcPos to dst starting at bit
// dstPos, a word at a time. The two ranges must not overlap.
void copyBits(uint32_t *dst, uint64_t dstPos, const uint32_t *src, uint64_t srcPos, uint64_t count);

// Sets count bits of dst starting at bit dstPos to value.
void fillBits(uint32_t *dst, uint64_t dstPos, uint64_t count, bool value);

// The number of ones among the first count bits of bits.
uint64_t countOnes(const uint32_t *bits, uint64_t count);

// The position of the first one among bits from to count - 1, or count when
// there is none; a run of zeros is passed a word at a time.
uint64_t firstOne(const uint32_t *bits, uint64_t from, uint64_t count);

inline bool bitAt(const uint32_t *bits, uint64_t i) { return (bits[i >> 5] >> (i & 31)) & 1u; }
inline void setBitAt(uint32_t *bits, uint64_t i, bool value) {
    const uint32_t mask = 1u << (i & 31);
    bits[i >> 5] = value ? bits[i >> 5] | mask : bits[i >> 5] & ~mask;
}

inline uint64_t wordsFor(uint64_t bits) { return (bits + 31) / 32; }

// A shift register of a fixed length. Bit 0 is the bit nearest the output:
// every shift puts bit 0 out and the new bit in at the top.
class BitRegister {
public:
    BitRegister() = default;
    explicit BitRegister(uint32_t length) { resize(length); }

    void resize(uint32_t length);
    uint32_t length() const { return length_; }

    // Loads value into the low bits (up to 32 of them) and zeroes the rest.
    void load(uint32_t value);
    // The low 32 bits.
    uint32_t low32() const { return words_.empty() ? 0 : words_[0]; }
    bool allOnes() const;
    bool bit(uint32_t i) const { return bitAt(words_.data(), i); }
    const uint32_t *words() const { return words_.data(); }
    uint32_t *words() { return words_.data(); }

    // One shift: returns the bit that leaves, takes in at the top.
    bool shiftOne(bool in);

    // count shifts at once: out receives the count bits that leave (the old
    // contents first, then the first bits of in), the register keeps the last
    // length bits of its contents followed by in. out may be null; in and out
    // must not overlap.
    void shiftThrough(const uint32_t *in, uint64_t count, uint32_t *out);

private:
    std::vector<uint32_t> words_;
    uint32_t length_ = 0;
};

}  // namespace morlo::sim
