// The libusb-1.0 stand-in: a shared library with libusb-1.0's SONAME and ABI
// (Debian's public libusb.h) that shows the simulated chips of usb_bus.h as
// the only devices on the bus. Put its folder first on LD_LIBRARY_PATH and
// every program that uses libusb-1.0, directly or through another library,
// talks to the simulated chips. Its variables are in standin_config.h.
//
// It answers the calls the FTDI clients of our tests import: device lists
// and descriptors, open and close, configuration, interfaces and kernel
// drivers (there are none), control and bulk transfers, synchronous and
// asynchronous. An asynchronous transfer is done when the program handles
// events: all OUT and control transfers waiting first, then the IN transfers,
// as a chip that answers at once would; a callback that submits again is
// served by the next call. A bulk OUT moves as far as the chip has room and
// waits for reads to make room for the rest, up to its timeout (0: 60 s): an
// asynchronous one stays in flight (the later ones to its endpoint wait
// behind it) and ends LIBUSB_TRANSFER_TIMED_OUT, a synchronous one fails with
// LIBUSB_ERROR_TIMEOUT, with the bytes moved, as on a real bus. One lock
// guards everything, so threads may share a context; a synchronous write
// lets go of it while it waits.
//
// This header holds what the two halves share: libusb_devices.cpp (devices,
// descriptors, handles, error names) and libusb_transfers.cpp (transfers and
// events).
#pragma once

#include <libusb-1.0/libusb.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "usb_bus.h"

struct libusb_context {
    int references = 0;
    std::vector<libusb_device *> devices;       // one per chip, made on first listing
    std::vector<struct TransferBox *> pending;  // transfers in flight, in submission order
};

struct libusb_device {
    libusb_context *context;
    std::size_t chip;
    int references;
};

struct libusb_device_handle {
    libusb_device *device;
    uint32_t claimed;  // bit n: interface n
};

// A transfer with what the stand-in keeps beside it; the public part comes
// last because of its trailing isochronous descriptors.
struct TransferBox {
    bool pending;
    bool cancelled;
    uint64_t urbId;
    std::size_t outDone;    // the bytes of a bulk OUT the chip took so far
    int64_t deadlineTicks;  // steady clock ticks: when a bulk OUT without room times out
    libusb_transfer transfer;
};

namespace morlo::ftdisim::standin {

// The one lock of the stand-in.
std::recursive_mutex &lock();
// The context of calls that pass none, while one is open.
libusb_context *&defaultContext();
inline libusb_context *contextOr(libusb_context *context) { return context != nullptr ? context : defaultContext(); }
// The bus of the process (usb_bus.h); libusb_init fails while it cannot be made.
inline UsbBus *bus() {
    std::string error;
    return UsbBus::instance(&error);
}
inline bool gone(libusb_device_handle *handle) { return !bus()->present(handle->device->chip); }

}  // namespace morlo::ftdisim::standin
