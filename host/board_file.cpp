/*
 * Turns the TOML text of a board file into a BoardFile, or into one message saying what was wrong.
 * The path runs from a check on the file itself, through a read of bounded size and a check of the
 * text's shape, to the parser and then to one reader per top-level table. Each step returns false
 * as soon as it fails, having set the message, and its caller passes that straight up. Overrides
 * from the command line go into the same property map afterwards, under the same name check.
 */
#include "host/board_file.h"

#include <fstream>
#include <string_view>

#include "host/board_file_limits.h"
#include "host/board_target.h"
#include "host/nearest_name.h"
#include "host/property_vocabulary.h"

namespace morlo::host {
namespace {

bool isLibraryProperty(const std::string &name) { return findProperty(name) != nullptr; }

// Shared by the [properties] reader and the --set path, so both refuse an unknown name in the same
// words.
std::string unknownProperty(const std::string &name) {
    return "unknown property '" + name + "'" + didYouMean(name, propertyNames()) + " (morlo properties lists them all)";
}

// The text a property value stands for; false with a message for values a
// text cannot be made from without guessing (floats lose their spelling).
bool valueText(const toml::node &value, std::string *text, std::string *problem) {
    if (const auto *s = value.as_string()) {
        *text = s->get();
        return true;
    }
    // The number is rewritten in decimal, so the spelling in the file is lost: a TOML 0x10 reaches
    // the library as the text "16".
    if (const auto *i = value.as_integer()) {
        *text = std::to_string(i->get());
        return true;
    }
    if (const auto *b = value.as_boolean()) {
        *text = b->get() ? "true" : "false";
        return true;
    }
    if (value.is_floating_point()) {
        *problem =
            "is a floating-point number; write it as a quoted text (\"10.375\") so the library reads "
            "exactly what you wrote";
        return false;
    }
    *problem = "must be a text, an integer or a boolean";
    return false;
}

// [properties] entries; nested tables (from dotted keys such as
// KOVIT.TCLK_PROGRAM = "...") join their names with dots.
bool readProperties(const toml::table &table, const std::string &prefix, BoardFile *board, std::string *error) {
    for (const auto &[key, value] : table) {
        const std::string name = prefix + std::string(key.str());
        // This comes before the name check because a group such as KOVIT is only the first part of
        // a name. The key KOVIT holding TCLK_PROGRAM recurses with the prefix "KOVIT." and gives
        // KOVIT.TCLK_PROGRAM, the same name that the single quoted key gives.
        if (const auto *nested = value.as_table()) {
            if (!readProperties(*nested, name + ".", board, error)) return false;
            continue;
        }
        if (!isLibraryProperty(name)) {
            *error = atLine(board->path, key.source(), unknownProperty(name));
            return false;
        }
        std::string text, problem;
        if (!valueText(value, &text, &problem)) {
            *error = atLine(board->path, value.source(), "property '" + name + "' " + problem);
            return false;
        }
        // The origin is the line of the key, not of the value. BoardPropertySource quotes it when
        // a later typed read of this text fails.
        board->properties[name] = PropertyValue{text, board->path + ":" + std::to_string(key.source().begin.line)};
    }
    return true;
}

// [chain]: what the chain is expected to hold, checked against what it shows.
bool readChainTable(const toml::table &table, BoardFile *board, std::string *error) {
    for (const auto &[key, value] : table) {
        const std::string name(key.str());
        if (name != "ir_lengths") {
            *error = atLine(
                board->path, key.source(),
                "unknown chain key '" + name + "'" + didYouMean(name, {"ir_lengths"}) + " ([chain] has ir_lengths)");
            return false;
        }
        const std::string usage = "chain key 'ir_lengths' must be an array of instruction lengths from 1 to " +
                                  std::to_string(sim::MaxIrLength) + ", nearest TDO first, for example [8, 5, 4]";
        const auto *lengths = value.as_array();
        if (lengths == nullptr || lengths->empty() || lengths->size() > sim::MaxDevices) {
            *error = atLine(board->path, value.source(), usage);
            return false;
        }
        for (const toml::node &length : *lengths) {
            const auto *integer = length.as_integer();
            // The range is checked on the parser's integer before the cast below; a -1 cast first
            // would become 4294967295.
            if (integer == nullptr || integer->get() < 1 || integer->get() > sim::MaxIrLength) {
                *error = atLine(board->path, length.source(), usage);
                return false;
            }
            board->irLengths.push_back(static_cast<uint32_t>(integer->get()));
        }
        board->irLengthsOrigin = board->path + ":" + std::to_string(key.source().begin.line);
    }
    return true;
}

}  // namespace

// The board is reset first, so nothing from an earlier read survives, and path must therefore not
// refer to board->path. After a false return the board may hold the part read so far and should
// not be used.
bool parseBoardFile(std::string_view text, const std::string &path, BoardFile *board, std::string *error) {
    *board = BoardFile{};
    board->path = path;
    if (!checkBoardFileShape(text, path, error)) return false;
    toml::table document;
    try {
        document = toml::parse(text, std::string_view(path));
    } catch (const toml::parse_error &failure) {
        *error = atLine(path, failure.source(), std::string(failure.description()));
        return false;
    }
    // The table readers are chosen only when the value really is a table. Something like target =
    // 3 falls through to the branch that asks for a table, instead of being reported as an unknown
    // key.
    for (const auto &[key, value] : document) {
        const std::string name(key.str());
        if (name == "description") {
            if (!value.is_string()) {
                *error = atLine(path, value.source(), "'description' must be a text");
                return false;
            }
            board->description = value.as_string()->get();
        } else if (name == "properties" && value.is_table()) {
            // Set before any entry is read, so an empty [properties] table still means that the
            // node exists, only without properties.
            board->hasProperties = true;
            if (!readProperties(*value.as_table(), "", board, error)) return false;
        } else if (name == "target" && value.is_table()) {
            if (!readBoardTarget(*value.as_table(), path, &board->target, &board->deviceType, error)) return false;
        } else if (name == "chain" && value.is_table()) {
            if (!readChainTable(*value.as_table(), board, error)) return false;
        } else if (name == "properties" || name == "target" || name == "chain") {
            *error = atLine(path, value.source(), "'" + name + "' must be a table ([" + name + "])");
            return false;
        } else {
            *error = atLine(path, key.source(),
                            "unknown key '" + name + "'" +
                                didYouMean(name, {"description", "properties", "target", "chain"}) +
                                " (a board file has description, [properties], [target] and [chain])");
            return false;
        }
    }
    return true;
}

bool readBoardFile(const std::string &path, BoardFile *board, std::string *error) {
    // Must come before the open: opening a FIFO for reading could block until something writes to
    // it.
    if (!checkBoardFileKind(path, error)) return false;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *error = path + ": cannot open the board file";
        return false;
    }
    // One byte more than the limit, so that a file that grew since it was
    // checked is refused by the shape check rather than read to its end.
    std::string text(MaxBoardFileBytes + 1, '\0');
    // A file shorter than the buffer ends the read with the end-of-file and fail bits set, which
    // is the normal case, so only bad() counts as an error. For a file of 900 bytes the buffer
    // holds 262145, gcount() is 900 and the text is cut to 900.
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (file.bad()) {
        *error = path + ": cannot read the board file";
        return false;
    }
    text.resize(static_cast<std::size_t>(file.gcount()));
    return parseBoardFile(text, path, board, error);
}

// Call this after the board file is read, since parsing resets the board and would drop the
// override.
bool applyPropertySetting(const std::string &assignment, BoardFile *board, std::string *error) {
    // Only the first '=' separates, so NAME=a=b sets the text "a=b". A setting that starts with
    // '=' has no name and is refused.
    const std::size_t equals = assignment.find('=');
    if (equals == std::string::npos || equals == 0) {
        *error = "--set '" + assignment + "': expected NAME=TEXT";
        return false;
    }
    const std::string name = assignment.substr(0, equals);
    if (!isLibraryProperty(name)) {
        *error = "--set '" + assignment + "': " + unknownProperty(name);
        return false;
    }
    board->hasProperties = true;
    // Replaces a value from the file, origin included, so later messages point to --set.
    board->properties[name] = PropertyValue{assignment.substr(equals + 1), "--set"};
    return true;
}

}  // namespace morlo::host
