// The four IEEE 1149.7 operations of the InterfaceTable (slots 4 to 7). They
// pair up as ConnectDts, ConnectTs, and later DisconnectTs, DisconnectDts:
// each disconnect takes back the link-delay change of its connect.
#pragma once

#include <cstdint>

#include "morlo/morlo.h"

namespace morlo {

std::int32_t ConnectDts(Handle *handle);
std::int32_t DisconnectDts(Handle *handle);
std::int32_t ConnectTs(Handle *handle);
std::int32_t DisconnectTs(Handle *handle);

}  // namespace morlo
