// The expected adapter calls of the command-layer building blocks, in the
// recording adapter's compact text form, so that the long sequences of the
// mode and connect operations can be written step by step. Each block is
// checked call by call in command_layer_test.cpp.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace morlo::test {

using Calls = std::vector<std::string>;

inline Calls operator+(Calls left, const Calls &right) {
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

inline std::string text(const char *pattern, unsigned a, unsigned b = 0, unsigned c = 0) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, pattern, a, b, c);
    return buffer;
}

// setControlLevel (0, bits): pieces of 1024 into Pause-IR, the rest into Run-Test/Idle.
inline Calls flush(unsigned bits) {
    Calls calls;
    for (; bits > 1024; bits -= 1024) calls.push_back("ScanFill e1 r1 x1 s6 n1024 fill1");
    calls.push_back(text("ScanFill e1 r1 x1 s2 n%u fill1", bits));
    return calls;
}

// setControlLevel (n >= 1, bits).
inline Calls level(unsigned n, unsigned bits) {
    Calls calls{text("ScanFill e1 r1 x1 s5 n%u fill1", bits)};
    for (unsigned i = 1; i < n; ++i) calls.push_back("MoveTo x2 s5");
    calls.push_back("ScanFill e2 r2 x1 s2 n1 fill1");
    return calls;
}

inline Calls command(unsigned part1, unsigned part2, bool notify = false) {
    Calls calls = part1 == 0 ? Calls{"MoveTo x1 s5", "MoveTo x2 s5"}
                             : Calls{text("ScanFill e1 r2 x2 s5 n%u fill1", part1)};
    if (notify) calls.push_back(text("Dot7Notify 0x1000 0x%x", part1 << 8 | part2));
    calls.push_back(part2 == 0 ? std::string("MoveTo x1 s2") : text("ScanFill e1 r2 x1 s2 n%u fill1", part2));
    return calls;
}

inline Calls readBack(unsigned index) { return command(9, index) + Calls{"ScanInOut e1 r2 x1 s2 n32 f1 0xffffffff"}; }

inline Calls readBacks() {
    Calls calls;
    for (unsigned index = 0; index < 6; ++index) calls = calls + readBack(index);
    return calls;
}

inline Calls writeRegister(unsigned reg, unsigned value) {
    return {text("ScanOut e1 r2 x1 s2 n17 f1 0x%x", value << 9 | reg), "Settle"};
}

inline Calls readRegister(unsigned reg) { return {text("ScanInOut e1 r2 x1 s2 n17 f1 0x%x", 0x1FF00 | reg)}; }

// DTS identification: registers 0 to 9, then 7 again.
inline Calls identify() {
    Calls calls;
    for (unsigned reg = 0; reg < 10; ++reg) calls = calls + readRegister(reg);
    return calls + readRegister(7);
}

inline Calls linkDelayChange(int change) {
    return {"Synchronize", "GetLinkDelay", "AdjustLinkDelay " + std::to_string(change)};
}

}  // namespace morlo::test
