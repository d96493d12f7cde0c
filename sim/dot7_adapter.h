// The probe-side IEEE 1149.7 adapter (DTS): an 8-bit register file reached by
// 17-bit data scans at control level 7, or, for kind 7, no registers at all
// and a record of what Dot7Notify tells it.
//
// Register rules of this model:
// - register 2 reads (kind - 1) << 4: the kind nibble; a write with bit 7 set
//   is the input-edge control, a write with bit 7 clear the output-edge control;
// - register 3 is the clock divider (4 at power-up, the divider for 10 MHz);
// - register 4 is the clock source (0 at power-up, the emulator's clock);
// - register 8 reads the signature 0x5A and ignores writes;
// - every other register holds what is written to it; register 0 reads 0x01
//   at power-up, the others 0.
// Kinds 0 and 8 are no adapter: nothing answers the scans.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace morlo::sim {

constexpr uint8_t DtsSignature = 0x5A;
constexpr uint8_t DtsPowerUpDivider = 4;
constexpr uint8_t DtsPowerUpClockSource = 0;

struct DtsAccess {
    uint8_t reg;
    bool read;
    uint8_t value;  // written, or answered
};

class Dot7Adapter {
public:
    explicit Dot7Adapter(uint32_t kind);

    uint32_t kind() const { return kind_; }
    bool hasRegisters() const;

    // One register access, as decoded from a data scan.
    uint8_t read(uint8_t reg);
    void write(uint8_t reg, uint8_t value);

    uint8_t registerValue(uint8_t reg) const;
    uint8_t divider() const { return registers_[3]; }
    uint8_t clockSource() const { return registers_[4]; }
    uint8_t edgeIn() const { return edgeIn_; }
    uint8_t edgeOut() const { return edgeOut_; }
    const std::vector<DtsAccess> &accesses() const { return accesses_; }

    // Dot7Notify: 0x1002 gives the pin count, 0x1000 a two-part command word.
    void notify(uint32_t code, uint16_t word);
    uint16_t pinCount() const { return pinCount_; }
    const std::vector<uint16_t> &notifiedCommands() const { return notifiedCommands_; }

private:
    uint32_t kind_;
    std::array<uint8_t, 256> registers_{};
    uint8_t edgeIn_ = 0;
    uint8_t edgeOut_ = 0;
    std::vector<DtsAccess> accesses_;
    uint16_t pinCount_ = 0;
    std::vector<uint16_t> notifiedCommands_;
};

}  // namespace morlo::sim
