// The header as the only include of a strict C++ unit: it stands alone, and
// the entries agree with the function types that loaders resolve them to.
#include "morlo/clock_records.h"
#include "morlo/morlo.h"

#include <type_traits>

static_assert(std::is_same<decltype(&MRL_CreateProperty), MRL_CreatePropertyFn>::value, "CreateProperty");
static_assert(std::is_same<decltype(&MRL_DeleteProperty), MRL_DeletePropertyFn>::value, "DeleteProperty");
static_assert(std::is_same<decltype(&MRL_CreateInterface), MRL_CreateInterfaceFn>::value, "CreateInterface");
static_assert(std::is_same<decltype(&MRL_DeleteInterface), MRL_DeleteInterfaceFn>::value, "DeleteInterface");
static_assert(std::is_same<decltype(&MRL_CreateHandle), MRL_CreateHandleFn>::value, "CreateHandle");
static_assert(std::is_same<decltype(&MRL_DeleteHandle), MRL_DeleteHandleFn>::value, "DeleteHandle");
