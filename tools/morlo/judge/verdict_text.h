// The verdict as people and scripts read it: its words, the one-line headline
// for titles, the verdict block of the text report and its JSON object.
#pragma once

#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/morlo/judge/verdict.h"

namespace morlo::tool {

// "sound", "library_failure", "not_sound".
const char *soundnessWord(Soundness soundness);
// One line for titles: "sound at 9.875 MHz", "not sound: no try passed",
// "library failure: code -234".
std::string verdictHeadline(const Verdict &verdict);

void printVerdict(const Verdict &verdict, std::ostream &out);
nlohmann::ordered_json verdictJson(const Verdict &verdict);

}  // namespace morlo::tool
