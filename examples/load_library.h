/*
 * Opens the scan morlo library by path and resolves its six entries by name,
 * as a scan manager does: dlopen on Linux (load_library_posix.c),
 * LoadLibrary on Windows (load_library_windows.c).
 */
#ifndef MORLO_EXAMPLES_LOAD_LIBRARY_H
#define MORLO_EXAMPLES_LOAD_LIBRARY_H

#include <stddef.h>

#include "morlo/morlo.h"

typedef struct mrl_library {
    void *module;
    MRL_CreatePropertyFn CreateProperty;
    MRL_DeletePropertyFn DeleteProperty;
    MRL_CreateInterfaceFn CreateInterface;
    MRL_DeleteInterfaceFn DeleteInterface;
    MRL_CreateHandleFn CreateHandle;
    MRL_DeleteHandleFn DeleteHandle;
} mrl_library;

/* Loads the library at path and resolves the six entries. Returns 0, or -1
 * with a NUL-terminated reason in error (cut to size) and *library emptied. */
int mrl_load_library(const char *path, mrl_library *library, char *error, size_t size);

/* Unloads a loaded library and empties the record. */
void mrl_unload_library(mrl_library *library);

#endif
