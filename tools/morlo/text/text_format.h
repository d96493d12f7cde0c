// How the tool writes what it found, for people and for scripts: frequencies,
// clock settings, bit counts and result codes as text, a row of the text
// report, and the JSON forms every report shares. Nothing here knows a run.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "base/clock_setting.h"

namespace morlo::tool {

// Frequency of a setting: 2^e * (1 + m/64) MHz.
double settingMHz(ClockSetting setting);
// "10.375 MHz (3,19)", "500 kHz (-1,0)", or "the clock in force (nothing programmed)".
std::string describeSetting(ClockSetting setting);
// A frequency in MHz with as many digits as it needs ("0.5", "10.375", "0.000488281").
std::string formatMHz(double mhz);
// A frequency in the unit that reads best: "10.375 MHz", "500 kHz", "488.28125 Hz".
std::string formatHz(double hz);
// "1 bit", "17 bits", "-2019 bits".
std::string bitsText(long long bits);

// "code -113: the controller did not become ready ..." for any code the run can
// meet: the library's, the board source's, the wire's and the simulated board's.
std::string describeCode(std::int32_t code);
// The meaning alone.
std::string codeMeaning(std::int32_t code);

// A row of the text report: the label padded to one column.
void row(std::ostream &out, const std::string &label, const std::string &value);

// A clock setting as JSON: {exponent, fraction, hz}, or null for no setting.
nlohmann::ordered_json settingJson(ClockSetting setting);
// An optional value in JSON: the value, or null.
template <typename Value>
nlohmann::ordered_json orNull(const std::optional<Value> &value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}
// The JSON text of a document; bytes that are not UTF-8 (a --set text, say)
// are replaced rather than refused.
std::string jsonText(const nlohmann::ordered_json &json);

}  // namespace morlo::tool
