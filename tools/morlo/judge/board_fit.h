// Whether a simulated board suits the library: a controller kind the library
// does not know, or a board slower than its controller's lowest clock, which
// no clock the library can set would run.
#pragma once

#include <string>
#include <vector>

#include "sim/board.h"
#include "tools/morlo/judge/verdict.h"

namespace morlo::tool {

// One problem each, naming the board key: "unknown_controller_kind" or
// "slower_than_controller"; empty when there is none.
std::vector<Problem> boardFitProblems(const sim::BoardDescription &board);

}  // namespace morlo::tool
