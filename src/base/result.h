// The library's one rule for results: a routine stops at the first non-zero
// result and passes it on unchanged. MORLO_TRY spells that rule.
#pragma once

#include <cstdint>

#include "morlo/result_codes.h"

#define MORLO_TRY(expression)                       \
  do {                                              \
    const std::int32_t morloResult_ = (expression); \
    if (morloResult_ != 0) return morloResult_;     \
  } while (0)
