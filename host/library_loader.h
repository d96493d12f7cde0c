// Opens the built morlo library by path and resolves its six entries by name,
// the way a scan manager does (dlopen on Linux, LoadLibrary on Windows).
#pragma once

#include <string>

#include "morlo/morlo.h"

namespace morlo::host {

// The library's file name on this platform: "libpxkmorlo.so" or "pxkmorlo.dll".
const char *libraryFileName();

struct LoadedLibrary {
    void *module = nullptr;
    MRL_CreatePropertyFn CreateProperty = nullptr;
    MRL_DeletePropertyFn DeleteProperty = nullptr;
    MRL_CreateInterfaceFn CreateInterface = nullptr;
    MRL_DeleteInterfaceFn DeleteInterface = nullptr;
    MRL_CreateHandleFn CreateHandle = nullptr;
    MRL_DeleteHandleFn DeleteHandle = nullptr;
};

// Loads the library at path and resolves all six entries. On failure returns
// false with *error set ("cannot load <path>: <reason>" or
// "<path> does not export <name>") and *library left empty and unloaded.
bool loadLibrary(const std::string &path, LoadedLibrary *library, std::string *error);

// Unloads a loaded library and empties the record; an empty record is left as it is.
void unloadLibrary(LoadedLibrary *library);

// The file the system loaded for a loaded library, links resolved
// ("/usr/lib/x86_64-linux-gnu/libpxkmorlo.so.1.0.0"); empty when it cannot say.
std::string loadedFile(const LoadedLibrary &library);

// The built library beside the running executable.
std::string defaultLibraryPath();

}  // namespace morlo::host
