/*
 * Changes a loaded board by what the command line gives, before a run uses it. Settings go in
 * first, each through host::applyPropertySetting; then each fault text is parsed by readFault,
 * added to the board's fault list and judged by sim::checkBoard. The first problem ends the work
 * with a message in *error, and the board keeps the changes made up to then.
 */
#include "tools/morlo/options.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "sim/board.h"

namespace morlo::tool {
namespace {

// A whole decimal number within [low, high].
bool readDecimal(const std::string &text, long long low, long long high, long long *value) {
    // For an empty text strtoll gives 0 and leaves end on the terminator, so ":2=-5" would pass as
    // slot 0.
    if (text.empty()) return false;
    char *end = nullptr;
    // strtoll sets errno on overflow but never clears it; a stale value would refuse a good
    // number.
    errno = 0;
    *value = std::strtoll(text.c_str(), &end, 10);
    return *end == '\0' && errno == 0 && *value >= low && *value <= high;
}

// "47:2=-5" splits at the first '=' and then at the colon, giving slot 47, call 2, code -5.
// Without ":N", call stays 0, outside the range N may take. *fault is written only once all parts
// are valid.
bool readFault(const std::string &spec, sim::SlotFault *fault, std::string *error) {
    const std::string usage = "--fault '" + spec + "': expected SLOT[:N]=CODE, for example 47:2=-5";
    const std::size_t equals = spec.find('=');
    if (equals == std::string::npos) return *error = usage, false;
    const std::string where = spec.substr(0, equals);
    const std::size_t colon = where.find(':');
    long long slot = 0, call = 0, code = 0;
    if (!readDecimal(where.substr(0, colon), 0, 53, &slot))
        return *error = "--fault '" + spec + "': SLOT must be an adapter slot from 0 to 53", false;
    if (colon != std::string::npos && !readDecimal(where.substr(colon + 1), 1, 0xFFFFFFFFll, &call))
        return *error = "--fault '" + spec + "': N must be a call number from 1 on", false;
    if (!readDecimal(spec.substr(equals + 1), INT32_MIN, -1, &code))
        return *error = "--fault '" + spec + "': CODE must be a negative result code", false;
    fault->slot = static_cast<uint32_t>(slot);
    fault->call = static_cast<uint32_t>(call);
    fault->code = static_cast<int32_t>(code);
    return true;
}

}  // namespace

bool applyCommandLine(const std::vector<std::string> &settings, const std::vector<std::string> &faults,
                      host::BoardFile *board, std::string *error) {
    for (const std::string &setting : settings)
        if (!host::applyPropertySetting(setting, board, error)) return false;
    for (const std::string &spec : faults) {
        sim::SlotFault fault;
        if (!readFault(spec, &fault, error)) return false;
        // checkBoard judges a whole board, so the fault has to be in the list first. Checking
        // after each one lets the message name the spec just added.
        board->target.faults.slots.push_back(fault);
        // The board model says which slots it answers and can make fail.
        const std::vector<std::string> problems = sim::checkBoard(board->target);
        if (!problems.empty()) return *error = "--fault '" + spec + "': " + problems.front(), false;
    }
    return true;
}

}  // namespace morlo::tool
