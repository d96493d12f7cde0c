// What one run of the tool found, as text for people and as JSON for scripts.
// Both forms are printed from the same Report, so they never disagree. The
// JSON is a contract, described by docs/report.schema.json: its
// schema_version changes when a field changes meaning or goes away.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/morlo/chain_view.h"
#include "tools/morlo/clock_records.h"
#include "tools/morlo/clock_window.h"
#include "tools/morlo/verdict.h"

namespace morlo::tool {

// One interface-table operation called, and what it returned.
struct SlotResult {
    int slot = 0;
    std::string operation;
    std::int32_t code = 0;
};

// One fact read back from the simulated board after the run.
struct BoardFact {
    std::string key;    // JSON key
    std::string label;  // text label
    nlohmann::ordered_json value;
    std::string unit = "";  // shown after the value in the text report
    std::string text = "";  // the text report's form, when it is not the value's
};

// The board's facts after one stage of the run ("up", "down", or "run").
struct BoardSnapshot {
    std::string stage;
    std::vector<BoardFact> facts;
};

// A clock the run programmed, and the slot whose operation did it.
struct ProgrammedClock {
    int slot = 0;
    ClockSetting setting = NoClockSetting;
};

// The last bits a path gave the controller in a captured scan.
struct PathCapture {
    std::string path;  // "instruction" or "data"
    std::uint64_t bits = 0;
    std::uint64_t ones = 0;
    std::string head;  // the first bits, in the order they were shifted out, as 0 and 1
};

constexpr int ReportSchemaVersion = 1;

struct Report {
    std::string command;  // "connect", "clock", "dot7 up", ...
    std::string boardPath;
    std::string target;  // where the controller drove its chain, empty when no controller ran
    std::string boardDescription;
    std::string libraryPath;
    std::optional<std::int32_t> openCode;  // the handle's open
    std::vector<SlotResult> slots;
    std::optional<ChainView> chain;         // the tool's own view of the chain
    std::optional<ConnectAccount> connect;  // the decoded clock test records of a connect
    std::optional<ClockWindow> window;
    std::vector<BoardSnapshot> board;
    std::optional<ClockSetting> clockInForce;  // after the run
    std::vector<ProgrammedClock> programmed;   // every clock the operations programmed
    std::vector<PathCapture> captures;         // the paths that were captured, instruction first
    std::int32_t result = 0;                   // the first failure, or 0
    std::vector<std::string> notes;
    std::optional<Verdict> verdict;  // judged once the run is over
};

// "code -113: the controller did not become ready ..." for any code the run can
// meet: the library's, the board source's and the simulated board's.
std::string describeCode(std::int32_t code);
// The meaning alone.
std::string codeMeaning(std::int32_t code);

// A clock setting as JSON: {exponent, fraction, hz}, or null for no setting.
nlohmann::ordered_json settingJson(ClockSetting setting);

// The value of a board fact in the last snapshot, or null.
const nlohmann::ordered_json *lastFact(const Report &report, const std::string &key);

void printReport(const Report &report, std::ostream &out);
// A row of the text report: the label padded to one column.
void row(std::ostream &out, const std::string &label, const std::string &value);
// An optional value in JSON: the value, or null.
template <typename Value>
nlohmann::ordered_json orNull(const std::optional<Value> &value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}
// The JSON text of a document; bytes that are not UTF-8 (a --set text, say)
// are replaced rather than refused.
std::string jsonText(const nlohmann::ordered_json &json);
nlohmann::ordered_json reportJson(const Report &report);

}  // namespace morlo::tool
