// The picture of a connect's clock search, taken from the run's facts and the
// verdict: the tries, the window, the verdict's headline, bracket and clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tools/morlo/facts/run_facts.h"
#include "tools/morlo/judge/verdict.h"
#include "tools/morlo/report/svg.h"

namespace morlo::tool {

// boardLimitHz: the simulated board's true limit, none over an outside wire,
// whose limit nobody knows.
SearchPicture searchPicture(const RunFacts &facts, const Verdict &verdict, std::optional<std::uint64_t> boardLimitHz);

}  // namespace morlo::tool
