/*
 * Compares versions as text: the header's numbers and two runs of four identity texts are each
 * joined with dots and must match exactly.
 */
#include "version_check.h"

#include <stdio.h>
#include <string.h>

/* "a.b.c.d" from four consecutive identity texts. */
static void join_version(const IdentityRecord *identity, int first, char *text, size_t size) {
    snprintf(text, size, "%s.%s.%s.%s", identity->texts[first], identity->texts[first + 1], identity->texts[first + 2],
             identity->texts[first + 3]);
}

int mrl_versions_agree(const IdentityRecord *identity) {
    char header[64], product[64], file[64];
    /* Numbers print without leading zeros, so an identity text "01" would not match a header value
       of 1. */
    snprintf(header, sizeof header, "%d.%d.%d.%d", MORLO_VERSION_MAJOR, MORLO_VERSION_MINOR, MORLO_VERSION_PATCH,
             MORLO_VERSION_TWEAK);
    join_version(identity, 4, product, sizeof product);
    join_version(identity, 9, file, sizeof file);
    if (strcmp(header, product) == 0 && strcmp(header, file) == 0) return 1;
    printf("version texts differ from the header: header %s, product %s, file %s\n", header, product, file);
    return 0;
}
