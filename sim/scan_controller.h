// The simulated board as a scan manager sees it: a ScanAdapter table and its
// context, over the board's chain, clock, IEEE 1149.7 adapter and target and
// fault switches, and the state a test or the tool inspects after a run.
//
//   morlo::sim::ScanController board(description);   // throws on a bad description
//   params.adapter = board.adapter();
//   params.adapterContext = board.context();
//
// The same controller also runs in front of a wire it does not simulate (a
// remote_bitbang server, say): ScanController remote(wire). It then says what
// it can honestly know: a programmable clock whose setting is kept and
// announced but has no effect on the wire (unless the wire has a clock of its
// own: then each programmed setting is forwarded to it and the clock the wire
// set is kept beside it, wireClockHz()), no clock measurement, no extra
// pipeline bits, no link delay to adjust and no IEEE 1149.7 adapter; the TAP
// is taken to Test-Logic-Reset before the first request.
//
// Every slot the library calls is answered (the others are null); a slot
// told to fail answers its code and does nothing else. Requests the
// controller cannot carry out (null pointers, unknown selectors, impossible
// routes) answer BoardRequestRefused. Nothing is thrown through the table.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "morlo/morlo.h"
#include "sim/board.h"
#include "sim/board_wire.h"
#include "sim/clock_model.h"
#include "sim/fault_switches.h"
#include "sim/scan_engine.h"
#include "sim/scan_wire.h"

namespace morlo::sim {

// One tag and value pair posted on channel 2.
struct PostedRecord {
    uint32_t tag;
    uint32_t value;
};

// What the last captured scan of one path gave the controller.
struct CaptureSummary {
    uint64_t bits = 0;  // 0: the path was never captured
    uint64_t ones = 0;
    uint64_t head = 0;  // the first headBits captured bits, bit 0 first
    unsigned headBits = 0;
};

struct ResetScanCall {
    std::array<uint8_t, 6> flags;
};

class ScanController {
public:
    // Throws std::invalid_argument naming every problem of the description.
    explicit ScanController(const BoardDescription &board);
    // A controller in front of an outside wire, which must outlive it.
    explicit ScanController(ScanWire &wire);
    ScanController(const ScanController &) = delete;
    ScanController &operator=(const ScanController &) = delete;

    ScanAdapter *adapter() { return &table_; }
    void *context() { return this; }

    // ---- inspection ----
    const BoardDescription &description() const { return board_; }
    const ScanEngine &engine() const { return engine_; }
    ScanEngine &engine() { return engine_; }
    TapState tapState() const { return engine_.state(); }
    const ClockModel &clock() const { return clock_; }
    // The in-process board behind the controller, null in front of an outside
    // wire; the four below are the board's and need it.
    const BoardWire *simulated() const { return boardWire_.get(); }
    const TapChain &chain() const { return boardWire_->chain(); }
    const Dot7Adapter &dts() const { return boardWire_->dot7().adapter(); }
    const Dot7Target *ts() const { return boardWire_->dot7().target(); }
    uint32_t controlLevel() const { return boardWire_->dot7().controlLevel(); }

    // Channel 2: every posted word in order, paired into records (a trailing
    // unpaired word is left out), and the option values set.
    const std::vector<uint32_t> &postedWords() const { return posted_; }
    // Told of each word as it is posted (the tool's progress line follows the records so).
    void setPostObserver(std::function<void(uint32_t word)> observer) { postObserver_ = std::move(observer); }
    std::vector<PostedRecord> postedRecords() const;
    const std::vector<uint8_t> &optionValues() const { return options_; }

    uint32_t linkDelay() const { return linkDelay_; }
    const std::vector<int32_t> &linkDelayChanges() const { return linkDelayChanges_; }
    uint32_t endDelayOnce() const { return endOnce_; }
    uint32_t endDelayMany() const { return endMany_; }
    uint32_t announcedHz() const { return announcedHz_; }
    // The clock an outside wire with a clock of its own set for the last
    // programmed setting; 0 before one, and for every other wire.
    double wireClockHz() const { return wireClockHz_; }
    uint8_t clockMode() const { return clockMode_; }
    const std::vector<int32_t> &failureReports() const { return failures_; }
    const std::vector<ResetScanCall> &resetScans() const { return resets_; }
    uint32_t callCount(uint32_t slot) const { return faults_.callCount(slot); }
    const CaptureSummary &lastCapture(ScanPath path) const { return captures_[path == ScanPath::Instruction ? 0 : 1]; }

private:
    ScanController(const BoardDescription &board, ScanWire *outside);
    template <typename Work>
    static int32_t answer(void *context, uint32_t slot, Work work);
    // The table entry of one slot: its index for the fault switches and the
    // member that answers it, which takes the slot's own arguments.
    template <uint32_t Slot, auto Member>
    struct Entry;
    void fillTable();

    // The slots, by name.
    int32_t queryReady(uint8_t *ready);
    int32_t makeReady(uint8_t, uint8_t, uint8_t);
    int32_t getEndDelays(EndDelayRecord *record);
    int32_t setEndDelays(const EndDelayRecord *record);
    int32_t getLinkDelay(uint32_t *minimum, uint32_t *maximum, uint32_t *current);
    int32_t adjustLinkDelay(int32_t change);
    int32_t settle(uint32_t) { return 0; }
    int32_t getTapState(uint32_t *state);
    int32_t moveTo(const ScanRecord *record, const void *, uint32_t);
    int32_t scanFill(const ScanRecord *record, const FillDescriptor *fill);
    int32_t scanOut(const ScanRecord *record, const DataDescriptor *data) { return scanData(record, data, false); }
    int32_t scanInOut(const ScanRecord *record, const DataDescriptor *data) { return scanData(record, data, true); }
    int32_t queryOption(uint32_t channel, uint8_t *accepted) { return channelCall(channel, accepted); }
    int32_t setOption(uint32_t channel, uint8_t *accepted, uint8_t value);
    int32_t postValue(uint32_t channel, uint8_t *accepted, uint32_t value);
    int32_t resetScan(uint8_t f0, uint8_t f1, uint8_t f2, uint8_t f3, uint8_t f4, uint8_t f5);
    int32_t reportFailure(int32_t code);
    int32_t setClockRate(const RateRecord *rate);
    int32_t queryInfo(uint32_t selector, uint8_t *flag, uint32_t *value);
    int32_t getClockCaps(uint8_t *canProgram, uint8_t *canMeasure);
    int32_t programClock(uint8_t, uint32_t program, uint32_t setting);
    int32_t measureClock(uint32_t *hz);
    int32_t setClockMode(uint8_t mode);
    int32_t synchronize(uint32_t, uint32_t);
    int32_t dot7Notify(uint32_t, uint32_t, uint32_t code, uint32_t, uint16_t *word);

    int32_t scanData(const ScanRecord *record, const DataDescriptor *data, bool capture);
    int32_t channelCall(uint32_t channel, uint8_t *accepted);

    BoardDescription board_;
    FaultSwitches faults_;
    ClockModel clock_;
    std::unique_ptr<BoardWire> boardWire_;
    ScanWire *outside_;
    ScanEngine engine_;
    ScanAdapter table_{};

    std::vector<uint32_t> posted_;
    std::function<void(uint32_t word)> postObserver_;
    std::vector<uint8_t> options_;
    uint32_t linkDelay_;
    std::vector<int32_t> linkDelayChanges_;
    uint32_t endOnce_;
    uint32_t endMany_;
    uint32_t announcedHz_ = 0;
    double wireClockHz_ = 0;
    uint8_t clockMode_ = 0;
    std::vector<int32_t> failures_;
    std::vector<ResetScanCall> resets_;
    std::vector<uint32_t> fillBits_;
    CaptureSummary captures_[2];  // instruction, data
};

}  // namespace morlo::sim
