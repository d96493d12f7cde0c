// The verdict on runs the example boards do not all reach: each clock rule and
// each problem, from a small report of tries.
#include <gtest/gtest.h>

#include "morlo/result_codes.h"
#include "tools/morlo/judge/verdict.h"

namespace morlo::tool {
namespace {

constexpr ClockSetting setting(int exponent, unsigned fraction) {
    return ((static_cast<unsigned>(exponent) & 0xFFu) << 8) | fraction;
}

struct Try {
    const char *phase;
    ClockSetting setting;
    bool passed;
    unsigned outcome = 0;  // 0: 3 for a pass, 4 (data mismatch) for a failure
    bool skipped = false;
};

struct Case {
    const char *what;
    std::vector<Try> tries;
    std::int32_t result;
    Soundness soundness;
    const char *rule;
    std::vector<std::string> problems;  // kinds, in order
    std::optional<ClockSetting> fastestPass, lowestFailure;
};

RunFacts reportOf(const Case &c) {
    RunFacts report;
    report.command = BoardCommand::Connect;
    report.result = c.result;
    report.window = ClockWindow{setting(3, 19), setting(3, 30), setting(-1, 0)};
    ConnectAccount account;
    account.scanBits = 2048;
    account.irLength = 17;
    account.drLength = 3;
    ScanTry measured;
    measured.phase = "measure";
    measured.passed = true;
    account.measurement = measured;
    for (const Try &t : c.tries) {
        ScanTry test;
        test.number = static_cast<int>(account.tries.size()) + 1;
        test.phase = t.phase;
        test.setting = t.setting;
        test.passed = t.passed;
        test.skipped = t.skipped;
        test.outcome = t.outcome != 0 ? t.outcome : (t.passed ? 3 : 4);
        account.tries.push_back(test);
    }
    report.connect = account;
    return report;
}

TEST(Verdict, ClockRulesAndProblemsFromTheTries) {
    const ClockSetting floor = setting(-1, 0), target = setting(3, 19);
    const Case cases[] = {
        {"held at the target",
         {{"climb", setting(3, 30), true}, {"bisect", setting(3, 29), true}, {"retreat", target, true}},
         0,
         Soundness::Sound,
         "window",
         {},
         setting(3, 30),
         std::nullopt},
        {"the retreat margin below the fastest pass",
         {{"climb", setting(3, 30), false},
          {"bisect", setting(3, 24), true},
          {"bisect", setting(3, 25), false},
          {"retreat", setting(3, 15), true}},
         0,
         Soundness::Sound,
         "retreat",
         {},
         setting(3, 24),
         setting(3, 25)},
        {"the final setting failed after a pass",
         {{"climb", setting(1, 0), true}, {"climb", setting(2, 0), false}, {"retreat", floor, false}},
         0,
         Soundness::NotSound,
         "floor",
         {"final_setting_failed"},
         setting(1, 0),
         floor},
        {"no try passed, the instruction path constant",
         {{"climb", floor, false, MRL_OUTCOME_IR_CONSTANT}, {"retreat", floor, false, MRL_OUTCOME_IR_CONSTANT}},
         0,
         Soundness::NotSound,
         "floor",
         {"constant_path", "no_try_passed"},
         std::nullopt,
         floor},
        {"a fixed program", {{"fixed", setting(3, 19), true}}, 0, Soundness::Sound, "fixed_program", {}, target, {}},
        {"a skipped test",
         {{"plain", setting(-1, 0), true, 0, true}},
         0,
         Soundness::NotSound,
         "beginning",
         {"not_tested"},
         {},
         {}},
        {"a strict failure while climbing",
         {{"climb", setting(2, 0), false}},
         MRL_STRICT_CLIMB,
         Soundness::LibraryFailure,
         "none",
         {"library_failure"},
         std::nullopt,
         setting(2, 0)},
    };
    for (const Case &c : cases) {
        const Verdict verdict = judgeRun(reportOf(c), {}, host::BoardFile{});
        EXPECT_EQ(verdict.soundness, c.soundness) << c.what;
        ASSERT_TRUE(verdict.clock) << c.what;
        EXPECT_EQ(verdict.clock->rule, c.rule) << c.what;
        std::vector<std::string> kinds;
        for (const Problem &problem : verdict.problems) kinds.push_back(problem.kind);
        EXPECT_EQ(kinds, c.problems) << c.what;
        EXPECT_EQ(verdict.clock->fastestPass, c.fastestPass) << c.what;
        EXPECT_EQ(verdict.clock->lowestFailure, c.lowestFailure) << c.what;
        EXPECT_EQ(exitStatus(verdict), c.soundness == Soundness::Sound            ? 0
                                       : c.soundness == Soundness::LibraryFailure ? 1
                                                                                  : 3)
            << c.what;
    }
}

}  // namespace
}  // namespace morlo::tool
