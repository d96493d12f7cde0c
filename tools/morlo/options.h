// Command-line values that change the board before a run: --fault and --set.
#pragma once

#include <string>
#include <vector>

#include "host/board_file.h"

namespace morlo::tool {

// Applies every "--set NAME=TEXT" and every "--fault SLOT[:N]=CODE" (adapter
// slot SLOT fails with CODE, on every call or only on call N) to the board;
// false with a message naming the option and what is wrong with it.
bool applyCommandLine(const std::vector<std::string> &settings, const std::vector<std::string> &faults,
                      host::BoardFile *board, std::string *error);

}  // namespace morlo::tool
