/*
 * Turns the tries of a connect into a clock verdict and a list of problems. The verdict is built
 * in steps that share one ClockVerdict: the fastest pass and lowest failure are found first, then
 * the phase of the last try picks the rule, and for a search the rule text and the reach are
 * worked out from those two extremes. The problems are gathered separately from the same records,
 * with explanatory lines taken from the diagnosis functions. A clock command has no tries, so its
 * verdict comes from the programmed slots alone.
 */
#include "tools/morlo/judge/connect_verdict.h"

#include <algorithm>

#include "tools/morlo/judge/diagnosis.h"
#include "tools/morlo/text/text_format.h"

namespace morlo::tool {
namespace {

// Judged on the last try, this decides whether the search rules apply; any other phase means the
// clock was not searched for.
bool isSearchTry(const ScanTry &test) {
    return test.phase == "climb" || test.phase == "bisect" || test.phase == "retreat";
}

// Skipped tries and tries without a setting say nothing about which clocks the board can take, so
// they stay out of the extremes.
bool isTested(const ScanTry &test) { return !test.skipped && test.setting != NoClockSetting; }

void fastestAndSlowest(const std::vector<ScanTry> &tries, ClockVerdict *clock) {
    for (const ScanTry &test : tries) {
        if (!isTested(test)) continue;
        // One loop serves both extremes: a pass competes for the highest setting, a failure for
        // the lowest. Passes at 10 and 20 MHz with failures at 40 and 30 MHz leave 20 and 30. The
        // comparison is strict, so among equal settings the first one stays, together with its
        // wire frequency.
        std::optional<ClockSetting> &kept = test.passed ? clock->fastestPass : clock->lowestFailure;
        const double mhz = settingMHz(test.setting);
        const bool better = !kept || (test.passed ? mhz > settingMHz(*kept) : mhz < settingMHz(*kept));
        if (!better) continue;
        kept = test.setting;
        (test.passed ? clock->fastestPassWireHz : clock->lowestFailureWireHz) = test.wireHz;
    }
}

// The search ends in the retreat phase: its first try is the bisection's
// result lowered by the retreat step, held at the window's low end when it
// lies at or above it; later tries retreat again after a failure.
void searchRule(const RunFacts &report, const ConnectAccount &account, ClockVerdict *clock) {
    // Needs at least one try; connectClock returns before this call when there is none.
    const ScanTry &last = account.tries.back();
    const ScanTry *bisected = nullptr;
    int retreats = 0;
    for (const ScanTry &test : account.tries) {
        if (test.phase == "bisect") bisected = &test;
        if (test.phase == "retreat") ++retreats;
    }
    // Tested before the floor, so a window whose low end is also the controller's lowest clock is
    // reported as the window rule.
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
    // Relies on fastestPass being filled already. The last bisect try is called the fastest pass
    // only when the two settings match; without any bisect try the general wording above stays.
    if (bisected != nullptr && clock->fastestPass && bisected->setting == *clock->fastestPass)
        base = describeSetting(bisected->setting) + ", the fastest pass,";
    else if (bisected != nullptr)
        base = "the bisection's result " + describeSetting(bisected->setting);
    clock->ruleText = base + " lowered by the retreat step (KOVIT.TCLK_RETREAT) for margin";
    // One retreat is the normal end and adds nothing; three retreat tries add ", 3 times until a
    // try passed".
    if (retreats > 1) clock->ruleText += ", " + std::to_string(retreats) + " times until a try passed";
}

// Where the search ended against the window: at its top with every try
// passing (the board may be faster), or failing below the target.
void searchReach(const RunFacts &report, ClockVerdict *clock) {
    // Without a single pass there is no reach to describe; connectProblems reports that case for a
    // finished connect.
    if (!report.window || !clock->fastestPass) return;
    const ClockWindow &window = *report.window;
    if (!clock->lowestFailure && *clock->fastestPass == window.high) {
        clock->reach = "window_top";
        clock->reachText = "the search stopped at the window's top, " + describeSetting(window.high) +
                           ", with every try passing: the board may be faster; to look higher, raise "
                           "KOVIT.TCLK_FREQUENCY (the window's top is the target raised by KOVIT.TCLK_RETREAT)";
    } else if (clock->lowestFailure && settingMHz(*clock->lowestFailure) <= settingMHz(window.low)) {
        // A failure at the target itself counts. With a target of 20 MHz, a lowest failure of 20
        // or 15 lands here, while one of 25 leaves the reach unset, since the search then ended
        // inside its window.
        clock->reach = "target_out_of_reach";
        clock->reachText = "the configured target " + describeSetting(window.low) +
                           " (KOVIT.TCLK_FREQUENCY) was out of reach: the board failed at " +
                           describeSetting(*clock->lowestFailure) + ", and passed up to " +
                           describeSetting(*clock->fastestPass);
    }
}

// Call it with at least one flag set: two false flags would still name the data path.
std::string pathsNamed(bool instruction, bool data) {
    if (instruction && data) return "both paths";
    return instruction ? "the instruction path" : "the data path";
}

// A wire without a clock runs every try at its own pace: the settings tried
// were announced, none was tested.
ClockVerdict untestedClock() {
    ClockVerdict clock;
    clock.rule = "not_tested";
    clock.ruleText = "not tested: this wire has no clock";
    return clock;
}

}  // namespace

ClockVerdict connectClock(const RunFacts &report, const ConnectAccount &account) {
    // Checked before the result, so even a failed run over such a wire reads as not tested.
    if (!report.wire.carriesClock) return untestedClock();
    ClockVerdict clock;
    // A try the interrupt cut off failed on the wire, not on the board.
    std::vector<ScanTry> judged = account.tries;
    // Removed from the copy alone; the choice of rule below still reads the full list of tries.
    if (report.interruptedAt && !judged.empty() && !judged.back().passed) judged.pop_back();
    // Must run before searchRule and searchReach, which read the extremes, and before the early
    // return, so that a failed connect still reports what passed and failed.
    fastestAndSlowest(judged, &clock);
    if (report.result != 0 || account.tries.empty()) {
        clock.ruleText = report.result != 0 ? "none: the connect did not finish" : "none: no clock was chosen";
        return clock;
    }
    const ScanTry &last = account.tries.back();
    // A last try without a setting ran at whatever clock was in force, which may itself be
    // unknown; chosen is then empty.
    clock.chosen = last.setting != NoClockSetting ? std::optional<ClockSetting>(last.setting) : report.clockInForce;
    if (isSearchTry(last)) {
        searchRule(report, account, &clock);
        searchReach(report, &clock);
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
    // A pass that reached no finding has an empty optional and does not count as off.
    const bool calibrationOff = std::any_of(account.calibration.begin(), account.calibration.end(),
                                            [](const CalibrationPass &pass) { return pass.off && *pass.off; });
    if (calibrationOff) clock.ruleText += " (the calibration found the clock off, so the search was skipped)";
    return clock;
}

// Appends to the caller's list without clearing it. Findings from the records come first and are
// reported for failed runs too; the closing checks need a finished connect.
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
    // A length that was not posted is different from a length of 0, so the optional is tested
    // first.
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
    // Each try has one outcome and so adds to at most one counter: 2 instruction and 1 data
    // outcome among 5 tested tries read "both paths returned constant data in 3 of 5 tries". After
    // a failed measurement the capture lines are left out here, since that problem's own diagnosis
    // covers the captures.
    if (irConstant + drConstant > 0)
        problems->push_back({"constant_path",
                             pathsNamed(irConstant > 0, drConstant > 0) + " returned constant data in " +
                                 std::to_string(irConstant + drConstant) + " of " + std::to_string(tested) + " tries",
                             measurementFailed ? std::vector<std::string>() : captureDiagnosis(report)});
    // What follows judges the clock a connect ended on, which a failed connect does not have.
    if (report.result != 0) return;
    // Covers both an empty list and a list of skipped tries; past this branch the list has a last
    // element to read.
    if (tested == 0) {
        problems->push_back({"not_tested",
                             account.tries.empty() ? "no data test ran: the connect chose no clock"
                                                   : "the data test was skipped (KOVIT.TCLK_TESTMODE nothing)",
                             {}});
    } else if (passed == 0) {
        problems->push_back({"no_try_passed", "no try passed: the chain carried no data at any clock tried", {}});
    } else if (!account.tries.back().passed) {
        // Reached only when some other try passed, so a connect without any pass gets one problem,
        // not two.
        problems->push_back(
            {"final_setting_failed",
             "the final setting " + describeSetting(account.tries.back().setting) + " failed its data test",
             {}});
    }
}

ClockVerdict programmedClock(const RunFacts &report) {
    ClockVerdict clock;
    // The clock in force after the run, not the last entry of the programmed list.
    clock.chosen = report.clockInForce;
    if (report.programmed.empty()) {
        clock.rule = "clock_in_force";
        clock.ruleText =
            "nothing was programmed: slots 0 and 1 program the clock only for the fixed-frequency programs "
            "(KOVIT.TCLK_PROGRAM specific, adaptive or inverter)";
        return clock;
    }
    clock.rule = "programmed";
    if (!report.wire.carriesClock) clock.ruleText = "kept by the controller, this wire has no clock: ";
    // The first entry is recognised by its address, which works because the loop binds references;
    // a loop over copies would put ", then " before the first slot too.
    for (const ProgrammedClock &programmed : report.programmed)
        clock.ruleText += std::string(&programmed == &report.programmed.front() ? "" : ", then ") + "slot " +
                          std::to_string(programmed.slot) + " programmed " + describeSetting(programmed.setting);
    return clock;
}

}  // namespace morlo::tool
