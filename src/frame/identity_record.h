// The IdentityRecord: a fixed header and 23 texts that say what this library
// is, all held in one buffer allocated with the record.
#pragma once

#include <cstdint>

#include "morlo/morlo.h"

namespace morlo {

constexpr std::uint32_t IdentityHeaderFirst = 2;
constexpr std::uint32_t IdentityHeaderSecond = 18;

// Builds the buffer and sets the header and the 23 text slots.
std::int32_t fillIdentityRecord(IdentityRecord *record);

// Releases the buffer and clears the header and every slot.
std::int32_t emptyIdentityRecord(IdentityRecord *record);

// Allocates and fills a record; the caller's variable receives it only when
// it is complete.
std::int32_t createIdentityRecord(IdentityRecord **record);

// Takes the record from the caller's variable, empties and releases it.
std::int32_t deleteIdentityRecord(IdentityRecord **record);

}  // namespace morlo
