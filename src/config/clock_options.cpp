#include "config/clock_options.h"

namespace morlo {

// Placeholder until the block's reader lands: the block keeps its initial values.
std::int32_t parseClockOptions(void *, const PropertySource *, ClockOptions *) { return MRL_SUCCESS; }

}  // namespace morlo
