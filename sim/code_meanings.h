// A table of result codes with their meanings, and the one lookup that every
// wire's and the simulated board's meaning function shares.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morlo::sim {

struct CodeMeaning {
    int32_t code;
    const char *meaning;
};

// The meaning of code in table, or a null pointer for a code it does not hold.
template <std::size_t Count>
constexpr const char *meaningIn(const CodeMeaning (&table)[Count], int32_t code) {
    for (const CodeMeaning &known : table)
        if (known.code == code) return known.meaning;
    return nullptr;
}

}  // namespace morlo::sim
