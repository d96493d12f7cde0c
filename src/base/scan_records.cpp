#include "base/scan_records.h"

namespace morlo {
namespace {

// The constant columns of a ScanRecord (words 4 to 7 and 9) for fill scans
// and buffer scans; a move has zeros there.
constexpr std::uint32_t ScanWord4 = 2;
constexpr std::uint32_t ScanWord5 = 4;
constexpr std::uint32_t FillScanWord7 = 1;
constexpr std::uint32_t BufferScanWord7 = 4;
constexpr std::uint32_t FillScanBitCount = 1;  // the fill descriptor carries the real count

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

}  // namespace

ScanRecord moveRecord(std::uint32_t exitPath, std::uint32_t endState) {
    ScanRecord record{};
    record.exitPath = exitPath;
    record.endState = endState;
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

}  // namespace morlo
