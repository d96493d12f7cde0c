/*
 * Turns USB requests into calls on simulated chips and logs the traffic as bus monitor events. The
 * bus is built once from environment settings, with one slot per configured chip, and callers
 * address a slot by its index. A request is logged with submit(); complete() then does control and
 * bulk IN work in one go, while a bulk OUT is fed through offer() calls and closed with finish().
 * finish() keeps the interface counters and the count behind a planted unplug, so cancelled(),
 * which logs directly, changes neither.
 */
#include "usb_bus.h"

#include <libusb-1.0/libusb.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/board_file.h"

namespace morlo::ftdisim {
namespace {

// USB setup fields are little-endian: bytes 0x34 0x12 give 0x1234 whatever the host's byte order.
uint16_t read16(const uint8_t *bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

// The status a bus monitor shows for a libusb result.
int32_t monitorStatus(int result) {
    // A positive result is a byte count, so it reaches the default and becomes status 0; record()
    // carries the count in the event's length instead. Negative codes without a case of their own
    // become -EIO.
    switch (result) {
    case LIBUSB_ERROR_NO_DEVICE: return -ENODEV;
    case LIBUSB_ERROR_PIPE: return -EPIPE;
    case LIBUSB_ERROR_OVERFLOW: return -EOVERFLOW;
    case LIBUSB_ERROR_INVALID_PARAM: return -EINVAL;
    case LIBUSB_ERROR_NOT_FOUND: return -ENOENT;  // cancelled
    case LIBUSB_ERROR_TIMEOUT: return -ENOENT;    // unlinked at its timeout
    default: return result < 0 ? -EIO : 0;
    }
}

}  // namespace

UsbBus *UsbBus::instance(std::string *error) {
    static std::unique_ptr<UsbBus> bus;
    static std::string failure;
    // Setup runs only while there is neither a bus nor a failure text, so a failed first call is
    // not retried: later calls return null with the same message.
    if (bus == nullptr && failure.empty()) {
        StandinConfig config;
        host::BoardFile board;
        const auto lookup = [](const char *name) -> const char * { return std::getenv(name); };
        if (!readStandinConfig(lookup, MORLO_FTDI_SIM_DEFAULT_BOARD, &config, &failure)) {
        } else if (!host::readBoardFile(config.boardPath, &board, &failure)) {
            failure = "MORLO_FTDI_SIM_BOARD: " + failure;
        } else {
            bus.reset(new UsbBus(config));
            for (const ChipIdentity &identity : config.chips) {
                Slot slot;
                slot.chip = std::make_unique<FtdiChip>(identity, board.target);
                // Sized here because finish() and writeStats() index the counters by interface
                // without growing them.
                slot.counters.resize(slot.chip->interfaceCount());
                bus->chips_.push_back(std::move(slot));
            }
            if (!config.capturePath.empty() && !bus->capture_.open(config.capturePath)) {
                failure = "MORLO_FTDI_SIM_CAPTURE: cannot write " + config.capturePath + ": " + std::strerror(errno);
                // Dropping the bus makes this call and later ones return null with the message
                // just set.
                bus.reset();
            }
        }
        if (!failure.empty()) std::fprintf(stderr, "morlo ftdi stand-in: %s\n", failure.c_str());
    }
    if (bus == nullptr) *error = failure;
    return bus.get();
}

void UsbBus::opened(std::size_t index) {
    Slot &slot = chips_[index];
    if (slot.enumerated) return;
    slot.enumerated = true;
    // GET_DESCRIPTOR of the device, then of the configuration.
    for (const uint8_t type : {uint8_t{LIBUSB_DT_DEVICE}, uint8_t{LIBUSB_DT_CONFIG}}) {
        const std::vector<uint8_t> bytes = type == LIBUSB_DT_DEVICE ? slot.chip->deviceDescriptor()
                                                                    : slot.chip->configDescriptor();
        // The descriptor type is the high byte of wValue; the index in its low byte stays 0. The
        // last two bytes are the length, low byte first: 300 bytes would give 0x2C, 0x01.
        const uint8_t setup[8] = {LIBUSB_ENDPOINT_IN,
                                  LIBUSB_REQUEST_GET_DESCRIPTOR,
                                  0,
                                  type,
                                  0,
                                  0,
                                  static_cast<uint8_t>(bytes.size()),
                                  static_cast<uint8_t>(bytes.size() >> 8)};
        std::vector<uint8_t> data(bytes);
        UsbRequest request;
        request.urbId = nextUrbId();
        request.type = UsbTransferType::Control;
        request.endpoint = LIBUSB_ENDPOINT_IN;
        request.setup = setup;
        request.data = data.data();
        request.length = static_cast<int>(data.size());
        record(index, 'S', request, 0);
        // The size passed as the result makes record() attach the descriptor bytes to the
        // completion; the submission of an IN request carries none.
        record(index, 'C', request, static_cast<int>(data.size()));
    }
}

void UsbBus::submit(std::size_t index, const UsbRequest &request) { record(index, 'S', request, 0); }

void UsbBus::cancelled(std::size_t index, const UsbRequest &request) {
    record(index, 'C', request, LIBUSB_ERROR_NOT_FOUND);
}

// An unplugged chip is not touched, but the request still goes through finish(), so its submission
// gets a matching completion.
int UsbBus::complete(std::size_t index, const UsbRequest &request) {
    Slot &slot = chips_[index];
    int result = LIBUSB_ERROR_NO_DEVICE;
    if (!slot.unplugged) {
        // Setup bytes 2, 4 and 6 start wValue, wIndex and wLength. The chip is given wLength, not
        // request.length, so the data buffer has to match the setup packet.
        if (request.type == UsbTransferType::Control)
            result = slot.chip->control(request.setup[0], request.setup[1], read16(request.setup + 2),
                                        read16(request.setup + 4), request.data, read16(request.setup + 6));
        else
            result = readBulk(slot, request);
    }
    finish(index, request, result);
    return result;
}

// Nothing is logged or counted here, so a transfer taken in several steps still has one
// completion, from finish(). With length 100 and done 60, the chip is handed 40 bytes from offset
// 60; done must not exceed the length.
int UsbBus::offer(std::size_t index, const UsbRequest &request, std::size_t done) {
    Slot &slot = chips_[index];
    if (slot.unplugged) return LIBUSB_ERROR_NO_DEVICE;
    if (slot.chip->interfaceOfEndpoint(request.endpoint) < 0) return LIBUSB_ERROR_INVALID_PARAM;
    return slot.chip->bulk(request.endpoint, request.data + done, request.length - static_cast<int>(done));
}

// Plants reply faults by editing the MPSSE queue before the chip serves the read, so the chip
// delivers the altered queue through its usual path.
int UsbBus::readBulk(Slot &slot, const UsbRequest &request) {
    const int interface = slot.chip->interfaceOfEndpoint(request.endpoint);
    if (interface < 0) return LIBUSB_ERROR_INVALID_PARAM;
    std::deque<uint8_t> &replies = slot.chip->interfaceAt(static_cast<std::size_t>(interface)).mpsse.replies();
    if (!replies.empty()) {
        // The count is per chip, across its interfaces, and reads that find no replies do not
        // advance it. It is at least 1 when compared, so a setting of 0 never matches.
        ++slot.inWithReplies;
        if (slot.inWithReplies == config_.strayByteAt) replies.push_front(StrayReplyByte);
        // When both faults fall on the same read, the stray byte is already in front: replies 10
        // 20 30 become A5 10 20.
        if (slot.inWithReplies == config_.shortReadAt) replies.pop_back();
    }
    return slot.chip->bulk(request.endpoint, request.data, request.length);
}

void UsbBus::finish(std::size_t index, const UsbRequest &request, int result) {
    Slot &slot = chips_[index];
    const int interface = slot.chip->interfaceOfEndpoint(request.endpoint);
    if (request.type == UsbTransferType::Bulk && interface >= 0 && !slot.unplugged) {
        Counters &counters = slot.counters[static_cast<std::size_t>(interface)];
        const bool in = (request.endpoint & LIBUSB_ENDPOINT_IN) != 0;
        if (result >= 0) {
            (in ? counters.inTransfers : counters.outTransfers) += 1;
            (in ? counters.inBytes : counters.outBytes) += static_cast<uint64_t>(result);
        }
        // Failed bulk transfers count here too, though not in the counters above. With a setting
        // of 3, the third transfer keeps its own result and the chip is gone from the fourth on.
        if (++slot.bulkTransfers == config_.unplugAfter) slot.unplugged = true;
    }
    record(index, 'C', request, result);
}

void UsbBus::record(std::size_t index, char kind, const UsbRequest &request, int result) {
    if (!capture_.isOpen()) return;
    UsbmonEvent event;
    event.urbId = request.urbId;
    event.kind = kind;
    event.type = request.type;
    event.device = address(index);
    event.bus = BusNumber;
    bool in = (request.endpoint & LIBUSB_ENDPOINT_IN) != 0;
    uint32_t length = static_cast<uint32_t>(request.length);
    // A control transfer takes its direction and length from the setup packet, and its endpoint is
    // reduced to the direction bit.
    if (request.type == UsbTransferType::Control) {
        in = (request.setup[0] & LIBUSB_ENDPOINT_IN) != 0;
        length = read16(request.setup + 6);
        event.endpoint = in ? LIBUSB_ENDPOINT_IN : 0;
    } else {
        event.endpoint = request.endpoint;
    }
    // A bulk IN of 512 bytes that yields 2 is submitted with length 512 and no data, then
    // completed with length 2 and those 2 bytes. A failed transfer completes with length 0 and a
    // negative status.
    if (kind == 'S') {
        if (request.type == UsbTransferType::Control) event.setup = request.setup;
        event.length = length;
        if (!in) event.data = request.data, event.dataLength = length;
    } else {
        event.status = monitorStatus(result);
        event.length = result > 0 ? static_cast<uint32_t>(result) : 0;
        if (in && result > 0) event.data = request.data, event.dataLength = static_cast<uint32_t>(result);
    }
    capture_.record(event);
}

void UsbBus::writeStats() const {
    if (config_.statsPath.empty()) return;
    std::FILE *file = std::fopen(config_.statsPath.c_str(), "w");
    if (file == nullptr) return;
    for (std::size_t c = 0; c < chips_.size(); ++c) {
        const Slot &slot = chips_[c];
        std::fprintf(file, "chip%zu.unplugged %d\n", c + 1, slot.unplugged ? 1 : 0);
        for (std::size_t i = 0; i < slot.chip->interfaceCount(); ++i) {
            const Counters &n = slot.counters[i];
            const MpsseProcessor &mpsse = slot.chip->interfaceAt(i).mpsse;
            // Chips count from 1 and interfaces from A, so the second interface of the first chip
            // gets the prefix "chip1.B.".
            const std::string name = "chip" + std::to_string(c + 1) + "." + static_cast<char>('A' + i) + ".";
            const auto line = [&](const char *key, auto value) {
                std::fprintf(file, "%s%s %s\n", name.c_str(), key, std::to_string(value).c_str());
            };
            line("out_transfers", n.outTransfers);
            line("out_bytes", n.outBytes);
            line("in_transfers", n.inTransfers);
            line("in_bytes", n.inBytes);
            line("tck_cycles", mpsse.cycles());
            line("divisor", mpsse.divisor());
            line("divide_by_5", mpsse.divideBy5() ? 1 : 0);
            line("three_phase", mpsse.threePhase() ? 1 : 0);
            line("adaptive", mpsse.adaptive() ? 1 : 0);
            // Adding 0.5 before the cast rounds to the nearest hertz instead of truncating:
            // 7499999.6 is written as 7500000.
            line("tck_hz", static_cast<uint64_t>(mpsse.tckHz() + 0.5));
            line("board_hz", static_cast<uint64_t>(mpsse.clock().hz() + 0.5));
        }
    }
    std::fclose(file);
}

}  // namespace morlo::ftdisim
