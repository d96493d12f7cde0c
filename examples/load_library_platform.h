/* The three module calls of the loader, one file per platform. */
#ifndef MORLO_EXAMPLES_LOAD_LIBRARY_PLATFORM_H
#define MORLO_EXAMPLES_LOAD_LIBRARY_PLATFORM_H

#include <stddef.h>

typedef void (*mrl_function)(void);

/* The module at path, or NULL with the reason in error. */
void *mrl_open_module(const char *path, char *error, size_t size);
mrl_function mrl_find_function(void *module, const char *name);
void mrl_close_module(void *module);

#endif
