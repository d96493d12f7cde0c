/*
 * Turns arbitrary bytes into text that a terminal shows without acting on control characters.
 * terminalText copies printable ASCII and well-formed UTF-8 above U+009F, and writes control
 * characters and malformed bytes as visible escapes. sequenceLength decides what is well formed. A
 * backslash in the input passes unchanged, so the result is meant for showing, not for reading
 * back.
 */
#include "host/terminal_text.h"

#include <cstdint>
#include <cstdio>

namespace morlo::host {
namespace {

std::string escaped(const char *format, unsigned value) {
    // Room for the longest escape, a backslash, u and four digits, plus the terminating null: 7 of
    // 8 bytes. Callers pass at most 0x9F.
    char text[8];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The length of the well-formed UTF-8 sequence of two to four bytes at
// text[at], 0 when there is none (overlong forms, surrogates and values above
// U+10FFFF are not well formed).
std::size_t sequenceLength(std::string_view text, std::size_t at, uint32_t *codePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(at);
    std::size_t length = 0;
    uint32_t value = 0, lowest = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, value = lead & 0x1Fu, lowest = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, value = lead & 0x0Fu, lowest = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, value = lead & 0x07u, lowest = 0x10000;
    else
        return 0;
    // Checked before the loop, so that a sequence cut off by the end of the text is not read past
    // it.
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0u) != 0x80u) return 0;
        value = value << 6 | (byte(at + i) & 0x3Fu);
    }
    // The lead byte alone does not settle this: E0 80 80 has a valid lead but decodes to 0, below
    // 0x800, and is refused as overlong.
    if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *codePoint = value;
    return length;
}

}  // namespace

std::string terminalText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            shown += static_cast<char>(c);
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c < 0x80) {
            shown += escaped("\\x%02x", c);
        } else {
            uint32_t codePoint = 0;
            const std::size_t length = sequenceLength(text, i, &codePoint);
            if (length == 0) {
                // Only this one byte is consumed; the next is examined afresh and may begin a good
                // sequence.
                shown += escaped("\\x%02x", c);
            } else if (codePoint <= 0x9F) {
                shown += escaped("\\u%04x", codePoint);
                i += length - 1;
            } else {
                shown.append(text.substr(i, length));
                i += length - 1;
            }
        }
    }
    return shown;
}

}  // namespace morlo::host
