/*
 * Formats clock settings, frequencies, result codes and table rows for the tool's text and JSON
 * output. Settings go through settingMHz, and the text and JSON forms both scale it to hertz, so
 * they show the same frequency. Result codes are looked up in one library's table after another
 * until one knows the code.
 */
#include "tools/morlo/text/text_format.h"

#include <cmath>
#include <cstdio>

#include "ftdi/ftdi_result.h"
#include "host/board_property_source.h"
#include "host/terminal_text.h"
#include "morlo/clock_records.h"
#include "morlo/result_codes.h"
#include "remote/bitbang_client.h"
#include "remote/xvc_client.h"
#include "sim/board.h"

namespace morlo::tool {
namespace {

// The first table that knows the code wins, so the order decides if two tables share one. The last
// lookup may give null, which codeMeaning turns into a general sentence.
const char *meaningOf(std::int32_t code) {
    if (const char *meaning = MRL_ResultMeaning(code)) return meaning;
    if (const char *meaning = host::boardSourceResultMeaning(code)) return meaning;
    if (const char *meaning = remote::remoteResultMeaning(code)) return meaning;
    if (const char *meaning = ftdi::ftdiResultMeaning(code)) return meaning;
    if (const char *meaning = remote::xvcResultMeaning(code)) return meaning;
    return sim::boardResultMeaning(code);
}

// Hertz as a whole number when they are one (every setting from 1 MHz / 64 up).
nlohmann::ordered_json hertz(double hz) {
    // Below 1e15 a double holds whole numbers exactly and the cast fits; infinity fails the limit
    // and stays a double.
    if (hz == std::floor(hz) && hz < 1e15) return static_cast<std::uint64_t>(hz);
    return hz;
}

}  // namespace

double settingMHz(ClockSetting setting) { return mrl_clock_setting_mhz(setting); }

std::string formatMHz(double mhz) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", mhz);
    return text;
}

std::string bitsText(long long bits) { return std::to_string(bits) + (bits == 1 || bits == -1 ? " bit" : " bits"); }

// The unit follows the size: 1500000 gives "1.5 MHz", 2500 gives "2.5 kHz" and 40 gives "40 Hz".
std::string formatHz(double hz) {
    char text[40];
    if (hz >= 1e6)
        std::snprintf(text, sizeof text, "%.9g MHz", hz / 1e6);
    else if (hz >= 1e3)
        std::snprintf(text, sizeof text, "%.9g kHz", hz / 1e3);
    else
        std::snprintf(text, sizeof text, "%.9g Hz", hz);
    return text;
}

std::string describeSetting(ClockSetting setting) {
    // This value is a marker and not a real setting, so it must be caught before it is decoded.
    if (setting == NoClockSetting) return "the clock in force (nothing programmed)";
    char pair[24];
    std::snprintf(pair, sizeof pair, " (%d,%u)", mrl_clock_setting_exponent(setting),
                  mrl_clock_setting_fraction(setting));
    return formatHz(settingMHz(setting) * 1e6) + pair;
}

std::string codeMeaning(std::int32_t code) {
    const char *meaning = meaningOf(code);
    return meaning != nullptr ? meaning : "a code of the scan controller, with no meaning known to morlo";
}

std::string describeCode(std::int32_t code) { return "code " + std::to_string(code) + ": " + codeMeaning(code); }

// Values may quote a board file or the command line: shown escaped.
void row(std::ostream &out, const std::string &label, const std::string &value) {
    // Values line up after 28 columns: a label of 10 characters gets 18 spaces, and one of 28 or
    // more gets a single space. The label itself is written unescaped.
    out << "  " << label << std::string(label.size() < 28 ? 28 - label.size() : 1, ' ') << host::terminalText(value)
        << "\n";
}

nlohmann::ordered_json settingJson(ClockSetting setting) {
    if (setting == NoClockSetting) return nullptr;
    return {{"exponent", mrl_clock_setting_exponent(setting)},
            {"fraction", mrl_clock_setting_fraction(setting)},
            {"hz", hertz(settingMHz(setting) * 1e6)}};
}

std::string jsonText(const nlohmann::ordered_json &json) {
    // Bytes that are not valid UTF-8 are replaced; the library's default handler would throw on
    // them.
    return json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace morlo::tool
