// TAP moves and scans, sent through the adapter with the records of
// base/scan_records.h.
#include "scan/scan_commands.h"

#include "base/result.h"
#include "base/scan_records.h"
#include "scan/adapter.h"

namespace morlo {

// The record lives on this stack frame, so it is valid only until the adapter call returns.
std::int32_t moveTap(Handle *handle, std::uint32_t exitPath, std::uint32_t endState) {
    const ScanRecord record = moveRecord(exitPath, endState);
    return adapter::MoveTo(handle, &record);
}

std::int32_t fillScan(Handle *handle, std::uint32_t entry, std::uint32_t registerId, std::uint32_t exitPath,
                      std::uint32_t endState, std::uint32_t bitCount, std::uint8_t fillBit) {
    const ScanRecord record = fillRecord(entry, registerId, exitPath, endState);
    // Value-initialised, so a field not set below reaches the adapter as zero.
    FillDescriptor fill{};
    fill.segments = 1;
    fill.bitCount = bitCount;
    fill.fillBit = fillBit;
    return adapter::ScanFill(handle, &record, &fill);
}

std::int32_t shiftOut(Handle *handle, std::uint32_t entry, std::uint32_t registerId, std::uint32_t endState,
                      std::uint32_t bitCount, std::uint32_t format, const std::uint32_t *outBits) {
    // Checked here because the descriptor built below is never null itself and would hide a null
    // buffer from a check on the descriptor pointer.
    if (outBits == nullptr) return MRL_BAD_ARGUMENT;
    const ScanRecord record = bufferRecord(entry, registerId, endState, bitCount);
    // The null third argument leaves the descriptor without a capture buffer; shiftInOut differs
    // only in filling it.
    const DataDescriptor data = dataDescriptor(format, outBits, nullptr);
    return adapter::ScanOut(handle, &record, &data);
}

std::int32_t shiftInOut(Handle *handle, std::uint32_t entry, std::uint32_t registerId, std::uint32_t endState,
                        std::uint32_t bitCount, std::uint32_t format, const std::uint32_t *outBits,
                        std::uint32_t *inBits) {
    // Both buffers are required, and the test comes before any record is built. A caller with no
    // use for the captured bits goes through shiftOut.
    if (outBits == nullptr || inBits == nullptr) return MRL_BAD_ARGUMENT;
    const ScanRecord record = bufferRecord(entry, registerId, endState, bitCount);
    const DataDescriptor data = dataDescriptor(format, outBits, inBits);
    return adapter::ScanInOut(handle, &record, &data);
}

}  // namespace morlo
