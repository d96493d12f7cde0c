// A folder of the tool that has no layer.
#include "tools/morlo/facts/run_facts.h"
