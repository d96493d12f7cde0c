// The FTDI wire needs libftdi and libusb, which this build does not have.
#include "ftdi/ftdi_result.h"
#include "ftdi/usb_probe.h"

namespace morlo::ftdi {

int32_t openProbe(const ProbeAddress &address, const ProbeOptions &, std::unique_ptr<FtdiWire> *wire) {
    *wire = std::make_unique<FtdiWire>(describeProbe(address), FtdiNotAvailable,
                                       "FTDI probes are not available in this build (Linux builds drive them)");
    return FtdiNotAvailable;
}

}  // namespace morlo::ftdi
