/*
 * Answers USB traffic the way the chip would. A control transfer is split by its type bits into
 * standard requests, served from descriptors built on demand out of the identity, and vendor
 * requests, which act on one interface. A bulk transfer is routed by endpoint number: OUT bytes go
 * to that interface's MPSSE engine, and IN takes the engine's queued replies, cut into packets.
 * Both routes share the ChipInterface objects, so a bitmode set by a control transfer decides what
 * later bulk writes do.
 */
#include "ftdi_chip.h"

#include <libusb-1.0/libusb.h>

#include <algorithm>
#include <cstring>

namespace morlo::ftdisim {
namespace {

constexpr uint8_t ReadPins = 0x0C, ReadEeprom = 0x90;
enum VendorRequest : uint8_t {
    Reset = 0x00,
    ModemControl = 0x01,
    FlowControl = 0x02,
    BaudRate = 0x03,
    LineProperties = 0x04,
    GetModemStatus = 0x05,
    EventChar = 0x06,
    ErrorChar = 0x07,
    SetLatency = 0x09,
    GetLatency = 0x0A,
    SetBitmode = 0x0B,
};

// Low byte first, the order USB descriptors use: 0x6010 is appended as 0x10, 0x60.
void put16(std::vector<uint8_t> *out, uint16_t value) {
    out->push_back(static_cast<uint8_t>(value & 0xFF));
    out->push_back(static_cast<uint8_t>(value >> 8));
}

// Moves at most the length the host asked for and returns the count, so a short request gets the
// front of the answer and is no error. With nothing to move, data is not touched and may be null.
int answer(const uint8_t *bytes, std::size_t size, uint8_t *data, uint16_t length) {
    const std::size_t moved = std::min<std::size_t>(size, length);
    if (moved != 0) std::memcpy(data, bytes, moved);
    return static_cast<int>(moved);
}

// The chips as they leave the factory: IDs, release number, product string
// and the number of interfaces.
struct KindFacts {
    ChipKind kind;
    uint16_t productId, bcdDevice;
    const char *product;
    std::size_t interfaces;
};
constexpr KindFacts Kinds[] = {
    {ChipKind::Ft2232h, 0x6010, 0x0700, "Dual RS232-HS", 2},
    {ChipKind::Ft4232h, 0x6011, 0x0800, "Quad RS232-HS", 4},
    {ChipKind::Ft232h, 0x6014, 0x0900, "Single RS232-HS", 1},
};
constexpr std::size_t MpsseInterfaces = 2;  // the FT4232H's C and D have none

const KindFacts &factsOf(ChipKind kind) {
    for (const KindFacts &facts : Kinds)
        if (facts.kind == kind) return facts;
    // A kind missing from the table is treated as an FT2232H, so the lookup cannot fail.
    return Kinds[0];
}

}  // namespace

// Vendor ID and manufacturer are not set here and keep the defaults of ChipIdentity.
ChipIdentity factoryIdentity(ChipKind kind, const std::string &serial) {
    ChipIdentity identity;
    identity.kind = kind;
    identity.productId = factsOf(kind).productId;
    identity.product = factsOf(kind).product;
    identity.serial = serial;
    return identity;
}

// The interface count comes from the kind, not from the identity's product ID, so a changed ID
// does not change the chip's shape.
FtdiChip::FtdiChip(const ChipIdentity &identity, const sim::BoardDescription &board) : identity_(identity) {
    const bool ft232h = identity.kind == ChipKind::Ft232h;
    for (std::size_t i = 0; i < factsOf(identity.kind).interfaces; ++i)
        interfaces_.push_back(std::make_unique<ChipInterface>(board, ft232h));
}

uint16_t FtdiChip::bcdDevice() const { return factsOf(identity_.kind).bcdDevice; }

std::vector<uint8_t> FtdiChip::deviceDescriptor() const {
    std::vector<uint8_t> out = {LIBUSB_DT_DEVICE_SIZE, LIBUSB_DT_DEVICE};
    put16(&out, 0x0200);                            // USB 2.0
    out.insert(out.end(), {0x00, 0x00, 0x00, 64});  // class per interface, endpoint 0 of 64 bytes
    put16(&out, identity_.vendorId);
    put16(&out, identity_.productId);
    put16(&out, bcdDevice());
    // String indexes as stringAt resolves them, then the number of configurations. An empty serial
    // is announced as index 0, which means no string, since asking for index 3 would then stall.
    out.insert(out.end(), {1, 2, static_cast<uint8_t>(identity_.serial.empty() ? 0 : 3), 1});
    return out;
}

std::vector<uint8_t> FtdiChip::configDescriptor() const {
    const std::size_t count = interfaces_.size();
    // The total covers the configuration and all that follows it: two interfaces give 9 + 2 * (9 +
    // 2 * 7) = 55 bytes. It must match what the loop below appends, as hosts read this length
    // first and then ask for that many bytes.
    const uint16_t total = static_cast<uint16_t>(LIBUSB_DT_CONFIG_SIZE +
                                                 count * (LIBUSB_DT_INTERFACE_SIZE + 2 * LIBUSB_DT_ENDPOINT_SIZE));
    std::vector<uint8_t> out = {LIBUSB_DT_CONFIG_SIZE, LIBUSB_DT_CONFIG};
    put16(&out, total);
    out.insert(out.end(), {static_cast<uint8_t>(count), 1, 0, 0x80, 0x2D});  // bus powered, 90 mA
    for (std::size_t i = 0; i < count; ++i) {
        out.insert(out.end(),
                   {LIBUSB_DT_INTERFACE_SIZE, LIBUSB_DT_INTERFACE, static_cast<uint8_t>(i), 0, 2, 0xFF, 0xFF, 0xFF, 2});
        // The IN endpoint comes first, then OUT; i = 1 gives 0x83 and 0x04. interfaceOfEndpoint is
        // the inverse and has to change with this formula.
        for (const uint8_t endpoint : {static_cast<uint8_t>(0x81 + 2 * i), static_cast<uint8_t>(0x02 + 2 * i)}) {
            out.insert(out.end(), {LIBUSB_DT_ENDPOINT_SIZE, LIBUSB_DT_ENDPOINT, endpoint, LIBUSB_TRANSFER_TYPE_BULK});
            put16(&out, PacketSize);
            out.push_back(0);
        }
    }
    return out;
}

std::string FtdiChip::stringAt(uint8_t index) const {
    switch (index) {
    case 1: return identity_.manufacturer;
    case 2: return identity_.product;
    case 3: return identity_.serial;
    default: return {};
    }
}

int FtdiChip::interfaceOfEndpoint(uint8_t endpoint) const {
    const int number = endpoint & 0x0F;
    const bool in = (endpoint & 0x80) != 0;
    // A: 0x81 / 0x02, B: 0x83 / 0x04.
    const int index = in ? (number - 1) / 2 : (number - 2) / 2;
    // The parity test is needed besides the index: IN number 0 would give (0 - 1) / 2 = 0 by
    // truncation and pass for interface A. 0x83 gives (3 - 1) / 2 = 1, while 0x82 is refused as
    // even.
    const bool matches = in ? number % 2 == 1 : number % 2 == 0 && number >= 2;
    if (!matches || index < 0 || static_cast<std::size_t>(index) >= interfaces_.size()) return -1;
    return index;
}

int FtdiChip::control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t *data,
                      uint16_t length) {
    const uint8_t type = requestType & (0x03 << 5);
    if (type == LIBUSB_REQUEST_TYPE_STANDARD) return standardRequest(request, value, index, data, length);
    if (type != LIBUSB_REQUEST_TYPE_VENDOR) return LIBUSB_ERROR_PIPE;
    // Both 0 and 1 select interface A; 2 gives 1, interface B. The high byte of the index is
    // ignored.
    const std::size_t selected = (index & 0xFF) == 0 ? 0 : (index & 0xFF) - 1u;
    if (selected >= interfaces_.size()) return LIBUSB_ERROR_PIPE;
    return vendorRequest(request, value, selected, data, length);
}

int FtdiChip::vendorRequest(uint8_t request, uint16_t value, std::size_t interface, uint8_t *data, uint16_t length) {
    ChipInterface &in = *interfaces_[interface];
    switch (request) {
    case Reset:
        // Value 0 takes both branches, 1 only the replies and 2 only the pending commands. The
        // bitmode stays as it is.
        if (value == 0 || value == 1) in.mpsse.replies().clear();
        if (value == 0 || value == 2) in.mpsse.dropPending();
        return value <= 2 ? 0 : LIBUSB_ERROR_PIPE;
    case ModemControl:
    case FlowControl:
    case BaudRate:
    case LineProperties:
    case EventChar:
    case ErrorChar: return 0;
    case GetModemStatus: return answer(ModemStatus, sizeof ModemStatus, data, length);
    case SetLatency:
        if ((value & 0xFF) == 0) return LIBUSB_ERROR_PIPE;
        in.latencyMs = static_cast<uint8_t>(value & 0xFF);
        return 0;
    case GetLatency: return answer(&in.latencyMs, 1, data, length);
    case SetBitmode:
        // Refused before anything is stored, so a stalled request leaves the old mode in force.
        if ((value >> 8) == BitmodeMpsse && interface >= MpsseInterfaces) return LIBUSB_ERROR_PIPE;
        in.bitmask = static_cast<uint8_t>(value & 0xFF);
        in.bitmode = static_cast<uint8_t>(value >> 8);
        // Runs for every accepted request, even one that repeats the current mode.
        in.mpsse.resetMode();
        return 0;
    case ReadPins: {
        const uint8_t levels = in.mpsse.lowLevels();
        return answer(&levels, 1, data, length);
    }
    case ReadEeprom: {
        static constexpr uint8_t blank[2] = {0xFF, 0xFF};
        return answer(blank, sizeof blank, data, length);
    }
    default: return LIBUSB_ERROR_PIPE;
    }
}

int FtdiChip::standardRequest(uint8_t request, uint16_t value, uint16_t index, uint8_t *data, uint16_t length) {
    (void)index;
    if (request == LIBUSB_REQUEST_SET_CONFIGURATION) return value == 1 ? 0 : LIBUSB_ERROR_PIPE;
    if (request == LIBUSB_REQUEST_GET_CONFIGURATION) {
        static constexpr uint8_t configuration = 1;
        return answer(&configuration, 1, data, length);
    }
    if (request != LIBUSB_REQUEST_GET_DESCRIPTOR) return LIBUSB_ERROR_PIPE;
    std::vector<uint8_t> bytes;
    const uint8_t descriptorIndex = value & 0xFF;
    switch (value >> 8) {
    case LIBUSB_DT_DEVICE: bytes = deviceDescriptor(); break;
    case LIBUSB_DT_CONFIG: bytes = configDescriptor(); break;
    case LIBUSB_DT_STRING: {
        // Index 0 is not text but the list of language IDs, here the single 0x0409.
        if (descriptorIndex == 0) {
            bytes = {4, LIBUSB_DT_STRING, 0x09, 0x04};  // English (US)
            break;
        }
        const std::string text = stringAt(descriptorIndex);
        // An empty string stalls just like an index that does not exist.
        if (text.empty()) return LIBUSB_ERROR_PIPE;
        // Text goes out as UTF-16LE with a zero high byte per character, so "FTDI" makes 2 + 2 * 4
        // = 10 bytes. The length byte can describe at most 126 characters.
        bytes = {static_cast<uint8_t>(2 + 2 * text.size()), LIBUSB_DT_STRING};
        for (const char c : text) bytes.insert(bytes.end(), {static_cast<uint8_t>(c), 0});
        break;
    }
    default: return LIBUSB_ERROR_PIPE;
    }
    return answer(bytes.data(), bytes.size(), data, length);
}

int FtdiChip::bulk(uint8_t endpoint, uint8_t *data, int length, std::size_t *interface) {
    const int index = interfaceOfEndpoint(endpoint);
    if (index < 0 || length < 0) return LIBUSB_ERROR_INVALID_PARAM;
    // Stored before the transfer runs, so the caller learns the interface even when the read then
    // overflows.
    if (interface != nullptr) *interface = static_cast<std::size_t>(index);
    ChipInterface &in = *interfaces_[static_cast<std::size_t>(index)];
    // Reads are served before the bitmode is looked at, so status bytes arrive in every mode.
    if (endpoint & 0x80) return readPackets(in, data, length);
    if (in.bitmode != BitmodeMpsse) return length;
    return static_cast<int>(in.mpsse.write(data, static_cast<std::size_t>(length)));
}

int FtdiChip::readPackets(ChipInterface &in, uint8_t *data, int length) {
    const int moved = takePackets(in.mpsse.replies(), data, length);
    in.mpsse.resume();  // the replies read made room
    return moved;
}

// With 600 replies and room for 1024 bytes, the first packet carries 510 and fills 512 bytes; the
// second carries 90 and ends the transfer at 604. With exactly 510 replies and the same room, a
// second packet of status bytes alone follows and the result is 514.
int FtdiChip::takePackets(std::deque<uint8_t> &replies, uint8_t *data, int length) {
    int moved = 0;
    for (;;) {
        const int payload = static_cast<int>(std::min<std::size_t>(PacketSize - 2, replies.size()));
        // Tested before anything is copied or erased, so no reply is lost to a packet that does
        // not fit.
        if (2 + payload > length - moved) return moved == 0 ? LIBUSB_ERROR_OVERFLOW : moved;
        data[moved] = ModemStatus[0];
        data[moved + 1] = ModemStatus[1];
        std::copy_n(replies.begin(), payload, data + moved + 2);
        replies.erase(replies.begin(), replies.begin() + payload);
        moved += 2 + payload;
        if (2 + payload < PacketSize || moved == length) return moved;
    }
}

}  // namespace morlo::ftdisim
