// The vocabulary is allowed; the library's other insides are not.
#include "base/clock_setting.h"
#include "frame/handle.h"
