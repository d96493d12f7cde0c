/*
 * Tests the possible causes of a failed run in a fixed order and stops at the first that fits:
 * unreachable target, refused open, broken wire, adapter, and the library as what remains.
 * judgeFailure is the entry point; its helpers read only the run's facts, and every cause it
 * returns has at least one problem pushed to the caller's list. A result of nullopt means the run
 * did not fail, and the list is then left as it was. The order matters, since one run can fit
 * several causes.
 */
#include "tools/morlo/judge/failure_verdict.h"

#include "host/board_property_source.h"
#include "morlo/result_codes.h"
#include "tools/morlo/judge/diagnosis.h"
#include "tools/morlo/text/text_format.h"

namespace morlo::tool {
namespace {

// The caller must pass an empty list: both the fallback below and the return value take a
// non-empty list to mean that a refusal was found here. False means the open failed for some other
// cause, and nothing was pushed.
bool refusedConfiguration(const RunFacts &facts, std::vector<Problem> *problems) {
    for (const RefusedValue &value : facts.refused) {
        const std::string what = value.property + " = '" + value.text + "' (" + value.origin + ")";
        problems->push_back({"configuration_refused",
                             (value.certain ? what : "perhaps " + what) + " is not acceptable" +
                                 (value.hint.empty() ? "" : ": " + value.hint),
                             {value.accepts}});
    }
    if (facts.noDriver)
        problems->push_back({"no_driver",
                             "the board file names no driver, and a handle needs one to name its controller",
                             {"add DALN.POD_DRVR and DALN.POD_PORT, or KOVIT.ECOM_DRVR, to its [properties] "
                              "(docs/board-files.md lists what a board file must carry)"}});
    // Used only when neither a refused value nor a missing driver explained the failure, so the
    // bare code is never added beside a more exact problem.
    if (problems->empty() && host::boardSourceResultMeaning(facts.result) != nullptr)
        problems->push_back({"configuration_refused", describeCode(facts.result), {}});
    return !problems->empty();
}

// The fault the command line injected that gave the run's result, if any.
const InjectedFault *injectedFailure(const RunFacts &facts) {
    // The code must match as well as the fault having struck: a fault that struck but did not give
    // the run's final result is not blamed for it.
    for (const InjectedFault &fault : facts.faults)
        if (fault.struck() && fault.code == facts.result) return &fault;
    return nullptr;
}

// Goes from the strongest evidence to the weakest: a matching injected fault, the chain read that
// failed with the run's own code, then a code MRL_ResultMeaning does not know. With nullopt the
// failure stays with the library.
std::optional<Problem> adapterFailure(const RunFacts &facts) {
    if (const InjectedFault *fault = injectedFailure(facts)) {
        const std::string slot = "slot " + std::to_string(fault->slot) + " " + fault->slotName;
        // Rebuilds the option from the fault. Slot 3, call 0, code -5 gives "--fault 3=-5" and is
        // reported as call 1; with call 2 it gives "--fault 3:2=-5".
        const std::string option = "--fault " + std::to_string(fault->slot) +
                                   (fault->call == 0 ? "" : ":" + std::to_string(fault->call)) + "=" +
                                   std::to_string(fault->code);
        return Problem{"adapter_failure",
                       "the adapter's " + slot + " failed at call " +
                           std::to_string(fault->call == 0 ? 1 : fault->call) + " with code " +
                           std::to_string(fault->code) + ": a fault injected by " + option,
                       {"the library passed the adapter's code on; the board itself did not fail"}};
    }
    // The codes must be equal, or a failed chain read would be named as the cause of a run that
    // ended on something else.
    if (facts.chain && facts.chain->result != 0 && facts.chain->result == facts.result)
        return Problem{"adapter_failure",
                       "the adapter failed while the tool read the chain (" + facts.chain->failedStep +
                           "): " + describeCode(facts.result),
                       {}};
    if (MRL_ResultMeaning(facts.result) == nullptr)
        return Problem{"adapter_failure",
                       "the adapter answered " + describeCode(facts.result) + ", and the library passed it on",
                       {}};
    return std::nullopt;
}

}  // namespace

std::optional<VerdictWord> judgeFailure(const RunFacts &facts, const host::BoardFile &board,
                                        std::vector<Problem> *problems) {
    // Nothing ran: whatever the board file says did not come into it.
    if (!facts.wire.reached) {
        problems->push_back(
            {"target_unreachable", "the target " + facts.wire.name + " could not be reached", {facts.wire.failure}});
        return VerdictWord::TargetUnreachable;
    }
    // Both halves are needed: a run with result 0 whose wire failed still counts as failed and
    // goes on to the wire branch.
    if (facts.result == 0 && facts.wire.failure.empty()) return std::nullopt;
    // A failed open is not enough by itself. When no refusal is found the list is still empty, and
    // the wire, adapter and library tests below decide.
    if (facts.openCode && *facts.openCode != 0 && refusedConfiguration(facts, problems))
        return VerdictWord::ConfigurationRefused;
    // A broken wire explains what failed after it, so it is named first.
    if (!facts.wire.failure.empty()) {
        problems->push_back({"wire_failure",
                             "the connection to " + facts.wire.name + " failed",
                             {facts.wire.failure, "what failed after this failed on the wire, not on the board"}});
        // The library's code comes second, as a consequence of the wire failure; with result 0 the
        // wire problem stands alone.
        if (facts.result != 0)
            problems->push_back({"library_failure", describeCode(facts.result), failureDiagnosis(facts, board)});
        return VerdictWord::WireBroken;
    }
    if (std::optional<Problem> adapter = adapterFailure(facts)) {
        problems->push_back(*adapter);
        return VerdictWord::AdapterFailure;
    }
    problems->push_back({"library_failure", describeCode(facts.result), failureDiagnosis(facts, board)});
    return VerdictWord::LibraryFailure;
}

}  // namespace morlo::tool
