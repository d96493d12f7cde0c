/*
 * Turns a byte into readable text for error messages.
 */
#include "remote/bitbang_protocol.h"

#include <cstdio>

namespace morlo::remote {

std::string describeByte(uint8_t byte) {
    char text[16];
    // Space (0x20) and DEL (0x7F) fall outside, so they show as hex alone.
    if (byte >= 0x21 && byte < 0x7F)
        std::snprintf(text, sizeof text, "0x%02X '%c'", byte, byte);
    else
        std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

}  // namespace morlo::remote
