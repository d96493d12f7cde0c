// The caller's ScanAdapter, wrapped once: every adapter operation the library
// uses, called through Handle::adapter with Handle::adapterContext first.
// A null handle or out pointer, a handle without an adapter, or a null slot
// gives MRL_BAD_ARGUMENT before any call; results are passed on unchanged.
#pragma once

#include <cstdint>

#include "morlo/morlo.h"

namespace morlo::adapter {

std::int32_t QueryReady(Handle *handle, std::uint8_t *ready);
std::int32_t MakeReady(Handle *handle);  // with 1, 1, 0
std::int32_t GetEndDelays(Handle *handle, EndDelayRecord *record);
std::int32_t SetEndDelays(Handle *handle, const EndDelayRecord *record);
std::int32_t GetLinkDelay(Handle *handle, std::uint32_t *minimum, std::uint32_t *maximum, std::uint32_t *current);
std::int32_t AdjustLinkDelay(Handle *handle, std::int32_t change);
std::int32_t Settle(Handle *handle);  // with 8
std::int32_t GetTapState(Handle *handle, std::uint32_t *state);
std::int32_t MoveTo(Handle *handle, const ScanRecord *record);  // with a null pointer and 1
std::int32_t ScanFill(Handle *handle, const ScanRecord *record, const FillDescriptor *fill);
std::int32_t ScanOut(Handle *handle, const ScanRecord *record, const DataDescriptor *data);
std::int32_t ScanInOut(Handle *handle, const ScanRecord *record, const DataDescriptor *data);
std::int32_t QueryOption(Handle *handle, std::uint8_t *accepted);                     // channel 2
std::int32_t SetOption(Handle *handle, std::uint8_t *accepted, std::uint8_t value);   // channel 2
std::int32_t PostValue(Handle *handle, std::uint8_t *accepted, std::uint32_t value);  // channel 2

// The two recoveries the library uses.
enum class ResetKind { Resynchronise, ResetPath };  // flags 0,1,0,0,0,0 and 1,0,1,0,0,0
std::int32_t ResetScan(Handle *handle, ResetKind kind);

std::int32_t ReportFailure(Handle *handle, std::int32_t code);
std::int32_t SetClockRate(Handle *handle, const RateRecord *rate);
std::int32_t QueryInfo(Handle *handle, std::uint32_t selector, std::uint8_t *flag, std::uint32_t *value);
std::int32_t GetClockCaps(Handle *handle, std::uint8_t *canProgram, std::uint8_t *canMeasure);
std::int32_t ProgramClock(Handle *handle, std::uint32_t program, std::uint32_t setting);  // with byte 1
std::int32_t MeasureClock(Handle *handle, std::uint32_t *hz);
std::int32_t SetClockMode(Handle *handle, std::uint8_t mode);
std::int32_t Synchronize(Handle *handle);                                          // with 12, 0
std::int32_t Dot7Notify(Handle *handle, std::uint32_t code, std::uint16_t *word);  // with 0, 0, code, 0

}  // namespace morlo::adapter
