// The clock test records a connect run posts on record channel 2, decoded
// into what they say: calibration passes, the scan bits, the path lengths and
// every try of the data test at a clock setting. The records' kinds, steps
// and outcomes are named in the public morlo/clock_records.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/clock_setting.h"
#include "morlo/clock_records.h"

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
    // The TCK a wire with a clock of its own set for the setting (a probe's
    // divisor); none for every other wire.
    std::optional<double> wireHz;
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

// Whether the clock choice was a search (climb, bisect, retreat tries).
bool searched(const ConnectAccount &account);

}  // namespace morlo::tool
