/*
 * Builds two-part commands from the lengths of completed data scans and applies them to the
 * settings, the scan format or a pending read-back. onScan() pairs the parts, apply() carries out
 * the pair, and the scan after a read-back request only clears the pending state.
 */
#include "sim/dot7_target.h"

namespace morlo::sim {
namespace {

constexpr uint8_t CommandFormat = 3;
constexpr uint8_t CommandReadBack = 9;

// The format number of a format command's code, 0 for an unknown code.
uint32_t formatOfCode(uint8_t code) {
    if (code <= 3) return code + 1u;                // JScan0..JScan3
    if (code == 16) return 5;                       // MScan
    // Codes 8 to 15 become 6 to 13, leaving 5 for MScan.
    if (code >= 8 && code <= 15) return code - 2u;  // OScan0..OScan7
    return 0;
}

}  // namespace

Dot7Target::Dot7Target(bool readBackBit25, bool readBackBit26) : bit25_(readBackBit25), bit26_(readBackBit26) {}

void Dot7Target::onScan(uint64_t bits) {
    // Tested first, so that the scan carrying the answer is never taken as a part, whatever its
    // length.
    if (readBackPending_) {
        readBackPending_ = false;
        return;
    }
    if (bits > 255) {
        havePart1_ = false;
        return;
    }
    if (!havePart1_) {
        part1_ = static_cast<uint8_t>(bits);
        havePart1_ = true;
        return;
    }
    havePart1_ = false;
    // Scans of 3 and then 9 bits give command (3, 9), which selects format 7, OScan1.
    apply(part1_, static_cast<uint8_t>(bits));
}

// Settings and format survive leaving the level.
void Dot7Target::leaveLevel() {
    havePart1_ = false;
    readBackPending_ = false;
}

uint32_t Dot7Target::readBack(uint8_t index) const {
    // After command (3, 9), index 3 reads 0x00030009.
    uint32_t value = (static_cast<uint32_t>(index) << 16) | settings_[index];
    if (index == 2) value |= (bit25_ ? 1u << 25 : 0u) | (bit26_ ? 1u << 26 : 0u);
    return value;
}

void Dot7Target::apply(uint8_t part1, uint8_t part2) {
    commands_.push_back({part1, part2});
    if (part1 == CommandReadBack) {
        readBacks_.push_back(part2);
        readBackValue_ = readBack(part2);
        readBackPending_ = true;
        // Returns before the settings are touched, so setting 9 stays 0.
        return;
    }
    settings_[part1] = part2;
    if (part1 == CommandFormat) {
        const uint32_t format = formatOfCode(part2);
        if (format != 0) format_ = format;
    }
}

}  // namespace morlo::sim
