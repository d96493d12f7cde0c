// The InterfaceTable: its slots, the filler and the no-action operation.
#include "frame_fixture.h"

#include <cstring>

#include "clock/clock_program.h"
#include "clock/connect_sequence.h"
#include "dot7/connect_operations.h"
#include "exports/interface_table.h"

namespace morlo::test {
namespace {

using InterfaceTableTest = FrameTest;

// The slots that hold AcceptHandle. Keep this in step with the expected list in the next test.
constexpr unsigned AcceptSlots[] = {3, 8, 9, 10, 11, 12, 13};

TEST_F(InterfaceTableTest, EverySlotHoldsItsOperation) {
    InterfaceTable *table = nullptr;
    ASSERT_EQ(createInterfaceTable(&table), MRL_SUCCESS);
    ASSERT_NE(table, nullptr);
    // The position in the list is the slot number. If the slot count grows without a new row, the
    // missing rows are null and a filled slot fails the comparison.
    const MRL_Operation expected[MRL_INTERFACE_SLOTS] = {
        &ProgramClockFrequency,
        &ProgramClockBeginning,
        &ConnectScanPath,
        &AcceptHandle,
        &ConnectDts,
        &DisconnectDts,
        &ConnectTs,
        &DisconnectTs,
        &AcceptHandle,
        &AcceptHandle,
        &AcceptHandle,
        &AcceptHandle,
        &AcceptHandle,
        &AcceptHandle,
    };
    for (unsigned slot = 0; slot < MRL_INTERFACE_SLOTS; ++slot) EXPECT_EQ(table->slots[slot], expected[slot]) << slot;
    EXPECT_EQ(deleteInterfaceTable(&table), MRL_SUCCESS);
}

TEST_F(InterfaceTableTest, AcceptHandleSlotsAnswerWithoutTouchingTheHandle) {
    InterfaceTable *table = nullptr;
    Handle *handle = nullptr;
    ASSERT_EQ(createInterfaceTable(&table), MRL_SUCCESS);
    ASSERT_EQ(createHandle(&handle), MRL_SUCCESS);
    // A copy of the handle's raw bytes, so a change to any field shows without naming the fields.
    unsigned char before[sizeof(Handle)];
    std::memcpy(before, handle, sizeof(Handle));
    for (unsigned slot : AcceptSlots) {
        EXPECT_EQ(table->slots[slot](handle), MRL_SUCCESS) << slot;
        // Taking no action still includes the argument check: null is refused, not accepted.
        EXPECT_EQ(table->slots[slot](nullptr), MRL_BAD_ARGUMENT) << slot;
    }
    // One comparison after the loop covers the calls through all the listed slots.
    EXPECT_EQ(std::memcmp(before, handle, sizeof(Handle)), 0);
    EXPECT_EQ(releaseHandle(&handle), MRL_SUCCESS);
    EXPECT_EQ(deleteInterfaceTable(&table), MRL_SUCCESS);
}

// Unlike AcceptHandle, the filler gives the same answer for a live handle and for null, so its
// code never depends on the argument.
TEST_F(InterfaceTableTest, TheFillerRefusesWhateverItIsGiven) {
    Handle *handle = nullptr;
    ASSERT_EQ(createHandle(&handle), MRL_SUCCESS);
    EXPECT_EQ(stubNotImplemented(handle), MRL_NOT_IMPLEMENTED);
    EXPECT_EQ(stubNotImplemented(nullptr), MRL_NOT_IMPLEMENTED);
    EXPECT_EQ(releaseHandle(&handle), MRL_SUCCESS);
}

TEST_F(InterfaceTableTest, CreateAndDeleteFollowTheOutPointerRules) {
    EXPECT_EQ(createInterfaceTable(nullptr), MRL_BAD_ARGUMENT);
    EXPECT_EQ(deleteInterfaceTable(nullptr), MRL_BAD_ARGUMENT);
    InterfaceTable *first = nullptr;
    InterfaceTable *second = nullptr;
    ASSERT_EQ(createInterfaceTable(&first), MRL_SUCCESS);
    ASSERT_EQ(createInterfaceTable(&second), MRL_SUCCESS);
    EXPECT_NE(first, second);
    EXPECT_EQ(deleteInterfaceTable(&first), MRL_SUCCESS);
    EXPECT_EQ(first, nullptr);
    // The first delete nulled the variable, so this call passes the address of a null pointer.
    EXPECT_EQ(deleteInterfaceTable(&first), MRL_BAD_ARGUMENT);
    // Read after the first table is gone, so tables sharing storage would be caught here.
    EXPECT_EQ(second->slots[MRL_SLOT_ACCEPT_HANDLE], &AcceptHandle) << "tables are independent";
    EXPECT_EQ(deleteInterfaceTable(&second), MRL_SUCCESS);
}

}  // namespace
}  // namespace morlo::test
