// The host side may not use the tool.
#include "tools/morlo/judge/verdict.h"
