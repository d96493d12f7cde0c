// The scan end delays swapped for the length of an operation: the settings
// in force are saved and others put in their place; the operation hands the
// saved record back to SetEndDelays when it is done.
#pragma once

#include <cstdint>

#include "morlo/morlo.h"

namespace morlo {

// Sets the selector bytes of saveRecord and fills it with GetEndDelays; once
// that succeeded (*saved, when given, then tells so), installs endOnce and
// endMany with SetEndDelays. A null handle or record gives MRL_BAD_ARGUMENT.
std::int32_t swapEndDelays(Handle *handle, EndDelayRecord *saveRecord, std::uint32_t endOnce, std::uint32_t endMany,
                           bool *saved = nullptr);

}  // namespace morlo
