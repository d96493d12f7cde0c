#include "exports/interface_table.h"

#include "clock/clock_program.h"
#include "clock/connect_sequence.h"
#include "dot7/connect_operations.h"
#include "platform/heap.h"

namespace morlo {
namespace {

// Slot n holds operation n; the order is part of the interface with the caller.
constexpr MRL_Operation SlotOperations[] = {
    &ProgramClockFrequency,  // 0 ProgramClockFrequency
    &ProgramClockBeginning,  // 1 ProgramClockBeginning
    &ConnectScanPath,        // 2 ConnectScanPath
    &AcceptHandle,           // 3 AcceptHandle
    &ConnectDts,             // 4 ConnectDts
    &DisconnectDts,          // 5 DisconnectDts
    &ConnectTs,              // 6 ConnectTs
    &DisconnectTs,           // 7 DisconnectTs
    &AcceptHandle,           // 8 AcceptHandle
    &AcceptHandle,           // 9 AcceptHandle
    &AcceptHandle,           // 10 AcceptHandle
    &AcceptHandle,           // 11 AcceptHandle
    &AcceptHandle,           // 12 AcceptHandle
    &AcceptHandle,           // 13 AcceptHandle
};

// A table is only handed out complete: one operation per slot, settled when
// the library is built.
static_assert(sizeof SlotOperations / sizeof SlotOperations[0] == MRL_INTERFACE_SLOTS,
              "every interface slot needs exactly one operation");

}  // namespace

std::int32_t stubNotImplemented(Handle *) { return MRL_NOT_IMPLEMENTED; }

std::int32_t AcceptHandle(Handle *handle) { return handle == nullptr ? MRL_BAD_ARGUMENT : MRL_SUCCESS; }

std::int32_t createInterfaceTable(InterfaceTable **table) {
    if (table == nullptr) return MRL_BAD_ARGUMENT;
    *table = nullptr;
    InterfaceTable *fresh = allocateRecord<InterfaceTable>();
    if (fresh == nullptr) return MRL_NO_MEMORY;
    for (unsigned slot = 0; slot < MRL_INTERFACE_SLOTS; ++slot) fresh->slots[slot] = SlotOperations[slot];
    *table = fresh;
    return MRL_SUCCESS;
}

std::int32_t deleteInterfaceTable(InterfaceTable **table) {
    if (table == nullptr || *table == nullptr) return MRL_BAD_ARGUMENT;
    InterfaceTable *taken = *table;
    *table = nullptr;
    // The table is emptied back to the filler, then released.
    for (MRL_Operation &slot : taken->slots) slot = &stubNotImplemented;
    std::uint64_t size = sizeof(InterfaceTable);
    releaseSized(&taken, &size);
    return MRL_SUCCESS;
}

}  // namespace morlo
