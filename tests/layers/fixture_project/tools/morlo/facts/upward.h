// Facts may not use the report above them.
#include "tools/morlo/report/report.h"
