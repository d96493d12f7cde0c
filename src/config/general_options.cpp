#include "config/general_options.h"

namespace morlo {

// Placeholder until the block's reader lands: the block keeps its initial values.
std::int32_t parseGeneralOptions(void *, const PropertySource *, GeneralOptions *) { return MRL_SUCCESS; }

}  // namespace morlo
