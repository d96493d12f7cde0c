// Clock test records: the stream of tag/value pairs that the connect sequence
// posts on the adapter's record channel to report what it measured and
// decided. A tag holds the record kind (bits 0..3), a value index (8..11), the
// step of the sequence (12..15), an outcome (16..19) and, for scan-test
// records, a repeat field (20..31).
#pragma once

#include <cstdint>

#include "morlo/morlo.h"

namespace morlo {

// Record kinds.
constexpr std::uint32_t RecordKindValue = 1;
constexpr std::uint32_t RecordKindStatus = 6;
constexpr std::uint32_t RecordKindScanTest = 14;

// Value tags (the kind bit is added when posting).
constexpr std::uint32_t TagScanBits = 0x600;
constexpr std::uint32_t TagIrLength = 0x700;
constexpr std::uint32_t TagDrLength = 0x800;

// Steps of the connect sequence, as they appear in status and scan-test tags.
constexpr std::uint32_t StepCalibrationOff = 0x1000;
constexpr std::uint32_t StepCalibrationWithin = 0x2000;
constexpr std::uint32_t StepLengthsConfigured = 0x3000;
constexpr std::uint32_t StepPathMeasurement = 0x4000;
constexpr std::uint32_t StepPlainBranch = 0x5000;
constexpr std::uint32_t StepFixedBranch = 0x7000;
constexpr std::uint32_t StepClimbFirst = 0x8000;
constexpr std::uint32_t StepClimbLater = 0x9000;
constexpr std::uint32_t StepBisectFirst = 0xA000;
constexpr std::uint32_t StepBisectLater = 0xB000;
constexpr std::uint32_t StepRetreatLater = 0xC000;
constexpr std::uint32_t StepRetreatFirst = 0xD000;

// Repeat fields of scan-test records.
constexpr std::uint32_t RepeatClimb = 4;
constexpr std::uint32_t RepeatSingle = 1;

// From this many constant-data outcomes in one phase on, the search gives up.
constexpr std::uint32_t ConstantDataLimit = 8;

// Posts one tag/value pair; the adapter must set the accepted byte (-120).
std::int32_t postClockRecord(Handle *handle, std::uint32_t tag, std::uint32_t value);
std::int32_t postValueRecord(Handle *handle, std::uint32_t tag, std::uint32_t value);
std::int32_t postStatusRecord(Handle *handle, std::uint32_t tag, std::uint32_t value);

// The expected, measured and deviation values of one calibration pass.
std::int32_t postCalibrationValues(Handle *handle, bool firstPass, std::uint32_t expected, std::uint32_t measured,
                                   std::uint32_t deviation);

// Tells the record channel whether an overflow is silent (1) or a failure (0).
std::int32_t setRecordOverflow(Handle *handle, std::uint8_t value);

// The status tag of a step: skipped, passed or bad.
std::uint32_t checkTag(std::uint32_t step, bool skipped, bool bad);
inline std::uint32_t skippedTag(std::uint32_t step) { return checkTag(step, true, false); }
inline std::uint32_t passedTag(std::uint32_t step) { return checkTag(step, false, false); }
inline std::uint32_t badTag(std::uint32_t step) { return checkTag(step, false, true); }

// The outcome field of a data test or measurement from its result and flags.
std::uint32_t scanTestOutcome(std::int32_t result, bool mismatch, bool irConstant, bool drConstant);

// The tag of a scan-test record.
std::uint32_t scanTestTag(std::uint32_t step, std::uint32_t repeat, std::int32_t result, bool mismatch, bool irConstant,
                          bool drConstant);

// 0 while fewer than eight constant-data outcomes were seen; from the eighth
// on, the code naming the constant path(s).
std::int32_t constantDataVerdict(std::uint32_t count, bool irConstant, bool drConstant);

}  // namespace morlo
