/*
 * Finds the library and board files a command uses, and applies the command line's changes to the
 * board that was read. readBoard ties the board side together: it picks the path, reads the file,
 * then applies property settings, faults and instruction lengths in that order, stopping at the
 * first failure. Readers return false and put a full sentence in the error string, which the
 * caller can hand to usageError. A board is not rolled back on failure, so it must not be used
 * then.
 */
#include "tools/morlo/commands/command_line.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "host/library_loader.h"
#include "host/nearest_name.h"
#include "host/terminal_text.h"
#include "morlo/morlo.h"
#include "sim/board.h"
#include "tools/morlo/judge/verdict.h"
#include "tools/morlo/run/session.h"

namespace morlo::tool {
namespace {

// ---- where things are found ----

constexpr const char *DefaultBoardName = "boards/default.toml";
// Counts the steps upward; the executable's own folder is tried as well, so defaultBoard looks in
// up to five places.
constexpr int ParentFoldersSearched = 4;

// The folder of the running executable, with its trailing separator.
std::string executableFolder() {
    // The library's path beside the executable ends in its file name; cutting that many characters
    // off the end leaves the folder.
    const std::string beside = host::defaultLibraryPath();
    return beside.substr(0, beside.size() - std::strlen(host::libraryFileName()));
}

bool fileExists(const std::string &path) {
    // Opening the file tests that it can be read, so a file without read permission counts as
    // absent and the search goes on.
    std::ifstream file(path, std::ios::binary);
    return static_cast<bool>(file);
}

// ---- the values that change the board ----

// A whole decimal number within [low, high].
bool readDecimal(const std::string &text, long long low, long long high, long long *value) {
    // An empty text needs its own check: strtoll would return 0 with end on the terminator, which
    // looks like a good number.
    if (text.empty()) return false;
    char *end = nullptr;
    // strtoll reports overflow through errno but does not clear it on success, so an old error
    // would otherwise refuse a good number. The value is written even when the result is false.
    errno = 0;
    *value = std::strtoll(text.c_str(), &end, 10);
    return *end == '\0' && errno == 0 && *value >= low && *value <= high;
}

// SLOT: a slot number, or the name of the ScanAdapter member the board answers it with.
bool readSlot(const std::string &text, std::uint32_t *slot) {
    long long number = 0;
    // A number outside the slot range is not refused here; it falls through to the name lookup,
    // and slotError explains it if that fails too.
    if (readDecimal(text, 0, MRL_ADAPTER_SLOTS - 1, &number)) return *slot = static_cast<std::uint32_t>(number), true;
    return sim::answeredSlotNamed(text, slot);
}

bool sameIgnoringCase(const std::string &a, const char *b) {
    const std::string other = b;
    // The sizes are compared first because std::equal reads as many characters from the second
    // string as the first one has.
    return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Why SLOT names no adapter slot: an operation of the interface table (which
// --fault cannot make fail), a slip of the keyboard, or no slot at all.
std::string slotError(const std::string &fault, const std::string &slot) {
    const std::string prefix = "--fault '" + fault + "': ";
    const std::string list = sim::answeredSlotList();
    // Operation names are checked before the nearest name is sought, so an exact operation name
    // gets its own explanation instead of a guess at a similar adapter slot.
    for (int operation = 0; operation < MRL_INTERFACE_SLOTS; ++operation)
        if (sameIgnoringCase(slot, operationName(operation)))
            return prefix + slot + " is an operation of the library's interface table (slot " +
                   std::to_string(operation) +
                   "), not an adapter slot: --fault makes one of the board's adapter slots fail, by number or "
                   "name: " +
                   list;
    std::vector<std::string_view> names;
    // A slot without a name is left out, so a suggestion is one of the named slots.
    for (std::uint32_t number = 0; number < MRL_ADAPTER_SLOTS; ++number)
        if (const char *name = sim::answeredSlotName(number)) names.push_back(name);
    const std::string nearest = host::nearestName(slot, names);
    return prefix + "SLOT must be an adapter slot the board answers, by number or name" +
           (nearest.empty() ? "" : " (did you mean '" + nearest + "'?)") + ": " + list;
}

bool readFault(const std::string &text, sim::SlotFault *fault, std::string *error) {
    const std::string usage = "--fault '" + text +
                              "': expected SLOT[:N]=CODE, for example MeasureClock:2=-5 or 48:2=-5";
    // The text is split at the first equals sign, then the left part at its first colon:
    // MeasureClock:2=-5 gives slot MeasureClock, call 2 and code -5.
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) return *error = usage, false;
    const std::string where = text.substr(0, equals);
    const std::size_t colon = where.find(':');
    long long call = 0, code = 0;
    if (!readSlot(where.substr(0, colon), &fault->slot)) return *error = slotError(text, where.substr(0, colon)), false;
    // Without a colon, call stays 0, a value that a written N cannot give. The upper limit lets
    // the number fit the 32-bit field it is cast to below.
    if (colon != std::string::npos && !readDecimal(where.substr(colon + 1), 1, 0xFFFFFFFFll, &call))
        return *error = "--fault '" + text + "': N must be a call number from 1 on", false;
    if (!readDecimal(text.substr(equals + 1), INT32_MIN, -1, &code))
        return *error = "--fault '" + text + "': CODE must be a negative result code", false;
    fault->call = static_cast<uint32_t>(call);
    fault->code = static_cast<int32_t>(code);
    return true;
}

}  // namespace

// Returns the usage status so that a command can print and leave in one statement. The message may
// quote text from the command line, so it passes through terminalText before it is printed.
int usageError(const std::string &message) {
    std::cerr << "morlo: " << host::terminalText(message) << "\n";
    return ExitUsage;
}

std::string defaultLibrary() {
    const std::string beside = host::defaultLibraryPath();
    if (fileExists(beside)) return beside;
    const std::string installed = executableFolder() + MORLO_INSTALLED_LIBRARY;
    if (fileExists(installed)) return installed;
    // The last resort is returned without a check, so the caller can get a path where no file
    // exists.
    return MORLO_BUILT_LIBRARY;
}

std::string defaultBoard() {
    const std::string installed = executableFolder() + MORLO_INSTALLED_BOARDS + "default.toml";
    if (fileExists(installed)) return installed;
    std::string folder = executableFolder();
    // Each round adds "../" to the path: from /a/b/ it tries /a/b/boards/default.toml, then
    // /a/b/../boards/default.toml. An empty folder skips the search, as it would start from the
    // working directory instead.
    for (int level = 0; level <= ParentFoldersSearched && !folder.empty(); ++level) {
        if (fileExists(folder + DefaultBoardName)) return folder + DefaultBoardName;
        folder += "../";
    }
    return std::string(MORLO_SOURCE_DIR) + "/" + DefaultBoardName;
}

bool applyCommandLine(const std::vector<std::string> &settings, const std::vector<std::string> &faults,
                      host::BoardFile *board, std::string *error) {
    for (const std::string &setting : settings)
        if (!host::applyPropertySetting(setting, board, error)) return false;
    for (const std::string &text : faults) {
        sim::SlotFault fault;
        if (!readFault(text, &fault, error)) return false;
        // The fault is added before the check because checkBoard judges the whole board. Checking
        // after each one lets the message name the fault that was just added.
        board->target.faults.slots.push_back(fault);
        // The board model says which slots it answers and can make fail.
        const std::vector<std::string> problems = sim::checkBoard(board->target);
        if (!problems.empty()) return *error = "--fault '" + text + "': " + problems.front(), false;
    }
    return true;
}

bool applyIrLengths(const std::string &text, host::BoardFile *board, std::string *error) {
    if (text.empty()) return true;
    std::vector<std::uint32_t> lengths;
    std::size_t at = 0;
    // The limit includes the end of the text, so a trailing comma leaves an empty last piece,
    // which readDecimal refuses. For 8,5,4 the pieces start at 0, 2 and 4, and the next start, 6,
    // ends the loop.
    while (at <= text.size()) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        long long length = 0;
        if (!readDecimal(text.substr(at, comma - at), 1, sim::MaxIrLength, &length) ||
            lengths.size() == sim::MaxDevices)
            return *error = "--ir-lengths '" + text + "': expected instruction lengths from 1 to " +
                            std::to_string(sim::MaxIrLength) +
                            " separated by commas, nearest TDO first, for example 8,5,4",
                   false;
        lengths.push_back(static_cast<std::uint32_t>(length));
        at = comma + 1;
    }
    // The board is changed only once the whole list has been read, so a bad entry leaves its
    // earlier lengths in place.
    board->irLengths = lengths;
    board->irLengthsOrigin = "--ir-lengths";
    return true;
}

bool readBoard(const CommandLine &line, host::BoardFile *board, std::string *error) {
    // Normalising folds the "../" steps that defaultBoard may have added, so messages and reports
    // show a short path. It works on the text alone and does not look at the disk.
    const std::string boardPath =
        std::filesystem::path(line.board.empty() ? defaultBoard() : line.board).lexically_normal().string();
    // The file must be read first, since the other steps change what it filled in; this is how the
    // command line overrides the file.
    return host::readBoardFile(boardPath, board, error) && applyCommandLine(line.settings, line.faults, board, error) &&
           applyIrLengths(line.irLengths, board, error);
}

}  // namespace morlo::tool
