#include "host/board_file_limits.h"

#include <filesystem>
#include <vector>

namespace morlo::host {
namespace {

std::string sizeProblem(std::uintmax_t bytes) {
    return "holds " + std::to_string(bytes) + " bytes; a board file may hold at most " +
           std::to_string(MaxBoardFileBytes) + " bytes (256 KiB)";
}

const char *kindName(std::filesystem::file_type type) {
    switch (type) {
    case std::filesystem::file_type::fifo: return "a FIFO";
    case std::filesystem::file_type::character: return "a character device";
    case std::filesystem::file_type::block: return "a block device";
    case std::filesystem::file_type::socket: return "a socket";
    default: return "not a regular file";
    }
}

// Where a quoted text that starts at text[at] ends (the index of its last
// quote, or of the last character before the line's end for a single-line
// text left open); newlines inside a multi-line text are added to *line.
std::size_t quotedEnd(std::string_view text, std::size_t at, std::size_t *line) {
    const char quote = text[at];
    const bool escapes = quote == '"';
    if (text.compare(at, 3, std::string(3, quote)) == 0) {
        for (std::size_t i = at + 3; i < text.size(); ++i) {
            if (text[i] == '\n') ++*line;
            if (escapes && text[i] == '\\') {
                if (i + 1 < text.size() && text[i + 1] == '\n') ++*line;
                ++i;
            } else if (text.compare(i, 3, std::string(3, quote)) == 0) {
                return i + 2;
            }
        }
        return text.size() - 1;
    }
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] == '\n') return i - 1;
        if (escapes && text[i] == '\\' && i + 1 < text.size() && text[i + 1] != '\n')
            ++i;
        else if (text[i] == quote)
            return i;
    }
    return text.size() - 1;
}

}  // namespace

bool checkBoardFileKind(const std::string &path, std::string *error) {
    std::error_code failure;
    const std::filesystem::file_status status = std::filesystem::status(path, failure);  // through links
    if (failure || !std::filesystem::exists(status)) {
        *error = path + ": cannot open the board file";
        return false;
    }
    if (std::filesystem::is_directory(status)) {
        *error = path + ": is a folder, not a board file";
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        *error = path + ": is " + kindName(status.type()) + ", not a board file (a board file is a regular file)";
        return false;
    }
    const std::uintmax_t bytes = std::filesystem::file_size(path, failure);
    if (failure) {
        *error = path + ": cannot read the board file";
        return false;
    }
    if (bytes > MaxBoardFileBytes) {
        *error = path + ": " + sizeProblem(bytes);
        return false;
    }
    return true;
}

// A scan of the text as TOML lays it out (quoted texts, comments, keys,
// table headers, arrays and inline tables), enough to count the parts of
// each key and the depth of each value; the parser checks the rest.
bool checkBoardFileShape(std::string_view text, const std::string &path, std::string *error) {
    if (text.size() > MaxBoardFileBytes) {
        *error = path + ": " + sizeProblem(text.size());
        return false;
    }
    std::vector<char> open;  // the arrays ('[') and inline tables ('{') around the scan
    bool inKey = true;       // where a key or a table header is written
    bool inHeader = false;
    unsigned parts = 1;  // of the key being read
    std::size_t line = 1;
    const auto fail = [&](const std::string &message) {
        *error = path + ":" + std::to_string(line) + ": " + message;
        return false;
    };
    const auto push = [&](char bracket) {
        open.push_back(bracket);
        return open.size() <= MaxValueNesting;
    };
    const std::string tooDeep = "arrays and inline tables nested more than " + std::to_string(MaxValueNesting) +
                                " deep; a board file needs at most a few levels";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            if (open.empty()) {
                inKey = true;
                inHeader = false;
                parts = 1;
            }
        } else if (c == '"' || c == '\'') {
            i = quotedEnd(text, i, &line);
        } else if (c == '#') {
            while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
        } else if (inKey && c == '.') {
            if (++parts > MaxKeyParts)
                return fail("a key of more than " + std::to_string(MaxKeyParts) +
                            " dotted parts; a board file's keys have at most a few");
        } else if (inKey && !inHeader && c == '=') {
            inKey = false;
            parts = 1;
        } else if (inKey && c == '[' && open.empty() && !inHeader) {
            inHeader = true;
            if (i + 1 < text.size() && text[i + 1] == '[') ++i;
        } else if (inHeader && c == ']') {
            inHeader = false;
            inKey = false;
        } else if (c == '[' || c == '{') {
            if (!push(c)) return fail(tooDeep);
            inKey = c == '{';
            parts = 1;
        } else if (c == ']' || c == '}') {
            if (!open.empty()) open.pop_back();
            inKey = false;
        } else if (c == ',' && !open.empty() && open.back() == '{') {
            inKey = true;
            parts = 1;
        }
    }
    return true;
}

}  // namespace morlo::host
