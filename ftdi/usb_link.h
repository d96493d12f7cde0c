// The MpsseLink of an opened FTDI chip: each exchange is one bulk OUT
// transfer of the whole batch and, in flight beside it, bulk IN transfers
// sized to the reply still awaited (whole packets, so that the status bytes
// of each can be stripped). Events are handled in short waits, so that the
// run's watch and the progress timeout are heeded while the chip works; a
// request that ends early cancels what is in flight and waits for it.
// Linux only (libftdi and libusb).
#pragma once

#include <ftdi.h>
#include <libusb.h>

#include <string>
#include <vector>

#include "ftdi/ftdi_wire.h"
#include "ftdi/usb_probe.h"

namespace morlo::ftdi {

class UsbLink final : public MpsseLink {
public:
    // Takes the open context; the link closes and frees it.
    UsbLink(ftdi_context *ftdi, const ProbeOptions &options);
    ~UsbLink() override;
    UsbLink(const UsbLink &) = delete;
    UsbLink &operator=(const UsbLink &) = delete;

    // False when libusb could not give the two transfers.
    bool usable() const { return write_.usb != nullptr && read_.usb != nullptr; }

    int32_t exchange(const uint8_t *commands, std::size_t size, std::size_t expected, std::vector<uint8_t> *reply,
                     std::string *what) override;

    struct Flight {
        libusb_transfer *usb = nullptr;
        bool busy = false;
    };

private:
    int32_t submit(Flight &flight, unsigned char endpoint, unsigned char *buffer, std::size_t length,
                   std::string *what);
    int32_t landed(const Flight &flight, const char *direction, std::string *what) const;
    // Ends a request early: cancels what is in flight and waits for it.
    int32_t settle(int32_t code);

    ftdi_context *ftdi_;
    ProbeOptions options_;
    Flight write_;
    Flight read_;
    std::vector<uint8_t> in_;
};

}  // namespace morlo::ftdi
