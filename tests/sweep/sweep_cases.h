// The operations every sweep goes through, and what the sweeps read off a
// run: the clock test records it posted and the code the rules give a data
// test or measurement that ended with an error in strict test mode.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "counting_adapter.h"
#include "sweep_session.h"

namespace morlo::sweep {

// Slots 0 to 7 on the simulated board: both fixed-frequency clock slots, the
// connect sequence with the automatic program (calibration, measurement and
// a search that climbs, bisects and retreats), with a fixed program, in its
// plain branch (the external program with the path lengths given, and a
// clock the calibration finds off) and on a controller that needs every
// recovery of the readiness check, the no-action slot, and the four IEEE 1149.7 operations on adapters of kinds
// 2, 3 and 7, each disconnect after the connects it undoes.
const std::vector<OperationCase> &operationCases();

// Test listings show a case by its name.
void PrintTo(const OperationCase &c, std::ostream *out);

// The case's name as a test name: letters, digits and underscores.
std::string testNameOf(const OperationCase &c);

// The board and configuration the open sweeps use: every property given.
sim::BoardDescription openBoard();

// A scan-test record (kind 14) as posted through PostValue.
struct ScanTestRecord {
    std::uint32_t step;
    std::uint32_t outcome;
    std::size_t callIndex;            // the PostValue call of its tag, in the run's call log
    std::uint64_t allocationsBefore;  // heap allocations asked for before it was posted
};

// The scan-test records among the words the run posted (tag and value alternate).
std::vector<ScanTestRecord> scanTestRecords(const std::vector<AdapterCall> &calls);

// The code strict test mode gives a data test or path measurement that ended
// with an error, by the step code of its record.
std::int32_t strictFailureOf(std::uint32_t step);

// The outcome field of a scan-test record whose test ended with an error
// other than the controller's own scan errors.
constexpr std::uint32_t OutcomeOtherError = 5;

// A code that neither the board nor the library produces.
constexpr std::int32_t InjectedCode = -7777;

}  // namespace morlo::sweep
