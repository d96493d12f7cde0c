/*
 * Simulates an FTDI MPSSE engine in memory, in front of a simulated scan chain. Each exchange logs
 * its command bytes, then run walks them opcode by opcode, clocking the chain and collecting the
 * bytes read, while clock and loopback settings go to the log. A test can make one chosen exchange
 * fail outright or have its reply damaged.
 */
#include "fake_mpsse_chip.h"

namespace morlo::ftdi {

int32_t FakeMpsseChip::exchange(const uint8_t *commands, std::size_t size, std::size_t, std::vector<uint8_t> *reply,
                                std::string *what) {
    ++count_;
    log_.writes.emplace_back(commands, commands + size);
    // Counting starts at 1. A failed exchange is logged but never run, so the chain does not move
    // and the reply is untouched.
    if (count_ == failAt_) {
        *what = "the fake chip failed exchange " + std::to_string(count_);
        return failCode_;
    }
    std::vector<uint8_t> answer;
    run(commands, size, &answer);
    // The commands have already run, so only the reply is damaged; the chain has moved in full.
    if (count_ == spoilAt_) {
        switch (fault_) {
        case ReplyFault::None: break;
        case ReplyFault::DropLastData: answer.erase(answer.end() - 3); break;  // the byte before the echo
        case ReplyFault::StrayByte: answer.insert(answer.begin(), 0x5A); break;
        case ReplyFault::ShortByTwo: answer.resize(answer.size() - 2); break;
        }
    }
    reply->insert(reply->end(), answer.begin(), answer.end());
    return 0;
}

void FakeMpsseChip::run(const uint8_t *c, std::size_t size, std::vector<uint8_t> *reply) {
    for (std::size_t i = 0; i < size;) {
        const uint8_t op = c[i++];
        const bool reads = (op & 0x20) != 0;
        switch (op) {
        case 0x19:
        case 0x39: {  // bytes, LSB first
            // The length is sent low byte first and less one: FF 01 means 0x01FF + 1 = 512 bytes.
            const uint32_t length = (c[i] | c[i + 1] << 8) + 1u;
            i += 2;
            for (uint32_t n = 0; n < length; ++n, ++i) {
                uint8_t in = 0;
                for (int bit = 0; bit < 8; ++bit) in |= chain_.clock(false, (c[i] >> bit) & 1) << bit;
                if (reads) reply->push_back(in);
            }
            break;
        }
        case 0x1B:
        case 0x3B:
        case 0x4B:
        case 0x6B: {  // bits, or TMS with TDI from bit 7; a read fills the top of a byte
            const int length = c[i] + 1;
            const uint8_t data = c[i + 1];
            i += 2;
            const bool tms = (op & 0x40) != 0;
            // Bits enter at the top and shift down: reading 1, 0, 1 gives 0x80, 0x40, 0xA0.
            uint8_t in = 0;
            for (int bit = 0; bit < length; ++bit) {
                const bool tdo = tms ? chain_.clock((data >> bit) & 1, (data >> 7) & 1)
                                     : chain_.clock(false, (data >> bit) & 1);
                in = static_cast<uint8_t>((in >> 1) | (tdo ? 0x80 : 0));
            }
            if (reads) reply->push_back(in);
            break;
        }
        case 0x80:
        case 0x82: i += 2; break;
        case 0x86:
            log_.divisor = static_cast<uint16_t>(c[i] | c[i + 1] << 8);
            i += 2;
            break;
        case 0x84:
        case 0x85: log_.loopback = op == 0x84; break;
        case 0x8A:
        case 0x8B: log_.divideBy5 = op == 0x8B; break;
        case 0x96:
        case 0x97: log_.adaptive = op == 0x96; break;
        case 0x87:
        case 0x8D: break;
        // An unknown opcode is echoed after 0xFA, and the next byte is taken as a new opcode.
        default: reply->push_back(0xFA); reply->push_back(op);
        }
    }
}

}  // namespace morlo::ftdi
