// Every adapter call of slots 0 to 7 on the simulated board made to fail in
// turn with a code of its own: call N fails for N = 1, 2, ... up to the last
// call of the clean run. The operation returns that code unchanged, or -120
// where the first word of a record was refused, or the strict-mode code of the test the
// failure ended (recorded as that test's error), or what ReportFailure
// returns for the IEEE 1149.7 operations; it goes on, as the clean run did,
// only where the rules let it: the recoveries of the readiness check, the
// restore after a failed data-test pass, the two-part command notification.
// Never a hang and never a lost block.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "morlo/morlo.h"
#include "platform/heap.h"
#include "sweep_cases.h"

namespace morlo::sweep {
namespace {

constexpr std::uint32_t ResynchroniseFlags = 0x010000;  // ResetScan 0,1,0,0,0,0

// The first word of a record (its tag) or the option query: the accepted
// byte starts at 0 there, so a failed call leaves it 0 and the posting is
// refused with -120. A failed second word finds the byte already set and is
// passed on.
bool opensAPosting(const std::vector<AdapterCall> &clean, std::size_t index) {
    if (clean[index].slot == MRL_ADAPTER_QUERY_OPTION) return true;
    if (clean[index].slot != MRL_ADAPTER_POST_VALUE) return false;
    std::size_t words = 0;
    for (std::size_t i = 0; i < index; ++i) words += clean[i].slot == MRL_ADAPTER_POST_VALUE ? 1 : 0;
    return words % 2 == 0;
}

// Call `index` of the clean run lies in the restore that follows a failed
// data-test pass: fill scans and synchronisations that end with a move to
// Run-Test/Idle, with no buffer scan before that move.
bool inPassRestore(const std::vector<AdapterCall> &clean, std::size_t index) {
    const std::uint32_t slot = clean[index].slot;
    if (slot != MRL_ADAPTER_SCAN_FILL && slot != MRL_ADAPTER_SYNCHRONIZE && slot != MRL_ADAPTER_MOVE_TO) return false;
    for (std::size_t i = index; i < clean.size(); ++i) {
        const AdapterCall &call = clean[i];
        if (call.slot == MRL_ADAPTER_SCAN_OUT || call.slot == MRL_ADAPTER_SCAN_IN_OUT) return false;
        if (call.slot == MRL_ADAPTER_MOVE_TO)
            return call.exitPath == MRL_EXIT_SHORTEST && call.endState == MRL_TAP_RUN_TEST_IDLE;
    }
    return false;
}

// The step of the test whose scans call `index` of the clean run belongs to,
// or 0: the calls from the test's QueryInfo (its extra path bits) up to its
// record. The path measurement reads the extra bits before it starts, so its
// QueryInfo is not part of it: a failure there is passed on.
std::uint32_t testStepOf(const std::vector<AdapterCall> &clean, std::size_t index) {
    for (const ScanTestRecord &record : scanTestRecords(clean)) {
        if (record.callIndex <= index) continue;
        std::size_t query = record.callIndex;
        while (query > 0 && clean[query].slot != MRL_ADAPTER_QUERY_INFO) --query;
        const bool inside = record.step == 0x4000 ? index > query : index >= query;
        return inside ? record.step : 0;
    }
    return 0;
}

// How the failures of one operation were met, for the reach report.
struct Tally {
    std::map<std::string, unsigned> counts;
    void add(const char *how) { ++counts[how]; }
    std::string text() const {
        std::string out;
        for (const auto &[how, count] : counts) out += " " + std::to_string(count) + " " + how + ";";
        return out;
    }
};

// The checks for the connect sequence (slot 2).
void checkConnect(const std::vector<AdapterCall> &clean, std::size_t failed, std::int32_t cleanResult,
                  const SweepSession &run, std::int32_t result, Tally *tally) {
    const AdapterCall &call = clean[failed];
    if (opensAPosting(clean, failed)) {
        EXPECT_EQ(result, -120) << "a refused record";
        tally->add("refused postings (-120)");
        return;
    }
    // The restore after a failed data-test pass is not checked: the test
    // keeps its verdict and the operation goes on.
    const std::uint32_t step = testStepOf(clean, failed);
    if (step != 0 && inPassRestore(clean, failed)) {
        EXPECT_EQ(result, cleanResult) << "a failed restore is ignored";
        tally->add("ignored (restore after a failed pass)");
        return;
    }
    // Any other failure inside a data test or the path measurement ends that
    // test, which is recorded as its error; strict test mode then ends the
    // operation with the test's code.
    if (step != 0) {
        const std::vector<ScanTestRecord> records = scanTestRecords(run.adapter.calls());
        EXPECT_FALSE(records.empty());
        if (!records.empty()) {
            EXPECT_GT(records.back().callIndex, failed) << "the test was not recorded";
            EXPECT_EQ(records.back().step, step);
            EXPECT_EQ(records.back().outcome, OutcomeOtherError);
        }
        EXPECT_EQ(result, strictFailureOf(step)) << "step " << std::hex << step;
        tally->add("tests ended (strict code)");
        return;
    }
    // The readiness check recovers once from a failed synchronisation or TAP
    // state read and goes on; when the try after the recovery fails as well
    // the controller is not ready (-113).
    const bool readinessCall = call.slot == MRL_ADAPTER_SYNCHRONIZE || call.slot == MRL_ADAPTER_GET_TAP_STATE;
    if (readinessCall && failed > 0 && clean[failed - 1].slot == MRL_ADAPTER_RESET_SCAN &&
        clean[failed - 1].value == ResynchroniseFlags) {
        EXPECT_EQ(result, -113) << "the try after the recovery failed";
        tally->add("not ready after the recovery (-113)");
        return;
    }
    const std::vector<AdapterCall> &calls = run.adapter.calls();
    const bool recovered = readinessCall && failed + 1 < calls.size() &&
                           calls[failed + 1].slot == MRL_ADAPTER_RESET_SCAN &&
                           calls[failed + 1].value == ResynchroniseFlags;
    if (recovered) {
        EXPECT_EQ(result, cleanResult) << "a recovered readiness check goes on";
        tally->add("recovered (readiness)");
        return;
    }
    EXPECT_EQ(result, InjectedCode) << "slot " << call.slot << " failed outside every test: passed on unchanged";
    tally->add("passed on unchanged");
}

// The checks for the IEEE 1149.7 operations (slots 4 to 7, usage enable).
void checkDot7(const std::vector<AdapterCall> &clean, std::size_t failed, std::int32_t cleanResult,
               const SweepSession &run, std::int32_t result, Tally *tally) {
    const AdapterCall &call = clean[failed];
    if (call.slot == MRL_ADAPTER_DOT7_NOTIFY && call.value == MRL_NOTIFY_TWO_PART_COMMAND) {
        EXPECT_EQ(result, cleanResult) << "a failed two-part command notification is ignored";
        EXPECT_TRUE(run.adapter.reported().empty());
        tally->add("ignored (two-part command notification)");
        return;
    }
    EXPECT_EQ(run.adapter.reported(), std::vector<std::int32_t>{InjectedCode}) << "slot " << call.slot << " failed";
    EXPECT_EQ(result, ReportedCode);
    tally->add("reported");
}

class AdapterSweep : public ::testing::TestWithParam<OperationCase> {};

TEST_P(AdapterSweep, EveryCall) {
    const OperationCase &c = GetParam();
    PreparedRun clean(c);
    ASSERT_TRUE(clean.ready);
    clean.session.adapter.arm(0, 0, 0);
    const std::int32_t cleanResult = clean.session.run(c.slot);
    ASSERT_EQ(cleanResult, MRL_SUCCESS);
    const std::vector<AdapterCall> trace = clean.session.adapter.calls();
    // A run that makes many more calls than the clean one has hung.
    const std::uint64_t callLimit = 4 * trace.size() + 1000;

    Tally tally;
    for (std::size_t failed = 0; failed < trace.size(); ++failed) {
        SCOPED_TRACE("call " + std::to_string(failed + 1) + " (slot " + std::to_string(trace[failed].slot) +
                     ") failed");
        PreparedRun run(c);
        ASSERT_TRUE(run.ready);
        run.session.adapter.arm(failed + 1, InjectedCode, callLimit);
        const std::int64_t live = liveBlocks();
        const std::int32_t result = run.session.run(c.slot);
        EXPECT_EQ(liveBlocks(), live) << "blocks not given back";
        ASSERT_FALSE(run.session.adapter.hung()) << "the operation did not end";
        ASSERT_GE(run.session.adapter.calls().size(), failed + 1);
        EXPECT_EQ(run.session.adapter.calls()[failed].slot, trace[failed].slot) << "the run left the clean path";
        if (c.slot == MRL_SLOT_CONNECT_SCAN_PATH) {
            checkConnect(trace, failed, cleanResult, run.session, result, &tally);
        } else if (c.slot >= MRL_SLOT_CONNECT_DTS) {
            checkDot7(trace, failed, cleanResult, run.session, result, &tally);
        } else {
            EXPECT_EQ(result, InjectedCode);
            tally.add("passed on unchanged");
        }
    }
    std::printf("[ reach    ] adapter sweep: %s: %zu call positions:%s\n", c.name.c_str(), trace.size(),
                tally.text().c_str());
}

INSTANTIATE_TEST_SUITE_P(Operations, AdapterSweep, ::testing::ValuesIn(operationCases()),
                         [](const ::testing::TestParamInfo<OperationCase> &info) { return testNameOf(info.param); });

}  // namespace
}  // namespace morlo::sweep
