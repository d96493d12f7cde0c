// Whether a simulated board suits the library: a controller kind the library
// does not know, or a board slower than its controller's lowest clock, which
// no clock the library can set would run.
#pragma once

#include <string>
#include <vector>

#include "sim/board.h"

namespace morlo::tool {

// One sentence per problem, naming the board key; empty when there is none.
std::vector<std::string> boardFitProblems(const sim::BoardDescription &board);

}  // namespace morlo::tool
