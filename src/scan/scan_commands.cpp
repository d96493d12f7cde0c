// Request records, TAP moves and scans.
#include "scan/scan_commands.h"

#include "base/result.h"
#include "scan/adapter.h"

namespace morlo {
namespace {

// The constant columns of a ScanRecord (words 4 to 7 and 9) for fill scans
// and buffer scans; a move has zeros there.
constexpr std::uint32_t ScanWord4 = 2;
constexpr std::uint32_t ScanWord5 = 4;
constexpr std::uint32_t FillScanWord7 = 1;
constexpr std::uint32_t BufferScanWord7 = 4;
constexpr std::uint32_t FillScanBitCount = 1;  // the fill descriptor carries the real count

ScanRecord moveRecord(std::uint32_t exitPath, std::uint32_t endState) {
    ScanRecord record{};
    record.exitPath = exitPath;
    record.endState = endState;
    return record;
}

// A fill scan or buffer scan: the columns they share, with the ones that
// tell them apart (word 7 and the bit count) given by the caller.
ScanRecord scanRecord(std::uint32_t entry, std::uint32_t registerId, std::uint32_t exitPath, std::uint32_t endState,
                      std::uint32_t word7, std::uint32_t bitCount) {
    ScanRecord record{};
    record.entry = entry;
    record.registerId = registerId;
    record.exitPath = exitPath;
    record.endState = endState;
    record.word4 = ScanWord4;
    record.word5 = ScanWord5;
    record.word7 = word7;
    record.bitCount = bitCount;
    return record;
}

ScanRecord fillRecord(std::uint32_t entry, std::uint32_t registerId, std::uint32_t exitPath, std::uint32_t endState) {
    return scanRecord(entry, registerId, exitPath, endState, FillScanWord7, FillScanBitCount);
}

ScanRecord bufferRecord(std::uint32_t entry, std::uint32_t registerId, std::uint32_t endState, std::uint32_t bitCount) {
    return scanRecord(entry, registerId, MRL_EXIT_SHORTEST, endState, BufferScanWord7, bitCount);
}

DataDescriptor dataDescriptor(std::uint32_t format, const std::uint32_t *outBits, std::uint32_t *inBits) {
    DataDescriptor data{};
    data.segments = 1;
    data.format = format;
    data.outBits = outBits;
    data.inBits = inBits;
    return data;
}

}  // namespace

std::int32_t moveTap(Handle *handle, std::uint32_t exitPath, std::uint32_t endState) {
    const ScanRecord record = moveRecord(exitPath, endState);
    return adapter::MoveTo(handle, &record);
}

std::int32_t fillScan(Handle *handle, std::uint32_t entry, std::uint32_t registerId, std::uint32_t exitPath,
                      std::uint32_t endState, std::uint32_t bitCount, std::uint8_t fillBit) {
    const ScanRecord record = fillRecord(entry, registerId, exitPath, endState);
    FillDescriptor fill{};
    fill.segments = 1;
    fill.bitCount = bitCount;
    fill.fillBit = fillBit;
    return adapter::ScanFill(handle, &record, &fill);
}

std::int32_t shiftOut(Handle *handle, std::uint32_t entry, std::uint32_t registerId, std::uint32_t endState,
                      std::uint32_t bitCount, std::uint32_t format, const std::uint32_t *outBits) {
    if (outBits == nullptr) return MRL_BAD_ARGUMENT;
    const ScanRecord record = bufferRecord(entry, registerId, endState, bitCount);
    const DataDescriptor data = dataDescriptor(format, outBits, nullptr);
    return adapter::ScanOut(handle, &record, &data);
}

std::int32_t shiftInOut(Handle *handle, std::uint32_t entry, std::uint32_t registerId, std::uint32_t endState,
                        std::uint32_t bitCount, std::uint32_t format, const std::uint32_t *outBits,
                        std::uint32_t *inBits) {
    if (outBits == nullptr || inBits == nullptr) return MRL_BAD_ARGUMENT;
    const ScanRecord record = bufferRecord(entry, registerId, endState, bitCount);
    const DataDescriptor data = dataDescriptor(format, outBits, inBits);
    return adapter::ScanInOut(handle, &record, &data);
}

}  // namespace morlo
