// The TAP state machine, the device chain, and the agreement of the chain's
// per-TCK and word-wide shifting.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "sim/bit_register.h"
#include "sim/tap_chain.h"

namespace morlo::sim {
namespace {

DeviceDescription device(uint32_t irLength, uint32_t capture = 0x1, bool idcode = false, uint32_t code = 0) {
    DeviceDescription d;
    d.irLength = irLength;
    d.irCapture = capture;
    d.hasIdcode = idcode;
    d.idcode = code;
    return d;
}

void walk(TapChain &chain, TapState to) {
    while (chain.state() != to) chain.clock(tmsToward(chain.state(), to), false);
}

// Shifts bits through the current Shift state one TCK at a time, ending in Exit1.
std::vector<uint32_t> shiftPerTck(TapChain &chain, const std::vector<uint32_t> &in, uint64_t count) {
    std::vector<uint32_t> out(wordsFor(count) + 1, 0);
    for (uint64_t i = 0; i < count; ++i) setBitAt(out.data(), i, chain.clock(i + 1 == count, bitAt(in.data(), i)));
    return out;
}

std::vector<uint32_t> shiftFast(TapChain &chain, const std::vector<uint32_t> &in, uint64_t count) {
    std::vector<uint32_t> out(wordsFor(count) + 1, 0);
    chain.shiftRun(in.data(), count, out.data());
    return out;
}

bool sameBits(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i)
        if (bitAt(a.data(), i) != bitAt(b.data(), i)) return false;
    return true;
}

TEST(TapStateMachine, FiveTmsOnesReachTestLogicResetFromEveryState) {
    for (unsigned code = 1; code <= TapStateCount; ++code) {
        TapState state = static_cast<TapState>(code);
        for (int i = 0; i < 5; ++i) state = nextTapState(state, true);
        EXPECT_EQ(state, TapState::TestLogicReset) << tapStateName(static_cast<TapState>(code));
    }
}

// The route of tmsToward is as short as a breadth-first search over the
// transition table says a route can be.
TEST(TapStateMachine, RoutesAreShortest) {
    for (unsigned from = 1; from <= TapStateCount; ++from) {
        std::vector<int> distance(TapStateCount + 1, -1);
        std::vector<TapState> queue = {static_cast<TapState>(from)};
        distance[from] = 0;
        for (std::size_t i = 0; i < queue.size(); ++i)
            for (bool tms : {false, true}) {
                const TapState next = nextTapState(queue[i], tms);
                if (distance[static_cast<unsigned>(next)] < 0) {
                    distance[static_cast<unsigned>(next)] = distance[static_cast<unsigned>(queue[i])] + 1;
                    queue.push_back(next);
                }
            }
        for (unsigned to = 1; to <= TapStateCount; ++to) {
            TapState state = static_cast<TapState>(from);
            int steps = 0;
            while (state != static_cast<TapState>(to) && steps < 16) {
                state = nextTapState(state, tmsToward(state, static_cast<TapState>(to)));
                ++steps;
            }
            EXPECT_EQ(steps, distance[to]) << from << " -> " << to;
        }
    }
}

TEST(TapChain, InstructionCaptureAndIdcodeAfterReset) {
    TapChain chain({device(4, 0x5), device(6, 0x1, true, 0x1234567F), device(3, 0x1)});
    walk(chain, TapState::ShiftIr);
    std::vector<uint32_t> ones(2, 0xFFFFFFFFu);
    const std::vector<uint32_t> out = shiftFast(chain, ones, 13);
    // Nearest TDO first: the 3-bit device, then the 6-bit, then the 4-bit one.
    EXPECT_EQ(out[0] & 0x1FFFu, 0x1u | (0x1u << 3) | (0x5u << 9));

    // The reset instruction: IDCODE on the device that has one, BYPASS elsewhere.
    walk(chain, TapState::TestLogicReset);
    walk(chain, TapState::ShiftDr);
    EXPECT_EQ(chain.pathLength(ScanPath::Data), 1u + 32u + 1u);
    std::vector<uint32_t> zeros(3, 0);
    const std::vector<uint32_t> dr = shiftFast(chain, zeros, 34);
    EXPECT_EQ(bitAt(dr.data(), 0), false);  // BYPASS captures 0
    uint32_t idcode = 0;
    for (int i = 0; i < 32; ++i) idcode |= uint32_t(bitAt(dr.data(), 1 + i)) << i;
    EXPECT_EQ(idcode, 0x1234567Fu);
}

TEST(TapChain, AllOnesInstructionSelectsBypass) {
    TapChain chain({device(5, 0x1, true, 0x3), device(5, 0x1, true, 0x5)});
    walk(chain, TapState::ShiftIr);
    std::vector<uint32_t> ones(2, 0xFFFFFFFFu);
    shiftFast(chain, ones, 10);
    walk(chain, TapState::RunTestIdle);
    EXPECT_TRUE(chain.inBypass(0));
    EXPECT_TRUE(chain.inBypass(1));
    EXPECT_EQ(chain.pathLength(ScanPath::Data), 2u);
}

// A stale BYPASS captures the bit it held at the last Update-DR, through
// Test-Logic-Reset and instruction updates; a sound one captures 0 whatever
// it held.
TEST(TapChain, AStaleBypassCapturesTheBitOfTheLastUpdate) {
    for (const bool stale : {false, true}) {
        DeviceDescription d = device(3);
        d.staleBypass = stale;
        TapChain chain({d});
        const auto captureAfter = [&](bool shifted) {
            walk(chain, TapState::ShiftDr);
            std::vector<uint32_t> in(1, shifted ? 1u : 0u);
            shiftFast(chain, in, 1);
            walk(chain, TapState::TestLogicReset);  // through Update-DR
            walk(chain, TapState::ShiftDr);
            return chain.tdo();
        };
        EXPECT_FALSE(captureAfter(false)) << "stale " << stale;
        EXPECT_EQ(captureAfter(true), stale);
        EXPECT_FALSE(captureAfter(false)) << "stale " << stale;
    }
}

// Random chains, random instructions and random runs of random length: the
// word-wide path must give the same bits out, the same end state and the
// same contents as the per-TCK path.
TEST(TapChain, WordWideRunsMatchPerTckShifting) {
    std::mt19937 random(20261222);
    for (int round = 0; round < 60; ++round) {
        std::vector<DeviceDescription> devices;
        const int count = 1 + static_cast<int>(random() % 6);
        for (int i = 0; i < count; ++i) {
            const uint32_t ir = 2 + random() % 40;
            const uint32_t capture = ((random() << 2) | 1u) & (ir < 32 ? (1u << ir) - 1u : 0xFFFFFFFFu);
            devices.push_back(device(ir, capture, random() % 2 == 0, random() | 1u));
        }
        TapChain slow(devices), fast(devices);
        for (int run = 0; run < 6; ++run) {
            const bool instruction = random() % 2 == 0;
            const uint64_t bits = 1 + random() % (run % 2 ? 40 : 3000);
            std::vector<uint32_t> in(wordsFor(bits) + 1);
            for (uint32_t &word : in) word = random();
            // Sometimes continue the scan from Pause instead of a new capture.
            const TapState shift = instruction ? TapState::ShiftIr : TapState::ShiftDr;
            walk(slow, shift);
            walk(fast, shift);
            const std::vector<uint32_t> a = shiftPerTck(slow, in, bits);
            const std::vector<uint32_t> b = shiftFast(fast, in, bits);
            ASSERT_TRUE(sameBits(a, b, bits)) << "round " << round << " run " << run;
            ASSERT_EQ(slow.state(), fast.state());
            const TapState rest = random() % 2 ? TapState::RunTestIdle
                                               : (instruction ? TapState::PauseIr : TapState::PauseDr);
            walk(slow, rest);
            walk(fast, rest);
            ASSERT_EQ(slow.pathLength(ScanPath::Data), fast.pathLength(ScanPath::Data));
        }
        // The contents left behind agree too: read them out of the Pause state.
        for (const TapState shift : {TapState::ShiftIr, TapState::ShiftDr}) {
            walk(slow, shift == TapState::ShiftIr ? TapState::PauseIr : TapState::PauseDr);
            walk(fast, shift == TapState::ShiftIr ? TapState::PauseIr : TapState::PauseDr);
            walk(slow, shift);
            walk(fast, shift);
            const uint64_t length = slow.pathLength(shift == TapState::ShiftIr ? ScanPath::Instruction
                                                                               : ScanPath::Data);
            std::vector<uint32_t> zeros(wordsFor(length) + 1, 0);
            ASSERT_TRUE(sameBits(shiftPerTck(slow, zeros, length), shiftFast(fast, zeros, length), length));
        }
    }
}

TEST(BitRegister, ShiftThroughKeepsTheLastBitsAndReturnsTheOldFirst) {
    BitRegister reg(5);
    reg.load(0x13);                       // 10011
    std::vector<uint32_t> in = {0x2, 0};  // 0, 1, 0
    std::vector<uint32_t> out(2, 0);
    reg.shiftThrough(in.data(), 3, out.data());
    EXPECT_EQ(out[0] & 0x7u, 0x3u);              // the old bits 0..2: 1, 1, 0
    EXPECT_EQ(reg.low32(), 0x2u | (0x2u << 2));  // old bits 3, 4 (0, 1) then 0, 1, 0
}

}  // namespace
}  // namespace morlo::sim
