// The IEEE 1149.7 half of the command layer, built on the scan commands:
// reaches the probe-side adapter's registers and the target's TAP.7
// controller, swaps in the adapter's end delays, falls the clock back after a
// failure, and waits. Keeps no state; every routine takes the Handle first and
// stops at the first failure.
#pragma once

#include <cstdint>

#include "config/dot7_options.h"
#include "morlo/morlo.h"

namespace morlo {

std::int32_t writeDtsRegister(Handle *handle, std::uint8_t registerNumber, std::uint8_t value);
std::int32_t readDtsRegister(Handle *handle, std::uint8_t registerNumber, std::uint8_t *value);
std::int32_t setControlLevel(Handle *handle, std::uint32_t level, std::uint32_t flushBits);
std::int32_t sendTwoPartCommand(Handle *handle, std::uint8_t part1, std::uint8_t part2);
std::int32_t readBackRegister(Handle *handle, std::uint8_t index, std::uint32_t *value);
std::int32_t installDtsEndDelays(Handle *handle, const Dot7Options *dot7, EndDelayRecord *saveRecord);
std::int32_t fallBackClock(Handle *handle);

// Spins for `units` 1/1048576ths of a second.
void busyWait(std::uint32_t units);

}  // namespace morlo
