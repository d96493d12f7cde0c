// What one run of the tool found, as text for people and as JSON for scripts.
// Both forms are printed from the same Report, so they never disagree.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/morlo/clock_records.h"
#include "tools/morlo/clock_window.h"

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
};

// The board's facts after one stage of the run ("up", "down", or "run").
struct BoardSnapshot {
    std::string stage;
    std::vector<BoardFact> facts;
};

struct Report {
    std::string command;  // "connect", "clock", "dot7 up", ...
    std::string boardPath;
    std::string boardDescription;
    std::string libraryPath;
    std::optional<std::int32_t> openCode;  // the handle's open
    std::vector<SlotResult> slots;
    std::optional<ConnectAccount> connect;  // the decoded clock test records of a connect
    std::optional<ClockWindow> window;
    std::vector<BoardSnapshot> board;
    std::int32_t result = 0;  // the first failure, or 0
    std::vector<std::string> notes;
};

// "code -113: the controller did not become ready ..." for any code the run can
// meet: the library's, the board source's and the simulated board's.
std::string describeCode(std::int32_t code);
// The meaning alone.
std::string codeMeaning(std::int32_t code);

// The value of a board fact in the last snapshot, or null.
const nlohmann::ordered_json *lastFact(const Report &report, const std::string &key);

void printReport(const Report &report, std::ostream &out);
// The JSON text of a document; bytes that are not UTF-8 (a --set text, say)
// are replaced rather than refused.
std::string jsonText(const nlohmann::ordered_json &json);
nlohmann::ordered_json reportJson(const Report &report);

}  // namespace morlo::tool
