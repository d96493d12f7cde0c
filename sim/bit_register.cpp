#include "sim/bit_register.h"

#include <cstring>

namespace morlo::sim {
namespace {

// Pairs of words handled as one, as wide as the processor's vector registers
// allow (the compiler splits wider ones).
typedef uint64_t WideBits __attribute__((vector_size(32)));
constexpr uint64_t WideWords = sizeof(WideBits) / sizeof(uint32_t);

// n bits (1 to 32) of src from bit pos, in the low bits of the result.
inline uint32_t readBits(const uint32_t *src, uint64_t pos, unsigned n) {
    const uint64_t word = pos >> 5;
    const unsigned shift = pos & 31;
    uint64_t value = src[word] >> shift;
    if (shift + n > 32) value |= static_cast<uint64_t>(src[word + 1]) << (32 - shift);
    return n == 32 ? static_cast<uint32_t>(value) : static_cast<uint32_t>(value) & ((1u << n) - 1u);
}

// Writes the low n bits (1 to 32) of value into dst at bit pos, within one word.
inline void writeWithinWord(uint32_t *dst, uint64_t pos, unsigned n, uint32_t value) {
    const unsigned shift = pos & 31;
    const uint32_t mask = (n == 32 ? 0xFFFFFFFFu : ((1u << n) - 1u)) << shift;
    uint32_t &word = dst[pos >> 5];
    word = (word & ~mask) | ((value << shift) & mask);
}

// Ones of whole words. A long capture is counted at the speed of the
// processor's population count where it has one (chosen at run time: the
// build targets processors without it too); elsewhere bit-parallel sums.
uint64_t onesPortable(const uint32_t *words, uint64_t count) {
    uint64_t total = 0;
    for (uint64_t i = 0; i < count; ++i) {
        uint32_t x = words[i];
        x = x - ((x >> 1) & 0x55555555u);
        x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
        x = (x + (x >> 4)) & 0x0F0F0F0Fu;
        total += (x * 0x01010101u) >> 24;
    }
    return total;
}

#if defined(__GNUC__) && defined(__x86_64__)
__attribute__((target("popcnt"))) uint64_t onesByInstruction(const uint32_t *words, uint64_t count) {
    uint64_t total = 0;
    uint64_t i = 0;
    for (; i + 2 <= count; i += 2) {
        uint64_t pair;
        std::memcpy(&pair, words + i, sizeof pair);
        total += static_cast<uint64_t>(__builtin_popcountll(pair));
    }
    if (i < count) total += static_cast<uint64_t>(__builtin_popcount(words[i]));
    return total;
}

uint64_t onesOfWords(const uint32_t *words, uint64_t count) {
    static const bool instruction = __builtin_cpu_supports("popcnt");
    return instruction ? onesByInstruction(words, count) : onesPortable(words, count);
}
#else
uint64_t onesOfWords(const uint32_t *words, uint64_t count) { return onesPortable(words, count); }
#endif

}  // namespace

uint64_t countOnes(const uint32_t *bits, uint64_t count) {
    const uint64_t whole = count / 32;
    uint64_t total = onesOfWords(bits, whole);
    if (const unsigned tail = static_cast<unsigned>(count % 32)) {
        const uint32_t last = bits[whole] & ((1u << tail) - 1u);
        total += onesPortable(&last, 1);
    }
    return total;
}

uint64_t firstOne(const uint32_t *bits, uint64_t from, uint64_t count) {
    for (uint64_t i = from; i < count; i = (i | 31) + 1) {
        if (const uint32_t rest = bits[i >> 5] >> (i & 31)) {
            const uint64_t at = i + static_cast<uint64_t>(__builtin_ctz(rest));
            return at < count ? at : count;
        }
    }
    return count;
}

void copyBits(uint32_t *dst, uint64_t dstPos, const uint32_t *src, uint64_t srcPos, uint64_t count) {
    // Head: up to the next word boundary of dst.
    const unsigned head = static_cast<unsigned>((32 - (dstPos & 31)) & 31);
    if (head != 0) {
        const unsigned n = count < head ? static_cast<unsigned>(count) : head;
        if (n == 0) return;
        writeWithinWord(dst, dstPos, n, readBits(src, srcPos, n));
        dstPos += n;
        srcPos += n;
        count -= n;
    }
    // Whole words of dst.
    uint32_t *out = dst + (dstPos >> 5);
    const uint64_t whole = count >> 5;
    const uint32_t *in = src + (srcPos >> 5);
    if ((srcPos & 31) == 0) {
        if (whole != 0) std::memcpy(out, in, whole * sizeof(uint32_t));
    } else {
        // Each pair of words out is the pair at in + i shifted down, its top
        // filled from the pair at in + i + 1 (the word both hold lands on the
        // same bits twice), several pairs at once. No word of src is read
        // that holds none of the bits.
        const unsigned shift = srcPos & 31;
        uint64_t i = 0;
        for (; i + WideWords <= whole; i += WideWords) {
            WideBits low, high;
            std::memcpy(&low, in + i, sizeof low);
            std::memcpy(&high, in + i + 1, sizeof high);
            const WideBits joined = (low >> shift) | (high << (32 - shift));
            std::memcpy(out + i, &joined, sizeof joined);
        }
        for (; i < whole; ++i) out[i] = (in[i] >> shift) | (in[i + 1] << (32 - shift));
    }
    dstPos += whole * 32;
    srcPos += whole * 32;
    count -= whole * 32;
    // Tail.
    if (count != 0)
        writeWithinWord(dst, dstPos, static_cast<unsigned>(count), readBits(src, srcPos, static_cast<unsigned>(count)));
}

void fillBits(uint32_t *dst, uint64_t dstPos, uint64_t count, bool value) {
    const uint32_t pattern = value ? 0xFFFFFFFFu : 0u;
    while (count != 0 && (dstPos & 31) != 0) {
        const unsigned n = static_cast<unsigned>(count < 32 - (dstPos & 31) ? count : 32 - (dstPos & 31));
        writeWithinWord(dst, dstPos, n, pattern);
        dstPos += n;
        count -= n;
    }
    uint32_t *out = dst + (dstPos >> 5);
    for (uint64_t i = 0; i < count >> 5; ++i) out[i] = pattern;
    dstPos += (count >> 5) * 32;
    count &= 31;
    if (count != 0) writeWithinWord(dst, dstPos, static_cast<unsigned>(count), pattern);
}

void BitRegister::resize(uint32_t length) {
    length_ = length;
    // One spare word lets the word-wide copies read one word past the last bit.
    words_.assign(wordsFor(length) + 1, 0);
}

void BitRegister::load(uint32_t value) {
    for (uint32_t &word : words_) word = 0;
    if (length_ == 0) return;
    words_[0] = length_ < 32 ? value & ((1u << length_) - 1u) : value;
}

bool BitRegister::allOnes() const {
    for (uint32_t i = 0; i < length_; ++i)
        if (!bit(i)) return false;
    return true;
}

bool BitRegister::shiftOne(bool in) {
    if (length_ == 0) return in;
    const bool out = words_[0] & 1u;
    const uint64_t count = wordsFor(length_);
    for (uint64_t i = 0; i + 1 < count; ++i) words_[i] = (words_[i] >> 1) | (words_[i + 1] << 31);
    words_[count - 1] >>= 1;
    setBitAt(words_.data(), length_ - 1, in);
    return out;
}

void BitRegister::shiftThrough(const uint32_t *in, uint64_t count, uint32_t *out) {
    if (count == 0) return;
    // The stream is the contents followed by in; out takes its first count
    // bits and the register its next length bits.
    const uint64_t length = length_;
    if (out != nullptr) {
        const uint64_t fromContents = count < length ? count : length;
        copyBits(out, 0, words_.data(), 0, fromContents);
        if (count > length) copyBits(out, length, in, 0, count - length);
    }
    if (length == 0) return;
    if (count < length) {
        std::vector<uint32_t> kept(words_.size(), 0);
        copyBits(kept.data(), 0, words_.data(), count, length - count);
        copyBits(kept.data(), length - count, in, 0, count);
        words_.swap(kept);
    } else {
        copyBits(words_.data(), 0, in, count - length, length);
    }
}

}  // namespace morlo::sim
