// All allowed: lower layers, the host side, the vocabulary, the public header.
#include "base/clock_setting.h"
#include "host/board_file.h"
#include "morlo/morlo.h"
#include "tools/morlo/facts/run_facts.h"
#include "tools/morlo/judge/verdict.h"
