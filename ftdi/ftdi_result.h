// The FTDI wire's result codes (the tool's own range, apart from the
// simulated board's, the integrators' simulated-board library's and the
// remote wires'), and their meanings.
#pragma once

#include <cstdint>

namespace morlo::ftdi {

constexpr int32_t FtdiNoDevice = -9500;          // no USB device with the IDs, serial and index asked for
constexpr int32_t FtdiPermissionDenied = -9501;  // the device may not be opened by this user
constexpr int32_t FtdiBusy = -9502;              // another program or driver holds the interface
constexpr int32_t FtdiUnplugged = -9503;         // the device went away during the run
constexpr int32_t FtdiBadReply = -9504;          // a reply that does not match the commands sent
constexpr int32_t FtdiTimedOut = -9505;          // the probe moved no byte within the progress timeout
constexpr int32_t FtdiInterrupted = -9506;       // the run was interrupted (the watch's interrupted)
constexpr int32_t FtdiDeadlinePassed = -9507;    // the run's deadline passed (the watch's deadline)
constexpr int32_t FtdiUsbFailed = -9508;         // any other USB or set-up failure
constexpr int32_t FtdiNotAvailable = -9509;      // this build has no FTDI wire, or the chip lacks what was asked

// The meaning of one of the codes above, or a null pointer for any other code.
const char *ftdiResultMeaning(int32_t code);

}  // namespace morlo::ftdi
