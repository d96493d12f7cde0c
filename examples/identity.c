/*
 * The smallest program that links the scan morlo library directly (through
 * find_package(pxkmorlo) or pkg-config) rather than loading it by path: it
 * prints the 23 identity texts and checks that the product and file versions
 * are the version of the header it was compiled with.
 *
 * Exit status: 0 the versions agree, 1 they differ or the record cannot be made.
 */
#include <stdio.h>

#include "morlo/morlo.h"
#include "version_check.h"

int main(void) {
    IdentityRecord *identity = NULL;
    int n, agree;
    const int32_t code = MRL_CreateProperty(&identity);
    if (code != 0) {
        printf("MRL_CreateProperty: code %ld\n", (long)code);
        return 1;
    }
    for (n = 0; n < MRL_IDENTITY_TEXTS; ++n) printf("%2d %s\n", n, identity->texts[n]);
    agree = mrl_versions_agree(identity);
    if (agree)
        printf("version %s.%s.%s.%s agrees with the header\n", identity->texts[4], identity->texts[5],
               identity->texts[6], identity->texts[7]);
    MRL_DeleteProperty(&identity);
    return agree ? 0 : 1;
}
