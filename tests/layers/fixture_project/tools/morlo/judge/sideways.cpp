// The judge may not use its neighbour, the run.
#include "tools/morlo/run/session.h"
