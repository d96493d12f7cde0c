#include "tools/morlo/judge/verdict.h"

#include <algorithm>

#include "tools/morlo/judge/diagnosis.h"
#include "tools/morlo/text/text_format.h"

namespace morlo::tool {
namespace {

bool isSearchTry(const ScanTry &test) {
    return test.phase == "climb" || test.phase == "bisect" || test.phase == "retreat";
}

bool isTested(const ScanTry &test) { return !test.skipped && test.setting != NoClockSetting; }

void fastestAndSlowest(const std::vector<ScanTry> &tries, ClockVerdict *clock) {
    for (const ScanTry &test : tries) {
        if (!isTested(test)) continue;
        std::optional<ClockSetting> &kept = test.passed ? clock->fastestPass : clock->lowestFailure;
        const double mhz = settingMHz(test.setting);
        const bool better = !kept || (test.passed ? mhz > settingMHz(*kept) : mhz < settingMHz(*kept));
        if (better) kept = test.setting;
    }
}

// The search ends in the retreat phase: its first try is the bisection's
// result lowered by the retreat step, held at the window's low end when it
// lies at or above it; later tries retreat again after a failure.
void searchRule(const RunFacts &report, const ConnectAccount &account, ClockVerdict *clock) {
    const ScanTry &last = account.tries.back();
    const ScanTry *bisected = nullptr;
    int retreats = 0;
    for (const ScanTry &test : account.tries) {
        if (test.phase == "bisect") bisected = &test;
        if (test.phase == "retreat") ++retreats;
    }
    if (report.window && last.setting == report.window->low) {
        clock->rule = "window";
        clock->ruleText = "the target window's low end, the target " + describeSetting(report.window->low) +
                          ": the search passed at or above it and holds there";
        return;
    }
    if (report.window && last.setting == report.window->floor) {
        clock->rule = "floor";
        clock->ruleText = "the controller's lowest clock: the retreat can go no lower";
        return;
    }
    clock->rule = "retreat";
    std::string base = "the search's result";
    if (bisected != nullptr && clock->fastestPass && bisected->setting == *clock->fastestPass)
        base = describeSetting(bisected->setting) + ", the fastest pass,";
    else if (bisected != nullptr)
        base = "the bisection's result " + describeSetting(bisected->setting);
    clock->ruleText = base + " lowered by the retreat step (KOVIT.TCLK_RETREAT) for margin";
    if (retreats > 1) clock->ruleText += ", " + std::to_string(retreats) + " times until a try passed";
}

ClockVerdict connectClock(const RunFacts &report, const ConnectAccount &account) {
    ClockVerdict clock;
    fastestAndSlowest(account.tries, &clock);
    if (report.result != 0 || account.tries.empty()) {
        clock.ruleText = report.result != 0 ? "none: the connect did not finish" : "none: no clock was chosen";
        return clock;
    }
    const ScanTry &last = account.tries.back();
    clock.chosen = last.setting != NoClockSetting ? std::optional<ClockSetting>(last.setting) : report.clockInForce;
    if (isSearchTry(last)) {
        searchRule(report, account, &clock);
    } else if (last.phase == "fixed") {
        clock.rule = "fixed_program";
        clock.ruleText = "the configured program (KOVIT.TCLK_PROGRAM) names this clock; nothing was searched";
    } else if (last.setting == NoClockSetting) {
        clock.rule = "clock_in_force";
        clock.ruleText = "nothing was programmed: the connect tested the clock in force";
    } else {
        clock.rule = "beginning";
        clock.ruleText = "the beginning frequency (KOVIT.TCLK_BEGINNING); nothing was searched";
    }
    const bool calibrationOff = std::any_of(account.calibration.begin(), account.calibration.end(),
                                            [](const CalibrationPass &pass) { return pass.off && *pass.off; });
    if (calibrationOff) clock.ruleText += " (the calibration found the clock off, so the search was skipped)";
    return clock;
}

std::string pathsNamed(bool instruction, bool data) {
    if (instruction && data) return "both paths";
    return instruction ? "the instruction path" : "the data path";
}

void connectProblems(const RunFacts &report, const host::BoardFile &board, const ConnectAccount &account,
                     std::vector<Problem> *problems) {
    for (const CalibrationPass &pass : account.calibration) {
        if (!pass.off || !*pass.off) continue;
        std::string text = "calibration pass " + std::to_string(pass.pass) +
                           " found the clock off by a sixteenth or more";
        if (pass.expectedHz && pass.measuredHz)
            text += ": expected " + formatHz(*pass.expectedHz) + ", measured " + formatHz(*pass.measuredHz);
        problems->push_back({"calibration_off", text, calibrationDiagnosis(board)});
    }
    const bool measurementFailed = account.measurement && !account.measurement->passed;
    if (measurementFailed)
        problems->push_back({"measurement_failed", "the path measurement failed: " + account.measurement->outcomeText,
                             measurementDiagnosis(report, board)});
    const bool irZero = account.irLength && *account.irLength == 0;
    const bool drZero = account.drLength && *account.drLength == 0;
    if (irZero || drZero)
        problems->push_back(
            {"path_zero_bits", pathsNamed(irZero, drZero) + " measured 0 bits: no device answers there", {}});

    int irConstant = 0, drConstant = 0, tested = 0, passed = 0;
    for (const ScanTry &test : account.tries) {
        irConstant += test.outcome == MRL_OUTCOME_IR_CONSTANT;
        drConstant += test.outcome == MRL_OUTCOME_DR_CONSTANT;
        if (!test.skipped) {
            ++tested;
            passed += test.passed;
        }
    }
    if (irConstant + drConstant > 0)
        problems->push_back({"constant_path",
                             pathsNamed(irConstant > 0, drConstant > 0) + " returned constant data in " +
                                 std::to_string(irConstant + drConstant) + " of " + std::to_string(tested) + " tries",
                             measurementFailed ? std::vector<std::string>() : captureDiagnosis(report)});
    if (report.result != 0) return;
    if (tested == 0) {
        problems->push_back({"not_tested",
                             account.tries.empty() ? "no data test ran: the connect chose no clock"
                                                   : "the data test was skipped (KOVIT.TCLK_TESTMODE nothing)",
                             {}});
    } else if (passed == 0) {
        problems->push_back({"no_try_passed", "no try passed: the chain carried no data at any clock tried", {}});
    } else if (!account.tries.back().passed) {
        problems->push_back(
            {"final_setting_failed",
             "the final setting " + describeSetting(account.tries.back().setting) + " failed its data test",
             {}});
    }
}

// The IEEE 1149.7 operations may succeed without touching anything, when the
// configuration does not ask for them; that is no adapter brought up.
void dot7Problems(const RunFacts &report, const host::BoardFile &board, std::vector<Problem> *problems) {
    if (report.result != 0 || report.board.empty()) return;
    int touched = 0;
    for (const BoardFact &fact : report.board.front().facts)
        if ((fact.key == "dts_accesses" || fact.key == "dts_commands" || fact.key == "ts_commands") &&
            fact.value.is_number() && fact.value.get<long long>() > 0)
            ++touched;
    if (touched > 0) return;
    const auto usage = board.properties.find("DOT7.DTS_USAGE");
    std::string text = "the IEEE 1149.7 operations succeeded without touching the adapter or the target";
    std::vector<std::string> diagnosis;
    diagnosis.push_back(usage == board.properties.end()
                            ? "DOT7.DTS_USAGE is not set: the operations do nothing unless it is 'enable'"
                            : "DOT7.DTS_USAGE is '" + usage->second.text + "' (" + usage->second.origin +
                                  "): the operations do the full bring-up only for 'enable'");
    if (!boardHasDot7Adapter(board))
        diagnosis.push_back("the board has no IEEE 1149.7 adapter (dts_kind " + std::to_string(board.target.dtsKind) +
                            ")");
    problems->push_back({"nothing_brought_up", text, diagnosis});
}

ClockVerdict programmedClock(const RunFacts &report) {
    ClockVerdict clock;
    clock.chosen = report.clockInForce;
    if (report.programmed.empty()) {
        clock.rule = "clock_in_force";
        clock.ruleText =
            "nothing was programmed: slots 0 and 1 program the clock only for the fixed-frequency programs "
            "(KOVIT.TCLK_PROGRAM specific, adaptive or inverter)";
        return clock;
    }
    clock.rule = "programmed";
    for (const ProgrammedClock &programmed : report.programmed)
        clock.ruleText += std::string(clock.ruleText.empty() ? "" : ", then ") + "slot " +
                          std::to_string(programmed.slot) + " programmed " + describeSetting(programmed.setting);
    return clock;
}

// A broken wire explains what failed after it, so it is named first.
void wireProblem(const RunFacts &report, std::vector<Problem> *problems) {
    if (report.wire.failure.empty()) return;
    problems->insert(problems->begin(),
                     {"wire_failure",
                      "the connection to " + report.wire.name + " failed",
                      {report.wire.failure, "what failed after this failed on the wire, not on the board"}});
}

// What the library cannot tell from the board: a controller kind it does not
// know, and (for check, which runs nothing) a board slower than every clock it
// can set; a run on such a board shows that in its measurement.
void boardFitProblems(const RunFacts &report, const std::vector<Problem> &boardFit, std::vector<Problem> *problems) {
    for (const Problem &problem : boardFit)
        if (report.command == BoardCommand::Check || problem.kind == "unknown_controller_kind")
            problems->push_back(problem);
}

}  // namespace

Verdict judgeRun(const RunFacts &report, const std::vector<Problem> &boardFit, const host::BoardFile &board) {
    Verdict verdict;
    if (report.result != 0)
        verdict.problems.push_back({"library_failure", describeCode(report.result), failureDiagnosis(report, board)});
    if (report.connect) {
        verdict.clock = connectClock(report, *report.connect);
        connectProblems(report, board, *report.connect, &verdict.problems);
    } else if (report.command == BoardCommand::Clock && report.result == 0) {
        verdict.clock = programmedClock(report);
    } else if (report.command == BoardCommand::Dot7Up || report.command == BoardCommand::Dot7Down) {
        dot7Problems(report, board, &verdict.problems);
    }
    wireProblem(report, &verdict.problems);
    boardFitProblems(report, boardFit, &verdict.problems);
    if (report.result != 0)
        verdict.soundness = Soundness::LibraryFailure;
    else if (!verdict.problems.empty())
        verdict.soundness = Soundness::NotSound;
    return verdict;
}

int exitStatus(const Verdict &verdict) {
    switch (verdict.soundness) {
    case Soundness::Sound: return ExitSound;
    case Soundness::LibraryFailure: return ExitLibraryFailure;
    case Soundness::NotSound: return ExitNotSound;
    }
    return ExitNotSound;
}

}  // namespace morlo::tool
