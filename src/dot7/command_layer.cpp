// Request records, TAP moves and scans, the end-delay swap, the clock
// fallback and the busy wait of the command layer. The DTS register accesses,
// control levels and two-part commands built on them are in dts_access.cpp.
#include "dot7/command_layer.h"

#include "dot7/adapter.h"
#include "frame/handle.h"
#include "frame/result.h"
#include "platform/timer.h"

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
    return scanRecord(entry, registerId, ExitShortest, endState, BufferScanWord7, bitCount);
}

DataDescriptor dataDescriptor(std::uint32_t format, const std::uint32_t *outBits, std::uint32_t *inBits) {
    DataDescriptor data{};
    data.segments = 1;
    data.format = format;
    data.outBits = outBits;
    data.inBits = inBits;
    return data;
}

// Units of 1/1048576 s elapsed in `counts` of a counter running at `frequency`.
constexpr std::uint64_t UnitsPerSecond = 1048576;

// Exact to the unit: a 10 MHz counter has about 9.54 counts per unit, and
// counting whole counts per unit (9) would end every wait 5.6 % early.
std::uint64_t elapsedUnits(std::uint64_t counts, std::uint64_t frequency) {
    return counts / frequency * UnitsPerSecond + counts % frequency * UnitsPerSecond / frequency;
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

std::int32_t installDtsEndDelays(Handle *handle, const Dot7Options *dot7, EndDelayRecord *saveRecord) {
    if (handle == nullptr || dot7 == nullptr || saveRecord == nullptr) return MRL_BAD_ARGUMENT;
    saveRecord->selectOnce = 1;
    saveRecord->selectMany = 1;
    MORLO_TRY(adapter::GetEndDelays(handle, saveRecord));
    EndDelayRecord install{};
    install.selectOnce = 1;
    install.selectMany = 1;
    if (dot7->dtsEndOnceGiven) install.endOnce = dot7->dtsEndOnce;
    if (dot7->dtsEndManyGiven) install.endMany = dot7->dtsEndMany;
    return adapter::SetEndDelays(handle, &install);
}

// After a failed IEEE 1149.7 operation a clock that follows the target
// (adaptive or inverter) may have lost its source: run at the fixed
// beginning frequency instead.
std::int32_t fallBackClock(Handle *handle) {
    if (handle == nullptr) return MRL_BAD_ARGUMENT;
    const std::uint32_t program = handle->clock.program;
    if (program != ProgramAdaptive && program != ProgramInverter) return MRL_SUCCESS;
    return adapter::ProgramClock(handle, ProgramSpecific, handle->clock.beginning);
}

void busyWait(std::uint32_t units) {
    if (units == 0) return;
    std::uint64_t frequency = 0;
    if (highResolutionFrequency(&frequency) && frequency != 0) {
        const std::uint64_t start = highResolutionCount();
        while (elapsedUnits(highResolutionCount() - start, frequency) < units) {
        }
        return;
    }
    std::uint32_t milliseconds = units / 1024;
    if (milliseconds == 0) milliseconds = 1;
    const std::uint32_t start = millisecondTicks();
    while (millisecondTicks() - start < milliseconds) {
    }
}

}  // namespace morlo
