// The simulated bus behind the libusb stand-in: the chips of the
// configuration (standin_config.h), the faults it plants, the capture and
// the counters. Every transfer is a submission, then a completion that does
// the work; the capture records both, so the asynchronous transfers appear
// the way a bus monitor shows them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ftdi_chip.h"
#include "standin_config.h"
#include "usbmon_capture.h"

namespace morlo::ftdisim {

constexpr uint16_t BusNumber = 1;
constexpr uint8_t StrayReplyByte = 0xA5;

struct UsbRequest {
    uint64_t urbId = 0;
    UsbTransferType type = UsbTransferType::Bulk;
    uint8_t endpoint = 0;            // with the direction bit; 0 or 0x80 for control
    const uint8_t *setup = nullptr;  // control: the 8 setup bytes
    uint8_t *data = nullptr;         // control: the data stage
    int length = 0;
};

class UsbBus {
public:
    // The bus of this process, made from the environment on first use; null
    // with a message when the configuration or the board file is wrong.
    static UsbBus *instance(std::string *error);

    std::size_t chipCount() const { return chips_.size(); }
    FtdiChip &chip(std::size_t index) { return *chips_[index].chip; }
    uint8_t address(std::size_t index) const { return static_cast<uint8_t>(2 + index); }
    bool present(std::size_t index) const { return !chips_[index].unplugged; }
    const StandinConfig &config() const { return config_; }

    // A handle was opened: the capture shows the descriptors a host reads
    // when it enumerates the chip, once per chip.
    void opened(std::size_t index);
    uint64_t nextUrbId() { return ++urbIds_; }

    void submit(std::size_t index, const UsbRequest &request);
    // Does a control or bulk IN transfer at once and records its completion:
    // the bytes moved or a negative libusb code.
    int complete(std::size_t index, const UsbRequest &request);
    // A bulk OUT in steps, as the chip makes room: offer() hands the chip the
    // bytes from done on and answers how many it took (or a negative code);
    // finish() records the completion of any transfer with its result.
    int offer(std::size_t index, const UsbRequest &request, std::size_t done);
    void finish(std::size_t index, const UsbRequest &request, int result);
    void cancelled(std::size_t index, const UsbRequest &request);

    void writeStats() const;

private:
    struct Counters {
        uint64_t outTransfers = 0, outBytes = 0, inTransfers = 0, inBytes = 0;
    };
    struct Slot {
        std::unique_ptr<FtdiChip> chip;
        bool unplugged = false;
        bool enumerated = false;
        uint64_t bulkTransfers = 0;
        uint64_t inWithReplies = 0;
        std::vector<Counters> counters;  // by interface
    };

    explicit UsbBus(StandinConfig config) : config_(std::move(config)) {}
    int readBulk(Slot &slot, const UsbRequest &request);
    void record(std::size_t index, char kind, const UsbRequest &request, int result);

    StandinConfig config_;
    std::vector<Slot> chips_;
    UsbmonCapture capture_;
    uint64_t urbIds_ = 0x1000;
};

}  // namespace morlo::ftdisim
