// Every heap allocation of the create entries, of an open with every
// property given, and of slots 0 to 7 on the simulated board, refused in
// turn: once only allocation N, once allocation N and every one after it,
// for N = 1, 2, ... until the call runs through without reaching N. A refused
// run returns the code the rules give, leaves the caller's variable as the
// entry promises and gives back every block it took.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>

#include "frame/control_registry.h"
#include "morlo/morlo.h"
#include "platform/heap.h"
#include "sweep_cases.h"

namespace morlo::sweep {
namespace {

enum class Refusal { OnlyTheNth, FromTheNthOn };

const char *nameOf(Refusal refusal) { return refusal == Refusal::OnlyTheNth ? "only the Nth" : "the Nth on"; }
// A test's parameter reads as words in its name, not as the enum's bytes.
void PrintTo(Refusal refusal, std::ostream *out) { *out << nameOf(refusal); }

void arm(Refusal refusal, std::uint64_t n) {
    if (refusal == Refusal::OnlyTheNth) {
        refuseOneAllocation(n);
    } else {
        refuseAllocationsFrom(n);
    }
}

void disarm() {
    refuseOneAllocation(0);
    refuseAllocationsFrom(0);
}

class AllocationSweep : public ::testing::TestWithParam<Refusal> {
protected:
    void TearDown() override {
        disarm();
        EXPECT_EQ(registryEntryCount(), 0u);
    }
};

struct RefusedCall {
    std::int32_t code;
    bool reached;  // the refused allocation was asked for
};

// One call with allocation n (counted from the call's start) refused.
RefusedCall callRefusing(Refusal refusal, std::uint64_t n, const std::function<std::int32_t()> &call) {
    const std::uint64_t asked = allocationCalls();
    arm(refusal, n);
    const std::int32_t code = call();
    disarm();
    return {code, allocationCalls() - asked >= n};
}

// Runs attempt(n) for n = 1, 2, ... until it reports that its call got
// through without reaching the refusal; returns the number of allocations
// the call made.
std::uint64_t sweep(Refusal refusal, const std::function<bool(std::uint64_t n)> &attempt) {
    for (std::uint64_t n = 1; n <= 1000; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " refused (" + nameOf(refusal) + ")");
        if (!attempt(n)) return n - 1;
    }
    ADD_FAILURE() << "no end to the allocations";
    return 0;
}

void report(const std::string &what, Refusal refusal, std::uint64_t sites) {
    std::printf("[ reach    ] allocation sweep (%s): %s: %llu allocation sites\n", nameOf(refusal), what.c_str(),
                static_cast<unsigned long long>(sites));
}

// An entry that creates one object: every refusal is -131 with the caller's
// variable null; the call that gets through hands out an object that its
// delete entry takes back.
template <typename Object>
void sweepCreateEntry(Refusal refusal, const char *name, std::int32_t (*create)(Object **),
                      std::int32_t (*destroy)(Object **), std::uint64_t expectedSites) {
    Object *object = nullptr;
    const std::uint64_t sites = sweep(refusal, [&](std::uint64_t n) {
        const std::int64_t live = liveBlocks();
        const RefusedCall call = callRefusing(refusal, n, [&] { return create(&object); });
        if (!call.reached) {
            EXPECT_EQ(call.code, MRL_SUCCESS);
            EXPECT_EQ(destroy(&object), MRL_SUCCESS);
            return false;
        }
        EXPECT_EQ(call.code, -131);
        EXPECT_EQ(object, nullptr);
        EXPECT_EQ(liveBlocks(), live);
        return true;
    });
    EXPECT_EQ(sites, expectedSites);
    report(name, refusal, sites);
}

TEST_P(AllocationSweep, CreateProperty) {
    // The record and its string buffer.
    sweepCreateEntry(GetParam(), "MRL_CreateProperty", &MRL_CreateProperty, &MRL_DeleteProperty, 2);
}

TEST_P(AllocationSweep, CreateInterface) {
    sweepCreateEntry(GetParam(), "MRL_CreateInterface", &MRL_CreateInterface, &MRL_DeleteInterface, 1);
}

// The handle and the four option temporaries give -131; the registry
// attach's key, ControlState and list growth give -164.
TEST_P(AllocationSweep, CreateHandleWithEveryPropertyGiven) {
    const std::uint64_t sites = sweep(GetParam(), [&](std::uint64_t n) {
        SweepSession session(openBoard(), fullConfiguration());
        const std::int64_t live = liveBlocks();
        const RefusedCall call = callRefusing(GetParam(), n, [&] { return session.open(); });
        if (!call.reached) {
            EXPECT_EQ(call.code, MRL_SUCCESS);
            return false;
        }
        EXPECT_EQ(call.code, n <= 5 ? -131 : -164);
        EXPECT_FALSE(session.opened()) << "a failed create leaves the caller's variable null";
        EXPECT_EQ(liveBlocks(), live);
        EXPECT_EQ(registryEntryCount(), 0u);
        return true;
    });
    EXPECT_EQ(sites, 8u);
    report("MRL_CreateHandle, every property given", GetParam(), sites);
}

// An operation: a refused allocation inside the path measurement or a data
// test is recorded as that test's error (outcome 5) with the step the clean
// run gave that allocation, and strict test mode ends the operation with the
// step's code.
class OperationAllocationSweep : public ::testing::TestWithParam<std::tuple<Refusal, OperationCase>> {
protected:
    void TearDown() override { disarm(); }
};

TEST_P(OperationAllocationSweep, EveryAllocation) {
    const Refusal refusal = std::get<0>(GetParam());
    const OperationCase &c = std::get<1>(GetParam());
    PreparedRun clean(c);
    ASSERT_TRUE(clean.ready);
    clean.session.adapter.arm(0, 0, 0);
    const std::uint64_t start = allocationCalls();
    const std::int32_t cleanResult = clean.session.run(c.slot);
    const std::uint64_t cleanAllocations = allocationCalls() - start;
    ASSERT_EQ(cleanResult, MRL_SUCCESS);
    const std::vector<ScanTestRecord> cleanRecords = scanTestRecords(clean.session.adapter.calls());

    const std::uint64_t sites = sweep(refusal, [&](std::uint64_t n) {
        PreparedRun run(c);
        if (!run.ready) return false;
        run.session.adapter.arm(0, 0, 0);
        const std::int64_t live = liveBlocks();
        const std::uint64_t runStart = allocationCalls();
        const RefusedCall call = callRefusing(refusal, n, [&] { return run.session.run(c.slot); });
        EXPECT_EQ(liveBlocks(), live) << "blocks not given back";
        if (!call.reached) {
            EXPECT_EQ(call.code, cleanResult);
            return false;
        }
        const std::int32_t code = call.code;
        // The test the clean run made that allocation for.
        const ScanTestRecord *expected = nullptr;
        for (const ScanTestRecord &record : cleanRecords) {
            if (record.allocationsBefore - start >= n) {
                expected = &record;
                break;
            }
        }
        EXPECT_NE(expected, nullptr) << "an allocation outside every recorded test";
        if (expected == nullptr) return true;
        // The refused run posted that test's record last, as an error.
        const std::vector<ScanTestRecord> records = scanTestRecords(run.session.adapter.calls());
        EXPECT_FALSE(records.empty());
        if (!records.empty()) {
            EXPECT_EQ(records.back().step, expected->step);
            EXPECT_EQ(records.back().outcome, OutcomeOtherError);
            EXPECT_GE(records.back().allocationsBefore - runStart, n);
        }
        EXPECT_EQ(code, strictFailureOf(expected->step));
        return true;
    });
    EXPECT_EQ(sites, cleanAllocations);
    report(c.name, refusal, sites);
}

std::string refusalName(Refusal refusal) { return refusal == Refusal::OnlyTheNth ? "OnlyTheNth" : "FromTheNthOn"; }

INSTANTIATE_TEST_SUITE_P(Refusals, AllocationSweep, ::testing::Values(Refusal::OnlyTheNth, Refusal::FromTheNthOn),
                         [](const ::testing::TestParamInfo<Refusal> &info) { return refusalName(info.param); });

INSTANTIATE_TEST_SUITE_P(Operations, OperationAllocationSweep,
                         ::testing::Combine(::testing::Values(Refusal::OnlyTheNth, Refusal::FromTheNthOn),
                                            ::testing::ValuesIn(operationCases())),
                         [](const ::testing::TestParamInfo<std::tuple<Refusal, OperationCase>> &info) {
                             return refusalName(std::get<0>(info.param)) + "_" + testNameOf(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace morlo::sweep
