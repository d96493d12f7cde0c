// The IEEE 1149.7 accesses of the command layer: the probe-side adapter's
// registers, the target's TAP.7 control level, two-part commands and
// read-backs. All of them are built from moves and data-register scans whose
// bit counts carry the meaning.
#include "base/result.h"
#include "dot7/command_layer.h"
#include "frame/handle.h"
#include "scan/adapter.h"
#include "scan/scan_commands.h"

namespace morlo {
namespace {

// The 17-bit register access word: register number in bits 0 to 7, the read
// flag in bit 8, data in bits 9 to 16.
constexpr std::uint32_t AccessWordBits = 17;
constexpr std::uint32_t AccessDataShift = 9;
constexpr std::uint32_t AccessReadAll = 0x1FF00;  // read flag and all-ones data
constexpr std::uint8_t UnreadRegister = 0xFF;

constexpr std::uint32_t FlushPiece = 1024;  // longest single flush scan
constexpr std::uint32_t HighestControlLevel = 7;

constexpr std::uint8_t ReadBackCommand = 9;  // part one of a read-back
constexpr std::uint32_t ReadBackBits = 32;
constexpr std::uint32_t UnreadBack = 0xFFFFFFFF;

// Kind 7 has no registers: the adapter learns of the commands by notification.
bool hasNoRegisters(const Handle *handle) { return handle->dtsType == DtsProbeDelta; }

}  // namespace

std::int32_t writeDtsRegister(Handle *handle, std::uint8_t registerNumber, std::uint8_t value) {
    if (handle == nullptr) return MRL_BAD_ARGUMENT;
    if (hasNoRegisters(handle)) return MRL_SUCCESS;
    const std::uint32_t word = static_cast<std::uint32_t>(value) << AccessDataShift | registerNumber;
    MORLO_TRY(shiftOut(handle, MRL_ENTRY_FROM_CURRENT, MRL_REGISTER_DATA, MRL_TAP_RUN_TEST_IDLE, AccessWordBits,
                       MRL_DATA_SINGLE_WORD, &word));
    return adapter::Settle(handle);
}

std::int32_t readDtsRegister(Handle *handle, std::uint8_t registerNumber, std::uint8_t *value) {
    if (handle == nullptr || value == nullptr) return MRL_BAD_ARGUMENT;
    if (hasNoRegisters(handle)) {
        *value = 0;
        return MRL_SUCCESS;
    }
    *value = UnreadRegister;
    const std::uint32_t word = AccessReadAll | registerNumber;
    std::uint32_t captured = 0;
    MORLO_TRY(shiftInOut(handle, MRL_ENTRY_FROM_CURRENT, MRL_REGISTER_DATA, MRL_TAP_RUN_TEST_IDLE, AccessWordBits,
                         MRL_DATA_SINGLE_WORD, &word, &captured));
    *value = static_cast<std::uint8_t>(captured >> AccessDataShift);
    return MRL_SUCCESS;
}

// Flushes every instruction register with ones, then (level N >= 1) puts N
// zero-bit data scans and one one-bit data scan on the target, which sets and
// locks control level N.
std::int32_t setControlLevel(Handle *handle, std::uint32_t level, std::uint32_t flushBits) {
    if (handle == nullptr || level > HighestControlLevel || flushBits == 0) return MRL_BAD_ARGUMENT;
    if (level == 0) {
        std::uint32_t remaining = flushBits;
        for (; remaining > FlushPiece; remaining -= FlushPiece)
            MORLO_TRY(fillScan(handle, MRL_ENTRY_FROM_CURRENT, MRL_REGISTER_INSTRUCTION, MRL_EXIT_SHORTEST,
                               MRL_TAP_PAUSE_IR, FlushPiece, 1));
        return fillScan(handle, MRL_ENTRY_FROM_CURRENT, MRL_REGISTER_INSTRUCTION, MRL_EXIT_SHORTEST,
                        MRL_TAP_RUN_TEST_IDLE, remaining, 1);
    }
    // The path of the flush into Pause-DR passes Capture-DR: the first zero-bit scan.
    MORLO_TRY(fillScan(handle, MRL_ENTRY_FROM_CURRENT, MRL_REGISTER_INSTRUCTION, MRL_EXIT_SHORTEST, MRL_TAP_PAUSE_DR,
                       flushBits, 1));
    for (std::uint32_t scan = 1; scan < level; ++scan)
        MORLO_TRY(moveTap(handle, MRL_EXIT_VIA_UPDATE_DR, MRL_TAP_PAUSE_DR));
    return fillScan(handle, MRL_ENTRY_VIA_UPDATE_DR, MRL_REGISTER_DATA, MRL_EXIT_SHORTEST, MRL_TAP_RUN_TEST_IDLE, 1, 1);
}

// A two-part command is two data scans whose bit counts are the parts; a part
// of 0 is a scan of no bits, made by moves through Capture-DR and Update-DR.
std::int32_t sendTwoPartCommand(Handle *handle, std::uint8_t part1, std::uint8_t part2) {
    if (handle == nullptr) return MRL_BAD_ARGUMENT;
    if (part1 == 0) {
        MORLO_TRY(moveTap(handle, MRL_EXIT_SHORTEST, MRL_TAP_PAUSE_DR));
        MORLO_TRY(moveTap(handle, MRL_EXIT_VIA_UPDATE_DR, MRL_TAP_PAUSE_DR));
    } else {
        MORLO_TRY(fillScan(handle, MRL_ENTRY_FROM_CURRENT, MRL_REGISTER_DATA, MRL_EXIT_VIA_UPDATE_DR, MRL_TAP_PAUSE_DR,
                           part1, 1));
    }
    if (hasNoRegisters(handle)) {
        std::uint16_t command = static_cast<std::uint16_t>(part1 << 8 | part2);
        static_cast<void>(adapter::Dot7Notify(handle, MRL_NOTIFY_TWO_PART_COMMAND, &command));  // result ignored
    }
    if (part2 == 0) return moveTap(handle, MRL_EXIT_SHORTEST, MRL_TAP_RUN_TEST_IDLE);
    return fillScan(handle, MRL_ENTRY_FROM_CURRENT, MRL_REGISTER_DATA, MRL_EXIT_SHORTEST, MRL_TAP_RUN_TEST_IDLE, part2,
                    1);
}

std::int32_t readBackRegister(Handle *handle, std::uint8_t index, std::uint32_t *value) {
    if (handle == nullptr || value == nullptr) return MRL_BAD_ARGUMENT;
    *value = UnreadBack;
    MORLO_TRY(sendTwoPartCommand(handle, ReadBackCommand, index));
    const std::uint32_t ones = UnreadBack;
    std::uint32_t captured = 0;
    MORLO_TRY(shiftInOut(handle, MRL_ENTRY_FROM_CURRENT, MRL_REGISTER_DATA, MRL_TAP_RUN_TEST_IDLE, ReadBackBits,
                         MRL_DATA_SINGLE_WORD, &ones, &captured));
    *value = captured;
    return MRL_SUCCESS;
}

}  // namespace morlo
