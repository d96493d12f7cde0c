/*
 * Converts between what XVC puts on the stream and what the program works with: the getinfo:
 * answer and a number, byte vectors and word-packed bit strings, a clock rate and a period in
 * nanoseconds. The functions share no state, so they can be called in any order. Parsing reports a
 * bad answer through its return value and error text, quoting the bytes as describeXvcBytes
 * renders them.
 */
#include "remote/xvc_protocol.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "sim/bit_register.h"

namespace morlo::remote {
namespace {

// Vectors move through a word buffer of this many bits at a time.
constexpr uint64_t ChunkBits = 2048;
constexpr uint64_t ChunkWords = ChunkBits / 32;

}  // namespace

std::string xvcInfoAnswer(uint32_t vectorBytes) {
    return std::string(XvcInfoPrefix) + "0:" + std::to_string(vectorBytes) + "\n";
}

bool parseXvcInfo(std::string_view answer, uint32_t *vectorBytes, std::string *error) {
    const std::string shown = describeXvcBytes(reinterpret_cast<const uint8_t *>(answer.data()), answer.size());
    // "xvcServer_v1.<minor>:<N>"
    const std::size_t colon = answer.find(':');
    // The prefix holds no colon, so once it matches, a colon right at its end means the minor
    // version is empty.
    if (answer.substr(0, XvcInfoPrefix.size()) != XvcInfoPrefix || colon == std::string_view::npos ||
        colon == XvcInfoPrefix.size()) {
        *error = "the answer to getinfo: is " + shown + ", not xvcServer_v1.<minor>:<N>";
        return false;
    }
    const std::string_view digits = answer.substr(colon + 1);
    uint64_t value = 0;
    // Ten digits at most keep the sum below far from overflowing 64 bits; the 32-bit limit is
    // checked afterwards.
    if (digits.empty() || digits.size() > 10 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        *error = "the answer to getinfo: is " + shown + ": its vector size is not a 32-bit number";
        return false;
    }
    for (char c : digits) value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > 0xFFFFFFFFull) {
        *error = "the answer to getinfo: is " + shown + ": its vector size is not a 32-bit number";
        return false;
    }
    if (value < 2) {
        *error = "the answer to getinfo: is " + shown + ": a vector size of " + std::to_string(value) +
                 " bytes leaves no room for one bit of TMS and TDI";
        return false;
    }
    *vectorBytes = static_cast<uint32_t>(value);
    return true;
}

void bitsToVector(const uint32_t *bits, uint64_t at, uint64_t count, uint8_t *bytes) {
    uint32_t words[ChunkWords + 1];
    for (uint64_t done = 0; done < count; done += ChunkBits) {
        const uint64_t n = std::min(ChunkBits, count - done);
        // The copy fills n bits only, so this clears the padding: with n = 10, the top six bits of
        // the second byte go out as 0.
        words[sim::wordsFor(n) - 1] = 0;
        sim::copyBits(words, 0, bits, at + done, n);
        const std::size_t size = xvcVectorBytes(n);
        // A full chunk is exactly 256 bytes, so only the last one can end in a partial byte and
        // the vector has no gaps.
        for (std::size_t i = 0; i < size; ++i) *bytes++ = static_cast<uint8_t>(words[i / 4] >> (8 * (i % 4)));
    }
}

void vectorToBits(const uint8_t *bytes, uint64_t count, uint32_t *bits, uint64_t at) {
    uint32_t words[ChunkWords + 1];
    for (uint64_t done = 0; done < count; done += ChunkBits) {
        const uint64_t n = std::min(ChunkBits, count - done);
        const std::size_t size = xvcVectorBytes(n);
        // The bytes are ORed in, so the words must start at zero.
        std::fill(words, words + sim::wordsFor(n), 0u);
        for (std::size_t i = 0; i < size; ++i) words[i / 4] |= static_cast<uint32_t>(*bytes++) << (8 * (i % 4));
        sim::copyBits(bits, at + done, words, 0, n);
    }
}

// Rounds the period up, since a longer period is a slower clock: 30 MHz is 33.33 ns and gives 34.
// The small subtraction keeps a quotient a hair above a whole number from gaining a nanosecond.
uint32_t xvcPeriodAtOrBelow(double hz) {
    // Written as a negation so that NaN also gets the longest period.
    if (!(hz > 0)) return 0xFFFFFFFFu;
    const double ns = std::ceil(1e9 / hz - 1e-9);
    // Tested before the cast, which is undefined for a double beyond the 32-bit range.
    if (ns >= 4294967295.0) return 0xFFFFFFFFu;
    return std::max<uint32_t>(1, static_cast<uint32_t>(ns));
}

std::string describeXvcBytes(const uint8_t *bytes, std::size_t size) {
    std::string text, hex;
    for (std::size_t i = 0; i < size; ++i) {
        const uint8_t byte = bytes[i];
        text += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
        char two[4];
        std::snprintf(two, sizeof two, "%02X", byte);
        hex += (i > 0 ? " " : "") + std::string(two);
    }
    return "'" + text + "' (" + hex + ")";
}

}  // namespace morlo::remote
