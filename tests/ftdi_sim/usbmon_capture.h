// A capture of USB traffic in the usbmon pcap format (link type 220, the
// 64-byte header of the Linux kernel's memory-mapped usbmon interface), as a
// packet capture of a real bus would show it: each transfer is a submission
// ('S') and a completion ('C') with the same URB id, OUT data on the
// submission, IN data on the completion, the setup packet of a control
// transfer on its submission.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace morlo::ftdisim {

enum class UsbTransferType : uint8_t { Control = 2, Bulk = 3 };

struct UsbmonEvent {
    uint64_t urbId = 0;
    char kind = 'S';  // 'S' submission, 'C' completion
    UsbTransferType type = UsbTransferType::Bulk;
    uint8_t endpoint = 0;  // with the direction bit 0x80
    uint8_t device = 0;
    uint16_t bus = 0;
    const uint8_t *setup = nullptr;  // 8 bytes, a control submission only
    int32_t status = 0;              // 0, or a negative errno of the completion
    uint32_t length = 0;             // the transfer's length (submission) or bytes moved (completion)
    const uint8_t *data = nullptr;   // the bytes captured with this event
    uint32_t dataLength = 0;
};

class UsbmonCapture {
public:
    UsbmonCapture() = default;
    UsbmonCapture(const UsbmonCapture &) = delete;
    UsbmonCapture &operator=(const UsbmonCapture &) = delete;
    ~UsbmonCapture();

    // Starts a new capture file; false (errno set) when it cannot be written.
    bool open(const std::string &path);
    bool isOpen() const { return file_ != nullptr; }
    // Writes one event; every record goes to the file at once, so a process
    // that ends without closing leaves a capture that reads to its last transfer.
    void record(const UsbmonEvent &event);

private:
    std::FILE *file_ = nullptr;
};

}  // namespace morlo::ftdisim
