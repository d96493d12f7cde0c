#include "standin_config.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace morlo::ftdisim {
namespace {

bool parseCount(const char *text, uint64_t *value) {
    char *end = nullptr;
    // strtoull itself would skip leading blanks and accept a sign, turning "-1" into a huge count;
    // insisting on a digit first rules out both, and empty text too.
    if (text[0] < '0' || text[0] > '9') return false;
    *value = std::strtoull(text, &end, 10);
    return *end == '\0';
}

bool parseFlag(const char *text, bool *value) {
    const std::string word = text;
    // Empty text counts as 0, so a variable set to nothing switches the flag off.
    if (word == "1" || word == "0" || word.empty()) {
        *value = word == "1";
        return true;
    }
    return false;
}

bool parseHex16(const std::string &text, uint16_t *value) {
    // Four hex digits fill 16 bits; longer text is refused rather than cut down by the cast below.
    if (text.empty() || text.size() > 4) return false;
    char *end = nullptr;
    const unsigned long parsed = std::strtoul(text.c_str(), &end, 16);
    *value = static_cast<uint16_t>(parsed);
    return *end == '\0';
}

// KIND[@VVVV:PPPP][#SERIAL]
bool parseChip(const std::string &entry, std::size_t position, ChipIdentity *chip) {
    std::string rest = entry;
    // Pads to four digits: position 12 gives SIM0012. The min keeps the unsigned subtraction from
    // wrapping at five digits or more, so 12345 gives SIM12345.
    std::string serial = "SIM" + std::string(4 - std::min<std::size_t>(4, std::to_string(position).size()), '0') +
                         std::to_string(position);
    // The serial is cut off before '@' is sought, so it may itself contain '@' or ':'.
    if (const std::size_t hash = rest.find('#'); hash != std::string::npos) {
        serial = rest.substr(hash + 1);
        rest.resize(hash);
    }
    std::string ids;
    if (const std::size_t at = rest.find('@'); at != std::string::npos) {
        ids = rest.substr(at + 1);
        rest.resize(at);
    }
    if (rest == "ft2232h")
        *chip = factoryIdentity(ChipKind::Ft2232h, serial);
    else if (rest == "ft4232h")
        *chip = factoryIdentity(ChipKind::Ft4232h, serial);
    else if (rest == "ft232h")
        *chip = factoryIdentity(ChipKind::Ft232h, serial);
    else
        return false;
    if (ids.empty()) return true;
    const std::size_t colon = ids.find(':');
    return colon != std::string::npos && parseHex16(ids.substr(0, colon), &chip->vendorId) &&
           parseHex16(ids.substr(colon + 1), &chip->productId);
}

}  // namespace

bool readStandinConfig(const char *(*lookup)(const char *), const std::string &defaultBoard, StandinConfig *config,
                       std::string *error) {
    auto wrong = [&](const char *name, const char *text, const char *expected) {
        *error = std::string(name) + "=\"" + text + "\": expected " + expected;
        return false;
    };
    const char *board = lookup("MORLO_FTDI_SIM_BOARD");
    config->boardPath = board != nullptr && board[0] != '\0' ? board : defaultBoard;
    if (const char *capture = lookup("MORLO_FTDI_SIM_CAPTURE")) config->capturePath = capture;
    if (const char *stats = lookup("MORLO_FTDI_SIM_STATS")) config->statsPath = stats;

    const char *chips = lookup("MORLO_FTDI_SIM_CHIPS");
    std::stringstream list(chips != nullptr && chips[0] != '\0' ? chips : "ft2232h");
    std::string entry;
    while (std::getline(list, entry, ',')) {
        ChipIdentity chip;
        // Positions count from 1 and come from the list's size, so config->chips must be empty on
        // entry. The built-in default parses, so chips is not null when this fails.
        if (!parseChip(entry, config->chips.size() + 1, &chip))
            return wrong("MORLO_FTDI_SIM_CHIPS", chips,
                         "KIND[@VVVV:PPPP][#SERIAL],... with KIND ft2232h, ft4232h or ft232h");
        config->chips.push_back(chip);
    }
    if (config->chips.empty()) return wrong("MORLO_FTDI_SIM_CHIPS", chips, "at least one chip");

    struct Count {
        const char *name;
        uint64_t *value;
    };
    for (const Count &count : {Count{"MORLO_FTDI_SIM_UNPLUG_AFTER", &config->unplugAfter},
                               Count{"MORLO_FTDI_SIM_SHORT_READ", &config->shortReadAt},
                               Count{"MORLO_FTDI_SIM_STRAY_BYTE", &config->strayByteAt}}) {
        const char *text = lookup(count.name);
        // Unset or empty leaves the field's existing value, 0 in a fresh config.
        if (text != nullptr && text[0] != '\0' && !parseCount(text, count.value))
            return wrong(count.name, text, "a count of transfers");
    }
    struct Flag {
        const char *name;
        bool *value;
    };
    for (const Flag &flag :
         {Flag{"MORLO_FTDI_SIM_BUSY", &config->busy}, Flag{"MORLO_FTDI_SIM_DENY", &config->denyOpen}}) {
        const char *text = lookup(flag.name);
        if (text != nullptr && !parseFlag(text, flag.value)) return wrong(flag.name, text, "0 or 1");
    }
    return true;
}

}  // namespace morlo::ftdisim
