// The adapter request records of a move, a fill scan and a buffer scan, with
// the constant columns the library sends. Pure, so that the tool's own reading
// of a chain sends its scans exactly as the library does.
#pragma once

#include <cstdint>

#include "morlo/morlo.h"

namespace morlo {

ScanRecord moveRecord(std::uint32_t exitPath, std::uint32_t endState);
ScanRecord fillRecord(std::uint32_t entry, std::uint32_t registerId, std::uint32_t exitPath, std::uint32_t endState);
// A buffer scan always leaves by the shortest path.
ScanRecord bufferRecord(std::uint32_t entry, std::uint32_t registerId, std::uint32_t endState, std::uint32_t bitCount);
DataDescriptor dataDescriptor(std::uint32_t format, const std::uint32_t *outBits, std::uint32_t *inBits);

}  // namespace morlo
