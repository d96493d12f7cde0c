/* Whether an identity record carries the version of the header this program
 * was compiled with. */
#ifndef MORLO_EXAMPLES_VERSION_CHECK_H
#define MORLO_EXAMPLES_VERSION_CHECK_H

#include "morlo/morlo.h"

/* 1 when product version (texts 4 to 7) and file version (texts 9 to 12) both
 * read MORLO_VERSION_MAJOR to MORLO_VERSION_TWEAK; otherwise 0, after printing
 * the three versions. */
int mrl_versions_agree(const IdentityRecord *identity);

#endif
