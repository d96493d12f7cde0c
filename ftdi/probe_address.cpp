/*
 * Reads a target text into a ProbeAddress and prints one back in short form. parseProbeAddress()
 * starts from the defaults, cuts the text at the scheme, the question mark and the slash, and
 * hands the pieces to small readers that overwrite just the fields they find. A reader answers
 * false on bad input, and the parser wraps the reason in a message that quotes the whole target
 * and the accepted form. After a refusal the address may hold fields read before the error.
 */
#include "ftdi/probe_address.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace morlo::ftdi {
namespace {

constexpr const char *Form = "ftdi://[VID:PID][/INTERFACE][?serial=S&index=N&layout=VALUE,DIRECTION&adaptive=on|off]";

// A whole number of at most max, in hexadecimal when hex or when it starts 0x.
bool readNumber(const std::string &text, bool hex, unsigned long max, unsigned long *value) {
    // strtoul would skip leading blanks and accept a sign, so the first character must be a digit.
    // A letter in a decimal number passes here but fails the end check below.
    if (text.empty() || text.size() > 20 || !std::isxdigit(static_cast<unsigned char>(text[0]))) return false;
    // A lone "0x" is not a prefix and is refused later at the x. Without the prefix a leading zero
    // has no octal meaning: "010" is ten.
    const bool prefixed = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    char *end = nullptr;
    // strtoul reports overflow through errno but does not clear it on success, so an old value
    // would refuse a good number.
    errno = 0;
    *value = std::strtoul(text.c_str(), &end, hex || prefixed ? 16 : 10);
    return *end == '\0' && errno == 0 && *value <= max;
}

bool readIds(const std::string &text, ProbeAddress *address) {
    const std::size_t colon = text.find(':');
    unsigned long vendor = 0, product = 0;
    // Both halves are read before the address is touched. A second colon falls into the product
    // half and makes it fail.
    if (colon == std::string::npos || !readNumber(text.substr(0, colon), true, 0xFFFF, &vendor) ||
        !readNumber(text.substr(colon + 1), true, 0xFFFF, &product))
        return false;
    address->vendor = static_cast<uint16_t>(vendor);
    address->product = static_cast<uint16_t>(product);
    return true;
}

bool readLayout(const std::string &text, ProbeAddress *address, std::string *error) {
    const std::size_t comma = text.find(',');
    unsigned long value = 0, direction = 0;
    // Decimal is accepted too: "8,11" equals the default layout.
    if (comma == std::string::npos || !readNumber(text.substr(0, comma), false, 0xFFFF, &value) ||
        !readNumber(text.substr(comma + 1), false, 0xFFFF, &direction)) {
        *error = "layout '" + text + "': expected VALUE,DIRECTION, two 16-bit numbers such as 0x0008,0x000b";
        return false;
    }
    // 0x000b passes; 0x0003 leaves TMS undriven and 0x000f drives TDO, so both are refused.
    if ((direction & JtagOutputs) != JtagOutputs || (direction & TdoPin) != 0) {
        *error = "layout '" + text +
                 "': the direction must drive TCK, TDI and TMS (bits 0, 1 and 3) and leave TDO (bit 2) an input";
        return false;
    }
    address->layoutValue = static_cast<uint16_t>(value);
    address->layoutDirection = static_cast<uint16_t>(direction);
    return true;
}

bool readSwitch(const std::string &text, bool *value) {
    if (text == "on" || text == "1" || text == "true") return *value = true, true;
    if (text == "off" || text == "0" || text == "false") return *value = false, true;
    return false;
}

// One key=value of the query.
bool readParameter(const std::string &parameter, ProbeAddress *address, std::string *error) {
    const std::size_t equals = parameter.find('=');
    // Without an equals sign the key is the whole parameter, which the next check refuses.
    const std::string key = parameter.substr(0, equals);
    const std::string value = equals == std::string::npos ? std::string() : parameter.substr(equals + 1);
    if (equals == std::string::npos || value.empty()) {
        *error = "'" + parameter + "': expected KEY=VALUE";
        return false;
    }
    unsigned long number = 0;
    if (key == "serial") {
        address->serial = value;
    } else if (key == "index") {
        if (!readNumber(value, false, 255, &number)) {
            *error = "index '" + value + "': expected a number from 0 to 255";
            return false;
        }
        address->index = static_cast<uint32_t>(number);
    } else if (key == "layout") {
        return readLayout(value, address, error);
    } else if (key == "adaptive") {
        if (!readSwitch(value, &address->adaptive)) {
            *error = "adaptive '" + value + "': expected on or off";
            return false;
        }
    } else {
        *error = "unknown key '" + key + "' (keys: serial, index, layout, adaptive)";
        return false;
    }
    return true;
}

}  // namespace

bool parseProbeAddress(const std::string &text, ProbeAddress *address, std::string *error) {
    *address = ProbeAddress();
    const std::string scheme = FtdiScheme;
    std::string problem;
    const auto refuse = [&](const std::string &what) {
        *error = "--target '" + text + "': " + what + "; expected " + Form;
        return false;
    };
    if (text.compare(0, scheme.size(), scheme) != 0) return refuse("not an ftdi:// target");
    std::string rest = text.substr(scheme.size());
    // The query is cut off before the slash is looked for, so a slash inside a serial is not taken
    // for the interface separator.
    const std::size_t question = rest.find('?');
    const std::string query = question == std::string::npos ? std::string() : rest.substr(question + 1);
    rest = rest.substr(0, question);
    const std::size_t slash = rest.find('/');
    const std::string ids = rest.substr(0, slash);
    if (!ids.empty() && !readIds(ids, address))
        return refuse("'" + ids + "' is not VID:PID, two hexadecimal numbers such as 0403:6010");
    if (slash != std::string::npos) {
        const std::string letter = rest.substr(slash + 1);
        // Anything but a single character becomes a null character, which lies below 'A' and is
        // refused. That covers a slash with nothing after it.
        const char upper = letter.size() == 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0])))
                                              : '\0';
        if (upper < 'A' || upper > 'D') return refuse("interface '" + letter + "' is not one of A, B, C, D");
        address->interfaceLetter = upper;
    }
    if (question != std::string::npos) {
        // For "index=1&serial=X" the parts end at 7 and 16, and start then becomes 17 and stops
        // the loop. Because start may equal the size, a bare "?" or a trailing "&" yields an empty
        // parameter and is refused. A repeated key overwrites the earlier value.
        for (std::size_t start = 0; start <= query.size();) {
            const std::size_t amp = std::min(query.find('&', start), query.size());
            if (!readParameter(query.substr(start, amp - start), address, &problem)) return refuse(problem);
            start = amp + 1;
        }
    }
    return true;
}

std::string describeProbe(const ProbeAddress &address) {
    char ids[32];
    std::snprintf(ids, sizeof ids, "%04x:%04x/%c", address.vendor, address.product, address.interfaceLetter);
    std::string text = std::string(FtdiScheme) + ids;
    if (!address.serial.empty()) text += " serial " + address.serial;
    // Index 0 is left out even when the target named it, since it is also the default.
    if (address.index != 0) text += " index " + std::to_string(address.index);
    return text;
}

}  // namespace morlo::ftdi
