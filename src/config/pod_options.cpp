#include "config/pod_options.h"

namespace morlo {

// Placeholder until the block's reader lands: the block keeps its initial values.
std::int32_t parsePodOptions(void *, const PropertySource *, PodOptions *) { return MRL_SUCCESS; }

}  // namespace morlo

namespace morlo {

std::int32_t postProcessPodOptions(PodOptions *) { return MRL_SUCCESS; }

}  // namespace morlo
