// The clock test records a connect run posts on record channel 2, decoded
// into what they say: calibration passes, the scan bits, the path lengths and
// every try of the data test at a clock setting.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/clock_setting.h"

namespace morlo::tool {

// One posted pair: a tag and its value.
struct ClockRecord {
    std::uint32_t tag = 0;
    std::uint32_t value = 0;
};

struct CalibrationPass {
    int pass = 0;                         // 1 or 2
    std::optional<ClockSetting> setting;  // from the status record
    std::optional<bool> off;              // measured a sixteenth or more off
    std::optional<std::uint32_t> expectedHz, measuredHz, deviationHz;
};

// Outcomes of a data test that name a constant path.
constexpr unsigned ScanOutcomeInstructionConstant = 10, ScanOutcomeDataConstant = 11;

// One data test at a clock setting (or a step that skipped it).
struct ScanTry {
    int number = 0;     // 1-based among the tries of the clock choice
    std::string phase;  // "climb", "bisect", "retreat", "plain", "fixed", "measure"
    bool firstOfPhase = false;
    ClockSetting setting = NoClockSetting;
    unsigned outcome = 0;  // the record's outcome field; 0 for a skipped test
    bool skipped = false;  // a status record: the test was not run
    bool passed = false;
    std::string outcomeWord;  // fixed: "pass", "data_mismatch", "failed", "scan_error",
                              // "instruction_path_constant", "data_path_constant", "skipped"
    std::string outcomeText;
};

struct ConnectAccount {
    std::vector<CalibrationPass> calibration;
    std::optional<std::uint32_t> scanBits;
    std::optional<ScanTry> measurement;  // the path-length measurement
    bool lengthsConfigured = false;      // lengths taken from the configuration
    std::optional<std::uint32_t> irLength, drLength;
    std::vector<ScanTry> tries;          // the clock choice: search, plain or fixed branch
    std::vector<std::string> undecoded;  // records outside the vocabulary, as "tag 0x... value 0x..."
};

ConnectAccount decodeClockRecords(const std::vector<ClockRecord> &records);

// The setting that was left in force: the last try's, when the choice was made.
std::optional<ClockSetting> finalClock(const ConnectAccount &account);

// Frequency of a setting: 2^e * (1 + m/64) MHz.
double settingMHz(ClockSetting setting);
// Whether the clock choice was a search (climb, bisect, retreat tries).
bool searched(const ConnectAccount &account);

// "10.375 MHz (3,19)", "500 kHz (-1,0)", or "the clock in force (nothing programmed)".
std::string describeSetting(ClockSetting setting);
// A frequency in MHz with as many digits as it needs ("0.5", "10.375", "0.000488281").
std::string formatMHz(double mhz);
// "1 bit", "17 bits", "-2019 bits".
std::string bitsText(long long bits);
// A frequency in the unit that reads best: "10.375 MHz", "500 kHz", "488.28125 Hz".
std::string formatHz(double hz);

}  // namespace morlo::tool
