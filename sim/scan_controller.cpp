/*
 * Serves a C table of adapter calls from a simulated board or an outside wire. Each table entry
 * goes through answer(), which turns the context back into the controller, asks the fault switches
 * and then runs the member for that slot. Moves and scans go to engine_, which drives either the
 * controller's own BoardWire or the wire it was given. Clock calls go to clock_, and the
 * readiness, synchronisation and TAP state answers depend on fault flags that makeReady() and
 * resetScan() may clear. Posted values, options, failures, resets and link delay changes are
 * appended to lists in call order.
 */
#include "sim/scan_controller.h"

#include <stdexcept>

#include "sim/bit_register.h"

namespace morlo::sim {
namespace {

// A capture's summary: its bit count, its ones and its first bits.
CaptureSummary summarise(const uint32_t *bits, uint64_t count) {
    CaptureSummary summary;
    summary.bits = count;
    summary.headBits = static_cast<unsigned>(count < 32 ? count : 32);
    summary.ones = countOnes(bits, count);
    // The full-word case is apart because shifting a 32-bit one by 32 is undefined. Five bits give
    // the mask 0x1F. The first word is read whatever the count, so bits must point to at least one
    // word.
    summary.head = bits[0] & (summary.headBits == 32 ? 0xFFFFFFFFu : (1u << summary.headBits) - 1u);
    return summary;
}

// What GetTapState reports while the TAP-away fault is on.
constexpr TapState AwayState = TapState::Exit2Dr;

// Hands back the same reference when the description is good, so it can sit in the constructor's
// delegation and throw before any member is built.
const BoardDescription &checked(const BoardDescription &board) {
    const std::vector<std::string> problems = checkBoard(board);
    if (problems.empty()) return board;
    std::string message = "bad board description:";
    for (const std::string &problem : problems) message += " " + problem + ";";
    // Drops the last semicolon: problems a and b give "bad board description: a; b".
    message.pop_back();
    throw std::invalid_argument(message);
}

// What a controller in front of an outside wire says about itself.
BoardDescription outsideWire() {
    // With all three link delays at 0, adjustLinkDelay() refuses every change but 0, and with
    // canMeasure false measureClock() is refused.
    BoardDescription controller;
    controller.canProgram = true;
    controller.canMeasure = false;
    controller.extraBits = 0;
    controller.linkDelayMinimum = controller.linkDelayMaximum = controller.linkDelayStart = 0;
    return controller;
}

}  // namespace

ScanController::ScanController(const BoardDescription &board) : ScanController(checked(board), nullptr) {}

ScanController::ScanController(ScanWire &wire) : ScanController(outsideWire(), &wire) {}

// Exactly one of boardWire_ and outside_ is set, and code that needs one must test for it. The
// engine's initialiser dereferences boardWire_, so boardWire_ has to be declared before engine_ in
// the class. A simulated board's TAP starts in reset, while that of an outside wire is taken as
// unknown.
ScanController::ScanController(const BoardDescription &board, ScanWire *outside)
    : board_(board),
      faults_(board_.faults),
      clock_(board_.startSetting, board_.maxWorkingHz, board_.measureFactor),
      boardWire_(outside != nullptr ? nullptr : std::make_unique<BoardWire>(board_, clock_)),
      outside_(outside),
      engine_(outside != nullptr ? *outside : *boardWire_, outside != nullptr ? TapStart::Unknown : TapStart::Reset),
      linkDelay_(board_.linkDelayStart),
      endOnce_(board_.endDelayOnce),
      endMany_(board_.endDelayMany) {
    fillTable();
}

// Every slot: a null context is refused, the fault switch is asked first,
// and nothing thrown inside leaves through the C table.
template <typename Work>
int32_t ScanController::answer(void *context, uint32_t slot, Work work) {
    if (context == nullptr) return BoardRequestRefused;
    ScanController &self = *static_cast<ScanController *>(context);
    try {
        // The call is counted even if the member then refuses its arguments. With an injected code
        // the member does not run, so the controller's other state stays as it was.
        if (int32_t code = self.faults_.injected(slot)) return code;
        return work(self);
    } catch (...) {
        // Whatever the member changed before it threw stays changed; only the result becomes a
        // refusal.
        return BoardRequestRefused;
    }
}

// The argument list is deduced from the member pointer's type, so call() is a plain static
// function with the member's parameters after the context, which is what a C function pointer can
// hold. Capturing the arguments by reference is sound because answer() runs the lambda before
// call() returns.
template <uint32_t Slot, typename... Args, int32_t (ScanController::*Member)(Args...)>
struct ScanController::Entry<Slot, Member> {
    static int32_t call(void *context, Args... args) {
        return answer(context, Slot, [&](ScanController &self) { return (self.*Member)(args...); });
    }
};

// The slot number and the member on each line must belong together. The compiler does not check
// the pairing, and a wrong number would count the call, and inject faults, under another slot.
void ScanController::fillTable() {
    using C = ScanController;
    table_.QueryReady = Entry<MRL_ADAPTER_QUERY_READY, &C::queryReady>::call;
    table_.MakeReady = Entry<MRL_ADAPTER_MAKE_READY, &C::makeReady>::call;
    table_.GetEndDelays = Entry<MRL_ADAPTER_GET_END_DELAYS, &C::getEndDelays>::call;
    table_.SetEndDelays = Entry<MRL_ADAPTER_SET_END_DELAYS, &C::setEndDelays>::call;
    table_.GetLinkDelay = Entry<MRL_ADAPTER_GET_LINK_DELAY, &C::getLinkDelay>::call;
    table_.AdjustLinkDelay = Entry<MRL_ADAPTER_ADJUST_LINK_DELAY, &C::adjustLinkDelay>::call;
    table_.Settle = Entry<MRL_ADAPTER_SETTLE, &C::settle>::call;
    table_.GetTapState = Entry<MRL_ADAPTER_GET_TAP_STATE, &C::getTapState>::call;
    table_.MoveTo = Entry<MRL_ADAPTER_MOVE_TO, &C::moveTo>::call;
    table_.ScanFill = Entry<MRL_ADAPTER_SCAN_FILL, &C::scanFill>::call;
    table_.ScanOut = Entry<MRL_ADAPTER_SCAN_OUT, &C::scanOut>::call;
    table_.ScanInOut = Entry<MRL_ADAPTER_SCAN_IN_OUT, &C::scanInOut>::call;
    table_.QueryOption = Entry<MRL_ADAPTER_QUERY_OPTION, &C::queryOption>::call;
    table_.SetOption = Entry<MRL_ADAPTER_SET_OPTION, &C::setOption>::call;
    table_.PostValue = Entry<MRL_ADAPTER_POST_VALUE, &C::postValue>::call;
    table_.ResetScan = Entry<MRL_ADAPTER_RESET_SCAN, &C::resetScan>::call;
    table_.ReportFailure = Entry<MRL_ADAPTER_REPORT_FAILURE, &C::reportFailure>::call;
    table_.SetClockRate = Entry<MRL_ADAPTER_SET_CLOCK_RATE, &C::setClockRate>::call;
    table_.QueryInfo = Entry<MRL_ADAPTER_QUERY_INFO, &C::queryInfo>::call;
    table_.GetClockCaps = Entry<MRL_ADAPTER_GET_CLOCK_CAPS, &C::getClockCaps>::call;
    table_.ProgramClock = Entry<MRL_ADAPTER_PROGRAM_CLOCK, &C::programClock>::call;
    table_.MeasureClock = Entry<MRL_ADAPTER_MEASURE_CLOCK, &C::measureClock>::call;
    table_.SetClockMode = Entry<MRL_ADAPTER_SET_CLOCK_MODE, &C::setClockMode>::call;
    table_.Synchronize = Entry<MRL_ADAPTER_SYNCHRONIZE, &C::synchronize>::call;
    table_.Dot7Notify = Entry<MRL_ADAPTER_DOT7_NOTIFY, &C::dot7Notify>::call;
}

std::vector<PostedRecord> ScanController::postedRecords() const {
    std::vector<PostedRecord> records;
    // Posted values pair up as they came, and an unpaired last one is left out until its partner
    // arrives: five values give two records. Adding to i rather than subtracting from size() keeps
    // an empty list from wrapping.
    for (std::size_t i = 0; i + 1 < posted_.size(); i += 2) records.push_back({posted_[i], posted_[i + 1]});
    return records;
}

// ---- readiness and recovery ----

int32_t ScanController::queryReady(uint8_t *ready) {
    if (ready == nullptr) return BoardRequestRefused;
    *ready = faults_.notReady() ? 0 : 1;
    return 0;
}

// Answers success even when the fault outlasts recovery, so a caller learns the outcome only from
// the next queryReady().
int32_t ScanController::makeReady(uint8_t, uint8_t, uint8_t) {
    faults_.madeReady();
    return 0;
}

int32_t ScanController::resetScan(uint8_t f0, uint8_t f1, uint8_t f2, uint8_t f3, uint8_t f4, uint8_t f5) {
    resets_.push_back({{f0, f1, f2, f3, f4, f5}});
    // Only the fault flags change here; the engine's TAP state is not touched.
    faults_.scanReset();
    return 0;
}

int32_t ScanController::synchronize(uint32_t, uint32_t) { return faults_.syncLost() ? SyncLostCode : 0; }

// While the TAP-away fault is on, the reported state hides the engine's own, which shows again
// once the fault is cleared.
int32_t ScanController::getTapState(uint32_t *state) {
    if (state == nullptr) return BoardRequestRefused;
    *state = static_cast<uint32_t>(faults_.tapAway() ? AwayState : engine_.state());
    return 0;
}

// ---- end delays and link delay ----

int32_t ScanController::getEndDelays(EndDelayRecord *record) {
    if (record == nullptr) return BoardRequestRefused;
    // The caller's select flags choose the fields, and a field not selected keeps what the caller
    // had in it.
    if (record->selectOnce != 0) record->endOnce = endOnce_;
    if (record->selectMany != 0) record->endMany = endMany_;
    return 0;
}

int32_t ScanController::setEndDelays(const EndDelayRecord *record) {
    if (record == nullptr) return BoardRequestRefused;
    if (record->selectOnce != 0) endOnce_ = record->endOnce;
    if (record->selectMany != 0) endMany_ = record->endMany;
    return 0;
}

int32_t ScanController::getLinkDelay(uint32_t *minimum, uint32_t *maximum, uint32_t *current) {
    if (minimum == nullptr || maximum == nullptr || current == nullptr) return BoardRequestRefused;
    *minimum = board_.linkDelayMinimum;
    *maximum = board_.linkDelayMaximum;
    *current = linkDelay_;
    return 0;
}

int32_t ScanController::adjustLinkDelay(int32_t change) {
    // Widened to 64 bits so that a negative change cannot wrap: delay 2 with change -3 gives -1
    // and is refused, where 32-bit unsigned arithmetic would give 4294967295.
    const int64_t delay = static_cast<int64_t>(linkDelay_) + change;
    if (delay < board_.linkDelayMinimum || delay > board_.linkDelayMaximum) return BoardRequestRefused;
    linkDelay_ = static_cast<uint32_t>(delay);
    // Only changes that took effect are listed, so the starting delay plus their sum is the
    // current delay.
    linkDelayChanges_.push_back(change);
    return 0;
}

// ---- moves and scans ----

int32_t ScanController::moveTo(const ScanRecord *record, const void *, uint32_t) {
    // The two other arguments are not used; the record alone describes the move.
    if (record == nullptr) return BoardRequestRefused;
    return engine_.move(*record);
}

int32_t ScanController::scanFill(const ScanRecord *record, const FillDescriptor *fill) {
    if (record == nullptr || fill == nullptr) return BoardRequestRefused;
    // A fill scan's length is the descriptor's; the record's bit count is a constant 1.
    if (fill->bitCount == 0 || fill->bitCount > MaxScanBits) return BoardRequestRefused;
    // Sized only after the length check, so an oversized request is refused before it allocates.
    // The buffer is a member and is refilled for each fill scan.
    fillBits_.assign(wordsFor(fill->bitCount), fill->fillBit != 0 ? 0xFFFFFFFFu : 0u);
    return engine_.scan(*record, fill->bitCount, fillBits_.data(), nullptr);
}

int32_t ScanController::scanData(const ScanRecord *record, const DataDescriptor *data, bool capture) {
    if (record == nullptr || data == nullptr || data->outBits == nullptr) return BoardRequestRefused;
    // A scan without capture ignores inBits, so it may be null there.
    if (capture && data->inBits == nullptr) return BoardRequestRefused;
    const int32_t result = engine_.scan(*record, record->bitCount, data->outBits, capture ? data->inBits : nullptr);
    // A failed scan leaves the earlier summary in place. Index 0 holds the last instruction
    // capture, index 1 that of any other register.
    if (result == 0 && capture)
        captures_[record->registerId == MRL_REGISTER_INSTRUCTION ? 0 : 1] = summarise(data->inBits, record->bitCount);
    return result;
}

// ---- record channel ----

int32_t ScanController::channelCall(uint32_t channel, uint8_t *accepted) {
    if (accepted == nullptr || channel != MRL_RECORD_CHANNEL) return BoardRequestRefused;
    // When acceptance is withheld the caller's byte is left alone and the call still returns 0.
    // Callers therefore test the byte as well as the result, and a byte that was 0 before the call
    // means the value is not kept.
    if (!faults_.withholdAccepted()) *accepted = 1;
    return 0;
}

int32_t ScanController::setOption(uint32_t channel, uint8_t *accepted, uint8_t value) {
    const int32_t result = channelCall(channel, accepted);
    if (result == 0 && *accepted != 0) options_.push_back(value);
    return result;
}

int32_t ScanController::postValue(uint32_t channel, uint8_t *accepted, uint32_t value) {
    const int32_t result = channelCall(channel, accepted);
    if (result == 0 && *accepted != 0) {
        posted_.push_back(value);
        // Runs after the value is stored, so the observer already finds it in postedRecords() if
        // it completes a pair. If the observer throws, answer() reports a refusal although the
        // value stays posted.
        if (postObserver_) postObserver_(value);
    }
    return result;
}

int32_t ScanController::reportFailure(int32_t code) {
    failures_.push_back(code);
    // Returns the reported code itself, so a non-zero result here is the caller's own failure
    // coming back.
    return code;
}

// ---- clock ----

int32_t ScanController::setClockRate(const RateRecord *rate) {
    if (rate == nullptr) return BoardRequestRefused;
    // Just a note of the announced rate; the frequency in force changes through programClock().
    announcedHz_ = rate->hz;
    return 0;
}

int32_t ScanController::queryInfo(uint32_t selector, uint8_t *flag, uint32_t *value) {
    if (flag == nullptr || value == nullptr) return BoardRequestRefused;
    if (selector == MRL_INFO_EXTRA_PATH_BITS)
        *value = board_.extraBits;
    else if (selector == MRL_INFO_CONTROLLER_KIND)
        *value = board_.controllerKind;
    else
        return BoardRequestRefused;
    *flag = 1;
    return 0;
}

int32_t ScanController::getClockCaps(uint8_t *canProgram, uint8_t *canMeasure) {
    if (canProgram == nullptr || canMeasure == nullptr) return BoardRequestRefused;
    *canProgram = board_.canProgram ? 1 : 0;
    *canMeasure = board_.canMeasure ? 1 : 0;
    return 0;
}

int32_t ScanController::programClock(uint8_t, uint32_t program, uint32_t setting) {
    if (!board_.canProgram) return BoardRequestRefused;
    // The model is updated first because the outside wire is sent the frequency decoded from the
    // setting. If the wire then fails, its code is returned but clock_ keeps the new setting.
    clock_.program(program, setting);
    // "No setting" goes into the log but is not sent on, which leaves the wire's clock as it is.
    if (outside_ == nullptr || !outside_->hasClock() || setting == NoClockSetting) return 0;
    return outside_->setClock(clock_.hz(), &wireClockHz_);
}

int32_t ScanController::measureClock(uint32_t *hz) {
    if (hz == nullptr || !board_.canMeasure) return BoardRequestRefused;
    *hz = clock_.measuredHz();
    return 0;
}

int32_t ScanController::setClockMode(uint8_t mode) {
    clockMode_ = mode;
    return 0;
}

// ---- IEEE 1149.7 ----

int32_t ScanController::dot7Notify(uint32_t, uint32_t, uint32_t code, uint32_t, uint16_t *word) {
    // With an outside wire there is no simulated adapter to tell, so the notice is refused. The
    // word is only read, though it comes by pointer.
    if (word == nullptr || !boardWire_) return BoardRequestRefused;
    boardWire_->dot7().adapter().notify(code, *word);
    return 0;
}

}  // namespace morlo::sim
