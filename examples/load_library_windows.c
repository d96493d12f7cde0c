/*
 * Implements the three module calls with LoadLibraryA, GetProcAddress and FreeLibrary, passing the
 * HMODULE through the shared interface as a plain void pointer that is cast back on use.
 */
#include <stdio.h>
#include <windows.h>

#include "load_library_platform.h"

void *mrl_open_module(const char *path, char *error, size_t size) {
    HMODULE module = LoadLibraryA(path);
    if (module == NULL) snprintf(error, size, "cannot load %s: error %lu", path, (unsigned long)GetLastError());
    return (void *)module;
}

mrl_function mrl_find_function(void *module, const char *name) {
    return (mrl_function)GetProcAddress((HMODULE)module, name);
}

void mrl_close_module(void *module) { FreeLibrary((HMODULE)module); }
