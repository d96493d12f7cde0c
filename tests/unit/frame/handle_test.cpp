// The handle's life: create, open, close and release, and the sharing of one
// ControlState by the handles of one controller.
#include "frame_fixture.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace morlo::test {
namespace {

using HandleTest = FrameTest;

// Follows a handle from creation through open and close to release, and checks what each step
// leaves behind, including after a failure. Open marks the handle, stores the caller's tables,
// reads the option blocks in order and then attaches to the ControlState named by the chosen
// connection. Close lowers the shared open count and detaches, and release frees the handle
// itself. A failed open still leaves the handle marked open, so it has to be closed before it is
// released.
constexpr const char Driver[] = "probe_alpha.so";

TEST_F(HandleTest, CreateClearsTheStateAndGivesTheBlocksTheirInitialValues) {
    EXPECT_EQ(createHandle(nullptr), MRL_BAD_ARGUMENT);
    Handle *handle = nullptr;
    ASSERT_EQ(createHandle(&handle), MRL_SUCCESS);
    ASSERT_NE(handle, nullptr);
    // This is the created state: not open, attached to nothing, and with no caller tables stored.
    // A failed argument check in open must leave a handle in the same state.
    EXPECT_EQ(handle->isOpen, 0);
    EXPECT_EQ(handle->controlState, nullptr);
    EXPECT_EQ(handle->shared.key, nullptr);
    EXPECT_EQ(handle->shared.data, nullptr);
    EXPECT_EQ(handle->propertySource, nullptr);
    EXPECT_EQ(handle->adapter, nullptr);
    // Fields whose initial value is not zero show that each initialiser ran.
    EXPECT_EQ(handle->general.slowFrequency, 20000u);
    EXPECT_EQ(handle->pod.dualUartForRadar, 1);
    EXPECT_EQ(handle->clock.scanBits, 2048u);
    EXPECT_EQ(handle->pod.activeDriver, nullptr);
    EXPECT_EQ(releaseHandle(&handle), MRL_SUCCESS);
    EXPECT_EQ(handle, nullptr);
}

// The argument checks come before open changes anything, so one handle can serve all rows. If a
// refused row had marked it open, the next would return MRL_BAD_STATE instead.
TEST_F(HandleTest, OpenRefusesBadArgumentsAndLeavesTheHandleCreated) {
    Handle *handle = nullptr;
    ASSERT_EQ(createHandle(&handle), MRL_SUCCESS);
    struct Case {
        const char *what;
        std::uint32_t index;
        PropertySource *table;
        void *context;
    };
    const Case cases[] = {
        {"index 0", 0, source.table(), source.context()},
        {"index 24", 24, source.table(), source.context()},
        {"null source", 1, nullptr, source.context()},
        {"null context", 1, source.table(), nullptr},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(openHandle(handle, c.index, nullptr, nullptr, c.table, c.context), MRL_BAD_ARGUMENT) << c.what;
        EXPECT_EQ(handle->isOpen, 0) << c.what;
        EXPECT_EQ(handle->propertySource, nullptr) << c.what;
    }
    EXPECT_EQ(openHandle(nullptr, 1, nullptr, nullptr, source.table(), source.context()), MRL_BAD_ARGUMENT);
    EXPECT_EQ(releaseHandle(&handle), MRL_SUCCESS);
}

TEST_F(HandleTest, OpenWithoutADesignatedConnectionFailsAndCloseMarksItClosed) {
    Handle *handle = nullptr;
    ASSERT_EQ(createHandle(&handle), MRL_SUCCESS);
    int adapterContext = 0;
    ScanAdapter adapter{};
    // The index and tables are valid, so open gets past its checks and stores them. It fails only
    // at the attach, as the empty source designates no driver or port.
    EXPECT_EQ(openHandle(handle, 5, &adapter, &adapterContext, source.table(), source.context()), MRL_ATTACH_FAILED);
    // Opening: marked open, the tables stored, no ControlState.
    EXPECT_EQ(handle->isOpen, 1);
    EXPECT_EQ(handle->controlState, nullptr);
    EXPECT_EQ(handle->adapter, &adapter);
    EXPECT_EQ(handle->adapterContext, &adapterContext);
    EXPECT_EQ(handle->propertyContext, source.context());

    // There is no ControlState to give back, so close reports a bad state, but it clears isOpen
    // all the same. The code alone therefore does not tell whether the handle was still marked
    // open.
    EXPECT_EQ(closeHandle(handle), MRL_BAD_STATE);
    EXPECT_EQ(handle->isOpen, 0);
    // The same code now has another cause: the handle is already closed.
    EXPECT_EQ(closeHandle(handle), MRL_BAD_STATE);
    EXPECT_EQ(handle->isOpen, 0);
    EXPECT_EQ(releaseHandle(&handle), MRL_SUCCESS);
}

// Null is a bad argument, while a handle that was never opened is in a bad state. The refusal does
// not release the handle, which is still the caller's to free.
TEST_F(HandleTest, CloseRefusesCreatedHandlesAndNull) {
    Handle *handle = nullptr;
    ASSERT_EQ(createHandle(&handle), MRL_SUCCESS);
    EXPECT_EQ(closeHandle(nullptr), MRL_BAD_ARGUMENT);
    EXPECT_EQ(closeHandle(handle), MRL_BAD_STATE);
    EXPECT_EQ(handle->isOpen, 0);
    EXPECT_EQ(releaseHandle(&handle), MRL_SUCCESS);
}

// The refusal has to come before the attach. A second attach would raise the counts to 2, and the
// single close at the end would leave the registry entry behind.
TEST_F(HandleTest, OpenOnAnOpenHandleIsRefusedAndChangesNoCount) {
    Handle *handle = openedHandle(Driver, 1);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(openHandle(handle, 1, nullptr, nullptr, source.table(), source.context()), MRL_BAD_STATE);
    EXPECT_EQ(handle->controlState->openCount, 1u);
    EXPECT_EQ(registryRefCount(handle->shared.key), 1u);
    closeAndRelease(&handle);
}

TEST_F(HandleTest, AnOpenHandleHoldsItsKeyAndControlState) {
    Handle *handle = openedHandle(Driver, 1);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->isOpen, 1);
    ASSERT_NE(handle->controlState, nullptr);
    // controlState is a typed view of shared.data and not a second block. Detaching through the
    // shared block therefore frees it, and both pointers have to be nulled together.
    EXPECT_EQ(static_cast<void *>(handle->controlState), handle->shared.data);
    EXPECT_EQ(std::strlen(handle->shared.key), ShareKeyLength);
    EXPECT_STREQ(handle->shared.key, "ZEB-b905f7a7");  // the hash over "probe_alpha.so" and "00000001"
    // A created ControlState starts empty.
    EXPECT_EQ(handle->controlState->linkDelayDepth, 0);
    for (std::int32_t entry : handle->controlState->linkDelayStack) EXPECT_EQ(entry, 0);

    // The first close drops the attachment and nulls the pointers, which is why the repeated close
    // below is refused and cannot lower a count twice.
    EXPECT_EQ(closeHandle(handle), MRL_SUCCESS);
    EXPECT_EQ(handle->isOpen, 0);
    EXPECT_EQ(handle->controlState, nullptr);
    EXPECT_EQ(handle->shared.key, nullptr);
    EXPECT_EQ(handle->shared.data, nullptr);
    EXPECT_EQ(closeHandle(handle), MRL_BAD_STATE);
    EXPECT_EQ(releaseHandle(&handle), MRL_SUCCESS);
}

// The key names the connection the pod block chose, read from the
// properties: the communication driver and its port before the pod driver,
// and for "probe_deltau.out" without a port the legacy port. Keys worked out
// apart from the library from the documented hash.
TEST_F(HandleTest, TheKeyComesFromTheChosenConnection) {
    using Properties = std::vector<std::pair<std::string, std::string>>;
    // These properties are set in every row. In the second and third rows they are the losing
    // choice, which shows that the communication driver takes precedence even when a complete pod
    // connection is present.
    const Properties pod = {{"DALN.POD_DRVR", "pod.dll"}, {"DALN.POD_PORT", "4"}};
    struct Case {
        Properties properties;
        const char *key;
    };
    // Ports are given as decimal text but hashed in hexadecimal, so 4000 enters the key as
    // "00000fa0". The driver path in the second row is reduced to its file name first.
    const Case cases[] = {
        // "pod.dll", 4
        {pod, "ZEB-13857680"},
        // "ecom.dll", 3
        {{{"KOVIT.ECOM_DRVR", "C:\\drivers\\ecom.dll"}, {"KOVIT.ECOM_PORT", "3"}}, "ZEB-175002b8"},
        // "probe_deltau.out", 4000
        {{{"KOVIT.ECOM_DRVR", "probe_deltau.out"}, {"KOVIT.ECOM_PORT_LEGACY", "4000"}}, "ZEB-ea1a57ea"},
    };
    for (const Case &c : cases) {
        // A new source for each row keeps the communication driver of one row from reaching the
        // next.
        FakePropertySource properties;
        for (const auto &[name, text] : pod) properties.set(name, text);
        for (const auto &[name, text] : c.properties) properties.set(name, text);
        Handle *handle = nullptr;
        ASSERT_EQ(createHandle(&handle), MRL_SUCCESS);
        ASSERT_EQ(openHandle(handle, 1, nullptr, nullptr, properties.table(), properties.context()), MRL_SUCCESS)
            << c.key;
        EXPECT_STREQ(handle->shared.key, c.key);
        closeAndRelease(&handle);
    }
}

// The second open adds a reference and an open count to the existing block. The first close takes
// one of each away, and only the second close removes the entry.
TEST_F(HandleTest, HandlesOnOneControllerShareTheControlStateUntilTheLastCloses) {
    Handle *first = openedHandle(Driver, 7);
    Handle *second = openedHandle(Driver, 7);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(first->controlState, second->controlState);
    EXPECT_STREQ(first->shared.key, second->shared.key);
    // This compares addresses, not text. If both handles pointed to one string, closing the first
    // would free the key that the second still needs.
    EXPECT_NE(first->shared.key, second->shared.key) << "each handle owns its copy of the key";
    EXPECT_EQ(first->controlState->openCount, 2u);
    EXPECT_EQ(registryRefCount(first->shared.key), 2u);
    EXPECT_EQ(registryEntryCount(), 1u);

    // Copied before closing, because close releases the handle's key and the counts are still
    // looked up by it afterwards.
    const std::string key = first->shared.key;
    closeAndRelease(&first);
    EXPECT_EQ(second->controlState->openCount, 1u);
    EXPECT_EQ(registryRefCount(key.c_str()), 1u);
    EXPECT_EQ(registryEntryCount(), 1u);

    closeAndRelease(&second);
    EXPECT_EQ(registryEntryCount(), 0u);
    EXPECT_EQ(registryRefCount(key.c_str()), 0u);
    // The fixture's heap check shows the ControlState was released.
}

// The driver is the same, but ports 1 and 2 give keys ending in a7 and a4, hence two entries with
// one open handle each. Link-delay changes on one port therefore cannot be taken back on the
// other.
TEST_F(HandleTest, HandlesThatDifferOnlyInThePortGetDifferentControlStates) {
    Handle *first = openedHandle(Driver, 1);
    Handle *second = openedHandle(Driver, 2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first->controlState, second->controlState);
    EXPECT_STRNE(first->shared.key, second->shared.key);
    EXPECT_EQ(first->controlState->openCount, 1u);
    EXPECT_EQ(second->controlState->openCount, 1u);
    EXPECT_EQ(registryEntryCount(), 2u);
    closeAndRelease(&first);
    closeAndRelease(&second);
}

// Only the attach that creates the block may initialise it. Clearing it on a later open would lose
// the recorded changes that the first handle still has to take back.
TEST_F(HandleTest, ASecondOpenFindsTheControlStateUnchanged) {
    Handle *first = openedHandle(Driver, 9);
    ASSERT_NE(first, nullptr);
    // Link-delay changes recorded through the first handle.
    first->controlState->linkDelayDepth = 2;
    first->controlState->linkDelayStack[0] = 5;
    first->controlState->linkDelayStack[1] = -3;

    Handle *second = openedHandle(Driver, 9);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->controlState->linkDelayDepth, 2);
    EXPECT_EQ(second->controlState->linkDelayStack[0], 5);
    EXPECT_EQ(second->controlState->linkDelayStack[1], -3);
    // The open count is the one field that a second open does change, from 1 to 2.
    EXPECT_EQ(second->controlState->openCount, 2u);
    closeAndRelease(&first);
    closeAndRelease(&second);
}

TEST_F(HandleTest, CloseRefusesAControlStateThatCountsNoOpenHandle) {
    Handle *handle = openedHandle(Driver, 4);
    ASSERT_NE(handle, nullptr);
    // A count of 0 on an open handle is forced here, as regular opens and closes do not produce
    // it. Lowering an unsigned 0 would wrap to a huge count, so close refuses, though it still
    // marks the handle closed.
    handle->controlState->openCount = 0;
    EXPECT_EQ(closeHandle(handle), MRL_BAD_STATE);
    EXPECT_EQ(handle->isOpen, 0);
    // The refused close stays attached; give the attachment back by hand.
    EXPECT_EQ(registryEntryCount(), 1u);
    // Takes back the one registry reference. Without it the fixture would find a registry entry
    // and leaked blocks at the end of the test.
    EXPECT_EQ(detachShared(&handle->shared), MRL_SUCCESS);
    EXPECT_EQ(releaseHandle(&handle), MRL_SUCCESS);
}

// Read options stops at the first block that fails and passes its code on;
// only blocks that parsed cleanly reach the handle (a block's `present` byte
// shows whether it was copied in).
TEST_F(HandleTest, AFailingBlockStopsTheReadAndKeepsItsInitialValues) {
    struct Case {
        const char *what;
        const char *property, *text;  // the one bad value
        std::int32_t expected;
        bool general, pod, clock, dot7;  // blocks copied into the handle
    };
    // The blocks are read in the order general, pod, clock, dot7, so the flags turn false from the
    // failing block onwards. The pod row is the exception: its error arises in post-processing,
    // after the pod block was copied, so its own flag is already true.
    const Case cases[] = {
        {"general", "KOVIT.JTAGBOOT_MODE", "sideways", MRL_JTAGBOOT_MODE, false, false, false, false},
        {"pod post-processing", "KOVIT.ECOM_SERIAL", "QX71-short", MRL_SERIAL_FORM, true, true, false, false},
        {"clock", "KOVIT.TCLK_SCAN_BITS", "100", MRL_SCAN_BITS_RANGE, true, true, false, false},
        {"dot7", "DOT7.TS_FORMAT", "sideways", MRL_BAD_VALUE, true, true, true, false},
    };
    for (const Case &c : cases) {
        FakePropertySource config;
        // One valid property for each block, so that a present byte of 0 afterwards means the
        // block was withheld or not reached, and not that it had nothing to read.
        config.set("KOVIT.SLOWFRQ", "1000");
        config.set("KOVIT.ECOM_DRVR", "probe_deltau.out");
        config.set("KOVIT.TCLK_ADVANCE", "20");
        config.set("DOT7.TS_CID", "1");
        config.set(c.property, c.text);
        Handle *handle = nullptr;
        ASSERT_EQ(createHandle(&handle), MRL_SUCCESS);
        EXPECT_EQ(openHandle(handle, 1, nullptr, nullptr, config.table(), config.context()), c.expected) << c.what;
        EXPECT_EQ(handle->general.present, c.general ? 1 : 0) << c.what;
        EXPECT_EQ(handle->pod.present, c.pod ? 1 : 0) << c.what;
        EXPECT_EQ(handle->clock.present, c.clock ? 1 : 0) << c.what;
        EXPECT_EQ(handle->dot7.present, c.dot7 ? 1 : 0) << c.what;
        // A block is copied whole or not at all. In the general row the valid 1000 is dropped
        // along with the bad value, and the initial 20000 stays.
        EXPECT_EQ(handle->general.slowFrequency, c.general ? 1000u : 20000u) << c.what;
        // The attach comes after all the blocks, so a failed read never reaches the registry, and
        // close has no ControlState to detach.
        EXPECT_EQ(handle->controlState, nullptr) << c.what;
        EXPECT_EQ(closeHandle(handle), MRL_BAD_STATE) << c.what;
        EXPECT_EQ(releaseHandle(&handle), MRL_SUCCESS);
    }
}

// Releasing a null variable succeeds as a no-op, unlike the exported MRL_DeleteHandle, which
// refuses it. Internal clean-up can thus call release without checking first whether a handle was
// created.
TEST_F(HandleTest, ReleaseRefusesANullAddressAndAcceptsANullVariable) {
    Handle *handle = nullptr;
    EXPECT_EQ(releaseHandle(nullptr), MRL_BAD_ARGUMENT);
    EXPECT_EQ(releaseHandle(&handle), MRL_SUCCESS);
}

}  // namespace
}  // namespace morlo::test
