/*
 * Renders a finished Verdict in three forms: a one-line headline, a block of text rows and a JSON
 * object. They only read the verdict and judge nothing anew; exitStatus decides whether the
 * headline speaks of the clock or of the first problem, and whether the block shows its word in
 * capitals. The JSON reuses the headline and adds the fixed keys for scripts. The clock's rule
 * string steers the wording, so a renamed rule in the judge must be followed here.
 */
#include "tools/morlo/judge/verdict_text.h"

#include <cctype>

#include "tools/morlo/text/text_format.h"

namespace morlo::tool {
namespace {

// The words as people read them; the text report writes those of a run that
// did not hold in capitals.
struct WordText {
    VerdictWord word;
    const char *text;
};
// Wording for people, kept apart from the keys in verdict.cpp so that it can change without
// breaking scripts.
constexpr WordText WordTexts[] = {
    {VerdictWord::Sound, "sound"},
    {VerdictWord::NotSound, "not sound"},
    {VerdictWord::ChainRead, "chain read"},
    {VerdictWord::ChainAmbiguous, "chain read, instruction lengths ambiguous"},
    {VerdictWord::ChainNotRead, "chain not read"},
    {VerdictWord::ChainDisagrees, "chain read, not as stated"},
    {VerdictWord::ConfigurationValid, "configuration valid"},
    {VerdictWord::BoardUnfit, "board does not fit"},
    {VerdictWord::ClockProgrammed, "clock programmed"},
    {VerdictWord::NothingProgrammed, "nothing programmed"},
    {VerdictWord::BroughtUp, "brought up"},
    {VerdictWord::BroughtDown, "brought down"},
    {VerdictWord::NothingBroughtUp, "nothing brought up"},
    {VerdictWord::ConfigurationRefused, "configuration refused"},
    {VerdictWord::TargetUnreachable, "target unreachable"},
    {VerdictWord::WireBroken, "wire broken"},
    {VerdictWord::AdapterFailure, "adapter failure"},
    {VerdictWord::LibraryFailure, "library failure"},
    {VerdictWord::Interrupted, "interrupted"},
};

std::string wordText(VerdictWord word) {
    for (const WordText &text : WordTexts)
        if (text.word == word) return text.text;
    // A word missing from the table shows its script key instead, so "chain_read" would appear
    // with its underscore.
    return verdictKey(word);
}

std::string shouted(std::string text) {
    // The cast to unsigned char is required: toupper is undefined for negative values other than
    // EOF, which a plain char can hold.
    for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A setting, with the TCK a wire with a clock of its own set for it.
std::string settingOrNone(const std::optional<ClockSetting> &setting, const std::optional<double> &wireHz,
                          const char *none) {
    if (!setting) return none;
    return describeSetting(*setting) + (wireHz ? " programmed, TCK " + formatHz(*wireHz) + " on the wire" : "");
}

// Both branches name the JSON type because a double and nullptr have no common type for the
// conditional operator.
nlohmann::ordered_json hertzOrNull(const std::optional<double> &hz) {
    return hz ? nlohmann::ordered_json(*hz) : nlohmann::ordered_json(nullptr);
}

// Which rows appear depends on the rule and on which settings are present, so a clock without
// tries gets no empty pass and failure rows.
void printClock(const ClockVerdict &clock, std::ostream &out) {
    if (clock.rule == "not_tested") {
        // No try tested a clock, so the same explanation fills all three rows, and a reader
        // looking for any of them finds the reason.
        for (const char *label : {"fastest pass", "lowest failure", "chosen clock"}) row(out, label, clock.ruleText);
        return;
    }
    // One of the two is enough to print both rows: a search that never failed shows its fastest
    // pass and "none" as the lowest failure.
    if (clock.fastestPass || clock.lowestFailure) {
        row(out, "fastest pass", settingOrNone(clock.fastestPass, clock.fastestPassWireHz, "none"));
        row(out, "lowest failure", settingOrNone(clock.lowestFailure, clock.lowestFailureWireHz, "none"));
    }
    if (clock.chosen) {
        // "chosen clock" is kept for a clock that was selected; for programmed or clock_in_force
        // the row only says which clock is now set.
        row(out, clock.rule == "programmed" || clock.rule == "clock_in_force" ? "clock in force" : "chosen clock",
            settingOrNone(clock.chosen, clock.chosenWireHz, "none"));
        row(out, clock.rule == "programmed" ? "programmed" : "chosen by", clock.ruleText);
    } else {
        // Without a chosen clock, the rule's text takes the place of the setting and explains why
        // there is none.
        row(out, "chosen clock", clock.ruleText);
    }
    if (!clock.reachText.empty()) row(out, "search", clock.reachText);
}

}  // namespace

// Builds the line from the word and one detail: the clock when the exit status is ExitSound,
// otherwise the first problem. Later problems are left out, so their order in the verdict decides
// what a title says.
std::string verdictHeadline(const Verdict &verdict) {
    const std::string word = wordText(verdict.word);
    if (exitStatus(verdict) == ExitSound) {
        if (!verdict.clock) return word;
        const ClockVerdict &clock = *verdict.clock;
        // Has to come before the test for a chosen clock, which would return the bare word and
        // hide that no clock was tested.
        if (clock.rule == "not_tested") return word + " (the clock was " + clock.ruleText + ")";
        if (!clock.chosen) return word;
        if (clock.rule == "programmed") return word + ": " + describeSetting(*clock.chosen);
        if (clock.rule == "clock_in_force") return word + ": the clock in force is " + describeSetting(*clock.chosen);
        return word + " at " + describeSetting(*clock.chosen);
    }
    // Only the problem's text is used, not its diagnosis, which keeps the headline to one line.
    return verdict.problems.empty() ? word : word + ": " + verdict.problems.front().text;
}

void printVerdict(const Verdict &verdict, std::ostream &out) {
    const int status = exitStatus(verdict);
    out << "Verdict: " << (status == ExitSound ? wordText(verdict.word) : shouted(wordText(verdict.word)))
        << " (exit status " << status << ")\n";
    if (verdict.clock) printClock(*verdict.clock, out);
    for (const Problem &problem : verdict.problems) {
        row(out, "problem", problem.text);
        // The empty label puts the diagnosis lines under the problem they belong to.
        for (const std::string &line : problem.diagnosis) row(out, "", "- " + line);
    }
}

// The object is ordered, so scripts and people see the keys in the order assigned here.
nlohmann::ordered_json verdictJson(const Verdict &verdict) {
    nlohmann::ordered_json json;
    json["status"] = verdictKey(verdict.word);
    json["exit_status"] = exitStatus(verdict);
    json["headline"] = verdictHeadline(verdict);
    if (verdict.clock) {
        // An absent setting becomes null rather than a missing key, so the clock object has the
        // same keys whichever rule applied.
        const auto setting = [](const std::optional<ClockSetting> &value) {
            return value ? settingJson(*value) : nlohmann::ordered_json(nullptr);
        };
        json["clock"] = {{"fastest_pass", setting(verdict.clock->fastestPass)},
                         {"lowest_failure", setting(verdict.clock->lowestFailure)},
                         {"chosen", setting(verdict.clock->chosen)},
                         {"rule", verdict.clock->rule},
                         {"rule_text", verdict.clock->ruleText},
                         {"reach", verdict.clock->reach.empty() ? nlohmann::ordered_json(nullptr)
                                                                : nlohmann::ordered_json(verdict.clock->reach)},
                         {"reach_text", verdict.clock->reachText}};
        const ClockVerdict &clock = *verdict.clock;
        // Unlike the keys above, wire_hz is left out altogether when no wire rate is known; once
        // one is known, the other two appear as null.
        if (clock.fastestPassWireHz || clock.lowestFailureWireHz || clock.chosenWireHz)
            json["clock"]["wire_hz"] = {{"fastest_pass", hertzOrNull(clock.fastestPassWireHz)},
                                        {"lowest_failure", hertzOrNull(clock.lowestFailureWireHz)},
                                        {"chosen", hertzOrNull(clock.chosenWireHz)}};
    } else {
        json["clock"] = nullptr;
    }
    // Set explicitly because a verdict without problems must give an empty array; without this
    // line the key would be missing.
    json["problems"] = nlohmann::ordered_json::array();
    for (const Problem &problem : verdict.problems)
        json["problems"].push_back({{"kind", problem.kind}, {"text", problem.text}, {"diagnosis", problem.diagnosis}});
    return json;
}

}  // namespace morlo::tool
