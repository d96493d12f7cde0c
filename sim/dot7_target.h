// The target-side TAP.7 controller (TS): the commands it takes at control
// level 2, the scan format they put in force, and its read-back answers.
//
// Rules of this model:
// - At control level 2 every completed data scan is one part of a two-part
//   command: the number of bits it shifted is the part's value (0 to 255).
//   Scans alternate between part one and part two; a scan of more than 255
//   bits is no part and drops a half-received command.
// - Command (3, code) sets the scan format: codes 0 to 3 JScan0 to JScan3,
//   16 MScan, 8 to 15 OScan0 to OScan7; other codes leave it unchanged. The
//   format is kept as the library's format number (1 "jscan0" to 13 "oscan7").
// - Command (9, index) asks for read-back value index: the next data scan,
//   whatever its length, carries the 32-bit value on its first 32 captured
//   bits and is no command part.
// - Every other command is kept: its part two is the setting of its part one.
// - Read-back value i holds the index in bits 16 to 23 and the setting of
//   command part one i in bits 0 to 7; value 2 adds bits 25 and 26 from the
//   board description.
// - Leaving control level 2 drops a half-received command and a pending read-back.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace morlo::sim {

struct TwoPartCommand {
    uint8_t part1;
    uint8_t part2;
};

constexpr uint32_t TsPowerUpFormat = 1;  // JScan0

class Dot7Target {
public:
    Dot7Target(bool readBackBit25, bool readBackBit26);

    // A data scan completed at control level 2 after shifting bits bits.
    void onScan(uint64_t bits);
    void leaveLevel();

    bool readBackPending() const { return readBackPending_; }
    uint32_t readBackValue() const { return readBackValue_; }
    uint32_t readBack(uint8_t index) const;

    uint32_t format() const { return format_; }
    uint8_t setting(uint8_t part1) const { return settings_[part1]; }
    const std::vector<TwoPartCommand> &commands() const { return commands_; }
    const std::vector<uint8_t> &readBacks() const { return readBacks_; }

private:
    void apply(uint8_t part1, uint8_t part2);

    bool bit25_;
    bool bit26_;
    bool havePart1_ = false;
    uint8_t part1_ = 0;
    bool readBackPending_ = false;
    uint32_t readBackValue_ = 0;
    uint32_t format_ = TsPowerUpFormat;
    std::array<uint8_t, 256> settings_{};
    std::vector<TwoPartCommand> commands_;
    std::vector<uint8_t> readBacks_;  // the indexes asked for, in order
};

}  // namespace morlo::sim
