// What one run of the tool found and what the judge made of it, as text for
// people and as JSON for scripts. Both forms are printed from the same facts
// and verdict, so they never disagree. The JSON is a contract, described by
// docs/report.schema.json: its schema_version changes when a field changes
// meaning or goes away.
#pragma once

#include <ostream>

#include <nlohmann/json.hpp>

#include "tools/morlo/facts/run_facts.h"
#include "tools/morlo/judge/verdict.h"

namespace morlo::tool {

constexpr int ReportSchemaVersion = 2;

void printReport(const RunFacts &facts, const Verdict &verdict, std::ostream &out);
nlohmann::ordered_json reportJson(const RunFacts &facts, const Verdict &verdict);

}  // namespace morlo::tool
