// What the tool can add to a problem of a run: what the board showed and what
// would help, one sentence each. It reads the report (records, captures, codes)
// and the board file's configuration and simulated board, whose true chain and
// limits the library cannot see.
#pragma once

#include <string>
#include <vector>

#include "host/board_file.h"

namespace morlo::tool {

struct RunFacts;

// A failed path measurement: the bits each constant path gave, which lengths
// disagree, and what would help (more scan bits, a slower clock).
std::vector<std::string> measurementDiagnosis(const RunFacts &report, const host::BoardFile &board);

// The last capture of each path that gave constant data.
std::vector<std::string> captureDiagnosis(const RunFacts &report);

// A calibration found off: what the controller's measurement does.
std::vector<std::string> calibrationDiagnosis(const host::BoardFile &board);

// A library failure outside the measurement: for -620 to -622 a board
// without an adapter, for -623 the adapter kind expected and the one found.
std::vector<std::string> failureDiagnosis(const RunFacts &report, const host::BoardFile &board);

// Whether the simulated board has an IEEE 1149.7 adapter that answers.
bool boardHasDot7Adapter(const host::BoardFile &board);

}  // namespace morlo::tool
