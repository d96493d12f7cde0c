/*
 * Puts a second call table in front of an existing one and keeps a record of what goes through it.
 * Each lambda recovers the spy from its context pointer, notes the arguments, then returns what
 * the same slot of the inner table returns, with the inner context swapped in. Noting comes before
 * forwarding, so what is read from a record is its content on entry, before the inner call can
 * write to it. All notes land in one map that seen() exposes. The constructor must run with a
 * filled inner table, because it decides there which slots exist.
 */
#include "argument_spy.h"

namespace morlo::test {
namespace {

// The context must be the pointer that ArgumentSpy::context() returned, as the cast checks
// nothing. adapter() and context() therefore have to be handed over as a pair.
ArgumentSpy &spyOf(void *context) { return *static_cast<ArgumentSpy *>(context); }
// Addresses would differ from run to run. As 0 or 1, two calls with different buffers fall into
// one entry.
std::int64_t given(const void *pointer) { return pointer != nullptr ? 1 : 0; }

// Shared by ScanOut and ScanInOut, whose notes stay apart through the slot number. The record may
// be null, which noteScanRecord handles, but data is read at once and must not be.
void noteBufferScan(ArgumentSpy *spy, unsigned slot, const ScanRecord *record, const DataDescriptor *data) {
    spy->noteScanRecord(slot, record);
    // A braced list allows no narrowing to std::int64_t, so the conversion of segments is spelled
    // out; the other two fields convert without a cast.
    spy->note(slot, "data.segments, data.format, data.reserved",
              {static_cast<std::int64_t>(data->segments), data->format, data->reserved});
    // Both pointers go into one tuple, so {1, 0} means a call that gave bits to send and no buffer
    // for the bits coming back.
    spy->note(slot, "data.outBits, data.inBits", {given(data->outBits), given(data->inBits)});
}

// Each slot notes its arguments, then calls the same slot of the inner table.
#define MRL_FORWARD(member, ...) spy.inner().member(spy.innerContext(), __VA_ARGS__)

// The lambdas capture nothing, which is what lets them convert to plain function pointers; the spy
// can reach them only through the context. MRL_FORWARD expects a local named spy in each of them.
void install(ScanAdapter *t) {
    t->QueryReady = [](void *c, std::uint8_t *ready) {
        ArgumentSpy &spy = spyOf(c);
        spy.note(MRL_ADAPTER_QUERY_READY, "ready", {given(ready)});
        return MRL_FORWARD(QueryReady, ready);
    };
    t->MakeReady = [](void *c, std::uint8_t a, std::uint8_t b, std::uint8_t d) {
        ArgumentSpy &spy = spyOf(c);
        // The third argument is d here because c is already the context, but it is noted as c. The
        // string is part of the map key, so it must keep the documented name.
        spy.note(MRL_ADAPTER_MAKE_READY, "a, b, c", {a, b, d});
        return MRL_FORWARD(MakeReady, a, b, d);
    };
    t->GetEndDelays = [](void *c, EndDelayRecord *record) {
        ArgumentSpy &spy = spyOf(c);
        // Only the two select fields are noted here; endOnce and endMany are noted in
        // SetEndDelays, where they are input.
        spy.note(MRL_ADAPTER_GET_END_DELAYS, "record.selectOnce, record.selectMany",
                 {record->selectOnce, record->selectMany});
        return MRL_FORWARD(GetEndDelays, record);
    };
    t->SetEndDelays = [](void *c, const EndDelayRecord *record) {
        ArgumentSpy &spy = spyOf(c);
        spy.note(MRL_ADAPTER_SET_END_DELAYS, "record.selectOnce, record.selectMany",
                 {record->selectOnce, record->selectMany});
        // Separate notes lose the pairing: calls with (endOnce, endMany) of (1, 2) and (3, 4)
        // leave {1}, {3} under one key and {2}, {4} under the other. Values noted in one tuple,
        // like the select fields above, keep their combinations.
        spy.note(MRL_ADAPTER_SET_END_DELAYS, "record.endOnce", {record->endOnce});
        spy.note(MRL_ADAPTER_SET_END_DELAYS, "record.endMany", {record->endMany});
        return MRL_FORWARD(SetEndDelays, record);
    };
    t->GetLinkDelay = [](void *c, std::uint32_t *minimum, std::uint32_t *maximum, std::uint32_t *current) {
        ArgumentSpy &spy = spyOf(c);
        spy.note(MRL_ADAPTER_GET_LINK_DELAY, "minimum, maximum, current",
                 {given(minimum), given(maximum), given(current)});
        return MRL_FORWARD(GetLinkDelay, minimum, maximum, current);
    };
    t->AdjustLinkDelay = [](void *c, std::int32_t change) {
        ArgumentSpy &spy = spyOf(c);
        spy.note(MRL_ADAPTER_ADJUST_LINK_DELAY, "change", {change});
        return MRL_FORWARD(AdjustLinkDelay, change);
    };
    t->Settle = [](void *c, std::uint32_t units) {
        ArgumentSpy &spy = spyOf(c);
        spy.note(MRL_ADAPTER_SETTLE, "units", {units});
        return MRL_FORWARD(Settle, units);
    };
    t->GetTapState = [](void *c, std::uint32_t *state) {
        ArgumentSpy &spy = spyOf(c);
        spy.note(MRL_ADAPTER_GET_TAP_STATE, "state", {given(state)});
        return MRL_FORWARD(GetTapState, state);
    };
    t->MoveTo = [](void *c, const ScanRecord *record, const void *unused, std::uint32_t one) {
        ArgumentSpy &spy = spyOf(c);
        spy.noteScanRecord(MRL_ADAPTER_MOVE_TO, record);
        spy.note(MRL_ADAPTER_MOVE_TO, "unused, one", {given(unused), one});
        return MRL_FORWARD(MoveTo, record, unused, one);
    };
    t->ScanFill = [](void *c, const ScanRecord *record, const FillDescriptor *fill) {
        ArgumentSpy &spy = spyOf(c);
        spy.noteScanRecord(MRL_ADAPTER_SCAN_FILL, record);
        spy.note(MRL_ADAPTER_SCAN_FILL, "fill.segments", {static_cast<std::int64_t>(fill->segments)});
        spy.note(MRL_ADAPTER_SCAN_FILL, "fill.bitCount", {fill->bitCount});
        spy.note(MRL_ADAPTER_SCAN_FILL, "fill.fillBit", {fill->fillBit});
        return MRL_FORWARD(ScanFill, record, fill);
    };
    t->ScanOut = [](void *c, const ScanRecord *record, const DataDescriptor *data) {
        ArgumentSpy &spy = spyOf(c);
        noteBufferScan(&spy, MRL_ADAPTER_SCAN_OUT, record, data);
        return MRL_FORWARD(ScanOut, record, data);
    };
    t->ScanInOut = [](void *c, const ScanRecord *record, const DataDescriptor *data) {
        ArgumentSpy &spy = spyOf(c);
        noteBufferScan(&spy, MRL_ADAPTER_SCAN_IN_OUT, record, data);
        return MRL_FORWARD(ScanInOut, record, data);
    };
    t->QueryOption = [](void *c, std::uint32_t channel, std::uint8_t *accepted) {
        ArgumentSpy &spy = spyOf(c);
        // accepted is forwarded but not noted, here and in the two slots that follow.
        spy.note(MRL_ADAPTER_QUERY_OPTION, "channel", {channel});
        return MRL_FORWARD(QueryOption, channel, accepted);
    };
    t->SetOption = [](void *c, std::uint32_t channel, std::uint8_t *accepted, std::uint8_t value) {
        ArgumentSpy &spy = spyOf(c);
        spy.note(MRL_ADAPTER_SET_OPTION, "channel", {channel});
        spy.note(MRL_ADAPTER_SET_OPTION, "value", {value});
        return MRL_FORWARD(SetOption, channel, accepted, value);
    };
    t->PostValue = [](void *c, std::uint32_t channel, std::uint8_t *accepted, std::uint32_t value) {
        ArgumentSpy &spy = spyOf(c);
        spy.note(MRL_ADAPTER_POST_VALUE, "channel", {channel});
        spy.note(MRL_ADAPTER_POST_VALUE, "value", {value});
        return MRL_FORWARD(PostValue, channel, accepted, value);
    };
    t->ResetScan = [](void *c, std::uint8_t f0, std::uint8_t f1, std::uint8_t f2, std::uint8_t f3, std::uint8_t f4,
                      std::uint8_t f5) {
        ArgumentSpy &spy = spyOf(c);
        // One tuple for all six flags, so each distinct combination of them is its own entry.
        spy.note(MRL_ADAPTER_RESET_SCAN, "f0, f1, f2, f3, f4, f5", {f0, f1, f2, f3, f4, f5});
        return MRL_FORWARD(ResetScan, f0, f1, f2, f3, f4, f5);
    };
    t->ReportFailure = [](void *c, std::int32_t code) {
        ArgumentSpy &spy = spyOf(c);
        spy.note(MRL_ADAPTER_REPORT_FAILURE, "code", {code});
        return MRL_FORWARD(ReportFailure, code);
    };
    t->SetClockRate = [](void *c, const RateRecord *rate) {
        ArgumentSpy &spy = spyOf(c);
        spy.note(MRL_ADAPTER_SET_CLOCK_RATE, "rate.valid", {rate->valid});
        spy.note(MRL_ADAPTER_SET_CLOCK_RATE, "rate.hz", {rate->hz});
        return MRL_FORWARD(SetClockRate, rate);
    };
    t->QueryInfo = [](void *c, std::uint32_t selector, std::uint8_t *flag, std::uint32_t *value) {
        ArgumentSpy &spy = spyOf(c);
        spy.note(MRL_ADAPTER_QUERY_INFO, "selector", {selector});
        return MRL_FORWARD(QueryInfo, selector, flag, value);
    };
    t->GetClockCaps = [](void *c, std::uint8_t *canProgram, std::uint8_t *canMeasure) {
        ArgumentSpy &spy = spyOf(c);
        spy.note(MRL_ADAPTER_GET_CLOCK_CAPS, "canProgram, canMeasure", {given(canProgram), given(canMeasure)});
        return MRL_FORWARD(GetClockCaps, canProgram, canMeasure);
    };
    t->ProgramClock = [](void *c, std::uint8_t one, std::uint32_t program, std::uint32_t setting) {
        ArgumentSpy &spy = spyOf(c);
        spy.note(MRL_ADAPTER_PROGRAM_CLOCK, "one", {one});
        spy.note(MRL_ADAPTER_PROGRAM_CLOCK, "program", {program});
        spy.note(MRL_ADAPTER_PROGRAM_CLOCK, "setting", {setting});
        return MRL_FORWARD(ProgramClock, one, program, setting);
    };
    t->MeasureClock = [](void *c, std::uint32_t *hz) {
        ArgumentSpy &spy = spyOf(c);
        spy.note(MRL_ADAPTER_MEASURE_CLOCK, "hz", {given(hz)});
        return MRL_FORWARD(MeasureClock, hz);
    };
    t->SetClockMode = [](void *c, std::uint8_t mode) {
        ArgumentSpy &spy = spyOf(c);
        spy.note(MRL_ADAPTER_SET_CLOCK_MODE, "mode", {mode});
        return MRL_FORWARD(SetClockMode, mode);
    };
    t->Synchronize = [](void *c, std::uint32_t a, std::uint32_t b) {
        ArgumentSpy &spy = spyOf(c);
        spy.note(MRL_ADAPTER_SYNCHRONIZE, "a, b", {a, b});
        return MRL_FORWARD(Synchronize, a, b);
    };
    t->Dot7Notify = [](void *c, std::uint32_t a, std::uint32_t b, std::uint32_t code, std::uint32_t d,
                       std::uint16_t *word) {
        ArgumentSpy &spy = spyOf(c);
        spy.note(MRL_ADAPTER_DOT7_NOTIFY, "a, b, code, d", {a, b, code, d});
        // The pointer gets a key of its own, and the 16-bit word behind it is not read.
        spy.note(MRL_ADAPTER_DOT7_NOTIFY, "word", {given(word)});
        return MRL_FORWARD(Dot7Notify, a, b, code, d, word);
    };
}

#undef MRL_FORWARD

}  // namespace

// The spy owns neither inner nor innerContext; both must outlive it. The object must also stay
// where it is while a handle uses it, since adapter() and context() point into it.
ArgumentSpy::ArgumentSpy(ScanAdapter *inner, void *innerContext) : inner_(inner), innerContext_(innerContext) {
    install(&table_);
    // A slot the inner table leaves null stays null here, so the library sees
    // the same table it would see without the spy.
    auto *mine = reinterpret_cast<MRL_UnusedSlot *>(&table_);
    // Both tables are walked as plain arrays of function pointers, which holds only while
    // ScanAdapter consists of MRL_ADAPTER_SLOTS such pointers and nothing else. The inner table is
    // compared once, here: a slot set to null in it later would still be called by its lambda.
    const auto *theirs = reinterpret_cast<const MRL_UnusedSlot *>(inner);
    for (unsigned slot = 0; slot < MRL_ADAPTER_SLOTS; ++slot)
        if (theirs[slot] == nullptr) mine[slot] = nullptr;
}

// The first note under a key creates its set, and a tuple already seen changes nothing. The result
// tells which values occurred, but not how often or in which order.
void ArgumentSpy::note(unsigned slot, const char *arguments, std::vector<std::int64_t> values) {
    seen_[{slot, arguments}].insert(std::move(values));
}

void ArgumentSpy::noteScanRecord(unsigned slot, const ScanRecord *record) {
    // Noted before the null test, so a slot called both with and without a record ends up with {0}
    // and {1} under this key. A null record leaves no other note.
    note(slot, "record", {given(record)});
    if (record == nullptr) return;
    note(slot, "record.entry, record.registerId", {record->entry, record->registerId});
    note(slot, "record.exitPath", {record->exitPath});
    note(slot, "record.endState", {record->endState});
    note(slot, "record.word4, record.word5, record.word6, record.word7",
         {record->word4, record->word5, record->word6, record->word7});
    note(slot, "record.bitCount", {record->bitCount});
    note(slot, "record.word9", {record->word9});
}

}  // namespace morlo::test
