// Clock test records: the stream of tag/value pairs that the connect sequence
// posts on the adapter's record channel to report what it measured and
// decided. The tag fields, kinds, steps and outcomes are the public
// vocabulary of morlo/clock_records.h; the names here are its values.
#pragma once

#include <cstdint>

#include "morlo/clock_records.h"
#include "morlo/morlo.h"

namespace morlo {

// Record kinds.
constexpr std::uint32_t RecordKindValue = MRL_RECORD_KIND_VALUE;
constexpr std::uint32_t RecordKindStatus = MRL_RECORD_KIND_STATUS;
constexpr std::uint32_t RecordKindScanTest = MRL_RECORD_KIND_SCAN_TEST;

// Value tags (the kind bit is added when posting).
constexpr std::uint32_t TagScanBits = MRL_VALUE_SCAN_BITS << MRL_RECORD_INDEX_SHIFT;
constexpr std::uint32_t TagIrLength = MRL_VALUE_IR_LENGTH << MRL_RECORD_INDEX_SHIFT;
constexpr std::uint32_t TagDrLength = MRL_VALUE_DR_LENGTH << MRL_RECORD_INDEX_SHIFT;

// Steps of the connect sequence, as they appear in status and scan-test tags.
constexpr std::uint32_t StepCalibrationOff = MRL_STEP_CALIBRATION_OFF;
constexpr std::uint32_t StepCalibrationWithin = MRL_STEP_CALIBRATION_WITHIN;
constexpr std::uint32_t StepLengthsConfigured = MRL_STEP_LENGTHS_CONFIGURED;
constexpr std::uint32_t StepPathMeasurement = MRL_STEP_PATH_MEASUREMENT;
constexpr std::uint32_t StepPlainBranch = MRL_STEP_PLAIN_BRANCH;
constexpr std::uint32_t StepFixedBranch = MRL_STEP_FIXED_BRANCH;
constexpr std::uint32_t StepClimbFirst = MRL_STEP_CLIMB_FIRST;
constexpr std::uint32_t StepClimbLater = MRL_STEP_CLIMB_LATER;
constexpr std::uint32_t StepBisectFirst = MRL_STEP_BISECT_FIRST;
constexpr std::uint32_t StepBisectLater = MRL_STEP_BISECT_LATER;
constexpr std::uint32_t StepRetreatLater = MRL_STEP_RETREAT_LATER;
constexpr std::uint32_t StepRetreatFirst = MRL_STEP_RETREAT_FIRST;

// Repeat fields of scan-test records.
constexpr std::uint32_t RepeatClimb = MRL_REPEAT_CLIMB;
constexpr std::uint32_t RepeatSingle = MRL_REPEAT_SINGLE;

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
