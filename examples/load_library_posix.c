/*
 * Implements the three module calls with dlopen, dlsym and dlclose.
 */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "load_library_platform.h"

void *mrl_open_module(const char *path, char *error, size_t size) {
    /* RTLD_NOW makes an unresolved function fail here instead of at its first call. */
    void *module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (module == NULL) {
        /* Kept in a variable because dlerror clears the error, so a second call would return null. */
        const char *reason = dlerror();
        snprintf(error, size, "cannot load %s: %s", path, reason != NULL ? reason : "unknown reason");
    }
    return module;
}

mrl_function mrl_find_function(void *module, const char *name) {
    /* dlsym answers an object pointer; POSIX guarantees it converts to a function pointer. */
    mrl_function function;
    void *address = dlsym(module, name);
    memcpy(&function, &address, sizeof function);
    return function;
}

void mrl_close_module(void *module) { dlclose(module); }
