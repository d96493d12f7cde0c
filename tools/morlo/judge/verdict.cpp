/*
 * Turns the facts of a run into a Verdict: one word, the clock where there is one, and a list of
 * problems. judgeRun asks judgeFailure first, then lets the helpers append to that same list, and
 * last takes the word from the failure or, without one, from commandWord, which reads the list. A
 * helper must therefore push its problems before the word is chosen. The Words table then maps the
 * word to its script key and exit status.
 */
#include "tools/morlo/judge/verdict.h"

#include <algorithm>

#include "tools/morlo/judge/connect_verdict.h"
#include "tools/morlo/judge/diagnosis.h"
#include "tools/morlo/judge/failure_verdict.h"
#include "tools/morlo/text/text_format.h"

namespace morlo::tool {
namespace {

// Ties a word to its key and exit status in one place, so verdictKey, exitStatus and isFailure
// cannot disagree about it.
struct WordRow {
    VerdictWord word;
    const char *key;
    int exitStatus;
};
// Each word needs a row here, and the second row must stay NotSound, because rowOf falls back to
// it by index.
constexpr WordRow Words[] = {
    {VerdictWord::Sound, "sound", ExitSound},
    {VerdictWord::NotSound, "not_sound", ExitNotSound},
    {VerdictWord::ChainRead, "chain_read", ExitSound},
    {VerdictWord::ChainAmbiguous, "chain_ambiguous", ExitNotSound},
    {VerdictWord::ChainNotRead, "chain_not_read", ExitNotSound},
    {VerdictWord::ChainDisagrees, "chain_disagrees", ExitNotSound},
    {VerdictWord::ConfigurationValid, "configuration_valid", ExitSound},
    {VerdictWord::BoardUnfit, "board_unfit", ExitNotSound},
    {VerdictWord::ClockProgrammed, "clock_programmed", ExitSound},
    {VerdictWord::NothingProgrammed, "nothing_programmed", ExitSound},
    {VerdictWord::BroughtUp, "brought_up", ExitSound},
    {VerdictWord::BroughtDown, "brought_down", ExitSound},
    {VerdictWord::NothingBroughtUp, "nothing_brought_up", ExitNotSound},
    {VerdictWord::ConfigurationRefused, "configuration_refused", ExitUsage},
    {VerdictWord::TargetUnreachable, "target_unreachable", ExitLibraryFailure},
    {VerdictWord::WireBroken, "wire_broken", ExitLibraryFailure},
    {VerdictWord::AdapterFailure, "adapter_failure", ExitLibraryFailure},
    {VerdictWord::LibraryFailure, "library_failure", ExitLibraryFailure},
    {VerdictWord::Interrupted, "interrupted", ExitInterrupted},
};

const WordRow &rowOf(VerdictWord word) {
    for (const WordRow &row : Words)
        if (row.word == word) return row;
    // A word without a row reads as not_sound with ExitNotSound, so a forgotten row cannot pass
    // for success.
    return Words[1];
}

// The IEEE 1149.7 operations may succeed without touching anything, when the
// configuration does not ask for them; that is no adapter brought up.
void dot7Problems(const RunFacts &report, const host::BoardFile &board, std::vector<Problem> *problems) {
    // An outside wire carries plain JTAG: the adapter lives only on the simulated board.
    if (report.wire.outside) {
        // Pushed whatever the run's result was, because this branch comes before the result is
        // looked at. If the run also failed, the failure still gives the word.
        problems->push_back({"no_dot7_adapter",
                             "no IEEE 1149.7 adapter on this probe",
                             {report.wire.name + " carries plain JTAG (TCK, TMS, TDI, TDO): the controller in front "
                                                 "of it has no IEEE 1149.7 adapter to bring up",
                              "run dot7 on the board file's simulated board (without --target)"}});
        return;
    }
    // A failed run already has its problem, and without board facts the count below would stay 0
    // and look like an untouched adapter.
    if (report.result != 0 || report.board.empty()) return;
    // Counts how many of the three access counters are above zero, not their sum; one is enough to
    // show that something was reached. The number test comes first because get<long long> throws
    // on a value such as a string.
    int touched = 0;
    for (const BoardFact &fact : report.board.front().facts)
        if ((fact.key == "dts_accesses" || fact.key == "dts_commands" || fact.key == "ts_commands") &&
            fact.value.is_number() && fact.value.get<long long>() > 0)
            ++touched;
    if (touched > 0) return;
    const auto usage = board.properties.find("DOT7.DTS_USAGE");
    std::string text = "the IEEE 1149.7 operations succeeded without touching the adapter or the target";
    std::vector<std::string> diagnosis;
    // Tells an unset property from one set to another value, and for the latter quotes the text
    // and its origin so the user can find the setting.
    diagnosis.push_back(usage == board.properties.end()
                            ? "DOT7.DTS_USAGE is not set: the operations do nothing unless it is 'enable'"
                            : "DOT7.DTS_USAGE is '" + usage->second.text + "' (" + usage->second.origin +
                                  "): the operations do the full bring-up only for 'enable'");
    if (!boardHasDot7Adapter(board))
        diagnosis.push_back("the board has no IEEE 1149.7 adapter (dts_kind " + std::to_string(board.target.dtsKind) +
                            ")");
    problems->push_back({"nothing_brought_up", text, diagnosis});
}

// What a scan checks: a known count of at least one device, each device read
// (its IDCODE, or shown as bypass-only), and each instruction length stated.
void chainProblems(const RunFacts &report, std::vector<Problem> *problems) {
    // The checks below build on each other, so the first that fails returns: a count must be known
    // before it can be compared, and all devices must be read before their lengths are looked at.
    // Only the last two problems, on lengths, can appear together.
    if (!report.chain) return;
    const ChainView &chain = *report.chain;
    if (!chain.deviceCount) {
        problems->push_back({"device_count_unknown",
                             "the device count is not known: the data path did not return the bits shifted in, "
                             "so the path is open, stuck or longer than the tool looks",
                             captureDiagnosis(report)});
        return;
    }
    // Differs from the unknown count above: here the path was measured, and its length was 0 bits.
    if (*chain.deviceCount == 0) {
        problems->push_back({"no_devices",
                             "no device answers on the chain: the data path with every device in BYPASS is 0 bits",
                             {"a chain of devices gives one bit per device in BYPASS: check TDI, TDO and the "
                              "devices' power"}});
        return;
    }
    // With 2 devices read of 3 the text is "2 of 3 devices were read". Going on would leave the
    // third out of the length lists without a word.
    if (chain.devices.size() < *chain.deviceCount) {
        problems->push_back(
            {"devices_not_read",
             std::to_string(chain.devices.size()) + " of " + std::to_string(*chain.deviceCount) + " devices were read",
             {}});
        return;
    }
    if (!chain.irTotal) {
        problems->push_back({"instruction_path_unknown", "the instruction path was not read: " + chain.irTotalSource,
                             captureDiagnosis(report)});
        return;
    }
    // Two lists, because the remedies differ: unsplit takes devices with no length information,
    // open those whose length is given but not stated as one value. A device with a stated length
    // goes in neither.
    std::string unsplit, open;
    for (std::size_t k = 0; k < chain.devices.size(); ++k) {
        const std::optional<DeviceIrLength> &ir = chain.devices[k].ir;
        // A reference, so the append below lands in the list chosen here. If devices 0 and 2 have
        // no length, unsplit becomes "device 0; device 2"; entries in open also carry irLengthText
        // after a colon.
        std::string &list = !ir ? unsplit : open;
        if (!ir || !ir->stated())
            list += (list.empty() ? "" : "; ") + std::string("device ") + std::to_string(k) +
                    (ir ? ": " + irLengthText(ir) : "");
    }
    if (!unsplit.empty())
        problems->push_back({"ir_lengths_unknown",
                             "the instruction capture gives no length for " + unsplit +
                                 ": it does not split into parts that each begin with the bits 1, 0",
                             {}});
    if (!open.empty())
        problems->push_back({"ir_lengths_ambiguous",
                             "the instruction lengths are ambiguous (" + open + ")",
                             {"the instruction path's capture splits more than one way; the devices' data sheets "
                              "give their lengths"}});
}

// What the library cannot tell from the board: a controller kind it does not
// know (its clock search refuses it), and for check, which runs nothing, a
// board slower than every clock it can set; a run on such a board shows that
// in its measurement.
void boardFitProblems(const RunFacts &report, const std::vector<Problem> &boardFit, std::vector<Problem> *problems) {
    // Check takes over every board-fit problem, connect and scan only unknown_controller_kind, and
    // the clock and dot7 commands none. For connect and scan, one taken over is enough to keep the
    // run from holding.
    const bool connects = report.command == BoardCommand::Connect || report.command == BoardCommand::Scan;
    for (const Problem &problem : boardFit)
        if (report.command == BoardCommand::Check || (connects && problem.kind == "unknown_controller_kind"))
            problems->push_back(problem);
}

// True for an empty list as well, so a caller must rule that out first; commandWord does so
// through holds.
bool onlyKinds(const std::vector<Problem> &problems, std::initializer_list<std::string_view> kinds) {
    return std::all_of(problems.begin(), problems.end(), [&](const Problem &problem) {
        return std::find(kinds.begin(), kinds.end(), problem.kind) != kinds.end();
    });
}

// The word of a run that did not fail: what the command checked holds, or not.
VerdictWord commandWord(const RunFacts &report, const std::vector<Problem> &problems) {
    // Every problem pushed so far counts, whichever helper found it. A new kind of problem
    // therefore changes the word, and with it the exit status, of each command below that asks
    // holds.
    const bool holds = problems.empty();
    switch (report.command) {
    case BoardCommand::Connect: return holds ? VerdictWord::Sound : VerdictWord::NotSound;
    case BoardCommand::Scan:
        if (holds) return VerdictWord::ChainRead;
        // The kinds decide the word. Only ir_lengths_ambiguous gives ChainAmbiguous; adding
        // ir_lengths_disagree, or having that alone, gives ChainDisagrees; one other kind in the
        // list, such as devices_not_read, gives ChainNotRead.
        if (onlyKinds(problems, {"ir_lengths_ambiguous"})) return VerdictWord::ChainAmbiguous;
        // Read, but not as the user said it would be.
        return onlyKinds(problems, {"ir_lengths_ambiguous", "ir_lengths_disagree"}) ? VerdictWord::ChainDisagrees
                                                                                    : VerdictWord::ChainNotRead;
    case BoardCommand::Check: return holds ? VerdictWord::ConfigurationValid : VerdictWord::BoardUnfit;
    // Goes by what was programmed and not by the problems: programming nothing is a result of its
    // own, and it too exits with ExitSound.
    case BoardCommand::Clock:
        return report.programmed.empty() ? VerdictWord::NothingProgrammed : VerdictWord::ClockProgrammed;
    case BoardCommand::Dot7Up: return holds ? VerdictWord::BroughtUp : VerdictWord::NothingBroughtUp;
    case BoardCommand::Dot7Down: return holds ? VerdictWord::BroughtDown : VerdictWord::NothingBroughtUp;
    }
    // Reached only with a command value that has no case above; it counts as not holding.
    return VerdictWord::NotSound;
}

// Instruction lengths the user stated that the chain contradicts: each
// disagreement names the device where it can.
void statedLengthProblem(const RunFacts &report, std::vector<Problem> *problems) {
    // Depends on the chain alone, not on the command or the result, so a connect that read a chain
    // becomes not sound through a disagreement too.
    if (!report.chain || report.chain->disagreements.empty()) return;
    problems->push_back(
        {"ir_lengths_disagree",
         "the chain disagrees with the instruction lengths stated (" + report.chain->stated.source + ")",
         report.chain->disagreements});
}

}  // namespace

// The order of the steps is part of the result: problems are shown in the order pushed, and
// verdictHeadline quotes the first one.
Verdict judgeRun(const RunFacts &report, const std::vector<Problem> &boardFit, const host::BoardFile &board) {
    Verdict verdict;
    verdict.command = report.command;
    // Must run while the list is empty, which refusedConfiguration relies on. It also puts the
    // cause of a failure ahead of what the later helpers add.
    const std::optional<VerdictWord> failed = judgeFailure(report, board, &verdict.problems);
    if (!report.wire.reached) {
        // failed holds a value here, because judgeFailure returns TargetUnreachable for each run
        // whose wire was not reached. Returning now keeps the later helpers from judging a run
        // that never took place.
        verdict.word = *failed;
        return verdict;
    }
    // Asks whether connect facts are present, not which command ran, and does so even after a
    // failure. Such a run can carry a clock and further problems beside the failure's own, while
    // its word stays that of the failure.
    if (report.connect) {
        verdict.clock = connectClock(report, *report.connect);
        connectProblems(report, board, *report.connect, &verdict.problems);
    } else if (report.command == BoardCommand::Clock && report.result == 0) {
        verdict.clock = programmedClock(report);
    } else if (report.command == BoardCommand::Dot7Up || report.command == BoardCommand::Dot7Down) {
        dot7Problems(report, board, &verdict.problems);
    }
    // A clockHz of 0 leaves chosenWireHz empty, so the texts leave out the wire's TCK. Without a
    // chosen setting there is nothing for the rate to belong to.
    if (verdict.clock && verdict.clock->chosen && report.wire.clockHz > 0)
        verdict.clock->chosenWireHz = report.wire.clockHz;
    if (report.command == BoardCommand::Scan && report.result == 0) chainProblems(report, &verdict.problems);
    statedLengthProblem(report, &verdict.problems);
    boardFitProblems(report, boardFit, &verdict.problems);
    // commandWord sees the finished list, so this line has to follow the helpers above. A
    // failure's word wins over whatever they found.
    verdict.word = failed ? *failed : commandWord(report, verdict.problems);
    // An interrupted run was not judged to its end: that comes first.
    if (report.interruptedAt) {
        // Inserted at the front so that the headline names the interruption; the problems found
        // earlier move down but are kept. The word is replaced even if the run had failed, which
        // makes the exit status 130 instead of 1 or 2.
        verdict.problems.insert(verdict.problems.begin(),
                                {"interrupted",
                                 "the run was interrupted (Ctrl-C or SIGTERM) at " + *report.interruptedAt,
                                 {"what the run found before is shown; nothing after that step was tried"}});
        verdict.word = VerdictWord::Interrupted;
    }
    return verdict;
}

const char *verdictKey(VerdictWord word) { return rowOf(word).key; }

int exitStatus(const Verdict &verdict) { return rowOf(verdict.word).exitStatus; }

// ExitNotSound and ExitInterrupted are not failures here: the first means the run worked but its
// check did not hold, the second that it was cut short.
bool isFailure(VerdictWord word) {
    const int status = rowOf(word).exitStatus;
    return status == ExitLibraryFailure || status == ExitUsage;
}

}  // namespace morlo::tool
