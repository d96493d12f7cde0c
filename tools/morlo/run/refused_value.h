// When the open refuses a property value, what the property accepts: the
// property is the one the code names, or, for the code shared by many
// properties, the one whose removal lets the open past it.
#pragma once

#include "host/board_file.h"
#include "host/library_loader.h"
#include "tools/morlo/facts/run_facts.h"

namespace morlo::tool {

// Adds the refused properties and what they accept to the facts of a run
// whose open failed on a value (facts->refused); nothing for any other result.
void explainRefusedValue(const host::LoadedLibrary &library, const host::BoardFile &board, RunFacts *report);

}  // namespace morlo::tool
