// A small MPSSE chip for the wire's unit tests: it runs each exchange's
// command bytes on a TapChain one TCK at a time, written from the chip's
// rules rather than from the wire's encoder, and can be told to spoil one
// reply or fail an exchange.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ftdi/ftdi_wire.h"
#include "sim/tap_chain.h"

namespace morlo::ftdi {

struct FakeChipLog {
    std::vector<std::vector<uint8_t>> writes;  // every exchange's commands
    uint16_t divisor = 0xFFFF;                 // the last 0x86 setting
    bool divideBy5 = false;
    bool adaptive = false;
    bool loopback = true;  // a chip out of reset may loop back; the wire must turn it off
};

enum class ReplyFault { None, DropLastData, StrayByte, ShortByTwo };

class FakeMpsseChip final : public MpsseLink {
public:
    FakeMpsseChip(sim::TapChain &chain, FakeChipLog &log) : chain_(chain), log_(log) {}

    // Exchange number n (from 1) answers fault, or fails with code.
    void spoil(uint32_t n, ReplyFault fault) { spoilAt_ = n, fault_ = fault; }
    void failAt(uint32_t n, int32_t code) { failAt_ = n, failCode_ = code; }

    int32_t exchange(const uint8_t *commands, std::size_t size, std::size_t expected, std::vector<uint8_t> *reply,
                     std::string *what) override;

private:
    void run(const uint8_t *commands, std::size_t size, std::vector<uint8_t> *reply);

    sim::TapChain &chain_;
    FakeChipLog &log_;
    uint32_t count_ = 0;
    uint32_t spoilAt_ = 0;
    ReplyFault fault_ = ReplyFault::None;
    uint32_t failAt_ = 0;
    int32_t failCode_ = 0;
};

}  // namespace morlo::ftdi
