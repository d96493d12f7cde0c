// The six exported entries: argument refusals, out-pointer conventions and
// the handle entries' hand-over to the open and close steps.
#include "frame_fixture.h"

#include "morlo/morlo.h"

namespace morlo::test {
namespace {

// A non-null value the entries must overwrite or leave alone.
template <typename T>
T *sentinel() {
    // The address 0x10 belongs to no object, so the pointer may be compared or handed over but
    // never dereferenced.
    return reinterpret_cast<T *>(static_cast<std::uintptr_t>(0x10));
}

// Calls the exported create and delete entries as a client would, through the address of the
// client's own pointer. A create entry nulls or fills that pointer, and a delete entry nulls it
// once the object is gone, which turns a repeated delete into a refusal. Handle creation also
// opens the handle from the properties in the fixture's source, and deletion closes it before
// releasing it. Block counts and registry counts show that failures keep nothing.
class EntriesTest : public FrameTest {
protected:
    HandleParams params() { return handleParams(source); }
};

// The params record is valid here, so the null address is the only possible reason for the
// refusal.
TEST_F(EntriesTest, CreateEntriesRefuseNullAddressesAndAllocateNothing) {
    const HandleParams record = params();
    EXPECT_EQ(MRL_CreateProperty(nullptr), MRL_BAD_ARGUMENT);
    EXPECT_EQ(MRL_CreateInterface(nullptr), MRL_BAD_ARGUMENT);
    EXPECT_EQ(MRL_CreateHandle(nullptr, &record), MRL_BAD_ARGUMENT);
    EXPECT_EQ(liveBlocks(), startBlocks());
}

// The variable is nulled before the params are looked at. A caller that ignores the code is then
// left with null and not with a stale pointer.
TEST_F(EntriesTest, CreateHandleRefusesNullParamsAfterNullingTheVariable) {
    Handle *handle = sentinel<Handle>();
    EXPECT_EQ(MRL_CreateHandle(&handle, nullptr), MRL_BAD_ARGUMENT);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(liveBlocks(), startBlocks());
}

// Both levels are refused alike: a null address, and a valid address whose variable holds null.
TEST_F(EntriesTest, DeleteEntriesRefuseNullAddressesAndNullVariables) {
    IdentityRecord *record = nullptr;
    InterfaceTable *table = nullptr;
    Handle *handle = nullptr;
    EXPECT_EQ(MRL_DeleteProperty(nullptr), MRL_BAD_ARGUMENT);
    EXPECT_EQ(MRL_DeleteProperty(&record), MRL_BAD_ARGUMENT);
    EXPECT_EQ(MRL_DeleteInterface(nullptr), MRL_BAD_ARGUMENT);
    EXPECT_EQ(MRL_DeleteInterface(&table), MRL_BAD_ARGUMENT);
    EXPECT_EQ(MRL_DeleteHandle(nullptr), MRL_BAD_ARGUMENT);
    EXPECT_EQ(MRL_DeleteHandle(&handle), MRL_BAD_ARGUMENT);
}

TEST_F(EntriesTest, PropertyAndInterfaceRoundTripThroughTheEntries) {
    IdentityRecord *record = sentinel<IdentityRecord>();
    InterfaceTable *table = sentinel<InterfaceTable>();
    ASSERT_EQ(MRL_CreateProperty(&record), MRL_SUCCESS);
    ASSERT_EQ(MRL_CreateInterface(&table), MRL_SUCCESS);
    ASSERT_NE(record, sentinel<IdentityRecord>());
    ASSERT_NE(table, sentinel<InterfaceTable>());
    EXPECT_EQ(record->headerFirst, 2u);
    // The slot gets an address with no handle behind it, so it has to report success without
    // reading through its argument.
    EXPECT_EQ(table->slots[MRL_SLOT_ACCEPT_HANDLE](sentinel<Handle>()), MRL_SUCCESS);

    EXPECT_EQ(MRL_DeleteProperty(&record), MRL_SUCCESS);
    EXPECT_EQ(record, nullptr);
    // The first delete nulled the variable, so this call meets the null check and does not free
    // the record twice.
    EXPECT_EQ(MRL_DeleteProperty(&record), MRL_BAD_ARGUMENT);
    EXPECT_EQ(MRL_DeleteInterface(&table), MRL_SUCCESS);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(MRL_DeleteInterface(&table), MRL_BAD_ARGUMENT);
}

// The open step reads the options and then needs a connection; this source
// designates none, so an open that gets past its argument checks ends in the
// attach with -164. Either way the failed handle never reaches the caller and
// nothing stays allocated.
TEST_F(EntriesTest, CreateHandleChecksIndexAndPropertyTablesButNotTheAdapter) {
    struct Case {
        const char *what;
        std::uint32_t index;
        bool nullSource, nullContext, nullAdapter;
        std::int32_t expected;
    };
    // The adapter table stays zeroed, with no function to call. The rows with it and the row
    // without it end in the same code, because the open fails before it needs the adapter.
    ScanAdapter adapter{};
    int adapterContext = 0;
    // Valid indices run from 1 to 23, so 0 and 24 lie just outside. The two limits themselves pass
    // the check and get as far as the attach.
    const Case cases[] = {
        {"index 0", 0, false, false, false, MRL_BAD_ARGUMENT},
        {"index 24", 24, false, false, false, MRL_BAD_ARGUMENT},
        {"index 1", 1, false, false, false, MRL_ATTACH_FAILED},
        {"index 23", 23, false, false, false, MRL_ATTACH_FAILED},
        {"null property source", 1, true, false, false, MRL_BAD_ARGUMENT},
        {"null property context", 1, false, true, false, MRL_BAD_ARGUMENT},
        {"null adapter and context", 1, false, false, true, MRL_ATTACH_FAILED},
    };
    for (const Case &c : cases) {
        HandleParams record = params();
        record.index = c.index;
        record.adapter = c.nullAdapter ? nullptr : &adapter;
        record.adapterContext = c.nullAdapter ? nullptr : &adapterContext;
        if (c.nullSource) record.propertySource = nullptr;
        if (c.nullContext) record.propertyContext = nullptr;
        // The variable is set to a non-null value again for each row. Otherwise the null left by
        // the previous row would satisfy the check below.
        Handle *handle = sentinel<Handle>();
        EXPECT_EQ(MRL_CreateHandle(&handle, &record), c.expected) << c.what;
        EXPECT_EQ(handle, nullptr) << c.what;
        EXPECT_EQ(liveBlocks(), startBlocks()) << c.what;
    }
}

// A handle that was created but not opened cannot be closed, so the entry stops there and does not
// release it. The pointer must survive, as it is the caller's only way to the block, which
// releaseHandle then frees.
TEST_F(EntriesTest, DeleteHandleRefusesAHandleThatIsNotOpenAndKeepsThePointer) {
    Handle *handle = nullptr;
    ASSERT_EQ(createHandle(&handle), MRL_SUCCESS);
    Handle *const held = handle;
    EXPECT_EQ(MRL_DeleteHandle(&handle), MRL_BAD_STATE);
    EXPECT_EQ(handle, held);
    EXPECT_EQ(releaseHandle(&handle), MRL_SUCCESS);
}

// The registry entry disappears together with the handle because this was its only reference.
TEST_F(EntriesTest, DeleteHandleClosesReleasesAndNullsAnOpenHandle) {
    Handle *handle = openedHandle("probe_alpha.so", 3);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(registryEntryCount(), 1u);
    EXPECT_EQ(MRL_DeleteHandle(&handle), MRL_SUCCESS);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(registryEntryCount(), 0u);
    EXPECT_EQ(MRL_DeleteHandle(&handle), MRL_BAD_ARGUMENT);
}

// Through the real option readers: the pod driver and port name the
// controller, and handles created on it share one ControlState.
TEST_F(EntriesTest, HandlesCreatedOnOnePodConnectionShareTheControlState) {
    // The key checked below is that of the bare file name, so the directory part is removed before
    // hashing. Handles given the same driver under different paths thus meet in one ControlState.
    source.set("DALN.POD_DRVR", "C:\\drivers\\probe_alpha.so");
    source.set("DALN.POD_PORT", "3");
    const HandleParams record = params();
    Handle *first = nullptr;
    Handle *second = nullptr;
    ASSERT_EQ(MRL_CreateHandle(&first, &record), MRL_SUCCESS);
    ASSERT_EQ(MRL_CreateHandle(&second, &record), MRL_SUCCESS);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Kept in a local array because each handle's own key goes away with the handle. It differs
    // from the port 0 key, ending in a6, only through the last digit: 0xa6 ^ 0x30 ^ 0x33 is 0xa5.
    const char key[] = "ZEB-b905f7a5";  // "probe_alpha.so" and port 3, worked out apart
    EXPECT_STREQ(first->shared.key, key);
    EXPECT_EQ(first->controlState, second->controlState);
    EXPECT_EQ(first->controlState->openCount, 2u);
    EXPECT_EQ(registryRefCount(key), 2u);

    // The open count in the ControlState and the reference count in the registry fall together.
    // The second handle must still be able to read the shared block after the first is gone.
    EXPECT_EQ(MRL_DeleteHandle(&first), MRL_SUCCESS);
    EXPECT_EQ(second->controlState->openCount, 1u);
    EXPECT_EQ(registryRefCount(key), 1u);
    EXPECT_EQ(MRL_DeleteHandle(&second), MRL_SUCCESS);
    EXPECT_EQ(registryEntryCount(), 0u);
}

}  // namespace
}  // namespace morlo::test
