// Every PropertySource call of an open with every property given made to
// fail in turn with a code of its own. A failing node lookup, property lookup
// or text read ends the open with that code; a failing typed read ends it
// with the code of the property's block (or the source's code, where the
// block passes it on); a failing device query only ends the serial-line
// check, and the open succeeds. A failed open leaves the caller's variable
// null, every block given back and the registry empty.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "frame/control_registry.h"
#include "morlo/morlo.h"
#include "platform/heap.h"
#include "sweep_cases.h"

namespace morlo::sweep {
namespace {

// The codes the option blocks give a value they cannot take.
const std::set<std::int32_t> BlockCodes = {-220, -221, -222, -223, -224, -225, -226, -227, -228,
                                           -272, -273, -274, -292, -293, -300, -301, -302, -303,
                                           -304, -305, -306, -307, -308, -309, -445, -446, -448};

bool isTypedRead(std::uint32_t slot) {
    return slot == SlotGetUnsigned || slot == SlotGetSigned || slot == SlotGetBoolean || slot == SlotGetByte;
}

TEST(PropertySourceSweep, EveryCallOfAnOpen) {
    std::vector<SourceCall> trace;
    {
        SweepSession clean(openBoard(), fullConfiguration());
        clean.source.arm(0, 0);
        ASSERT_EQ(clean.open(), MRL_SUCCESS);
        trace = clean.source.calls();
    }
    unsigned passedOn = 0, blockCodes = 0, wentOn = 0;
    for (std::size_t failed = 0; failed < trace.size(); ++failed) {
        const SourceCall &call = trace[failed];
        SCOPED_TRACE("call " + std::to_string(failed + 1) + " (slot " + std::to_string(call.slot) + ", " +
                     call.property + ") failed");
        SweepSession run(openBoard(), fullConfiguration());
        run.source.arm(failed + 1, InjectedCode);
        const std::int64_t live = liveBlocks();
        const std::int32_t result = run.open();
        if (call.slot == SlotFindDevice || call.slot == SlotGetDeviceInfo) {
            EXPECT_EQ(result, MRL_SUCCESS) << "a failed device query only ends the serial-line check";
            ++wentOn;
            continue;
        }
        EXPECT_FALSE(run.opened());
        EXPECT_EQ(liveBlocks(), live) << "blocks not given back";
        EXPECT_EQ(registryEntryCount(), 0u);
        if (isTypedRead(call.slot)) {
            EXPECT_TRUE(result == InjectedCode || BlockCodes.count(result) != 0) << "result " << result;
            ++(result == InjectedCode ? passedOn : blockCodes);
        } else {
            EXPECT_EQ(result, InjectedCode);
            ++passedOn;
        }
    }
    std::printf(
        "[ reach    ] property source sweep: open with every property given: %zu call positions: %u passed "
        "on unchanged; %u block codes; %u ignored (device query)\n",
        trace.size(), passedOn, blockCodes, wentOn);
}

}  // namespace
}  // namespace morlo::sweep
