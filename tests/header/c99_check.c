/* A C99 caller of the library: the header alone, with the entries bound to
 * their function types, so a prototype that drifts from its type fails here. */
#include "morlo/clock_records.h"
#include "morlo/morlo.h"

struct morlo_header_check_entries {
    MRL_CreatePropertyFn createProperty;
    MRL_DeletePropertyFn deleteProperty;
    MRL_CreateInterfaceFn createInterface;
    MRL_DeleteInterfaceFn deleteInterface;
    MRL_CreateHandleFn createHandle;
    MRL_DeleteHandleFn deleteHandle;
};

const struct morlo_header_check_entries morlo_header_check_c = {
    MRL_CreateProperty,  MRL_DeleteProperty, MRL_CreateInterface,
    MRL_DeleteInterface, MRL_CreateHandle,   MRL_DeleteHandle,
};
