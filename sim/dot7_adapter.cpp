/*
 * Models the adapter's register file: reads and writes are logged in order and then served from
 * one array, while notifications are kept apart from the registers.
 */
#include "sim/dot7_adapter.h"

#include "morlo/morlo.h"

namespace morlo::sim {

Dot7Adapter::Dot7Adapter(uint32_t kind) : kind_(kind) {
    registers_[0] = 0x01;
    // Kind 3 reads 0x20 here. Kind 0 wraps to 0xF0, but hasRegisters() is false for it.
    registers_[2] = static_cast<uint8_t>(((kind_ - 1) << 4) & 0xF0);
    registers_[3] = DtsPowerUpDivider;
    registers_[4] = DtsPowerUpClockSource;
    registers_[8] = DtsSignature;
}

bool Dot7Adapter::hasRegisters() const { return kind_ != 0 && kind_ != 7 && kind_ != 8; }

uint8_t Dot7Adapter::registerValue(uint8_t reg) const { return registers_[reg]; }

uint8_t Dot7Adapter::read(uint8_t reg) {
    accesses_.push_back({reg, true, registers_[reg]});
    return registers_[reg];
}

void Dot7Adapter::write(uint8_t reg, uint8_t value) {
    // Logged before the special cases, so a write to register 8 that changes nothing still shows
    // in accesses().
    accesses_.push_back({reg, false, value});
    // The array is left alone, so register 2 goes on reading the kind nibble.
    if (reg == 2) {
        (value & 0x80u ? edgeIn_ : edgeOut_) = value;
        return;
    }
    if (reg == 8) return;
    registers_[reg] = value;
}

void Dot7Adapter::notify(uint32_t code, uint16_t word) {
    if (code == MRL_NOTIFY_PIN_COUNT) pinCount_ = word;
    if (code == MRL_NOTIFY_TWO_PART_COMMAND) notifiedCommands_.push_back(word);
}

}  // namespace morlo::sim
