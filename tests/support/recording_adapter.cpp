/*
 * Plays a scan controller behind a function table: the constructor points the entries at static
 * functions, and each gets its object back from the context pointer. A slot function describes the
 * call in an AdapterCall, hands it to record(), and on a nonzero scripted result returns before
 * the controller state changes. Otherwise it may update the fields a test sets or reads, such as
 * tapState, run a hook, or fill a capture buffer. Read-backs depend on order: moves and fill scans
 * leave their bit counts in lastParts_, and a later 32-bit ScanInOut picks its value by them.
 */
#include "support/recording_adapter.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "frame/handle.h"

namespace morlo::test {
namespace {

// Indexed by the numeric value of AdapterSlot, so the order must match the enumerators one for
// one; a slot inserted in only one of the two lists shifts the later names without a compile
// error.
constexpr const char *SlotNames[] = {"QueryReady",      "MakeReady",     "GetEndDelays", "SetEndDelays", "GetLinkDelay",
                                     "AdjustLinkDelay", "Settle",        "GetTapState",  "MoveTo",       "ScanFill",
                                     "ScanOut",         "ScanInOut",     "QueryOption",  "SetOption",    "PostValue",
                                     "ResetScan",       "ReportFailure", "SetClockRate", "QueryInfo",    "GetClockCaps",
                                     "ProgramClock",    "MeasureClock",  "SetClockMode", "Synchronize",  "Dot7Notify"};

// Declared apart from its definition to carry the attribute, which GCC does not take after the
// declarator of a definition. It has the compiler check the arguments from the second on against
// the pattern.
std::string format(const char *pattern, ...) __attribute__((format(printf, 1, 2)));

std::string format(const char *pattern, ...) {
    // vsnprintf cuts the text to 159 characters and a terminator, so an overlong text is shortened
    // and cannot overrun the buffer.
    char buffer[160];
    va_list arguments;
    va_start(arguments, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, arguments);
    va_end(arguments);
    return buffer;
}

// " !a b" when the fixed arguments differ from what the contract fixes.
std::string fixedArguments(std::initializer_list<std::pair<std::int64_t, std::int64_t>> received) {
    bool differs = false;
    // One mismatch is enough to show all the values, so the reader can tell which position is off:
    // MakeReady received as 1, 0, 0 gives " !1 0 0".
    for (const auto &[value, expected] : received) differs = differs || value != expected;
    if (!differs) return "";
    std::string text = " !";
    bool first = true;
    for (const auto &entry : received) {
        text += format(first ? "%" PRId64 : " %" PRId64, entry.first);
        first = false;
    }
    return text;
}

// The bit count is passed separately because a fill scan takes it from its FillDescriptor, while a
// buffer scan takes it from the record itself.
std::string scanText(const char *slot, const ScanRecord &record, std::uint32_t bits) {
    return format("%s e%u r%u x%u s%u n%u", slot, record.entry, record.registerId, record.exitPath, record.endState,
                  bits);
}

// The constant columns of a ScanRecord: words 4 to 7, 8 (bit count, checked
// only where it is a constant) and 9.
struct RecordColumns {
    std::uint32_t word4, word5, word6, word7;
    std::int64_t bitCount;  // -1: not a constant
    std::uint32_t word9;
};
constexpr RecordColumns MoveColumns{0, 0, 0, 0, 0, 0};
// The record of a fill scan has the constant 1 as its bit count; the real length is in the
// FillDescriptor, which is why scanFill prints and tracks that one.
constexpr RecordColumns FillColumns{2, 4, 0, 1, 1, 0};
constexpr RecordColumns BufferColumns{2, 4, 0, 4, -1, 0};

// A negative bitCount in the columns skips that comparison, so buffer scans may have any length
// while moves must have 0 and fills 1.
bool columnsMatch(const ScanRecord &record, const RecordColumns &columns) {
    return record.word4 == columns.word4 && record.word5 == columns.word5 && record.word6 == columns.word6 &&
           record.word7 == columns.word7 && (columns.bitCount < 0 || record.bitCount == columns.bitCount) &&
           record.word9 == columns.word9;
}

const char *layoutMark(bool sound) { return sound ? "" : " !layout"; }

// Leaves the optional records empty for the caller to fill in, and the result at 0 until record()
// sets it.
AdapterCall callOf(AdapterSlot slot, std::vector<std::int64_t> arguments, std::string text) {
    AdapterCall call;
    call.slot = slot;
    call.arguments = std::move(arguments);
    call.text = std::move(text);
    return call;
}

// Rounds up to whole 32-bit words: 0 bits need 0 words, 17 and 32 bits need 1, and 33 bits need 2.
std::uint32_t wordCount(std::uint32_t bits) { return (bits + 31) / 32; }

// Bits 0 to 7 of the out word are the register, bit 8 is the read flag and bits 9 to 16 are the
// value. The null check belongs to the test: callers read outBits[0] right after it, relying on &&
// to stop first.
bool isDtsAccess(const ScanRecord &record, const DataDescriptor &data) {
    return record.registerId == MRL_REGISTER_DATA && record.bitCount == 17 && data.format == 1 &&
           data.outBits != nullptr;
}

}  // namespace

const char *slotName(AdapterSlot slot) { return SlotNames[static_cast<int>(slot)]; }

// A slot missing from this list would stay null in the value-initialised table, so a new slot
// needs its line here as well as its enumerator and name.
RecordingAdapter::RecordingAdapter() {
    table_.QueryReady = &queryReady;
    table_.MakeReady = &makeReady;
    table_.GetEndDelays = &getEndDelays;
    table_.SetEndDelays = &setEndDelays;
    table_.GetLinkDelay = &getLinkDelay;
    table_.AdjustLinkDelay = &adjustLinkDelay;
    table_.Settle = &settle;
    table_.GetTapState = &getTapState;
    table_.MoveTo = &moveTo;
    table_.ScanFill = &scanFill;
    table_.ScanOut = &scanOut;
    table_.ScanInOut = &scanInOut;
    table_.QueryOption = &queryOption;
    table_.SetOption = &setOption;
    table_.PostValue = &postValue;
    table_.ResetScan = &resetScan;
    table_.ReportFailure = &reportFailure;
    table_.SetClockRate = &setClockRate;
    table_.QueryInfo = &queryInfo;
    table_.GetClockCaps = &getClockCaps;
    table_.ProgramClock = &programClock;
    table_.MeasureClock = &measureClock;
    table_.SetClockMode = &setClockMode;
    table_.Synchronize = &synchronize;
    table_.Dot7Notify = &dot7Notify;
    endDelays.selectOnce = 1;
    endDelays.selectMany = 1;
    presetDts(0x10);
}

// The handle gets plain pointers into this object, so the fake must outlive the handle's use of
// its adapter.
void RecordingAdapter::attach(Handle *handle) {
    handle->adapter = table();
    handle->adapterContext = context();
}

void RecordingAdapter::presetDts(std::uint8_t kindNibble, std::uint8_t signature) {
    // Clears only registers 0 to 9; values a test stored at 10 and above survive a second preset.
    for (int reg = 0; reg < 10; ++reg) dtsRegisters[reg] = 0;
    dtsRegisters[2] = kindNibble;
    dtsRegisters[8] = signature;
}

std::vector<std::string> RecordingAdapter::texts() const {
    std::vector<std::string> out;
    for (const AdapterCall &call : calls) out.push_back(call.text);
    return out;
}

std::vector<std::string> RecordingAdapter::texts(AdapterSlot slot) const {
    std::vector<std::string> out;
    for (const AdapterCall &call : calls)
        if (call.slot == slot) out.push_back(call.text);
    return out;
}

// Also supplies the call number for scriptedResult(), so whatever removes entries from `calls`
// renumbers the calls that follow.
std::size_t RecordingAdapter::count(AdapterSlot slot) const {
    std::size_t n = 0;
    for (const AdapterCall &call : calls) n += call.slot == slot ? 1 : 0;
    return n;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> RecordingAdapter::postedPairs() const {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    // Pairs accepted values by position and drops an unpaired last one: 7, 100, 8 gives only (7,
    // 100). A withheld post is not in postedValues, so withholding one half of a pair shifts the
    // pairing of everything after it.
    for (std::size_t i = 0; i + 1 < postedValues.size(); i += 2)
        pairs.emplace_back(postedValues[i], postedValues[i + 1]);
    return pairs;
}

// Adds to the scripts already set for the slot and replaces none; clearScripts() is the way to
// start over.
void RecordingAdapter::failOn(AdapterSlot slot, std::int32_t result, unsigned nth) {
    scripts_[slot].push_back(Script{result, nth});
}

std::int32_t RecordingAdapter::scriptedResult(AdapterSlot slot) const {
    const auto found = scripts_.find(slot);
    if (found == scripts_.end()) return 0;
    const unsigned number = static_cast<unsigned>(count(slot));  // this call is already recorded
    std::int32_t always = 0;
    // The first entry for this call number wins at once, while among always entries the last one
    // added wins. With failOn(slot, -5) and failOn(slot, -7, 2), three calls return -5, -7 and -5.
    // A result of 0 for an nth call exempts that call from an always entry. The number is at least
    // 1 here, so an always entry, stored as 0, cannot match as an nth one.
    for (const Script &script : found->second) {
        if (script.nth == number) return script.result;
        if (script.nth == 0) always = script.result;
    }
    return always;
}

std::int32_t RecordingAdapter::record(AdapterCall call) {
    // Copied out first, because the call is moved from on the next line.
    const AdapterSlot slot = call.slot;
    // The call must be in the record before scriptedResult() counts it, or the first call would be
    // number 0 and the nth scripts would fire one call late.
    calls.push_back(std::move(call));
    const std::int32_t result = scriptedResult(slot);
    calls.back().result = result;
    return result;
}

// The read-back command is two data scans of 9 and `index` bits (a move
// standing for a scan of 0 bits); remember the last two.
void RecordingAdapter::trackCommand(const ScanRecord &record, std::uint32_t bits) {
    // A move has entry 0 and passes whatever its register is. A scan with a nonzero entry on
    // another register is skipped, so it does not break up a command in progress.
    if (record.entry != 0 && record.registerId != MRL_REGISTER_DATA) return;
    // A window of two: fills of 9 and then 3 bits leave {9, 3}, which selects readBackValues[3],
    // while a fill of 9 and a move leave {9, 0}, which selects index 0.
    lastParts_[0] = lastParts_[1];
    lastParts_[1] = bits;
}

void RecordingAdapter::capture(const ScanRecord &record, const DataDescriptor &data) {
    // With no capture buffer nothing is written, the hook is not called and a pending read-back
    // command stays pending.
    if (data.inBits == nullptr) return;
    // The hook comes ahead of the built-in answers and returns without clearing lastParts_, so a
    // read-back command is not used up while a hook is set.
    if (onScanInOut) {
        onScanInOut(record, data);
        return;
    }
    // A read has bits 8 to 16 all set and the register in the low byte. The value comes back above
    // the nine low bits: out word 0x1FF02 with register 2 holding 0x10 captures 0x2000.
    if (isDtsAccess(record, data) && (data.outBits[0] & 0x1FF00u) == 0x1FF00u) {
        data.inBits[0] = static_cast<std::uint32_t>(dtsRegisters[data.outBits[0] & 0xFFu]) << 9;
        return;
    }
    // A 9 in the older position means a second part has followed it, so lastParts_[1] is a real
    // bit count here and not the initial -1.
    if (record.registerId == MRL_REGISTER_DATA && record.bitCount == 32 && lastParts_[0] == 9) {
        const auto found = readBackValues.find(static_cast<std::uint8_t>(lastParts_[1]));
        data.inBits[0] = found == readBackValues.end() ? 0 : found->second;
        // Uses up the command, even when its index had no value, so another 32-bit capture without
        // a new command gets the default of all ones.
        lastParts_[0] = lastParts_[1] = -1;
        return;
    }
    const std::uint32_t words = wordCount(record.bitCount);
    for (std::uint32_t i = 0; i < words; ++i) data.inBits[i] = 0xFFFFFFFFu;
    // Clears the bits beyond the scan in the last word: 40 bits give 0xFFFFFFFF and 0xFF. The
    // condition matters for whole words, where the mask would come out as 0 and wipe the last
    // word, and for 0 bits, where there is no last word.
    if (record.bitCount % 32 != 0) data.inBits[words - 1] = (1u << (record.bitCount % 32)) - 1;
}

// ---- the slots --------------------------------------------------------

std::int32_t RecordingAdapter::queryReady(void *context, std::uint8_t *ready) {
    RecordingAdapter *fake = self(context);
    // Records what the byte held on entry, so the caller must have set it before the call.
    const std::int32_t result = fake->record(callOf(AdapterSlot::QueryReady, {*ready}, "QueryReady"));
    if (result == 0) *ready = fake->ready;
    return result;
}

std::int32_t RecordingAdapter::makeReady(void *context, std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    RecordingAdapter *fake = self(context);
    const std::int32_t result = fake->record(
        callOf(AdapterSlot::MakeReady, {a, b, c}, "MakeReady" + fixedArguments({{a, 1}, {b, 1}, {c, 0}})));
    // Setting readyAfterMakeReady to 0 plays a controller that accepts MakeReady and still reports
    // itself not ready.
    if (result == 0) fake->ready = fake->readyAfterMakeReady;
    return result;
}

std::int32_t RecordingAdapter::getEndDelays(void *context, EndDelayRecord *record) {
    RecordingAdapter *fake = self(context);
    AdapterCall call = callOf(AdapterSlot::GetEndDelays, {}, "GetEndDelays");
    // Taken before the record is overwritten below, so the call shows what the library passed in
    // and not the answer it got.
    call.endDelays = *record;
    const std::int32_t result = fake->record(std::move(call));
    if (result == 0) *record = fake->endDelays;
    return result;
}

std::int32_t RecordingAdapter::setEndDelays(void *context, const EndDelayRecord *record) {
    RecordingAdapter *fake = self(context);
    AdapterCall call = callOf(AdapterSlot::SetEndDelays, {},
                              format("SetEndDelays o%u m%u", record->endOnce, record->endMany));
    call.endDelays = *record;
    const std::int32_t result = fake->record(std::move(call));
    if (result == 0) fake->endDelays = *record;
    return result;
}

std::int32_t RecordingAdapter::getLinkDelay(void *context, std::uint32_t *minimum, std::uint32_t *maximum,
                                            std::uint32_t *current) {
    RecordingAdapter *fake = self(context);
    const std::int32_t result = fake->record(callOf(AdapterSlot::GetLinkDelay, {}, "GetLinkDelay"));
    if (result == 0) {
        *minimum = fake->linkDelayMinimum;
        *maximum = fake->linkDelayMaximum;
        *current = fake->linkDelayCurrent;
    }
    return result;
}

std::int32_t RecordingAdapter::adjustLinkDelay(void *context, std::int32_t change) {
    RecordingAdapter *fake = self(context);
    const std::int32_t result = fake->record(
        callOf(AdapterSlot::AdjustLinkDelay, {change}, format("AdjustLinkDelay %d", change)));
    // A negative change works through unsigned wraparound: 8 with a change of -3 becomes 5. The
    // result is not held between linkDelayMinimum and linkDelayMaximum.
    if (result == 0) fake->linkDelayCurrent += static_cast<std::uint32_t>(change);
    return result;
}

std::int32_t RecordingAdapter::settle(void *context, std::uint32_t units) {
    return self(context)->record(callOf(AdapterSlot::Settle, {units}, "Settle" + fixedArguments({{units, 8}})));
}

std::int32_t RecordingAdapter::getTapState(void *context, std::uint32_t *state) {
    RecordingAdapter *fake = self(context);
    // Logged before the scripted result is known, so failed calls have an entry too and the
    // entries stay in step with the calls.
    fake->tapStateOnEntry.push_back(*state);
    const std::int32_t result = fake->record(callOf(AdapterSlot::GetTapState, {}, "GetTapState"));
    if (result == 0 && !fake->silentTapState) *state = fake->tapState;
    return result;
}

std::int32_t RecordingAdapter::moveTo(void *context, const ScanRecord *record, const void *unused, std::uint32_t one) {
    RecordingAdapter *fake = self(context);
    // Reduced to 0 or 1 so that the text does not depend on an address: a non-null pointer shows
    // as " !1 1".
    const std::int64_t unusedBits = unused == nullptr ? 0 : 1;
    AdapterCall call = callOf(
        AdapterSlot::MoveTo, {unusedBits, one},
        format("MoveTo x%u s%u", record->exitPath, record->endState) + fixedArguments({{unusedBits, 0}, {one, 1}}) +
            layoutMark(record->entry == 0 && record->registerId == 0 && columnsMatch(*record, MoveColumns)));
    call.scan = *record;
    const std::int32_t result = fake->record(std::move(call));
    if (result != 0) return result;
    // The state is updated before the hook runs, so a hook sees the end state and may set another
    // one.
    fake->tapState = record->endState;
    // A move stands for the 0-bit part of a command; without this, index 0 could not be read back
    // through a move.
    fake->trackCommand(*record, 0);
    if (fake->onMoveTo) fake->onMoveTo(*record);
    return 0;
}

std::int32_t RecordingAdapter::scanFill(void *context, const ScanRecord *record, const FillDescriptor *fill) {
    RecordingAdapter *fake = self(context);
    // The record and the descriptor are judged together, so a wrong constant in either one marks
    // the text.
    const bool sound = columnsMatch(*record, FillColumns) && fill->segments == 1 && fill->reserved[0] == 0 &&
                       fill->reserved[1] == 0 && fill->reserved[2] == 0;
    AdapterCall call = callOf(
        AdapterSlot::ScanFill, {fill->bitCount, fill->fillBit},
        scanText("ScanFill", *record, fill->bitCount) + format(" fill%u", fill->fillBit) + layoutMark(sound));
    call.scan = *record;
    call.fill = *fill;
    const std::int32_t result = fake->record(std::move(call));
    if (result != 0) return result;
    fake->tapState = record->endState;
    fake->trackCommand(*record, fill->bitCount);
    if (fake->onScanFill) fake->onScanFill(*record, *fill);
    return 0;
}

namespace {

AdapterCall bufferCall(AdapterSlot slot, const ScanRecord &record, const DataDescriptor &data) {
    AdapterCall call = callOf(slot, {data.format},
                              scanText(slotName(slot), record, record.bitCount) + format(" f%u", data.format));
    call.scan = record;
    call.data = data;
    // The words are copied because call.data keeps only the caller's pointers, which may no longer
    // be valid when a test looks at the record.
    if (data.outBits != nullptr) call.outWords.assign(data.outBits, data.outBits + wordCount(record.bitCount));
    // Only the first word is shown, even for longer scans; the rest is in outWords. A scan of 0
    // bits has no words and shows none.
    if (data.format == 1 && !call.outWords.empty()) call.text += format(" 0x%x", call.outWords[0]);
    // A capture address is allowed only for ScanInOut; a ScanOut that carries one is marked.
    const bool sound = columnsMatch(record, BufferColumns) && data.segments == 1 && data.reserved == 0 &&
                       (slot == AdapterSlot::ScanInOut || data.inBits == nullptr);
    call.text += layoutMark(sound);
    return call;
}

}  // namespace

std::int32_t RecordingAdapter::scanOut(void *context, const ScanRecord *record, const DataDescriptor *data) {
    RecordingAdapter *fake = self(context);
    const std::int32_t result = fake->record(bufferCall(AdapterSlot::ScanOut, *record, *data));
    if (result != 0) return result;
    fake->tapState = record->endState;
    // Bit 8 clear means a write: out word 0x2405 is register 5 with value 0x12, since 0x2405 >> 9
    // is 0x12. ScanOut does not feed trackCommand(), so it neither forms nor disturbs a read-back
    // command.
    if (isDtsAccess(*record, *data) && (data->outBits[0] & 0x100u) == 0)
        fake->dtsWrites.emplace_back(static_cast<std::uint8_t>(data->outBits[0] & 0xFFu),
                                     static_cast<std::uint8_t>((data->outBits[0] >> 9) & 0xFFu));
    if (fake->onScanOut) fake->onScanOut(*record, *data);
    return 0;
}

std::int32_t RecordingAdapter::scanInOut(void *context, const ScanRecord *record, const DataDescriptor *data) {
    RecordingAdapter *fake = self(context);
    const std::int32_t result = fake->record(bufferCall(AdapterSlot::ScanInOut, *record, *data));
    if (result != 0) return result;
    fake->tapState = record->endState;
    // Runs only after success, so a scripted failure leaves the caller's capture buffer as it was
    // and keeps a pending read-back command.
    fake->capture(*record, *data);
    return 0;
}

std::int32_t RecordingAdapter::queryOption(void *context, std::uint32_t channel, std::uint8_t *accepted) {
    RecordingAdapter *fake = self(context);
    const std::int32_t result = fake->record(
        callOf(AdapterSlot::QueryOption, {channel}, "QueryOption" + fixedArguments({{channel, 2}})));
    if (result == 0) *accepted = fake->acceptQueryOption ? 1 : 0;
    return result;
}

std::int32_t RecordingAdapter::setOption(void *context, std::uint32_t channel, std::uint8_t *accepted,
                                         std::uint8_t value) {
    RecordingAdapter *fake = self(context);
    const std::int32_t result = fake->record(callOf(AdapterSlot::SetOption, {channel, value},
                                                    format("SetOption %u", value) + fixedArguments({{channel, 2}})));
    if (result != 0) return result;
    *accepted = fake->acceptSetOption ? 1 : 0;
    // A withheld value still appears in `calls`; optionValues has only those the fake accepted.
    if (fake->acceptSetOption) fake->optionValues.push_back(value);
    return 0;
}

std::int32_t RecordingAdapter::postValue(void *context, std::uint32_t channel, std::uint8_t *accepted,
                                         std::uint32_t value) {
    RecordingAdapter *fake = self(context);
    const std::int32_t result = fake->record(callOf(AdapterSlot::PostValue, {channel, value},
                                                    format("PostValue 0x%x", value) + fixedArguments({{channel, 2}})));
    if (result != 0) return result;
    // postNumber_ counts only posts that reach this point with acceptPostValue set, so scripted
    // failures are not counted and clearCalls() does not restart it. With withholdPostNumber 2,
    // the first and third posts are accepted. The count is raised before the comparison, so the
    // first post is 1 and a setting of 0 withholds nothing.
    const bool accept = fake->acceptPostValue && ++fake->postNumber_ != fake->withholdPostNumber;
    *accepted = accept ? 1 : 0;
    if (accept) fake->postedValues.push_back(value);
    return 0;
}

std::int32_t RecordingAdapter::resetScan(void *context, std::uint8_t f0, std::uint8_t f1, std::uint8_t f2,
                                         std::uint8_t f3, std::uint8_t f4, std::uint8_t f5) {
    // All six flags are shown as received, since none has a fixed value to compare with; tapState
    // is left alone.
    return self(context)->record(callOf(AdapterSlot::ResetScan, {f0, f1, f2, f3, f4, f5},
                                        format("ResetScan %u %u %u %u %u %u", f0, f1, f2, f3, f4, f5)));
}

std::int32_t RecordingAdapter::reportFailure(void *context, std::int32_t code) {
    RecordingAdapter *fake = self(context);
    const std::int32_t result = fake->record(
        callOf(AdapterSlot::ReportFailure, {code}, format("ReportFailure %d", code)));
    if (result != 0) return result;
    fake->reportedFailures.push_back(code);
    // Success here normally returns the nonzero code itself, although the recorded result of the
    // call stays 0. The optional lets a test force any return, 0 included.
    return fake->reportFailureResult ? *fake->reportFailureResult : code;
}

std::int32_t RecordingAdapter::setClockRate(void *context, const RateRecord *rate) {
    RecordingAdapter *fake = self(context);
    AdapterCall call = callOf(AdapterSlot::SetClockRate, {rate->hz}, format("SetClockRate %u", rate->hz));
    call.rate = *rate;
    const std::int32_t result = fake->record(std::move(call));
    // Does not touch measuredHz; a test that wants the measured clock to follow the announced one
    // has to link them through measureHook.
    if (result == 0) fake->announcedHz = rate->hz;
    return result;
}

std::int32_t RecordingAdapter::queryInfo(void *context, std::uint32_t selector, std::uint8_t *flag,
                                         std::uint32_t *value) {
    RecordingAdapter *fake = self(context);
    // Both out-parameters are read here, so the caller must have set them; failed and silent calls
    // are logged as well.
    fake->queryInfoOnEntry.emplace_back(*flag, *value);
    const std::int32_t result = fake->record(
        callOf(AdapterSlot::QueryInfo, {selector}, format("QueryInfo %u", selector)));
    // Past this point selector 3 answers controllerKind, 2 answers extraPathBits and any other
    // answers 0, while the flag is infoFlag whatever the selector.
    if (result != 0 || fake->silentQueryInfo) return result;
    *flag = fake->infoFlag;
    *value = selector == 3 ? fake->controllerKind : selector == 2 ? fake->extraPathBits : 0;
    return 0;
}

std::int32_t RecordingAdapter::getClockCaps(void *context, std::uint8_t *canProgram, std::uint8_t *canMeasure) {
    RecordingAdapter *fake = self(context);
    const std::int32_t result = fake->record(callOf(AdapterSlot::GetClockCaps, {}, "GetClockCaps"));
    if (result != 0) return result;
    *canProgram = fake->canProgram;
    *canMeasure = fake->canMeasure;
    return 0;
}

std::int32_t RecordingAdapter::programClock(void *context, std::uint8_t one, std::uint32_t program,
                                            std::uint32_t setting) {
    RecordingAdapter *fake = self(context);
    const std::int32_t result = fake->record(
        callOf(AdapterSlot::ProgramClock, {one, program, setting},
               format("ProgramClock %u 0x%x", program, setting) + fixedArguments({{one, 1}})));
    if (result != 0) return result;
    // The two values are only kept for the test to inspect; the measured frequency does not follow
    // them by itself.
    fake->programmedProgram = program;
    fake->programmedSetting = setting;
    return 0;
}

std::int32_t RecordingAdapter::measureClock(void *context, std::uint32_t *hz) {
    RecordingAdapter *fake = self(context);
    const std::int32_t result = fake->record(callOf(AdapterSlot::MeasureClock, {}, "MeasureClock"));
    // The hook runs once for each successful call, so it can return a different frequency each
    // time, for example to play a clock that settles.
    if (result == 0) *hz = fake->measureHook ? fake->measureHook() : fake->measuredHz;
    return result;
}

std::int32_t RecordingAdapter::setClockMode(void *context, std::uint8_t mode) {
    RecordingAdapter *fake = self(context);
    const std::int32_t result = fake->record(
        callOf(AdapterSlot::SetClockMode, {mode}, format("SetClockMode %u", mode)));
    if (result == 0) fake->clockMode = mode;
    return result;
}

std::int32_t RecordingAdapter::synchronize(void *context, std::uint32_t a, std::uint32_t b) {
    return self(context)->record(
        callOf(AdapterSlot::Synchronize, {a, b}, "Synchronize" + fixedArguments({{a, 12}, {b, 0}})));
}

std::int32_t RecordingAdapter::dot7Notify(void *context, std::uint32_t a, std::uint32_t b, std::uint32_t code,
                                          std::uint32_t d, std::uint16_t *word) {
    RecordingAdapter *fake = self(context);
    // The word is passed by pointer but only read here, so the caller gets it back unchanged. A
    // call with b as 1 ends in " !0 1 0".
    AdapterCall call = callOf(AdapterSlot::Dot7Notify, {a, b, code, d, *word},
                              format("Dot7Notify 0x%x 0x%x", code, *word) + fixedArguments({{a, 0}, {b, 0}, {d, 0}}));
    call.notifyWord = *word;
    const std::int32_t result = fake->record(std::move(call));
    if (result == 0) fake->notifications.emplace_back(code, *word);
    return result;
}

}  // namespace morlo::test
