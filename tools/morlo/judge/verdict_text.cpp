#include "tools/morlo/judge/verdict_text.h"

#include "tools/morlo/text/text_format.h"

namespace morlo::tool {
namespace {

std::string settingOrNone(const std::optional<ClockSetting> &setting, const char *none) {
    return setting ? describeSetting(*setting) : std::string(none);
}

}  // namespace

const char *soundnessWord(Soundness soundness) {
    switch (soundness) {
    case Soundness::Sound: return "sound";
    case Soundness::LibraryFailure: return "library_failure";
    case Soundness::NotSound: return "not_sound";
    }
    return "not_sound";
}

std::string verdictHeadline(const Verdict &verdict) {
    if (verdict.soundness == Soundness::Sound)
        return verdict.clock && verdict.clock->chosen ? "sound at " + describeSetting(*verdict.clock->chosen)
                                                      : std::string("sound");
    const std::string first = verdict.problems.empty() ? std::string() : ": " + verdict.problems.front().text;
    return (verdict.soundness == Soundness::LibraryFailure ? "library failure" : "not sound") + first;
}

void printVerdict(const Verdict &verdict, std::ostream &out) {
    out << "Verdict: ";
    switch (verdict.soundness) {
    case Soundness::Sound: out << "sound"; break;
    case Soundness::LibraryFailure: out << "LIBRARY FAILURE"; break;
    case Soundness::NotSound: out << "NOT SOUND"; break;
    }
    out << " (exit status " << exitStatus(verdict) << ")\n";
    if (const std::optional<ClockVerdict> &clock = verdict.clock) {
        if (clock->fastestPass || clock->lowestFailure) {
            row(out, "fastest pass", settingOrNone(clock->fastestPass, "none"));
            row(out, "lowest failure", settingOrNone(clock->lowestFailure, "none"));
        }
        if (clock->chosen) {
            row(out, "chosen clock", describeSetting(*clock->chosen));
            row(out, "chosen by", clock->ruleText);
        } else {
            row(out, "chosen clock", clock->ruleText);
        }
    }
    for (const Problem &problem : verdict.problems) {
        row(out, "problem", problem.text);
        for (const std::string &line : problem.diagnosis) row(out, "", "- " + line);
    }
}

nlohmann::ordered_json verdictJson(const Verdict &verdict) {
    nlohmann::ordered_json json;
    json["status"] = soundnessWord(verdict.soundness);
    json["exit_status"] = exitStatus(verdict);
    json["headline"] = verdictHeadline(verdict);
    if (verdict.clock) {
        const auto setting = [](const std::optional<ClockSetting> &value) {
            return value ? settingJson(*value) : nlohmann::ordered_json(nullptr);
        };
        json["clock"] = {{"fastest_pass", setting(verdict.clock->fastestPass)},
                         {"lowest_failure", setting(verdict.clock->lowestFailure)},
                         {"chosen", setting(verdict.clock->chosen)},
                         {"rule", verdict.clock->rule},
                         {"rule_text", verdict.clock->ruleText}};
    } else {
        json["clock"] = nullptr;
    }
    json["problems"] = nlohmann::ordered_json::array();
    for (const Problem &problem : verdict.problems)
        json["problems"].push_back({{"kind", problem.kind}, {"text", problem.text}, {"diagnosis", problem.diagnosis}});
    return json;
}

}  // namespace morlo::tool
