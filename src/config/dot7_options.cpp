#include "config/dot7_options.h"

namespace morlo {

// Placeholder until the block's reader lands: the block keeps its initial values.
std::int32_t parseDot7Options(void *, const PropertySource *, Dot7Options *) { return MRL_SUCCESS; }

}  // namespace morlo
