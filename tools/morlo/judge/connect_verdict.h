// The judge's view of the clock: which setting a connect chose and by which
// rule, where its search ended against the target window, the problems its
// records show, and what a clock command programmed. Used by verdict.cpp.
#pragma once

#include <vector>

#include "host/board_file.h"
#include "tools/morlo/facts/run_facts.h"
#include "tools/morlo/judge/verdict.h"

namespace morlo::tool {

// The clock of a connect; over a wire without a clock nothing of it was tested.
ClockVerdict connectClock(const RunFacts &facts, const ConnectAccount &account);

// Calibration off, a failed measurement, paths of 0 bits or constant data,
// nothing tested, no pass, a final setting that failed.
void connectProblems(const RunFacts &facts, const host::BoardFile &board, const ConnectAccount &account,
                     std::vector<Problem> *problems);

// What the clock command's slots programmed, or that they programmed nothing.
ClockVerdict programmedClock(const RunFacts &facts);

}  // namespace morlo::tool
