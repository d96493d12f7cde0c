// morlo properties [NAME] and morlo board-keys: the vocabulary of board files,
// as text or (--markdown) as the reference documents.
#pragma once

#include "tools/morlo/commands/command_line.h"

namespace morlo::tool {

int showProperties(const CommandLine &line);
int showBoardKeys(const CommandLine &line);

}  // namespace morlo::tool
