// The verdict on runs the example boards do not all reach: each clock rule and
// each problem, from a small report of tries; and each command's words, from
// small facts, for runs that held, did not hold and failed in each way.
#include <gtest/gtest.h>

#include <functional>

#include "morlo/result_codes.h"
#include "tools/morlo/judge/verdict.h"

namespace morlo::tool {
namespace {

// Packs the exponent's low eight bits above the fraction: (3,19) gives 0x313 and (-1,0) gives
// 0xFF00. In MHz that is 2 to the exponent times (1 + fraction/64), so (3,30) is 8 * 1.46875 =
// 11.75. The fraction is not masked, so one above 255 would spill into the exponent. A negative
// exponent gives a large integer, so packed values do not sort by frequency as plain numbers.
constexpr ClockSetting setting(int exponent, unsigned fraction) {
    return ((static_cast<unsigned>(exponent) & 0xFFu) << 8) | fraction;
}

// One try as a test row writes it. The defaults let a row stop after the pass flag; a skipped try
// has to spell out the outcome as well, as in {"plain", setting(-1, 0), true, 0, true}.
struct Try {
    const char *phase;
    ClockSetting setting;
    bool passed;
    unsigned outcome = 0;  // 0: 3 for a pass, 4 (data mismatch) for a failure
    bool skipped = false;
};

// Input and expectation in one row: reportOf reads only the tries and the result, and the other
// fields are what the verdict is compared with.
struct Case {
    const char *what;
    std::vector<Try> tries;
    std::int32_t result;
    VerdictWord word;
    const char *rule;
    std::vector<std::string> problems;  // kinds, in order
    // An empty value is an expectation too: the verdict must then name no such setting.
    std::optional<ClockSetting> fastestPass, lowestFailure;
};

// Builds the facts of a connect run in which only the tries and the result vary. Window, lengths
// and measurement are the same for every case, so a difference between two verdicts comes from the
// row itself.
RunFacts reportOf(const Case &c) {
    RunFacts report;
    report.command = BoardCommand::Connect;
    report.result = c.result;
    // The order is target, top, floor: 10.375 MHz, 11.75 MHz and 500 kHz.
    report.window = ClockWindow{setting(3, 19), setting(3, 30), setting(-1, 0)};
    ConnectAccount account;
    account.scanBits = 2048;
    account.irLength = 17;
    account.drLength = 3;
    ScanTry measured;
    measured.phase = "measure";
    measured.passed = true;
    // The measurement is kept apart from the tries and passes here, so it adds nothing to the
    // tries a row lists.
    account.measurement = measured;
    for (const Try &t : c.tries) {
        ScanTry test;
        // Taken before the push, so the first try is number 1.
        test.number = static_cast<int>(account.tries.size()) + 1;
        test.phase = t.phase;
        test.setting = t.setting;
        test.passed = t.passed;
        test.skipped = t.skipped;
        // An explicit outcome wins over the pass flag's default, which is how a row asks for a
        // constant instruction path instead of a data mismatch.
        test.outcome = t.outcome != 0 ? t.outcome : (t.passed ? 3 : 4);
        account.tries.push_back(test);
    }
    report.connect = account;
    return report;
}

TEST(Verdict, ClockRulesAndProblemsFromTheTries) {
    const ClockSetting floor = setting(-1, 0), target = setting(3, 19);
    // The final try decides the rule: ending on the target (3,19) is "window", ending at (3,15)
    // after a fastest pass of (3,24) is "retreat", ending at the lowest setting is "floor". The
    // fastest pass and lowest failure are taken over all phases, so the third case has a pass at 2
    // MHz above its lowest failure at 500 kHz, which the retreat supplied. A skipped try counts as
    // neither, even with its pass flag set.
    const Case cases[] = {
        {"held at the target",
         {{"climb", setting(3, 30), true}, {"bisect", setting(3, 29), true}, {"retreat", target, true}},
         0,
         VerdictWord::Sound,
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
         VerdictWord::Sound,
         "retreat",
         {},
         setting(3, 24),
         setting(3, 25)},
        {"the final setting failed after a pass",
         {{"climb", setting(1, 0), true}, {"climb", setting(2, 0), false}, {"retreat", floor, false}},
         0,
         VerdictWord::NotSound,
         "floor",
         {"final_setting_failed"},
         setting(1, 0),
         floor},
        {"no try passed, the instruction path constant",
         {{"climb", floor, false, MRL_OUTCOME_IR_CONSTANT}, {"retreat", floor, false, MRL_OUTCOME_IR_CONSTANT}},
         0,
         VerdictWord::NotSound,
         "floor",
         {"constant_path", "no_try_passed"},
         std::nullopt,
         floor},
        {"a fixed program", {{"fixed", setting(3, 19), true}}, 0, VerdictWord::Sound, "fixed_program", {}, target, {}},
        {"a skipped test",
         {{"plain", setting(-1, 0), true, 0, true}},
         0,
         VerdictWord::NotSound,
         "beginning",
         {"not_tested"},
         {},
         {}},
        {"a strict failure while climbing",
         {{"climb", setting(2, 0), false}},
         MRL_STRICT_CLIMB,
         VerdictWord::LibraryFailure,
         "none",
         {"library_failure"},
         std::nullopt,
         setting(2, 0)},
    };
    for (const Case &c : cases) {
        const Verdict verdict = judgeRun(reportOf(c), {}, host::BoardFile{});
        EXPECT_EQ(verdict.word, c.word) << c.what;
        // The lines below dereference the clock decision, so a missing one has to end the test
        // here; the cases after it are then not run.
        ASSERT_TRUE(verdict.clock) << c.what;
        EXPECT_EQ(verdict.clock->rule, c.rule) << c.what;
        std::vector<std::string> kinds;
        for (const Problem &problem : verdict.problems) kinds.push_back(problem.kind);
        // Comparing whole vectors checks the order as well, and an extra or repeated kind fails.
        // With no pass at all, the constant path comes before "no_try_passed".
        EXPECT_EQ(kinds, c.problems) << c.what;
        EXPECT_EQ(verdict.clock->fastestPass, c.fastestPass) << c.what;
        EXPECT_EQ(verdict.clock->lowestFailure, c.lowestFailure) << c.what;
        // The exit status separates a run that finished with a bad answer (3) from one the library
        // broke off (1).
        EXPECT_EQ(exitStatus(verdict), c.word == VerdictWord::Sound            ? 0
                                       : c.word == VerdictWord::LibraryFailure ? 1
                                                                               : 3)
            << c.what;
    }
}

// Where the search ended against the window, and a wire without a clock.
TEST(Verdict, TheSearchsReachAndAnUntestedClock) {
    const ClockSetting top = setting(3, 30), target = setting(3, 19);
    // The climb passes at the window top itself, so the search was stopped by the window and not
    // by the board. That is why the text advises raising the configured frequency.
    Case toTheTop{"",       {{"climb", setting(2, 0), true}, {"climb", top, true}, {"retreat", target, true}},
                  0,        VerdictWord::Sound,
                  "window", {},
                  top,      std::nullopt};
    const Verdict atTop = judgeRun(reportOf(toTheTop), {}, host::BoardFile{});
    ASSERT_TRUE(atTop.clock);
    EXPECT_EQ(atTop.clock->reach, "window_top");
    EXPECT_NE(atTop.clock->reachText.find("raise KOVIT.TCLK_FREQUENCY"), std::string::npos);

    // The climb fails at 8 MHz, below the target of 10.375 MHz, so the target cannot be reached.
    // The run is still sound, because the retreat passes at (1,50), which is 2 * (1 + 50/64) =
    // 3.5625 MHz.
    Case belowTarget{
        "",
        {{"climb", setting(2, 0), true}, {"climb", setting(3, 0), false}, {"retreat", setting(1, 50), true}},
        0,
        VerdictWord::Sound,
        "retreat",
        {},
        setting(2, 0),
        setting(3, 0)};
    // The trailing underscore is needed because short is a keyword.
    const Verdict short_ = judgeRun(reportOf(belowTarget), {}, host::BoardFile{});
    EXPECT_EQ(short_.clock->reach, "target_out_of_reach");
    EXPECT_NE(short_.clock->reachText.find("failed at 8 MHz (3,0)"), std::string::npos) << short_.clock->reachText;

    // The same passing tries as at the window top, but the wire carries no clock, so they prove
    // nothing about a frequency. The word stays Sound while the rule, the settings and the reach
    // are withdrawn.
    RunFacts overTheWire = reportOf(toTheTop);
    overTheWire.wire.outside = true;
    overTheWire.wire.carriesClock = false;
    const Verdict untested = judgeRun(overTheWire, {}, host::BoardFile{});
    EXPECT_EQ(untested.word, VerdictWord::Sound);
    EXPECT_EQ(untested.clock->rule, "not_tested");
    EXPECT_FALSE(untested.clock->fastestPass || untested.clock->lowestFailure || untested.clock->chosen);
    EXPECT_EQ(untested.clock->reach, "");
}

// On a wire with a clock of its own each decision names the TCK the wire set:
// requests between two divisors pass or fail at the divisor below them.
TEST(Verdict, AWireClockBesideEachDecision) {
    // The requests are 15.25, 14.875, 15 and 13.25 MHz. With divisors giving 15 and 10 MHz, the
    // first and third run at 15 MHz and fail, the second and fourth run at 10 MHz and pass.
    const Case c{"a probe's divisors",
                 {{"climb", setting(3, 58), false},
                  {"bisect", setting(3, 55), true},
                  {"bisect", setting(3, 56), false},
                  {"retreat", setting(3, 42), true}},
                 0,
                 VerdictWord::Sound,
                 "retreat",
                 {},
                 {},
                 {}};
    RunFacts report = reportOf(c);
    // Matched to the tries by index, so a try added above needs its own rate here and a higher
    // loop bound.
    const double tck[] = {15e6, 10e6, 15e6, 10e6};
    for (std::size_t i = 0; i < 4; ++i) report.connect->tries[i].wireHz = tck[i];
    report.wire.name = "ftdi://0403:6010/A";
    report.wire.outside = true;
    // The wire's closing clock agrees with the rate of the last try, the retreat; keep the two
    // equal when changing either.
    report.wire.clockHz = 10e6;
    const Verdict verdict = judgeRun(report, {}, host::BoardFile{});
    ASSERT_TRUE(verdict.clock);
    // The requested setting and the wire's rate are reported side by side: the fastest pass stays
    // (3,55), 14.875 MHz as requested, although the wire ran at 10 MHz.
    EXPECT_EQ(verdict.clock->fastestPass, setting(3, 55));
    EXPECT_EQ(verdict.clock->fastestPassWireHz, 10e6);
    EXPECT_EQ(verdict.clock->lowestFailure, setting(3, 56));
    EXPECT_EQ(verdict.clock->lowestFailureWireHz, 15e6);
    EXPECT_EQ(verdict.clock->chosenWireHz, 10e6);

    // The same tries on a wire without a clock of its own name none.
    const Verdict plain = judgeRun(reportOf(c), {}, host::BoardFile{});
    // reportOf builds fresh facts, so none of the rates set above carry over.
    EXPECT_FALSE(plain.clock->fastestPassWireHz || plain.clock->lowestFailureWireHz || plain.clock->chosenWireHz);
}

// The bring-up left an entry without any values on a wire outside the simulation, which must be
// reported as a missing adapter and as the only problem.
TEST(Verdict, Dot7OverAnOutsideWireHasNoAdapter) {
    RunFacts report;
    report.command = BoardCommand::Dot7Up;
    report.wire.name = "ftdi://0403:6010/A";
    report.wire.outside = true;
    report.board.push_back({"up", {}});
    const Verdict verdict = judgeRun(report, {}, host::BoardFile{});
    EXPECT_EQ(verdict.word, VerdictWord::NothingBroughtUp);
    ASSERT_EQ(verdict.problems.size(), 1u);
    EXPECT_EQ(verdict.problems[0].kind, "no_dot7_adapter");
    EXPECT_EQ(verdict.problems[0].text, "no IEEE 1149.7 adapter on this probe");
}

// One length means the device's instruction register is known; several are candidates, which turn
// the scan's verdict from read to ambiguous.
ChainDevice device(std::vector<std::uint32_t> lengths) {
    ChainDevice found;
    found.idcode = 0x4BA00477u;
    DeviceIrLength ir;
    ir.lengths = lengths;
    found.ir = ir;
    return found;
}

// Each command's words: what it checked holds, does not hold, or the run
// failed, and whose fault that was.
TEST(Verdict, EachCommandSaysWhatItChecked) {
    // The function fills in a fresh RunFacts. It is a std::function because some rows use plain
    // lambdas and others closures that carry a chain.
    struct Row {
        const char *what;
        BoardCommand command;
        std::function<void(RunFacts *)> facts;
        std::vector<Problem> boardFit;
        VerdictWord word;
        int exitStatus;
        std::vector<std::string> kinds;
    };
    // The returned closure must capture by copy: the parameters are gone once chainOf returns,
    // before the row runs. An unknown count differs from zero: the first gives
    // "device_count_unknown", the second "no_devices".
    const auto chainOf = [](std::optional<std::uint32_t> count, std::vector<ChainDevice> devices) {
        return [count, devices](RunFacts *facts) {
            ChainView view;
            view.deviceCount = count;
            view.irTotal = 12;
            view.devices = devices;
            facts->chain = view;
        };
    };
    // The same misfit is given to two commands. It fails a check with status 3, while a connect
    // does not list it and reports only that nothing was tested.
    const Problem unfit{"slower_than_controller", "too slow", {}};
    // The open code and the result are both set, so the run failed while opening. With a refused
    // value recorded, that is the configuration's fault and gives status 2.
    const auto refused = [](RunFacts *facts) {
        facts->openCode = facts->result = MRL_TCLK_FREQUENCY;
        facts->refused.push_back({"KOVIT.TCLK_FREQUENCY", "4000", "--set", "accepts", "for 4000 kHz write 4MHz", true});
    };
    // Here the open succeeded and a later call failed, so the code is blamed on the adapter and
    // the status is 1.
    const auto injected = [](RunFacts *facts) {
        facts->openCode = 0;
        facts->result = -77;
        facts->faults.push_back({48, "MeasureClock", 3, -77, 3});
    };
    const Row rows[] = {
        {"scan: every device read",
         BoardCommand::Scan,
         chainOf(2, {device({4}), device({8})}),
         {},
         VerdictWord::ChainRead,
         0,
         {}},
        {"scan: candidates only",
         BoardCommand::Scan,
         chainOf(2, {device({4}), device({3, 5})}),
         {},
         VerdictWord::ChainAmbiguous,
         3,
         {"ir_lengths_ambiguous"}},
        {"scan: no device", BoardCommand::Scan, chainOf(0, {}), {}, VerdictWord::ChainNotRead, 3, {"no_devices"}},
        {"scan: the count unknown",
         BoardCommand::Scan,
         chainOf(std::nullopt, {}),
         {},
         VerdictWord::ChainNotRead,
         3,
         {"device_count_unknown"}},
        {"check: valid", BoardCommand::Check, [](RunFacts *) {}, {}, VerdictWord::ConfigurationValid, 0, {}},
        {"check: the board does not fit",
         BoardCommand::Check,
         [](RunFacts *) {},
         {unfit},
         VerdictWord::BoardUnfit,
         3,
         {"slower_than_controller"}},
        {"connect: a slow board is the measurement's to show",
         BoardCommand::Connect,
         [](RunFacts *facts) { facts->connect = ConnectAccount{}; },
         {unfit},
         VerdictWord::NotSound,
         3,
         {"not_tested"}},
        {"clock: nothing programmed",
         BoardCommand::Clock,
         [](RunFacts *) {},
         {},
         VerdictWord::NothingProgrammed,
         0,
         {}},
        {"clock: programmed",
         BoardCommand::Clock,
         [](RunFacts *facts) {
             facts->programmed.push_back({0, setting(3, 19)});
         },
         {},
         VerdictWord::ClockProgrammed,
         0,
         {}},
        {"dot7 down",
         BoardCommand::Dot7Down,
         [](RunFacts *facts) {
             facts->board.push_back({"up", {{"ts_commands", "", 2}}});
         },
         {},
         VerdictWord::BroughtDown,
         0,
         {}},
        {"a refused value",
         BoardCommand::Check,
         refused,
         {},
         VerdictWord::ConfigurationRefused,
         2,
         {"configuration_refused"}},
        {"no driver",
         BoardCommand::Connect,
         [](RunFacts *facts) {
             facts->openCode = facts->result = MRL_ATTACH_FAILED;
             // This flag sits beside the attach failure and goes with a verdict of a refused
             // configuration, status 2, rather than a library failure.
             facts->noDriver = true;
         },
         {},
         VerdictWord::ConfigurationRefused,
         2,
         {"no_driver"}},
        {"an unreachable target",
         BoardCommand::Connect,
         [](RunFacts *facts) {
             facts->result = -9300;
             // The third field is false here and true for the wire that broke: a target that was
             // never reached against a connection lost during the run.
             facts->wire = {"rbb://127.0.0.1:1", true, false, false, "127.0.0.1:1: connection refused"};
         },
         {},
         VerdictWord::TargetUnreachable,
         1,
         {"target_unreachable"}},
        {"a wire that broke",
         BoardCommand::Scan,
         [](RunFacts *facts) {
             facts->openCode = 0;
             // The result is a library code, yet the wire's error takes the verdict's word. Both
             // problems are still listed, the wire's first.
             facts->result = MRL_STRICT_CLIMB;
             facts->wire = {"rbb://127.0.0.1:5555", true, true, false, "the server ended the connection"};
         },
         {},
         VerdictWord::WireBroken,
         1,
         {"wire_failure", "library_failure"}},
        {"an injected fault", BoardCommand::Connect, injected, {}, VerdictWord::AdapterFailure, 1, {"adapter_failure"}},
        {"an injected fault that did not strike",
         BoardCommand::Clock,
         [](RunFacts *facts) {
             facts->openCode = 0;
             facts->result = MRL_STRICT_CLIMB;
             // The fault's code equals the run's result, so the code alone would point to the
             // injection. The last field is 0, as the fault never struck, and the failure remains
             // the library's.
             facts->faults.push_back({48, "MeasureClock", 0, MRL_STRICT_CLIMB, 0});
         },
         {},
         VerdictWord::LibraryFailure,
         1,
         {"library_failure"}},
        {"a code the library does not have",
         BoardCommand::Dot7Up,
         [](RunFacts *facts) {
             facts->openCode = 0;
             // No fault is recorded, so the adapter is blamed on the strength of the code alone.
             facts->result = -77;
         },
         {},
         VerdictWord::AdapterFailure,
         1,
         {"adapter_failure"}},
    };
    for (const Row &row : rows) {
        RunFacts facts;
        facts.command = row.command;
        row.facts(&facts);
        const Verdict verdict = judgeRun(facts, row.boardFit, host::BoardFile{});
        // Comparing the keys as strings makes a failed row print readable words.
        EXPECT_EQ(verdictKey(verdict.word), std::string(verdictKey(row.word))) << row.what;
        EXPECT_EQ(exitStatus(verdict), row.exitStatus) << row.what;
        std::vector<std::string> kinds;
        for (const Problem &problem : verdict.problems) kinds.push_back(problem.kind);
        EXPECT_EQ(kinds, row.kinds) << row.what;
    }
}

// The adapter failure names the slot, the call and the option that injected it.
TEST(Verdict, AnInjectedFaultIsNamedWithItsSlotAndCall) {
    RunFacts facts;
    facts.openCode = 0;
    facts.result = -77;
    // The third field is 0, unlike the 3 in the table's injected fault, and the expected text then
    // names call 1.
    facts.faults.push_back({48, "MeasureClock", 0, -77, 5});
    const Verdict verdict = judgeRun(facts, {}, host::BoardFile{});
    ASSERT_EQ(verdict.problems.size(), 1u);
    EXPECT_EQ(verdict.problems.front().text,
              "the adapter's slot 48 MeasureClock failed at call 1 with code -77: a fault injected by --fault 48=-77");
}

}  // namespace
}  // namespace morlo::tool
