// Every heap refusal on the way through the create entries and a handle's
// open: the documented code, and every block given back.
#include "frame_fixture.h"

#include "exports/interface_table.h"
#include "frame/identity_record.h"
#include "morlo/morlo.h"

namespace morlo::test {
namespace {

using HeapRefusalTest = FrameTest;

constexpr std::int32_t Heap = MRL_NO_MEMORY;
constexpr std::int32_t Attach = MRL_ATTACH_FAILED;

TEST_F(HeapRefusalTest, CreateProperty) {
    IdentityRecord *record = nullptr;
    // The record, then its buffer.
    walkRefusals(
        {Heap, Heap},
        [&] {
            const std::int32_t code = MRL_CreateProperty(&record);
            if (code != MRL_SUCCESS) {
                EXPECT_EQ(record, nullptr);
            }
            return code;
        },
        MRL_SUCCESS, [&] { EXPECT_EQ(MRL_DeleteProperty(&record), MRL_SUCCESS); });
}

TEST_F(HeapRefusalTest, CreateInterface) {
    InterfaceTable *table = nullptr;
    walkRefusals(
        {Heap},
        [&] {
            const std::int32_t code = MRL_CreateInterface(&table);
            if (code != MRL_SUCCESS) {
                EXPECT_EQ(table, nullptr);
            }
            return code;
        },
        MRL_SUCCESS, [&] { EXPECT_EQ(MRL_DeleteInterface(&table), MRL_SUCCESS); });
}

// Through the entry the open ends at the attach, as this source designates no
// connection: the handle, then the four option temporaries, may be refused.
TEST_F(HeapRefusalTest, CreateHandle) {
    const HandleParams params = handleParams(source);
    Handle *handle = nullptr;
    walkRefusals(
        {Heap, Heap, Heap, Heap, Heap},
        [&] {
            const std::int32_t code = MRL_CreateHandle(&handle, &params);
            EXPECT_EQ(handle, nullptr);
            return code;
        },
        MRL_ATTACH_FAILED, [] {});
}

// The whole way through the entry on a pod connection: the handle, the four
// option temporaries, then in the attach the key, the ControlState and the
// growth of the registry's list.
TEST_F(HeapRefusalTest, CreateHandleOnAPodConnection) {
    source.set("DALN.POD_DRVR", "probe_alpha.so");
    source.set("DALN.POD_PORT", "3");
    const HandleParams params = handleParams(source);
    Handle *handle = nullptr;
    walkRefusals(
        {Heap, Heap, Heap, Heap, Heap, Attach, Attach, Attach},
        [&] {
            const std::int32_t code = MRL_CreateHandle(&handle, &params);
            if (code != MRL_SUCCESS) {
                EXPECT_EQ(handle, nullptr);
            }
            return code;
        },
        MRL_SUCCESS, [&] { EXPECT_EQ(MRL_DeleteHandle(&handle), MRL_SUCCESS); });
}

// A handle opened on a designated connection: the handle, the four option
// temporaries, then in the attach the key, the ControlState and the growth of
// the registry's list.
TEST_F(HeapRefusalTest, OpenCreatingTheControlState) {
    Handle *handle = nullptr;
    walkRefusals(
        {Heap, Heap, Heap, Heap, Heap, Attach, Attach, Attach}, [&] { return openNew(&handle, "probe_alpha.so", 0); },
        MRL_SUCCESS, [&] { closeAndRelease(&handle); });
}

// A second handle on the same controller finds the entry: only its key is
// allocated in the attach, and a refusal leaves the first handle's entry alone.
TEST_F(HeapRefusalTest, OpenFindingTheControlState) {
    Handle *first = openedHandle("probe_alpha.so", 0);
    ASSERT_NE(first, nullptr);
    const std::int64_t withFirst = liveBlocks();
    Handle *second = nullptr;
    for (std::size_t n = 1; n <= 6; ++n) {
        refuseAllocationsFrom(n);
        const std::int32_t code = openNew(&second, "probe_alpha.so", 0);
        refuseAllocationsFrom(0);
        EXPECT_EQ(code, n <= 5 ? Heap : Attach) << "allocation " << n << " refused";
        EXPECT_EQ(liveBlocks(), withFirst) << "allocation " << n << " refused";
        EXPECT_EQ(first->controlState->openCount, 1u);
        EXPECT_EQ(registryRefCount(first->shared.key), 1u);
    }
    refuseAllocationsFrom(7);
    EXPECT_EQ(openNew(&second, "probe_alpha.so", 0), MRL_SUCCESS);
    refuseAllocationsFrom(0);
    EXPECT_EQ(first->controlState->openCount, 2u);
    closeAndRelease(&second);
    closeAndRelease(&first);
}

// A refused growth of a full list (it starts with room for four) adds
// nothing and keeps every entry.
TEST_F(HeapRefusalTest, AttachToAFullList) {
    SharedBlock held[4] = {};
    std::uint8_t created = 0;
    for (std::uint32_t port = 0; port < 4; ++port) {
        const ShareName name{"control", "pxkmorlo.dll", "probe_alpha.so", port};
        held[port].size = 4;
        ASSERT_EQ(attachShared(&name, &held[port], &created), MRL_SUCCESS);
    }
    const std::int64_t withHeld = liveBlocks();
    const ShareName fifth{"control", "pxkmorlo.dll", "probe_alpha.so", 4};
    SharedBlock block{4, nullptr, nullptr};
    for (std::size_t n = 1; n <= 3; ++n) {
        block.size = 4;
        refuseAllocationsFrom(n);
        EXPECT_EQ(attachShared(&fifth, &block, &created), Attach) << "allocation " << n << " refused";
        refuseAllocationsFrom(0);
        EXPECT_EQ(block.key, nullptr);
        EXPECT_EQ(block.data, nullptr);
        EXPECT_EQ(liveBlocks(), withHeld);
        EXPECT_EQ(registryEntryCount(), 4u);
    }
    for (SharedBlock &entry : held) {
        EXPECT_EQ(registryRefCount(entry.key), 1u);
        EXPECT_EQ(detachShared(&entry), MRL_SUCCESS);
    }
}

}  // namespace
}  // namespace morlo::test
