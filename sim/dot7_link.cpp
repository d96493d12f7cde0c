/*
 * Follows the TAP states and the shifted bits to find the control level, then routes data scans to
 * the adapter or the target. Capture-DR starts a scan, onDataShift() gathers its bits over one or
 * more runs and overwrites the capture where an answer is due, and Update-DR completes it. Reads
 * are therefore answered during the shift, while adapter writes and target commands wait for
 * finishDataScan().
 */
#include "sim/dot7_link.h"

#include "sim/bit_register.h"

namespace morlo::sim {
namespace {

constexpr uint32_t MaxControlLevel = 7;
constexpr uint32_t AccessBits = 17;
constexpr uint32_t AccessReadFlag = 1u << 8;
constexpr uint32_t AccessDataShift = 9;

// Writes the bits of value that fall at scan positions first .. first + width
// into a run that began at scan position runStart and holds count bits.
void answer(uint32_t value, uint64_t first, uint64_t width, uint64_t runStart, uint64_t count, uint32_t *captured) {
    for (uint64_t position = first; position < first + width; ++position) {
        // Skips bits outside this run: with first 9 and a run starting at 5, value bit 0 lands on
        // run bit 4.
        if (position < runStart || position >= runStart + count) continue;
        setBitAt(captured, position - runStart, (value >> (position - first)) & 1u);
    }
}

}  // namespace

Dot7Link::Dot7Link(const BoardDescription &board) : adapter_(board.dtsKind) {
    if (board.tsPresent) target_ = std::make_unique<Dot7Target>(board.tsReadBackBit25, board.tsReadBackBit26);
}

void Dot7Link::reset() {
    // Must come before the fields are cleared, since they tell whether the target was being
    // addressed.
    if (locked_ && level_ == TsCommandLevel && target_) target_->leaveLevel();
    zeroScans_ = 0;
    level_ = 0;
    locked_ = false;
}

void Dot7Link::onTapState(TapState state) {
    switch (state) {
    case TapState::TestLogicReset:
    case TapState::UpdateIr: reset(); break;
    case TapState::CaptureDr:
        scanBits_ = 0;
        scanHead_ = 0;
        break;
    case TapState::UpdateDr: finishDataScan(); break;
    default: break;
    }
}

void Dot7Link::onDataShift(const uint32_t *tdi, uint64_t count, uint32_t *captured) {
    const uint64_t runStart = scanBits_;
    // Bits past the 32nd are counted but not kept, which also keeps the shift below in range.
    for (uint64_t i = 0; i < count && runStart + i < 32; ++i)
        if (bitAt(tdi, i)) scanHead_ |= 1u << (runStart + i);
    scanBits_ += count;
    // A read is answered once, in the run that reaches bit 9; the register
    // number and the read flag came before it.
    const bool reachesData = runStart <= AccessDataShift && scanBits_ > AccessDataShift;
    // Each adapter read is logged, so a scan split into runs must call it once: with runs of 5 and
    // 12 bits only the second, from 5 to 17, does.
    if (toAdapter() && reachesData && (scanHead_ & AccessReadFlag) != 0) {
        const uint8_t value = adapter_.read(static_cast<uint8_t>(scanHead_ & 0xFFu));
        if (captured != nullptr) answer(value, AccessDataShift, 8, runStart, count, captured);
    }
    // The read-back stays pending until Update-DR, so each run of a split scan gets its share of
    // the 32 bits.
    if (toTarget() && target_->readBackPending() && captured != nullptr)
        answer(target_->readBackValue(), 0, 32, runStart, count, captured);
}

void Dot7Link::finishDataScan() {
    if (!locked_) {
        if (scanBits_ == 0) {
            if (zeroScans_ < MaxControlLevel) ++zeroScans_;
        } else if (zeroScans_ != 0) {
            level_ = zeroScans_;
            locked_ = true;
        }
        // The scan that locks the level is used up by that and reaches neither side.
        return;
    }
    if (toAdapter()) {
        // Writing 0x14 to register 3 arrives as 0x2803: 3 in the low byte, bit 8 clear, 0x14 from
        // bit 9.
        if (scanBits_ == AccessBits && (scanHead_ & AccessReadFlag) == 0)
            adapter_.write(static_cast<uint8_t>(scanHead_ & 0xFFu), static_cast<uint8_t>(scanHead_ >> AccessDataShift));
    } else if (toTarget()) {
        target_->onScan(scanBits_);
    }
}

}  // namespace morlo::sim
