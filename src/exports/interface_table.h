// The InterfaceTable: the 14 operations the caller reaches with a Handle.
#pragma once

#include <cstdint>

#include "morlo/morlo.h"

namespace morlo {

// The filler of a slot whose operation is not built: does nothing, -601.
std::int32_t stubNotImplemented(Handle *handle);

// The no-action operation of slots 3 and 8 to 13: 0 for a handle, -122 for null.
std::int32_t AcceptHandle(Handle *handle);

// Allocates and fills a table; the caller's variable receives it only on success.
std::int32_t createInterfaceTable(InterfaceTable **table);

// Takes the table from the caller's variable, refills it with the filler and
// releases it.
std::int32_t deleteInterfaceTable(InterfaceTable **table);

}  // namespace morlo
