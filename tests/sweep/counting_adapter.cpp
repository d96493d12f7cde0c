/*
 * Puts a logging layer in front of another ScanAdapter: intercept records a call, and its return
 * value says whether the call was answered here or is left for the wrapped table. The constructor
 * fills the table slot by slot, arm starts a fresh log with its failure settings, and enter picks
 * the answer from the log's length. Log and call counter are therefore one state shared by all
 * slots.
 */
#include "counting_adapter.h"

#include <tuple>

#include "forwarding.h"
#include "platform/heap.h"

namespace morlo::sweep {

// Logs the call with what it asked for, and answers it when it is the call
// to fail or comes after the hang limit. ReportFailure is answered here too:
// the board hears it, the operation gets ReportedCode.
template <std::uint32_t Slot, typename... Args>
bool CountingAdapter::intercept(std::int32_t *answer, Args... args) {
    AdapterCall seen;
    seen.slot = Slot;
    // References suffice, as the tuple does not outlive this call. The branches below must be if
    // constexpr, because std::get with these indexes would not compile for every slot's argument
    // list.
    const auto list = std::forward_as_tuple(args...);
    if constexpr (Slot == MRL_ADAPTER_MOVE_TO || Slot == MRL_ADAPTER_SCAN_FILL || Slot == MRL_ADAPTER_SCAN_OUT ||
                  Slot == MRL_ADAPTER_SCAN_IN_OUT) {
        const ScanRecord *record = std::get<0>(list);
        if (record != nullptr) {
            seen.exitPath = record->exitPath;
            seen.endState = record->endState;
        }
    }
    if constexpr (Slot == MRL_ADAPTER_POST_VALUE || Slot == MRL_ADAPTER_DOT7_NOTIFY) seen.value = std::get<2>(list);
    if constexpr (Slot == MRL_ADAPTER_RESET_SCAN) {
        // Each flag must fit in four bits or it would spill into its neighbour; flags 0,1,0,0,0,0
        // give 0x010000.
        seen.value = std::get<0>(list) << 20 | std::get<1>(list) << 16 | std::get<2>(list) << 12 |
                     std::get<3>(list) << 8 | std::get<4>(list) << 4 | std::get<5>(list);
    }
    *answer = enter(seen);
    // An injected failure comes first, so a ReportFailure call made to fail is neither remembered
    // nor passed to the board.
    if (*answer != 0) return true;
    if constexpr (Slot == MRL_ADAPTER_REPORT_FAILURE) {
        reported_.push_back(std::get<0>(list));
        static_cast<void>(inner_->ReportFailure(innerContext_, args...));
        *answer = ReportedCode;
        return true;
    }
    return false;
}

// The slot number selects the branches in intercept, so it must match the named entry.
#define MORLO_FORWARD(name, slot) MORLO_FORWARD_SLOT(ScanAdapter, CountingAdapter, name, slot)

CountingAdapter::CountingAdapter(ScanAdapter *inner, void *innerContext) : inner_(inner), innerContext_(innerContext) {
    MORLO_FORWARD(QueryReady, MRL_ADAPTER_QUERY_READY);
    MORLO_FORWARD(MakeReady, MRL_ADAPTER_MAKE_READY);
    MORLO_FORWARD(GetEndDelays, MRL_ADAPTER_GET_END_DELAYS);
    MORLO_FORWARD(SetEndDelays, MRL_ADAPTER_SET_END_DELAYS);
    MORLO_FORWARD(GetLinkDelay, MRL_ADAPTER_GET_LINK_DELAY);
    MORLO_FORWARD(AdjustLinkDelay, MRL_ADAPTER_ADJUST_LINK_DELAY);
    MORLO_FORWARD(Settle, MRL_ADAPTER_SETTLE);
    MORLO_FORWARD(GetTapState, MRL_ADAPTER_GET_TAP_STATE);
    MORLO_FORWARD(MoveTo, MRL_ADAPTER_MOVE_TO);
    MORLO_FORWARD(ScanFill, MRL_ADAPTER_SCAN_FILL);
    MORLO_FORWARD(ScanOut, MRL_ADAPTER_SCAN_OUT);
    MORLO_FORWARD(ScanInOut, MRL_ADAPTER_SCAN_IN_OUT);
    MORLO_FORWARD(QueryOption, MRL_ADAPTER_QUERY_OPTION);
    MORLO_FORWARD(SetOption, MRL_ADAPTER_SET_OPTION);
    MORLO_FORWARD(PostValue, MRL_ADAPTER_POST_VALUE);
    MORLO_FORWARD(ResetScan, MRL_ADAPTER_RESET_SCAN);
    MORLO_FORWARD(ReportFailure, MRL_ADAPTER_REPORT_FAILURE);
    MORLO_FORWARD(SetClockRate, MRL_ADAPTER_SET_CLOCK_RATE);
    MORLO_FORWARD(QueryInfo, MRL_ADAPTER_QUERY_INFO);
    MORLO_FORWARD(GetClockCaps, MRL_ADAPTER_GET_CLOCK_CAPS);
    MORLO_FORWARD(ProgramClock, MRL_ADAPTER_PROGRAM_CLOCK);
    MORLO_FORWARD(MeasureClock, MRL_ADAPTER_MEASURE_CLOCK);
    MORLO_FORWARD(SetClockMode, MRL_ADAPTER_SET_CLOCK_MODE);
    MORLO_FORWARD(Synchronize, MRL_ADAPTER_SYNCHRONIZE);
    MORLO_FORWARD(Dot7Notify, MRL_ADAPTER_DOT7_NOTIFY);
}

#undef MORLO_FORWARD

void CountingAdapter::arm(std::uint64_t failCall, std::int32_t code, std::uint64_t callLimit) {
    calls_.clear();
    reported_.clear();
    // A code of 0 would not fail the call, since intercept reads 0 as no answer.
    failCall_ = failCall;
    code_ = code;
    callLimit_ = callLimit;
    hung_ = false;
}

std::int32_t CountingAdapter::enter(const AdapterCall &call) {
    AdapterCall logged = call;
    // A running total that arm does not reset; users subtract their own starting count.
    logged.allocationsBefore = allocationCalls();
    calls_.push_back(logged);
    if (callLimit_ != 0 && calls_.size() > callLimit_) {
        hung_ = true;
        return HangCode;
    }
    // The call is already logged, so the first one compares as 1 and a failCall of 0 never
    // matches.
    return calls_.size() == failCall_ ? code_ : 0;
}

}  // namespace morlo::sweep
