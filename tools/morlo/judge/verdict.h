// The tool's own verdict on a run: is the chain sound, at what clock, chosen
// by which rule, and which problems were found. The library's result code says
// whether its operation succeeded by its own rules (in continue mode a data
// mismatch only steers the search); the verdict says whether a board engineer
// can rely on the chain. It decides the exit status. The judge is a pure
// function of the run's facts, the wire's state among them, and of the
// board-fit problems; its text and JSON are in verdict_text.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/board_file.h"
#include "tools/morlo/facts/run_facts.h"

namespace morlo::tool {

enum class Soundness {
    Sound,           // exit status 0
    LibraryFailure,  // exit status 1: the library returned a failure
    NotSound,        // exit status 3: the library succeeded, the chain is not sound
};

// Exit statuses of the tool; 2 is bad usage or a bad file.
constexpr int ExitSound = 0, ExitLibraryFailure = 1, ExitUsage = 2, ExitNotSound = 3;

// One problem found. kind is a fixed word for scripts ("no_try_passed",
// "final_setting_failed", "path_zero_bits", "measurement_failed",
// "calibration_off", "constant_path", "not_tested", "nothing_brought_up",
// "library_failure", and from board_fit "unknown_controller_kind",
// "slower_than_controller"; "wire_failure" when the wire to a remote target
// broke); text the sentence for people; diagnosis what was seen
// and what would help, one sentence each.
struct Problem {
    std::string kind;
    std::string text;
    std::vector<std::string> diagnosis;
};

// How the clock was chosen. rule is a fixed word: "window" (the search held at
// the target, the window's low end), "retreat" (the bisection's result lowered
// by the retreat step for margin), "floor" (the retreat reached the
// controller's lowest clock), "fixed_program" (the configured program names
// the clock), "beginning" (the plain branch at the beginning frequency),
// "clock_in_force" (nothing was programmed), "programmed" (the clock command's
// programming) or "none".
struct ClockVerdict {
    std::optional<ClockSetting> fastestPass;    // the highest setting whose data test passed
    std::optional<ClockSetting> lowestFailure;  // the lowest setting whose data test failed
    std::optional<ClockSetting> chosen;         // the clock left in force
    std::string rule = "none";
    std::string ruleText;
};

struct Verdict {
    Soundness soundness = Soundness::Sound;
    std::optional<ClockVerdict> clock;  // connect and clock
    std::vector<Problem> problems;
};

// Judges a finished run of the board file's configuration. boardFit: the
// board-fit problems (board_fit.h); the judge keeps those that apply to the
// command. The board file gives the configuration and the simulated board
// that the diagnosis compares the facts with.
Verdict judgeRun(const RunFacts &facts, const std::vector<Problem> &boardFit, const host::BoardFile &board);

int exitStatus(const Verdict &verdict);

}  // namespace morlo::tool
