/* The part of the loader that both platforms share: resolving the six entries. */
#include <stdio.h>
#include <string.h>

#include "load_library.h"
#include "load_library_platform.h"

/* The order is fixed by mrl_load_library, which assigns found[0] to found[5] by position; swapping
   two names would put a function behind the wrong pointer type. */
static const char *const entry_names[6] = {
    "MRL_CreateProperty",  "MRL_DeleteProperty", "MRL_CreateInterface",
    "MRL_DeleteInterface", "MRL_CreateHandle",   "MRL_DeleteHandle",
};

int mrl_load_library(const char *path, mrl_library *library, char *error, size_t size) {
    mrl_function found[6];
    size_t i;
    memset(library, 0, sizeof *library);
    library->module = mrl_open_module(path, error, size);
    if (library->module == NULL) return -1;
    for (i = 0; i < 6; ++i) {
        /* Pointers are gathered locally first, so the record's entries are filled only once all
           six names have resolved. */
        found[i] = mrl_find_function(library->module, entry_names[i]);
        if (found[i] == NULL) {
            snprintf(error, size, "%s does not export %s", path, entry_names[i]);
            /* Closes the module and zeroes the record, so the caller has nothing to unload after a
               failure. */
            mrl_unload_library(library);
            return -1;
        }
    }
    /* A function pointer converts to another function pointer type and back. */
    library->CreateProperty = (MRL_CreatePropertyFn)found[0];
    library->DeleteProperty = (MRL_DeletePropertyFn)found[1];
    library->CreateInterface = (MRL_CreateInterfaceFn)found[2];
    library->DeleteInterface = (MRL_DeleteInterfaceFn)found[3];
    library->CreateHandle = (MRL_CreateHandleFn)found[4];
    library->DeleteHandle = (MRL_DeleteHandleFn)found[5];
    return 0;
}

void mrl_unload_library(mrl_library *library) {
    /* An emptied record has no module, which makes a repeated unload harmless. */
    if (library->module != NULL) mrl_close_module(library->module);
    memset(library, 0, sizeof *library);
}
