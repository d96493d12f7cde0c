// A simulated FTDI USB chip: its descriptors, the vendor requests of its
// serial engine and, on each interface, an MPSSE engine (mpsse_processor.h)
// in front of its own copy of the simulated board.
//
// - Interfaces: FT2232H A and B (bulk endpoints 0x81 / 0x02 and 0x83 / 0x04),
//   FT4232H A to D (then 0x85 / 0x06 and 0x87 / 0x08; C and D have no MPSSE
//   engine and stall a request for it), FT232H A alone. Vendor requests name
//   the interface in wIndex (0 or 1 A, 2 B, ...).
// - Bulk IN: every packet (512 bytes, the H chips' size) starts with the two
//   modem-status bytes 0x32 0x60; a transfer takes full packets while replies
//   last and ends at the first short one, so a read with nothing waiting
//   answers the two status bytes alone. A transfer without room for its
//   first packet is an overflow; a later packet that does not fit waits for
//   the next transfer (the replies stay queued either way).
// - Bulk OUT: in MPSSE mode (bitmode 0x02) the bytes are commands, taken as
//   far as the engine has room (a write may move fewer bytes than it has);
//   in any other mode the serial engine takes them all and nothing comes back
//   (the UART and bit-bang modes are not simulated).
// - Vendor requests: reset (0 all, 1 purge the replies, 2 purge the commands
//   not yet complete), modem control, flow control, baud rate, line
//   properties, event and error characters (accepted), modem status, latency
//   timer set and get, bitmode, read pins, read EEPROM (a blank one: 0xFFFF).
//   EEPROM writes and anything else stall (LIBUSB_ERROR_PIPE).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "mpsse_processor.h"
#include "sim/board.h"

namespace morlo::ftdisim {

constexpr int PacketSize = 512;
constexpr uint8_t ModemStatus[2] = {0x32, 0x60};
constexpr uint8_t BitmodeReset = 0x00, BitmodeMpsse = 0x02;

enum class ChipKind { Ft2232h, Ft4232h, Ft232h };

struct ChipIdentity {
    ChipKind kind = ChipKind::Ft2232h;
    uint16_t vendorId = 0x0403;
    uint16_t productId = 0x6010;
    std::string manufacturer = "FTDI";
    std::string product;
    std::string serial;
};

// The identity a chip of this kind has out of the factory, with its serial.
ChipIdentity factoryIdentity(ChipKind kind, const std::string &serial);

struct ChipInterface {
    explicit ChipInterface(const sim::BoardDescription &board, bool driveZeroCommand)
        : mpsse(board, driveZeroCommand) {}
    MpsseProcessor mpsse;
    uint8_t bitmode = BitmodeReset;
    uint8_t bitmask = 0;
    uint8_t latencyMs = 16;
};

class FtdiChip {
public:
    FtdiChip(const ChipIdentity &identity, const sim::BoardDescription &board);

    const ChipIdentity &identity() const { return identity_; }
    uint16_t bcdDevice() const;
    std::size_t interfaceCount() const { return interfaces_.size(); }
    ChipInterface &interfaceAt(std::size_t index) { return *interfaces_[index]; }

    std::vector<uint8_t> deviceDescriptor() const;
    std::vector<uint8_t> configDescriptor() const;
    // String descriptor index (1 manufacturer, 2 product, 3 serial), empty for none.
    std::string stringAt(uint8_t index) const;

    // A control transfer on endpoint 0: the bytes moved, or a negative libusb code.
    int control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t *data, uint16_t length);
    // A bulk transfer on an endpoint of an interface; *interface (may be
    // null) receives the interface's index. The bytes moved or a negative code.
    int bulk(uint8_t endpoint, uint8_t *data, int length, std::size_t *interface = nullptr);
    // The interface of a bulk endpoint, or -1 for none.
    int interfaceOfEndpoint(uint8_t endpoint) const;

private:
    int vendorRequest(uint8_t request, uint16_t value, std::size_t interface, uint8_t *data, uint16_t length);
    int standardRequest(uint8_t request, uint16_t value, uint16_t index, uint8_t *data, uint16_t length);
    static int readPackets(ChipInterface &in, uint8_t *data, int length);
    static int takePackets(std::deque<uint8_t> &replies, uint8_t *data, int length);

    ChipIdentity identity_;
    std::vector<std::unique_ptr<ChipInterface>> interfaces_;
};

}  // namespace morlo::ftdisim
