// Whose fault a failed run was: the configuration the open refused (a value,
// a missing driver, a property text that is no number), a target that could
// not be reached, a wire that broke during the run, the adapter (a fault the
// command line injected, or a code the library only passed on) or the
// library itself. Used by verdict.cpp.
#pragma once

#include <optional>
#include <vector>

#include "host/board_file.h"
#include "tools/morlo/facts/run_facts.h"
#include "tools/morlo/judge/verdict.h"

namespace morlo::tool {

// The failure's word and the problems that name it; none when the run did
// not fail.
std::optional<VerdictWord> judgeFailure(const RunFacts &facts, const host::BoardFile &board,
                                        std::vector<Problem> *problems);

}  // namespace morlo::tool
