/*
 * Gathers what the clock search drawing needs from a run's facts and its verdict into one
 * SearchPicture. Tries, window and clock in force come from the facts; the headline, the bracket
 * and the final clock come from the verdict.
 */
#include "tools/morlo/report/picture.h"

#include "tools/morlo/judge/verdict_text.h"

namespace morlo::tool {

SearchPicture searchPicture(const RunFacts &facts, const Verdict &verdict, std::optional<std::uint64_t> boardLimitHz) {
    SearchPicture picture;
    picture.title = std::string("morlo ") + commandName(facts.command) + " " + facts.boardPath;
    picture.verdict = verdictHeadline(verdict);
    if (facts.connect) picture.tries = facts.connect->tries;
    picture.clockInForce = facts.clockInForce;
    picture.window = facts.window;
    if (verdict.clock) {
        // The verdict may hold a chosen clock even though the run failed later; only a run with
        // result 0 shows one as final.
        if (facts.result == 0) picture.finalClock = verdict.clock->chosen;
        picture.fastestPass = verdict.clock->fastestPass;
        picture.lowestFailure = verdict.clock->lowestFailure;
    }
    picture.boardLimitHz = boardLimitHz;
    // What went wrong, for a picture that has no try to show it.
    if (exitStatus(verdict) != ExitSound)
        for (const Problem &problem : verdict.problems) {
            picture.diagnosis.push_back(problem.text);
            // The dash sets a problem's details apart from its own text in the flat list of lines.
            for (const std::string &line : problem.diagnosis) picture.diagnosis.push_back("- " + line);
        }
    return picture;
}

}  // namespace morlo::tool
