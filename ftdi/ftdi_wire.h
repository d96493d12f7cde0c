// The FTDI wire: a ScanWire (sim/scan_wire.h) that drives a JTAG chain
// through an FTDI chip's MPSSE engine, so that the scan controller
// (sim/scan_controller.h) drives a USB probe like the in-process board.
//
//   std::unique_ptr<morlo::ftdi::FtdiWire> wire;
//   if (int32_t code = morlo::ftdi::openProbe(address, options, &wire))   // usb_probe.h
//       fail(code, wire->failure());
//   morlo::sim::ScanController controller(*wire);
//
// TMS runs and scans become MPSSE commands gathered in one batch; a batch
// goes out as one large USB write while its reply is read back, when a scan
// wants its TDO, when the batch is full, or when the clock changes. Runs
// without TDO wait in the batch for the next one, so the moves around a
// scan share its write. Every batch ends with a command the chip does not
// know, whose echo must close the reply: a reply of another size or without
// it in place is out of step. The clock is the chip's divisor (mpsse_commands.h),
// the highest TCK at or below each programmed setting.
//
// Every failure answers a code of ftdi_result.h and leaves a text in
// failure() that names the probe; the wire stays failed from then on and
// every later call answers the same code.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ftdi/mpsse_commands.h"
#include "sim/scan_wire.h"
#include "sim/wire_watch.h"

namespace morlo::ftdi {

// What carries a batch to the chip: one USB write of commands, and the reply
// read back while it goes.
class MpsseLink {
public:
    virtual ~MpsseLink() = default;
    // Writes size bytes while appending the reply, modem-status bytes
    // removed, to *reply until it holds at least expected bytes. 0 or a code
    // of ftdi_result.h, with *what saying what happened.
    virtual int32_t exchange(const uint8_t *commands, std::size_t size, std::size_t expected,
                             std::vector<uint8_t> *reply, std::string *what) = 0;
};

// How the chip is set up before the first scan.
struct WireSetup {
    bool highSpeed = true;  // an H-series chip: 60 MHz base, divide-by-5, adaptive clocking
    bool adaptive = false;
    uint16_t layoutValue = 0x0008;
    uint16_t layoutDirection = 0x000B;
    double startHz = 1e6;  // until the first programmed clock
};

class FtdiWire final : public sim::ScanWire {
public:
    // probe names the probe in failure texts; watch (may be null) must outlive the wire.
    FtdiWire(std::unique_ptr<MpsseLink> link, std::string probe, sim::WireWatch *watch);
    // A wire to a probe that could not be opened: every call answers code.
    FtdiWire(std::string probe, int32_t code, const std::string &what);
    // Sends what is still in the batch.
    ~FtdiWire() override;
    FtdiWire(const FtdiWire &) = delete;
    FtdiWire &operator=(const FtdiWire &) = delete;

    // Loopback off, the clock modes, the pins and the start clock, in one
    // exchange whose echo proves that the chip answers as an MPSSE engine.
    int32_t start(const WireSetup &setup);

    int32_t clockTms(const uint32_t *tms, uint32_t count) override;
    int32_t shift(const uint32_t *tdi, uint64_t count, uint32_t *tdo) override;
    bool hasClock() const override { return true; }
    int32_t setClock(double hz, double *setHz) override;
    // Sends the batch now.
    int32_t flush();

    const std::string &probe() const { return probe_; }
    const std::string &failure() const { return failure_; }
    // The divisor in force and its TCK.
    const TckChoice &tck() const { return tck_; }
    // The TCK setClock(hz) sets on this chip.
    double clockFor(double hz) const { return chooseTck(hz, highSpeed_).hz; }
    uint64_t exchanges() const { return exchanges_; }
    uint64_t bytesWritten() const { return bytesWritten_; }

private:
    int32_t room(std::size_t size);
    void addClock(const TckChoice &choice);
    int32_t fail(int32_t code, const std::string &what);

    std::unique_ptr<MpsseLink> link_;
    std::string probe_;
    sim::WireWatch *watch_;
    bool highSpeed_ = true;
    TckChoice tck_;
    CommandBatch batch_;
    std::vector<uint8_t> reply_;
    std::string failure_;
    int32_t failed_ = 0;
    uint64_t exchanges_ = 0;
    uint64_t bytesWritten_ = 0;
};

}  // namespace morlo::ftdi
