// Opening an FTDI probe on USB: finding the device that a ProbeAddress names,
// claiming its interface, putting it in MPSSE mode and answering the wire
// that drives it. Linux only: other builds answer FtdiNotAvailable.
//
// A failure names the probe and says what would help: the devices present
// when none matches, the udev rule or group when opening is not permitted,
// the other program when the interface is held.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ftdi/ftdi_wire.h"
#include "ftdi/probe_address.h"
#include "sim/wire_watch.h"

namespace morlo::ftdi {

struct ProbeOptions {
    // No byte moved for this long ends a request.
    int progressTimeoutMs = 5000;
    // The run's watch (may be null); it must outlive the wire.
    sim::WireWatch *watch = nullptr;
};

// 0 with *wire ready for the scan controller, or a code of ftdi_result.h
// with *wire a wire that failed with it (its failure() says why).
int32_t openProbe(const ProbeAddress &address, const ProbeOptions &options, std::unique_ptr<FtdiWire> *wire);

}  // namespace morlo::ftdi
