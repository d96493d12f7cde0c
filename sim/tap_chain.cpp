#include "sim/tap_chain.h"

namespace morlo::sim {

// Device rules:
// - Capture-IR loads the device's capture value into the instruction stage.
// - Update-IR puts the shifted instruction in force: all ones is BYPASS; any
//   other instruction selects IDCODE on a device that has one, else BYPASS.
// - Test-Logic-Reset selects IDCODE (or BYPASS where there is none).
// - Capture-DR loads the selected data register: 0 for BYPASS, the IDCODE.
//   A stale BYPASS loads the bit it held at the last Update-DR instead; that
//   bit lives on through Test-Logic-Reset and instruction updates.

TapChain::TapChain(const std::vector<DeviceDescription> &devices) {
    devices_.reserve(devices.size());
    for (const DeviceDescription &description : devices) {
        Device device;
        device.description = description;
        device.instructionShift.resize(description.irLength);
        device.instruction.resize(description.irLength);
        devices_.push_back(device);
    }
    resetDevices();
}

void TapChain::resetDevices() {
    for (Device &device : devices_) {
        device.selectsIdcode = device.description.hasIdcode;
        // The instruction in force after reset: all ones stands for BYPASS,
        // 0 for the IDCODE instruction.
        device.instruction.load(0);
        if (!device.selectsIdcode) fillBits(device.instruction.words(), 0, device.instruction.length(), true);
        device.data.resize(device.selectsIdcode ? 32 : 1);
    }
}

void TapChain::updateInstructions() {
    for (Device &device : devices_) {
        copyBits(device.instruction.words(), 0, device.instructionShift.words(), 0, device.description.irLength);
        device.selectsIdcode = device.description.hasIdcode && !device.instructionShift.allOnes();
        device.data.resize(device.selectsIdcode ? 32 : 1);
    }
}

void TapChain::captureRegisters(bool instructionPath) {
    for (Device &device : devices_) {
        if (instructionPath)
            device.instructionShift.load(device.description.irCapture);
        else
            device.data.load(device.selectsIdcode ? device.description.idcode
                                                  : device.description.staleBypass && device.bypassHeld);
    }
}

void TapChain::updateData() {
    for (Device &device : devices_)
        if (!device.selectsIdcode) device.bypassHeld = device.data.bit(0);
}

BitRegister &TapChain::stage(Device &device, bool instructionPath) {
    return instructionPath ? device.instructionShift : device.data;
}

void TapChain::enter(TapState state) {
    if (state == state_) return;
    state_ = state;
    switch (state) {
    case TapState::TestLogicReset: resetDevices(); break;
    case TapState::CaptureIr: captureRegisters(true); break;
    case TapState::CaptureDr: captureRegisters(false); break;
    case TapState::UpdateIr: updateInstructions(); break;
    case TapState::UpdateDr: updateData(); break;
    default: break;
    }
    if (observer_ != nullptr) observer_->onTapState(state);
}

bool TapChain::clock(bool tms, bool tdi) {
    bool tdo = false;
    if (isShiftState(state_)) {
        // The bit travels from devices.front() towards devices.back() and TDO.
        const bool instructionPath = state_ == TapState::ShiftIr;
        bool carry = tdi;
        for (Device &device : devices_) carry = stage(device, instructionPath).shiftOne(carry);
        tdo = carry;
    }
    enter(nextTapState(state_, tms));
    return tdo;
}

// Shifts count bits through the whole path at once, the TAP held in its Shift state.
void TapChain::shiftPath(const uint32_t *tdi, uint64_t count, uint32_t *tdo, BitRegister *beyond) {
    const bool instructionPath = state_ == TapState::ShiftIr;
    // Gather the path into one register, nearest TDO first: the stage beyond
    // TDO, the TDO-end device's stage, then the one before it, and so on.
    std::vector<BitRegister *> parts;
    if (beyond != nullptr) parts.push_back(beyond);
    for (auto it = devices_.rbegin(); it != devices_.rend(); ++it) parts.push_back(&stage(*it, instructionPath));
    uint64_t length = 0;
    for (const BitRegister *part : parts) length += part->length();
    path_.resize(static_cast<uint32_t>(length));
    uint64_t at = 0;
    for (const BitRegister *part : parts) {
        copyBits(path_.words(), at, part->words(), 0, part->length());
        at += part->length();
    }
    path_.shiftThrough(tdi, count, tdo);
    at = 0;
    for (BitRegister *part : parts) {
        copyBits(part->words(), 0, path_.words(), at, part->length());
        at += part->length();
    }
}

void TapChain::shiftRun(const uint32_t *tdi, uint64_t count, uint32_t *tdo, BitRegister *beyond) {
    if (count == 0 || !isShiftState(state_)) return;
    const bool instructionPath = state_ == TapState::ShiftIr;
    shiftPath(tdi, count, tdo, beyond);
    enter(instructionPath ? TapState::Exit1Ir : TapState::Exit1Dr);
}

void TapChain::shiftStay(const uint32_t *tdi, uint64_t count, uint32_t *tdo, BitRegister *beyond) {
    if (count == 0 || !isShiftState(state_)) return;
    shiftPath(tdi, count, tdo, beyond);
}

bool TapChain::tdo() const {
    if (!isShiftState(state_) || devices_.empty()) return false;
    const Device &last = devices_.back();
    const BitRegister &out = state_ == TapState::ShiftIr ? last.instructionShift : last.data;
    return out.bit(0);
}

void TapChain::reset() {
    enter(TapState::TestLogicReset);
    resetDevices();
}

uint32_t TapChain::pathLength(ScanPath path) const {
    uint32_t length = 0;
    for (const Device &device : devices_)
        length += path == ScanPath::Instruction ? device.description.irLength : device.data.length();
    return length;
}

}  // namespace morlo::sim
