/*
 * Turns the facts of one run and the verdict on them into the text report and the JSON document.
 * printReport and reportJson each walk the same RunFacts, pass the chain to chain_report and the
 * verdict to verdict_text, and treat a connect's records in printConnect and addConnectJson.
 * Optional parts are tested before use, so a command fills in only what it found. A rule that
 * appears in both forms, such as when a final clock is given, has to be changed in both.
 */
#include "tools/morlo/report/report.h"

#include <cstdio>

#include "host/terminal_text.h"
#include "tools/morlo/judge/verdict_text.h"
#include "tools/morlo/report/chain_report.h"
#include "tools/morlo/text/text_format.h"

namespace morlo::tool {
namespace {

// 100.0 makes the sum floating point, so large counts neither overflow nor lose their fraction:
// 62500 of 1000000 gives "6.25 %". A whole of 0 gives "0.00 %" instead of a division by zero.
std::string percent(std::uint32_t part, std::uint32_t whole) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f %%", whole == 0 ? 0.0 : 100.0 * part / whole);
    return text;
}

std::string optionalNumber(const std::optional<std::uint32_t> &value, const char *unit) {
    return value ? std::to_string(*value) + unit : std::string("not reported");
}

// A path length as posted. After a failed measurement it is what the failing
// runs found (negative when no transition was seen), not a length to rely on.
std::string pathLength(const ConnectAccount &account, const std::optional<std::uint32_t> &length) {
    if (!length) return "not reported";
    // The record holds the length unsigned; the cast brings back the sign, so 0xFFFFFFFF reads as
    // -1.
    std::string text = bitsText(static_cast<std::int32_t>(*length));
    if (account.measurement && !account.measurement->passed) text += " (from a failed measurement)";
    return text;
}

// Serves both the tries and the path measurement, so the two have the same shape in the JSON.
// wire_hz is left out, not null, when there is no wire frequency.
nlohmann::ordered_json tryJson(const ScanTry &test) {
    nlohmann::ordered_json json = {{"try", test.number},
                                   {"phase", test.phase},
                                   {"first_of_phase", test.firstOfPhase},
                                   {"setting", settingJson(test.setting)},
                                   {"outcome", test.outcomeWord},
                                   {"outcome_text", test.outcomeText},
                                   {"passed", test.passed}};
    if (test.wireHz) json["wire_hz"] = *test.wireHz;
    return json;
}

// A path length as posted, signed: after a failed measurement it may be negative.
nlohmann::ordered_json signedLength(const std::optional<std::uint32_t> &length) {
    return length ? nlohmann::ordered_json(static_cast<std::int32_t>(*length)) : nlohmann::ordered_json(nullptr);
}

void printConnect(const RunFacts &report, const ConnectAccount &account, std::ostream &out) {
    // One line replaces all the sections when the account holds none of these. Lengths taken from
    // the configuration count as content, since they explain why no measurement is there.
    if (account.calibration.empty() && !account.scanBits && !account.measurement && account.tries.empty() &&
        !account.lengthsConfigured) {
        out << "Clock test records: none posted\n";
        return;
    }
    out << "Calibration\n";
    if (account.calibration.empty()) out << "  not run\n";
    for (const CalibrationPass &pass : account.calibration) {
        std::string line = "pass " + std::to_string(pass.pass) + "  at " +
                           (pass.setting ? describeSetting(*pass.setting) : "?") + "  expected " +
                           optionalNumber(pass.expectedHz, " Hz") + ", measured " +
                           optionalNumber(pass.measuredHz, " Hz") + ", deviation " +
                           optionalNumber(pass.deviationHz, " Hz");
        // The share is of the expected frequency and needs both numbers; with either one missing
        // the line ends at "not reported".
        if (pass.deviationHz && pass.expectedHz) line += " (" + percent(*pass.deviationHz, *pass.expectedHz) + ")";
        // off has three states: no value means the pass was not judged, and then nothing is said.
        if (pass.off) line += *pass.off ? "  OFF by a sixteenth or more" : "  within a sixteenth";
        out << "  " << line << "\n";
    }
    out << "Scan path\n";
    row(out, "scan bits", optionalNumber(account.scanBits, ""));
    if (account.lengthsConfigured) row(out, "measurement", "lengths taken from the configuration");
    if (account.measurement)
        row(out, "measurement",
            "at " + describeSetting(account.measurement->setting) + ": " + account.measurement->outcomeText);
    row(out, "instruction path", pathLength(account, account.irLength));
    row(out, "data path", pathLength(account, account.drLength));

    out << "Clock choice";
    // settingMHz gives MHz and formatHz takes Hz, hence the factor 1e6.
    if (report.window)
        out << " (target window " << formatHz(settingMHz(report.window->low) * 1e6) << " to "
            << formatHz(settingMHz(report.window->high) * 1e6) << ")";
    out << "\n";
    if (account.tries.empty()) out << "  no tries\n";
    for (const ScanTry &test : account.tries) {
        char number[16];
        std::snprintf(number, sizeof number, "%4d", test.number);
        std::string phase = test.phase;
        // The phase is brought to exactly eight characters, so a longer name is cut. The setting
        // below is only padded, never cut, because its end may carry part of the value.
        phase.resize(8, ' ');
        std::string setting = describeSetting(test.setting);
        if (setting.size() < 26) setting.resize(26, ' ');
        out << "  try " << number << "  " << phase << setting << "  " << test.outcomeText;
        if (test.wireHz) out << "  (TCK " << formatHz(*test.wireHz) << ")";
        out << "\n";
    }
    const std::optional<ClockSetting> chosen = finalClock(account);
    // A failure outranks a chosen clock: the account can hold one although a later step of the
    // connect failed. addConnectJson follows the same rule and gives null.
    if (report.result != 0)
        row(out, "final clock", "none: the connect did not finish");
    else
        row(out, "final clock", chosen ? describeSetting(*chosen) : std::string("none: no clock was chosen"));
}

// A connect's records as JSON: calibration, scan path, tries, window, final clock.
void addConnectJson(const RunFacts &report, const ConnectAccount &account, nlohmann::ordered_json *json) {
    nlohmann::ordered_json calibration = nlohmann::ordered_json::array();
    for (const CalibrationPass &pass : account.calibration)
        calibration.push_back(
            {{"pass", pass.pass},
             {"setting", pass.setting ? settingJson(*pass.setting) : nlohmann::ordered_json(nullptr)},
             {"expected_hz", orNull(pass.expectedHz)},
             {"measured_hz", orNull(pass.measuredHz)},
             {"deviation_hz", orNull(pass.deviationHz)},
             {"outcome", pass.off ? (*pass.off ? "off" : "within") : nlohmann::ordered_json(nullptr)},
             {"outcome_text", pass.off ? (*pass.off ? "off by a sixteenth or more" : "within a sixteenth")
                                       : nlohmann::ordered_json(nullptr)}});
    (*json)["calibration"] = calibration;
    (*json)["scan_bits"] = orNull(account.scanBits);
    (*json)["lengths_configured"] = account.lengthsConfigured;
    (*json)["path_measurement"] = account.measurement ? tryJson(*account.measurement) : nlohmann::ordered_json(nullptr);
    (*json)["instruction_path_bits"] = signedLength(account.irLength);
    (*json)["data_path_bits"] = signedLength(account.drLength);
    (*json)["tries"] = nlohmann::ordered_json::array();
    for (const ScanTry &test : account.tries) (*json)["tries"].push_back(tryJson(test));
    (*json)["window"] = report.window ? nlohmann::ordered_json{{"low", settingJson(report.window->low)},
                                                               {"high", settingJson(report.window->high)},
                                                               {"floor", settingJson(report.window->floor)}}
                                      : nlohmann::ordered_json(nullptr);
    // Read from the records, as in printConnect, so both forms name the same clock.
    const std::optional<ClockSetting> chosen = finalClock(account);
    (*json)["final_clock"] = report.result == 0 && chosen ? settingJson(*chosen) : nlohmann::ordered_json(nullptr);
    (*json)["undecoded_records"] = account.undecoded;
}

}  // namespace

// The order follows the run: what it was given, the open and each operation, what was found, the
// board afterwards, and last the result and the verdict.
void printReport(const RunFacts &report, const Verdict &verdict, std::ostream &out) {
    out << "morlo " << commandName(report.command) << "\n";
    if (!report.boardPath.empty()) row(out, "board", report.boardPath);
    // The description is of the board file's simulated board, which a run
    // that reached no target did not touch.
    if (!report.boardDescription.empty() && report.wire.reached) row(out, "description", report.boardDescription);
    if (!report.wire.name.empty()) row(out, "target", report.wire.name);
    row(out, "library", report.libraryPath);
    if (report.openCode) row(out, "open", describeCode(*report.openCode));
    for (const SlotResult &slot : report.slots)
        row(out, "slot " + std::to_string(slot.slot) + " " + slot.operation, describeCode(slot.code));
    if (report.chain) printChain(*report.chain, out);
    if (report.connect) printConnect(report, *report.connect, out);
    for (const BoardSnapshot &snapshot : report.board) {
        out << "Board after " << snapshot.stage << "\n";
        // A fact's own text wins. Otherwise a string is taken out with get, because dump would
        // print it in quotes, and any other value is printed as its JSON text. The unit follows
        // whichever form was used.
        for (const BoardFact &fact : snapshot.facts)
            row(out, fact.label,
                (!fact.text.empty()       ? fact.text
                 : fact.value.is_string() ? fact.value.get<std::string>()
                                          : fact.value.dump()) +
                    (fact.unit.empty() ? "" : " " + fact.unit));
    }
    // Notes can quote a property's text as the user gave it, so they pass through
    // host::terminalText on the way to the terminal. The JSON carries them as they are.
    for (const std::string &note : report.notes) out << "note: " << host::terminalText(note) << "\n";
    out << "Result: " << describeCode(report.result) << "\n";
    printVerdict(verdict, out);
}

// Here absence has two forms. "target", "open", "chain" and a connect's keys are left out when the
// run has nothing for them, while "board" is null without a path and the lists stay empty. A
// script has to test for the first group before reading it.
nlohmann::ordered_json reportJson(const RunFacts &report, const Verdict &verdict) {
    nlohmann::ordered_json json;
    json["schema_version"] = ReportSchemaVersion;
    json["command"] = commandName(report.command);
    json["board"] = report.boardPath.empty() ? nlohmann::ordered_json(nullptr)
                                             : nlohmann::ordered_json(report.boardPath);
    json["description"] = report.boardDescription;
    if (!report.wire.name.empty()) json["target"] = report.wire.name;
    json["library"] = report.libraryPath;
    if (report.openCode) json["open"] = {{"code", *report.openCode}, {"meaning", codeMeaning(*report.openCode)}};
    json["slots"] = nlohmann::ordered_json::array();
    for (const SlotResult &slot : report.slots)
        json["slots"].push_back({{"slot", slot.slot},
                                 {"operation", slot.operation},
                                 {"code", slot.code},
                                 {"meaning", codeMeaning(slot.code)}});
    if (report.chain) json["chain"] = chainJson(*report.chain);
    if (report.connect) addConnectJson(report, *report.connect, &json);
    // Starts as an object so that a run without snapshots gives {} and not null. Stages are its
    // keys, so a second snapshot of the same stage would replace the first.
    nlohmann::ordered_json board = nlohmann::ordered_json::object();
    for (const BoardSnapshot &snapshot : report.board) {
        nlohmann::ordered_json facts = nlohmann::ordered_json::object();
        // Only the raw value goes in under the fact's key; label, unit and text form belong to the
        // printed report.
        for (const BoardFact &fact : snapshot.facts) facts[fact.key] = fact.value;
        board[snapshot.stage] = facts;
    }
    json["board_after"] = board;
    json["notes"] = report.notes;
    json["result"] = {{"code", report.result}, {"meaning", codeMeaning(report.result)}};
    json["verdict"] = verdictJson(verdict);
    return json;
}

}  // namespace morlo::tool
