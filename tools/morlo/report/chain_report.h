// The chain view as text for people and as JSON for scripts.
#pragma once

#include <ostream>

#include <nlohmann/json.hpp>

#include "tools/morlo/facts/chain_view.h"

namespace morlo::tool {

void printChain(const ChainView &view, std::ostream &out);
nlohmann::ordered_json chainJson(const ChainView &view);

}  // namespace morlo::tool
