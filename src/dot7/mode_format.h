// The mode and format operations: the adapter's link delay with its shared
// take-back stack, bringing the probe-side IEEE 1149.7 adapter (DTS) into and
// out of use, and switching the target's (TS) TAP.7 controller to a format.
#pragma once

#include <cstdint>

#include "config/dot7_options.h"
#include "morlo/morlo.h"

namespace morlo {

// Sets the link delay to `target` (absolute), changes it by `change`
// (relative), or with both flags false takes back the last recorded change.
// Absolute and relative changes are recorded on the ControlState's stack.
std::int32_t changeLinkDelay(Handle *handle, bool absolute, std::uint32_t target, bool relative, std::int32_t change);
inline std::int32_t takeBackLinkDelay(Handle *handle) { return changeLinkDelay(handle, false, 0, false, 0); }

// What configureDts does with the adapter.
enum class DtsStep : std::uint8_t {
    Connect,                // edges, identification, clock divider, clock source 1
    Disconnect,             // clock source 1, reference divider, identification, default edges
    ConfiguredClockSource,  // only the configured clock source
    EmulatorClockSource,    // only clock source 1
};

// Runs one DTS step; `dot7` is the handle's own block.
std::int32_t configureDts(Handle *handle, const Dot7Options *dot7, DtsStep step);

// What configureTsFormat puts in force on the target.
enum class TsSettings : std::uint8_t {
    Configured,  // the configured TS settings and format
    Defaults,    // the TS defaults and scan format 1 ("jscan0")
};

std::int32_t configureTsFormat(Handle *handle, const Dot7Options *dot7, TsSettings settings);

// The clock divider written to DTS register 3 for a target frequency in Hz.
std::uint8_t dtsClockDivider(std::uint32_t targetHz);

}  // namespace morlo
