// The scan half of the command layer, between the operations and the
// ScanAdapter: builds the request records, moves the TAP and runs fill and
// buffer scans. Keeps no state; every routine takes the Handle first and
// passes the adapter's result on unchanged.
#pragma once

#include <cstdint>

#include "morlo/morlo.h"

namespace morlo {

// Exit paths of a scan or move.
constexpr std::uint32_t ExitShortest = 1;     // the shortest path to the end state
constexpr std::uint32_t ExitViaUpdateDr = 2;  // through Update-DR to a freshly captured Pause-DR

// Entries of a scan.
constexpr std::uint32_t EntryFromCurrent = 1;  // from the state the TAP is in
constexpr std::uint32_t EntryViaUpdateDr = 2;  // from Pause-DR through Update-DR and a new Capture-DR

// Data formats of a DataDescriptor.
constexpr std::uint32_t FormatSingleWord = 1;
constexpr std::uint32_t FormatWordArray = 2;

std::int32_t moveTap(Handle *handle, std::uint32_t exitPath, std::uint32_t endState);
std::int32_t fillScan(Handle *handle, std::uint32_t entry, std::uint32_t registerId, std::uint32_t exitPath,
                      std::uint32_t endState, std::uint32_t bitCount, std::uint8_t fillBit);
std::int32_t shiftOut(Handle *handle, std::uint32_t entry, std::uint32_t registerId, std::uint32_t endState,
                      std::uint32_t bitCount, std::uint32_t format, const std::uint32_t *outBits);
std::int32_t shiftInOut(Handle *handle, std::uint32_t entry, std::uint32_t registerId, std::uint32_t endState,
                        std::uint32_t bitCount, std::uint32_t format, const std::uint32_t *outBits,
                        std::uint32_t *inBits);

}  // namespace morlo
