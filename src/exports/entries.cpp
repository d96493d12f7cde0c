// The six exported entries. Each checks its pointers and hands over; a create
// entry nulls the caller's variable first and writes the object into it only
// when it succeeds.
#include "exports/interface_table.h"
#include "frame/handle.h"
#include "frame/identity_record.h"
#include "morlo/morlo.h"

using namespace morlo;

extern "C" {

MRL_EXPORT int32_t MRL_CreateProperty(IdentityRecord **record) { return createIdentityRecord(record); }

MRL_EXPORT int32_t MRL_DeleteProperty(IdentityRecord **record) { return deleteIdentityRecord(record); }

MRL_EXPORT int32_t MRL_CreateInterface(InterfaceTable **table) { return createInterfaceTable(table); }

MRL_EXPORT int32_t MRL_DeleteInterface(InterfaceTable **table) { return deleteInterfaceTable(table); }

MRL_EXPORT int32_t MRL_CreateHandle(Handle **handle, const HandleParams *params) {
    if (handle == nullptr) return MRL_BAD_ARGUMENT;
    *handle = nullptr;
    if (params == nullptr) return MRL_BAD_ARGUMENT;

    Handle *fresh = nullptr;
    const std::int32_t created = createHandle(&fresh);
    if (created != MRL_SUCCESS) return created;
    const std::int32_t opened = openHandle(fresh, params->index, params->adapter, params->adapterContext,
                                           params->propertySource, params->propertyContext);
    if (opened != MRL_SUCCESS) {
        // A handle that failed to open never reaches the caller, who could
        // not release it: close it (it has no ControlState, so close refuses
        // with -116 and only marks it closed) and release it here.
        closeHandle(fresh);
        releaseHandle(&fresh);
        return opened;
    }
    *handle = fresh;
    return MRL_SUCCESS;
}

MRL_EXPORT int32_t MRL_DeleteHandle(Handle **handle) {
    if (handle == nullptr) return MRL_BAD_ARGUMENT;
    // A failed close leaves the handle alive and the caller's variable intact.
    const std::int32_t closed = closeHandle(*handle);
    if (closed != MRL_SUCCESS) return closed;
    return releaseHandle(handle);
}

}  // extern "C"
