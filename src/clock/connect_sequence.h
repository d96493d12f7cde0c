// Interface slot 2: brings one scan controller's scan path into service.
// Checks the controller, calibrates the programmed clock against its
// measurement, measures the two path lengths, puts the configured clock
// program in force (searching for the fastest passing clock when asked),
// tests the path, and finally loads every instruction register with ones and
// gives back the TAP state and end delays it found.
#pragma once

#include <cstdint>

#include "morlo/morlo.h"

namespace morlo {

std::int32_t ConnectScanPath(Handle *handle);

// Readiness, synchronisation and a TAP at rest, each with one recovery;
// -113 when a check still fails after it.
std::int32_t ensureControllerReady(Handle *handle);

// Saves the end delays in force into saveRecord and zeroes both for the
// sequence. *saved (when given) tells whether the save happened, also when
// the zeroing then failed.
std::int32_t clearEndDelays(Handle *handle, EndDelayRecord *saveRecord, bool *saved = nullptr);

}  // namespace morlo
