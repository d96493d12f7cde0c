// A ScanAdapter for unit tests that records every call in order and plays a
// small, controllable scan controller: readiness, TAP state, link delay, end
// delays, clock features, the record channel, failure reports, and a DTS
// register file reached by 17-bit data scans.
//
// Compact text form of a call (RecordingAdapter::texts()): the slot name, then
// its decoded arguments separated by single spaces. Numbers are decimal except
// data words, notification codes and words, posted values and clock settings,
// which are hex with "0x". An argument that the adapter contract fixes (the 8
// of Settle, the 12 and 0 of Synchronize, the null and 1 of MoveTo, channel 2,
// the byte 1 of ProgramClock, the 0s of Dot7Notify, the 1, 1, 0 of MakeReady)
// is shown only when it differs, as "!" and the value(s) received.
//
//   MoveTo x<exitPath> s<endState>
//   ScanFill e<entry> r<register> x<exitPath> s<endState> n<bits> fill<bit>
//       (n is the bit count of the FillDescriptor)
//   ScanOut e<entry> r<register> x<exitPath> s<endState> n<bits> f<format> [0x<word>]
//   ScanInOut e<entry> r<register> x<exitPath> s<endState> n<bits> f<format> [0x<word>]
//       (the out word only for format 1)
// A move or scan whose constant columns differ from those of its kind (the
// ScanRecord words 4 to 9 of a move, fill scan or buffer scan; the segment
// count and zero bytes of the descriptors; a null in-address for ScanOut)
// ends in " !layout".
//   Settle | Synchronize | GetTapState | QueryReady | MakeReady | GetLinkDelay
//   GetEndDelays | SetEndDelays o<endOnce> m<endMany>
//   AdjustLinkDelay <change> | ReportFailure <code>
//   QueryOption | SetOption <value> | PostValue 0x<value>
//   ResetScan <f0> <f1> <f2> <f3> <f4> <f5>
//   SetClockRate <hz> | QueryInfo <selector> | GetClockCaps | MeasureClock
//   ProgramClock <program> 0x<setting> | SetClockMode <mode>
//   Dot7Notify 0x<code> 0x<word>
//
// Scripted results: a call whose scripted result is non-zero is recorded,
// changes nothing and returns that result.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "morlo/morlo.h"

namespace morlo::test {

enum class AdapterSlot {
    QueryReady,
    MakeReady,
    GetEndDelays,
    SetEndDelays,
    GetLinkDelay,
    AdjustLinkDelay,
    Settle,
    GetTapState,
    MoveTo,
    ScanFill,
    ScanOut,
    ScanInOut,
    QueryOption,
    SetOption,
    PostValue,
    ResetScan,
    ReportFailure,
    SetClockRate,
    QueryInfo,
    GetClockCaps,
    ProgramClock,
    MeasureClock,
    SetClockMode,
    Synchronize,
    Dot7Notify
};

const char *slotName(AdapterSlot slot);

// One recorded call: the slot, its scalar arguments in order (pointers left
// out), and copies of the records it was passed.
struct AdapterCall {
    AdapterSlot slot{};
    std::vector<std::int64_t> arguments;
    std::string text;
    std::optional<ScanRecord> scan;
    std::optional<FillDescriptor> fill;
    std::optional<DataDescriptor> data;
    std::vector<std::uint32_t> outWords;  // (bitCount + 31) / 32 words of a DataDescriptor
    std::optional<EndDelayRecord> endDelays;
    std::optional<RateRecord> rate;
    std::uint16_t notifyWord = 0;
    std::int32_t result = 0;
};

class RecordingAdapter {
public:
    RecordingAdapter();
    virtual ~RecordingAdapter() = default;
    RecordingAdapter(const RecordingAdapter &) = delete;
    RecordingAdapter &operator=(const RecordingAdapter &) = delete;

    ScanAdapter *table() { return &table_; }
    void *context() { return this; }
    // Points the handle's adapter and context at this fake.
    void attach(Handle *handle);

    // ---- the record of calls
    std::vector<AdapterCall> calls;
    std::vector<std::string> texts() const;
    // The texts of the calls to one slot.
    std::vector<std::string> texts(AdapterSlot slot) const;
    std::size_t count(AdapterSlot slot) const;
    void clearCalls() { calls.clear(); }

    // ---- scripted results: `nth` 0 for every call of the slot, else only
    // the nth call (1 = the first one); an nth entry wins over an always entry.
    // Calls are counted in the record, so clearCalls() starts the count again.
    void failOn(AdapterSlot slot, std::int32_t result, unsigned nth = 0);
    void clearScripts() { scripts_.clear(); }

    // ---- controller state
    std::uint8_t ready = 1;                          // QueryReady reports this
    std::uint8_t readyAfterMakeReady = 1;            // MakeReady sets `ready` to this
    std::uint32_t tapState = MRL_TAP_RUN_TEST_IDLE;  // moves and scans leave their end state here
    std::uint32_t linkDelayMinimum = 0, linkDelayMaximum = 31, linkDelayCurrent = 8;
    EndDelayRecord endDelays{};  // GetEndDelays copies it out, SetEndDelays stores it
    std::uint8_t canProgram = 1, canMeasure = 1;
    std::uint8_t infoFlag = 1;            // the out byte of QueryInfo
    std::uint32_t controllerKind = 2;     // QueryInfo selector 3
    std::uint32_t extraPathBits = 0;      // QueryInfo selector 2
    std::uint32_t measuredHz = 10000000;  // MeasureClock, unless measureHook is set
    // What the library's out-parameters held on entry to GetTapState (the
    // state) and QueryInfo (the flag and the value), one entry a call; with
    // the silent switches set the slot succeeds and writes nothing.
    std::vector<std::uint32_t> tapStateOnEntry;
    std::vector<std::pair<std::uint8_t, std::uint32_t>> queryInfoOnEntry;
    bool silentTapState = false, silentQueryInfo = false;
    std::function<std::uint32_t()> measureHook;
    std::uint32_t programmedProgram = 0;  // the last ProgramClock
    std::uint32_t programmedSetting = 0;
    std::uint32_t announcedHz = 0;  // the last SetClockRate
    std::uint8_t clockMode = 0;     // the last SetClockMode

    // ---- record channel 2: the accepted byte is set to 1, or to 0 when withheld
    bool acceptQueryOption = true, acceptSetOption = true, acceptPostValue = true;
    unsigned withholdPostNumber = 0;          // when non-zero, the nth PostValue is withheld
    std::vector<std::uint8_t> optionValues;   // every accepted SetOption value
    std::vector<std::uint32_t> postedValues;  // every accepted PostValue, in order
    std::vector<std::pair<std::uint32_t, std::uint32_t>> postedPairs() const;  // tag, value

    // ---- failure reports
    std::vector<std::int32_t> reportedFailures;
    std::optional<std::int32_t> reportFailureResult;  // returned when set, else the code itself

    // ---- IEEE 1149.7 notifications
    std::vector<std::pair<std::uint32_t, std::uint16_t>> notifications;  // code, word

    // ---- the DTS register file: a 17-bit data-register ScanInOut of format 1
    // whose out word is 0x1FF00 | reg captures dtsRegisters[reg] << 9. A 17-bit
    // data-register ScanOut of format 1 with the read flag clear is a write,
    // kept in dtsWrites (the register file is not changed: reads report the
    // kind, writes set the clock edges). Preset: a double-decker DTS, register
    // 2 reading 0x10 and register 8 the signature 0x5A, every other 0.
    std::uint8_t dtsRegisters[256]{};
    std::vector<std::pair<std::uint8_t, std::uint8_t>> dtsWrites;  // register, value
    // Fills registers 0 to 9 for a DTS whose register 2 reads `kindNibble`.
    void presetDts(std::uint8_t kindNibble, std::uint8_t signature = 0x5A);

    // ---- read-backs: the two-part command (9, index) followed by a 32-bit
    // data-register ScanInOut captures readBackValues[index] (0 when absent).
    std::map<std::uint8_t, std::uint32_t> readBackValues;

    // ---- hooks for derived fakes, called after a successful call is
    // recorded. onScanInOut, when set, writes the captured words in place of
    // the register file, the read-back and the default (every captured bit 1).
    std::function<void(const ScanRecord &, const DataDescriptor &)> onScanInOut;
    std::function<void(const ScanRecord &, const DataDescriptor &)> onScanOut;
    std::function<void(const ScanRecord &, const FillDescriptor &)> onScanFill;
    std::function<void(const ScanRecord &)> onMoveTo;

private:
    static RecordingAdapter *self(void *context) { return static_cast<RecordingAdapter *>(context); }

    // Records the call and returns its scripted result (0 when none).
    std::int32_t record(AdapterCall call);
    std::int32_t scriptedResult(AdapterSlot slot) const;
    void trackCommand(const ScanRecord &record, std::uint32_t bits);
    void capture(const ScanRecord &record, const DataDescriptor &data);

    static std::int32_t queryReady(void *context, std::uint8_t *ready);
    static std::int32_t makeReady(void *context, std::uint8_t a, std::uint8_t b, std::uint8_t c);
    static std::int32_t getEndDelays(void *context, EndDelayRecord *record);
    static std::int32_t setEndDelays(void *context, const EndDelayRecord *record);
    static std::int32_t getLinkDelay(void *context, std::uint32_t *minimum, std::uint32_t *maximum,
                                     std::uint32_t *current);
    static std::int32_t adjustLinkDelay(void *context, std::int32_t change);
    static std::int32_t settle(void *context, std::uint32_t units);
    static std::int32_t getTapState(void *context, std::uint32_t *state);
    static std::int32_t moveTo(void *context, const ScanRecord *record, const void *unused, std::uint32_t one);
    static std::int32_t scanFill(void *context, const ScanRecord *record, const FillDescriptor *fill);
    static std::int32_t scanOut(void *context, const ScanRecord *record, const DataDescriptor *data);
    static std::int32_t scanInOut(void *context, const ScanRecord *record, const DataDescriptor *data);
    static std::int32_t queryOption(void *context, std::uint32_t channel, std::uint8_t *accepted);
    static std::int32_t setOption(void *context, std::uint32_t channel, std::uint8_t *accepted, std::uint8_t value);
    static std::int32_t postValue(void *context, std::uint32_t channel, std::uint8_t *accepted, std::uint32_t value);
    static std::int32_t resetScan(void *context, std::uint8_t f0, std::uint8_t f1, std::uint8_t f2, std::uint8_t f3,
                                  std::uint8_t f4, std::uint8_t f5);
    static std::int32_t reportFailure(void *context, std::int32_t code);
    static std::int32_t setClockRate(void *context, const RateRecord *rate);
    static std::int32_t queryInfo(void *context, std::uint32_t selector, std::uint8_t *flag, std::uint32_t *value);
    static std::int32_t getClockCaps(void *context, std::uint8_t *canProgram, std::uint8_t *canMeasure);
    static std::int32_t programClock(void *context, std::uint8_t one, std::uint32_t program, std::uint32_t setting);
    static std::int32_t measureClock(void *context, std::uint32_t *hz);
    static std::int32_t setClockMode(void *context, std::uint8_t mode);
    static std::int32_t synchronize(void *context, std::uint32_t a, std::uint32_t b);
    static std::int32_t dot7Notify(void *context, std::uint32_t a, std::uint32_t b, std::uint32_t code, std::uint32_t d,
                                   std::uint16_t *word);

    struct Script {
        std::int32_t result;
        unsigned nth;
    };
    std::map<AdapterSlot, std::vector<Script>> scripts_;
    unsigned postNumber_ = 0;
    // Bit counts of the last two data scans (a move counts as 0), to recognise
    // the read-back command (9, index) ahead of a 32-bit capture.
    std::int64_t lastParts_[2] = {-1, -1};
    ScanAdapter table_{};
};

}  // namespace morlo::test
