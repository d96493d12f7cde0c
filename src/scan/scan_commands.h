// The scan half of the command layer, between the operations and the
// ScanAdapter: builds the request records, moves the TAP and runs fill and
// buffer scans. Keeps no state; every routine takes the Handle first and
// passes the adapter's result on unchanged.
#pragma once

#include <cstdint>

#include "morlo/morlo.h"

namespace morlo {

std::int32_t moveTap(Handle *handle, std::uint32_t exitPath, std::uint32_t endState);
std::int32_t fillScan(Handle *handle, std::uint32_t entry, std::uint32_t registerId, std::uint32_t exitPath,
                      std::uint32_t endState, std::uint32_t bitCount, std::uint8_t fillBit);
std::int32_t shiftOut(Handle *handle, std::uint32_t entry, std::uint32_t registerId, std::uint32_t endState,
                      std::uint32_t bitCount, std::uint32_t format, const std::uint32_t *outBits);
std::int32_t shiftInOut(Handle *handle, std::uint32_t entry, std::uint32_t registerId, std::uint32_t endState,
                        std::uint32_t bitCount, std::uint32_t format, const std::uint32_t *outBits,
                        std::uint32_t *inBits);

}  // namespace morlo
