// The scan-path data test: a 32-bit pattern and then its complement are
// shifted through the instruction path and the data path, and what comes
// back must be the same pattern delayed by exactly the path length. Besides
// the result it tells whether the data mismatched and whether a path gave
// only constant data, which tells a dead path from a clock that is too fast.
#pragma once

#include <cstdint>

#include "clock/path_measurement.h"
#include "morlo/morlo.h"

namespace morlo {

constexpr std::uint32_t TestPattern = 0x5533CCAAu;
constexpr std::uint32_t TestPatternComplement = 0xAACC3355u;

// Which paths a data test runs, and whether a failed pass ends in a
// scan-path reset.
struct PathTestPlan {
    bool testData;
    bool testInstruction;
    bool recover;
};
constexpr PathTestPlan TestBothPaths{true, true, false};
constexpr PathTestPlan TestBothPathsAndRecover{true, true, true};  // the clock search's tests

// Tests the paths the plan names at the clock in force.
std::int32_t scanPathTest(Handle *handle, const PathMeasurement *measurement, std::uint32_t scanBits,
                          const PathTestPlan &plan, bool *mismatch, bool *irConstant, bool *drConstant);

// Fills the path that selectIr names with its pattern bit (1 unless the pattern
// is 0), then moves to Run-Test/Idle (toIdle) or to a freshly captured Pause-DR.
constexpr bool PrepareToIdle = true, PrepareToPauseDr = false;
std::int32_t preparePath(Handle *handle, const ScanPathSpec *path, bool toIdle);

// The scan-path reset after a failed test.
std::int32_t resetAfterFailure(Handle *handle);

}  // namespace morlo
