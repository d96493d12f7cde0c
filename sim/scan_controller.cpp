#include "sim/scan_controller.h"

#include <stdexcept>

namespace morlo::sim {
namespace {

// Slot indexes of the ScanAdapter table, for the fault switches.
enum Slot : uint32_t {
    SlotQueryReady = 2,
    SlotMakeReady = 3,
    SlotGetEndDelays = 4,
    SlotSetEndDelays = 5,
    SlotGetLinkDelay = 6,
    SlotAdjustLinkDelay = 7,
    SlotSettle = 8,
    SlotGetTapState = 11,
    SlotMoveTo = 12,
    SlotScanFill = 13,
    SlotScanOut = 15,
    SlotScanInOut = 19,
    SlotQueryOption = 30,
    SlotSetOption = 31,
    SlotPostValue = 33,
    SlotResetScan = 34,
    SlotReportFailure = 35,
    SlotSetClockRate = 36,
    SlotQueryInfo = 41,
    SlotGetClockCaps = 46,
    SlotProgramClock = 47,
    SlotMeasureClock = 48,
    SlotSetClockMode = 49,
    SlotSynchronize = 51,
    SlotDot7Notify = 53,
};

constexpr uint32_t InfoExtraBits = 2;
constexpr uint32_t InfoControllerKind = 3;
// What GetTapState reports while the TAP-away fault is on.
constexpr TapState AwayState = TapState::Exit2Dr;

const BoardDescription &checked(const BoardDescription &board) {
    const std::vector<std::string> problems = checkBoard(board);
    if (problems.empty()) return board;
    std::string message = "bad board description:";
    for (const std::string &problem : problems) message += " " + problem + ";";
    message.pop_back();
    throw std::invalid_argument(message);
}

}  // namespace

ScanController::ScanController(const BoardDescription &board)
    : board_(checked(board)),
      faults_(board_.faults),
      clock_(board_.startSetting, board_.maxWorkingHz, board_.measureFactor),
      engine_(board_, clock_),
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
        if (int32_t code = self.faults_.injected(slot)) return code;
        return work(self);
    } catch (...) {
        return BoardRequestRefused;
    }
}

void ScanController::fillTable() {
    using C = ScanController;
    table_.QueryReady = [](void *c, uint8_t *ready) {
        return answer(c, SlotQueryReady, [&](C &s) { return s.queryReady(ready); });
    };
    table_.MakeReady = [](void *c, uint8_t, uint8_t, uint8_t) {
        return answer(c, SlotMakeReady, [&](C &s) { return s.makeReady(); });
    };
    table_.GetEndDelays = [](void *c, EndDelayRecord *record) {
        return answer(c, SlotGetEndDelays, [&](C &s) { return s.getEndDelays(record); });
    };
    table_.SetEndDelays = [](void *c, const EndDelayRecord *record) {
        return answer(c, SlotSetEndDelays, [&](C &s) { return s.setEndDelays(record); });
    };
    table_.GetLinkDelay = [](void *c, uint32_t *minimum, uint32_t *maximum, uint32_t *current) {
        return answer(c, SlotGetLinkDelay, [&](C &s) { return s.getLinkDelay(minimum, maximum, current); });
    };
    table_.AdjustLinkDelay = [](void *c, int32_t change) {
        return answer(c, SlotAdjustLinkDelay, [&](C &s) { return s.adjustLinkDelay(change); });
    };
    table_.Settle = [](void *c, uint32_t) { return answer(c, SlotSettle, [](C &) { return 0; }); };
    table_.GetTapState = [](void *c, uint32_t *state) {
        return answer(c, SlotGetTapState, [&](C &s) { return s.getTapState(state); });
    };
    table_.MoveTo = [](void *c, const ScanRecord *record, const void *, uint32_t) {
        return answer(c, SlotMoveTo, [&](C &s) { return s.moveTo(record); });
    };
    table_.ScanFill = [](void *c, const ScanRecord *record, const FillDescriptor *fill) {
        return answer(c, SlotScanFill, [&](C &s) { return s.scanFill(record, fill); });
    };
    table_.ScanOut = [](void *c, const ScanRecord *record, const DataDescriptor *data) {
        return answer(c, SlotScanOut, [&](C &s) { return s.scanData(record, data, false); });
    };
    table_.ScanInOut = [](void *c, const ScanRecord *record, const DataDescriptor *data) {
        return answer(c, SlotScanInOut, [&](C &s) { return s.scanData(record, data, true); });
    };
    table_.QueryOption = [](void *c, uint32_t channel, uint8_t *accepted) {
        return answer(c, SlotQueryOption, [&](C &s) { return s.channelCall(channel, accepted); });
    };
    table_.SetOption = [](void *c, uint32_t channel, uint8_t *accepted, uint8_t value) {
        return answer(c, SlotSetOption, [&](C &s) {
            const int32_t result = s.channelCall(channel, accepted);
            if (result == 0 && *accepted != 0) s.options_.push_back(value);
            return result;
        });
    };
    table_.PostValue = [](void *c, uint32_t channel, uint8_t *accepted, uint32_t value) {
        return answer(c, SlotPostValue, [&](C &s) {
            const int32_t result = s.channelCall(channel, accepted);
            if (result == 0 && *accepted != 0) s.posted_.push_back(value);
            return result;
        });
    };
    table_.ResetScan = [](void *c, uint8_t f0, uint8_t f1, uint8_t f2, uint8_t f3, uint8_t f4, uint8_t f5) {
        return answer(c, SlotResetScan, [&](C &s) { return s.resetScan({{f0, f1, f2, f3, f4, f5}}); });
    };
    table_.ReportFailure = [](void *c, int32_t code) {
        return answer(c, SlotReportFailure, [&](C &s) {
            s.failures_.push_back(code);
            return code;
        });
    };
    table_.SetClockRate = [](void *c, const RateRecord *rate) {
        return answer(c, SlotSetClockRate, [&](C &s) { return s.setClockRate(rate); });
    };
    table_.QueryInfo = [](void *c, uint32_t selector, uint8_t *flag, uint32_t *value) {
        return answer(c, SlotQueryInfo, [&](C &s) { return s.queryInfo(selector, flag, value); });
    };
    table_.GetClockCaps = [](void *c, uint8_t *canProgram, uint8_t *canMeasure) {
        return answer(c, SlotGetClockCaps, [&](C &s) { return s.getClockCaps(canProgram, canMeasure); });
    };
    table_.ProgramClock = [](void *c, uint8_t, uint32_t program, uint32_t setting) {
        return answer(c, SlotProgramClock, [&](C &s) { return s.programClock(program, setting); });
    };
    table_.MeasureClock = [](void *c, uint32_t *hz) {
        return answer(c, SlotMeasureClock, [&](C &s) { return s.measureClock(hz); });
    };
    table_.SetClockMode = [](void *c, uint8_t mode) {
        return answer(c, SlotSetClockMode, [&](C &s) {
            s.clockMode_ = mode;
            return 0;
        });
    };
    table_.Synchronize = [](void *c, uint32_t, uint32_t) {
        return answer(c, SlotSynchronize, [](C &s) { return s.synchronize(); });
    };
    table_.Dot7Notify = [](void *c, uint32_t, uint32_t, uint32_t code, uint32_t, uint16_t *word) {
        return answer(c, SlotDot7Notify, [&](C &s) { return s.dot7Notify(code, word); });
    };
}

std::vector<PostedRecord> ScanController::postedRecords() const {
    std::vector<PostedRecord> records;
    for (std::size_t i = 0; i + 1 < posted_.size(); i += 2) records.push_back({posted_[i], posted_[i + 1]});
    return records;
}

// ---- readiness and recovery ----

int32_t ScanController::queryReady(uint8_t *ready) {
    if (ready == nullptr) return BoardRequestRefused;
    *ready = faults_.notReady() ? 0 : 1;
    return 0;
}

int32_t ScanController::makeReady() {
    faults_.madeReady();
    return 0;
}

int32_t ScanController::resetScan(const ResetScanCall &call) {
    resets_.push_back(call);
    faults_.scanReset();
    return 0;
}

int32_t ScanController::synchronize() { return faults_.syncLost() ? SyncLostCode : 0; }

int32_t ScanController::getTapState(uint32_t *state) {
    if (state == nullptr) return BoardRequestRefused;
    *state = static_cast<uint32_t>(faults_.tapAway() ? AwayState : engine_.state());
    return 0;
}

// ---- end delays and link delay ----

int32_t ScanController::getEndDelays(EndDelayRecord *record) {
    if (record == nullptr) return BoardRequestRefused;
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
    const int64_t delay = static_cast<int64_t>(linkDelay_) + change;
    if (delay < board_.linkDelayMinimum || delay > board_.linkDelayMaximum) return BoardRequestRefused;
    linkDelay_ = static_cast<uint32_t>(delay);
    linkDelayChanges_.push_back(change);
    return 0;
}

// ---- moves and scans ----

int32_t ScanController::moveTo(const ScanRecord *record) {
    if (record == nullptr) return BoardRequestRefused;
    return engine_.move(*record);
}

int32_t ScanController::scanFill(const ScanRecord *record, const FillDescriptor *fill) {
    if (record == nullptr || fill == nullptr) return BoardRequestRefused;
    // A fill scan's length is the descriptor's; the record's bit count is a constant 1.
    if (fill->bitCount == 0 || fill->bitCount > MaxScanBits) return BoardRequestRefused;
    fillBits_.assign(wordsFor(fill->bitCount), fill->fillBit != 0 ? 0xFFFFFFFFu : 0u);
    return engine_.scan(*record, fill->bitCount, fillBits_.data(), nullptr);
}

int32_t ScanController::scanData(const ScanRecord *record, const DataDescriptor *data, bool capture) {
    if (record == nullptr || data == nullptr || data->outBits == nullptr) return BoardRequestRefused;
    if (capture && data->inBits == nullptr) return BoardRequestRefused;
    return engine_.scan(*record, record->bitCount, data->outBits, capture ? data->inBits : nullptr);
}

// ---- record channel ----

int32_t ScanController::channelCall(uint32_t channel, uint8_t *accepted) {
    if (accepted == nullptr || channel != MRL_RECORD_CHANNEL) return BoardRequestRefused;
    if (!faults_.withholdAccepted()) *accepted = 1;
    return 0;
}

// ---- clock ----

int32_t ScanController::setClockRate(const RateRecord *rate) {
    if (rate == nullptr) return BoardRequestRefused;
    announcedHz_ = rate->hz;
    return 0;
}

int32_t ScanController::queryInfo(uint32_t selector, uint8_t *flag, uint32_t *value) {
    if (flag == nullptr || value == nullptr) return BoardRequestRefused;
    if (selector == InfoExtraBits)
        *value = board_.extraBits;
    else if (selector == InfoControllerKind)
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

int32_t ScanController::programClock(uint32_t program, uint32_t setting) {
    if (!board_.canProgram) return BoardRequestRefused;
    clock_.program(program, setting);
    return 0;
}

int32_t ScanController::measureClock(uint32_t *hz) {
    if (hz == nullptr || !board_.canMeasure) return BoardRequestRefused;
    *hz = clock_.measuredHz();
    return 0;
}

// ---- IEEE 1149.7 ----

int32_t ScanController::dot7Notify(uint32_t code, uint16_t *word) {
    if (word == nullptr) return BoardRequestRefused;
    engine_.dot7().adapter().notify(code, *word);
    return 0;
}

}  // namespace morlo::sim
