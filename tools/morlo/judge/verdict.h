// The tool's own verdict on a run: a word for what the command checked (a
// connect's chain is sound, a scan read the chain, a check found the
// configuration valid, a clock command programmed the clock, dot7 brought
// the adapter up or down) or for whose fault a failure was (the configuration
// refused, the target unreachable, the wire broken, the adapter or the
// library failing), the clock and the rule that chose it, and each problem
// found. The library's result code says whether its operation succeeded by its
// own rules (in continue mode a data mismatch only steers the search); the
// verdict says what a board engineer can rely on. It decides the exit status.
// The judge is a pure function of the run's facts (the wire's state among
// them) and of the board-fit problems; its text and JSON are in verdict_text.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/board_file.h"
#include "tools/morlo/facts/run_facts.h"

namespace morlo::tool {

// Exit statuses of the tool: 0 what the command checked holds, 1 a failure of
// the target, the wire, the adapter or the library, 2 bad usage, a bad board
// file or a refused configuration, 3 the run succeeded but what it checked
// does not hold, 130 Ctrl-C or SIGTERM ended the run.
constexpr int ExitSound = 0, ExitLibraryFailure = 1, ExitUsage = 2, ExitNotSound = 3, ExitInterrupted = 130;

enum class VerdictWord {
    // connect
    Sound,
    NotSound,
    // scan
    ChainRead,
    ChainAmbiguous,  // every device read, some instruction lengths only as candidates
    ChainNotRead,
    ChainDisagrees,  // every device read, not with the instruction lengths stated
    // check
    ConfigurationValid,
    BoardUnfit,
    // clock
    ClockProgrammed,
    NothingProgrammed,
    // dot7
    BroughtUp,
    BroughtDown,
    NothingBroughtUp,
    // any command that failed
    ConfigurationRefused,
    TargetUnreachable,
    WireBroken,
    AdapterFailure,
    LibraryFailure,
    // any command: Ctrl-C or SIGTERM ended it
    Interrupted,
};

// One problem found. kind is a fixed word for scripts (docs/report.schema.json
// lists them); text the sentence for people; diagnosis what was seen and what
// would help, one sentence each.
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
// programming), "not_tested" (the wire has no clock, so no try tested one) or
// "none". reach says where the search ended against the target window:
// "window_top" (every try passed up to the window's top: the board may be
// faster), "target_out_of_reach" (the board failed below the target), or
// empty.
struct ClockVerdict {
    std::optional<ClockSetting> fastestPass;    // the highest setting whose data test passed
    std::optional<ClockSetting> lowestFailure;  // the lowest setting whose data test failed
    std::optional<ClockSetting> chosen;         // the clock left in force
    // On a wire with a clock of its own, the TCK it set for each of the three.
    std::optional<double> fastestPassWireHz, lowestFailureWireHz, chosenWireHz;
    std::string rule = "none";
    std::string ruleText;
    std::string reach;
    std::string reachText;
};

struct Verdict {
    BoardCommand command = BoardCommand::Connect;
    VerdictWord word = VerdictWord::Sound;
    std::optional<ClockVerdict> clock;  // connect and clock
    std::vector<Problem> problems;
};

// Judges a finished run of the board file's configuration. boardFit: the
// board-fit problems (board_fit.h); the judge weighs them for check, and a
// controller kind the library does not know for connect and scan too. The
// board file gives the configuration and the simulated board that the
// diagnosis compares the facts with.
Verdict judgeRun(const RunFacts &facts, const std::vector<Problem> &boardFit, const host::BoardFile &board);

// The verdict's fixed word for scripts: "sound", "chain_read", "target_unreachable", ...
const char *verdictKey(VerdictWord word);
int exitStatus(const Verdict &verdict);
// Whether the word is one of a failure (exit status 1 or 2).
bool isFailure(VerdictWord word);

}  // namespace morlo::tool
