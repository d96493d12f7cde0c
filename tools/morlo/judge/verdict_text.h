// The verdict as people and scripts read it: its word, the one-line headline
// for titles, the verdict block of the text report and its JSON object.
#pragma once

#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/morlo/judge/verdict.h"

namespace morlo::tool {

// One line for titles: "sound at 9.875 MHz (3,15)", "chain read",
// "not sound: no try passed", "configuration refused: KOVIT.TCLK_FREQUENCY =
// '4000' (--set) is not acceptable: ... write 4MHz", "library failure: code -234: ...".
std::string verdictHeadline(const Verdict &verdict);

void printVerdict(const Verdict &verdict, std::ostream &out);
nlohmann::ordered_json verdictJson(const Verdict &verdict);

}  // namespace morlo::tool
