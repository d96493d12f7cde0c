// Requests to the simulated board's adapter table, built the way the
// library's command layer builds them, for the board's own tests.
#pragma once

#include <cstdint>
#include <vector>

#include "morlo/morlo.h"
#include "sim/scan_controller.h"

namespace morlo::sim::test {

class BoardRequests {
public:
    // Keeps a reference and a pointer into the board, which must outlive this object.
    explicit BoardRequests(ScanController &board) : a(*board.adapter()), c(board.context()) {}

    int32_t move(uint32_t exitPath, uint32_t endState) {
        ScanRecord r{};
        r.exitPath = exitPath;
        r.endState = endState;
        return a.MoveTo(c, &r, nullptr, 1);
    }
    // The length travels in the descriptor's bitCount, while the record's own count is fixed at 1
    // and word7 is changed from the common 4 to 1.
    int32_t fill(uint32_t entry, uint32_t reg, uint32_t exitPath, uint32_t endState, uint32_t bits, uint8_t bit) {
        ScanRecord r = scanRecord(entry, reg, exitPath, endState, 1);
        r.word7 = 1;
        FillDescriptor f{};
        f.segments = 1;
        f.bitCount = bits;
        f.fillBit = bit;
        return a.ScanFill(c, &r, &f);
    }
    int32_t shiftOut(uint32_t entry, uint32_t reg, uint32_t endState, uint32_t bits, const uint32_t *out) {
        ScanRecord r = scanRecord(entry, reg, MRL_EXIT_SHORTEST, endState, bits);
        DataDescriptor d{1, MRL_DATA_WORD_ARRAY, 0, out, nullptr};
        return a.ScanOut(c, &r, &d);
    }
    int32_t shiftInOut(uint32_t entry, uint32_t reg, uint32_t endState, uint32_t bits, const uint32_t *out,
                       uint32_t *in) {
        ScanRecord r = scanRecord(entry, reg, MRL_EXIT_SHORTEST, endState, bits);
        DataDescriptor d{1, MRL_DATA_WORD_ARRAY, 0, out, in};
        return a.ScanInOut(c, &r, &d);
    }

    // IEEE 1149.7 sequences.
    void setControlLevel(uint32_t level, uint32_t flushBits) {
        // Level 0 needs no zero-bit scans, so one instruction scan of ones ending in Run-Test/Idle
        // is enough.
        if (level == 0) {
            fill(MRL_ENTRY_FROM_CURRENT, MRL_REGISTER_INSTRUCTION, MRL_EXIT_SHORTEST, MRL_TAP_RUN_TEST_IDLE, flushBits,
                 1);
            return;
        }
        fill(MRL_ENTRY_FROM_CURRENT, MRL_REGISTER_INSTRUCTION, MRL_EXIT_SHORTEST, MRL_TAP_PAUSE_DR, flushBits, 1);
        // A zero-bit scan passes Capture-DR and Update-DR without Shift-DR. The fill above has
        // already captured for the first one, and each move completes one and opens the next. For
        // level 2 there is one move here, and the entry through Update-DR below completes the
        // second scan; its one-bit shift then locks the level.
        for (uint32_t i = 1; i < level; ++i) move(MRL_EXIT_VIA_UPDATE_DR, MRL_TAP_PAUSE_DR);
        fill(MRL_ENTRY_VIA_UPDATE_DR, MRL_REGISTER_DATA, MRL_EXIT_SHORTEST, MRL_TAP_RUN_TEST_IDLE, 1, 1);
    }
    void command(uint8_t part1, uint8_t part2) {
        // A command part is sent as the number of bits shifted, so 0 must be a zero-bit scan. Both
        // branches pass Update-DR and wait in Pause-DR with the second scan already captured.
        if (part1 == 0) {
            move(MRL_EXIT_SHORTEST, MRL_TAP_PAUSE_DR);
            move(MRL_EXIT_VIA_UPDATE_DR, MRL_TAP_PAUSE_DR);
        } else {
            fill(MRL_ENTRY_FROM_CURRENT, MRL_REGISTER_DATA, MRL_EXIT_VIA_UPDATE_DR, MRL_TAP_PAUSE_DR, part1, 1);
        }
        // Leaving Pause-DR for Run-Test/Idle passes Update-DR, which completes the second part
        // even when nothing is shifted.
        if (part2 == 0)
            move(MRL_EXIT_SHORTEST, MRL_TAP_RUN_TEST_IDLE);
        else
            fill(MRL_ENTRY_FROM_CURRENT, MRL_REGISTER_DATA, MRL_EXIT_SHORTEST, MRL_TAP_RUN_TEST_IDLE, part2, 1);
    }
    // The 32-bit data scan must follow the command directly, as it collects what the command
    // selected.
    uint32_t readBack(uint8_t index) {
        command(9, index);
        uint32_t out = 0xFFFFFFFFu, in = 0;
        shiftInOut(MRL_ENTRY_FROM_CURRENT, MRL_REGISTER_DATA, MRL_TAP_RUN_TEST_IDLE, 32, &out, &in);
        return in;
    }
    // The word has the register in bits 0 to 7, a 0 in bit 8 for a write and the value in bits 9
    // to 16. Register 0x04 with value 0x21 gives 0x4204.
    void writeDts(uint8_t reg, uint8_t value) {
        const uint32_t word = static_cast<uint32_t>(value) << 9 | reg;
        shiftOut(MRL_ENTRY_FROM_CURRENT, MRL_REGISTER_DATA, MRL_TAP_RUN_TEST_IDLE, 17, &word);
    }
    // Bit 8 is 1 for a read and the value bits are sent as ones. The answer comes back in bits 9
    // to 16 of the same scan, hence the shift by 9.
    uint8_t readDts(uint8_t reg) {
        const uint32_t word = 0x1FF00u | reg;
        uint32_t in = 0;
        shiftInOut(MRL_ENTRY_FROM_CURRENT, MRL_REGISTER_DATA, MRL_TAP_RUN_TEST_IDLE, 17, &word, &in);
        return static_cast<uint8_t>(in >> 9);
    }

    ScanAdapter &a;
    void *c;

private:
    static ScanRecord scanRecord(uint32_t entry, uint32_t reg, uint32_t exitPath, uint32_t endState, uint32_t bits) {
        ScanRecord r{};
        r.entry = entry;
        r.registerId = reg;
        r.exitPath = exitPath;
        r.endState = endState;
        r.word4 = 2;
        r.word5 = 4;
        r.word7 = 4;
        r.bitCount = bits;
        return r;
    }
};

}  // namespace morlo::sim::test
