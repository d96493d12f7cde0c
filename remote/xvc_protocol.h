// The XVC protocol (version 1.0): a JTAG host asks a server over a TCP stream
// to shift vectors of TMS and TDI and answers the TDO they gave. Three
// commands, each answered in one reply:
//
//   getinfo:                       -> "xvcServer_v1.0:<N>\n", N the bytes one
//                                     shift's TMS and TDI vectors may take together
//   settck:<period>                -> the period (ns) now in force, 4 bytes
//   shift:<bits><TMS bytes><TDI bytes> -> the TDO bytes
//
// Numbers are 32-bit little-endian; a vector of n bits takes ceil(n / 8)
// bytes, bit 0 of byte 0 first, and the TDO of cycle i is the bit captured
// before its rising edge. There are no reset lines: five TMS ones reset a
// TAP. Servers of version 1.1 add memory commands a JTAG chain does not need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace morlo::remote {

constexpr uint16_t XvcDefaultPort = 2542;
constexpr std::string_view XvcGetInfo = "getinfo:";
constexpr std::string_view XvcSetTck = "settck:";
constexpr std::string_view XvcShift = "shift:";
constexpr std::string_view XvcInfoPrefix = "xvcServer_v1.";
// What morlo's server offers: 2048 bytes, so 8192-bit shifts.
constexpr uint32_t XvcServedVectorBytes = 2048;

constexpr std::size_t xvcVectorBytes(uint64_t bits) { return static_cast<std::size_t>((bits + 7) / 8); }

inline void putLe32(uint8_t *bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}
inline uint32_t getLe32(const uint8_t *bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// "xvcServer_v1.0:2048\n" for N bytes.
std::string xvcInfoAnswer(uint32_t vectorBytes);

// Reads a getinfo: answer without its '\n'; the N it offers, or false with
// what is wrong with it (N must be a number of at least 2 that fits 32 bits).
bool parseXvcInfo(std::string_view answer, uint32_t *vectorBytes, std::string *error);

// Bits [at, at + count) of a bit string (bit i of word i / 32) as vector
// bytes, and vector bytes back into a bit string from bit at.
void bitsToVector(const uint32_t *bits, uint64_t at, uint64_t count, uint8_t *bytes);
void vectorToBits(const uint8_t *bytes, uint64_t count, uint32_t *bits, uint64_t at);

// The clock of a period of ns nanoseconds, and the period in ns (at least 1)
// of the fastest clock at or below hz.
inline double xvcPeriodHz(uint32_t ns) { return 1e9 / static_cast<double>(ns); }
uint32_t xvcPeriodAtOrBelow(double hz);

// The bytes of a command that is not understood, for a message: "'mrd:' (6D 72 64 3A)".
std::string describeXvcBytes(const uint8_t *bytes, std::size_t size);

}  // namespace morlo::remote
