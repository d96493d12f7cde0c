#include "tools/morlo/run/refused_value.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/property_vocabulary.h"
#include "morlo/result_codes.h"
#include "tools/morlo/run/session.h"
#include "tools/morlo/text/vocabulary_text.h"

namespace morlo::tool {
namespace {

// What a refused frequency text most likely meant: a blank before the unit,
// or a bare number in kHz, which the library reads as MHz.
std::string frequencyHint(const std::string &text) {
    if (text.find(' ') != std::string::npos) {
        std::string joined;
        for (char c : text)
            if (c != ' ') joined += c;
        return "write it without the blank: '" + joined + "'";
    }
    const bool plainNumber = !text.empty() && text.find_first_not_of("0123456789.") == std::string::npos;
    const double value = plainNumber ? std::strtod(text.c_str(), nullptr) : 0.0;
    if (value <= 64) return "";
    char megahertz[32];
    std::snprintf(megahertz, sizeof megahertz, "%.9g", value / 1000);
    return "a plain number is MHz, so " + text + " means " + text + " MHz: for " + text + " kHz write " + megahertz +
           "MHz";
}

RefusedValue refusedValue(const host::PropertyEntry &entry, const host::PropertyValue &value, bool certain) {
    return {entry.name,
            value.text,
            value.origin,
            std::string(entry.name) + " accepts " + acceptedValues(entry) + " (morlo properties " + entry.name + ")",
            entry.settings != nullptr ? frequencyHint(value.text) : "",
            certain};
}

// The open's result with the board's properties less one.
std::int32_t openWithout(const host::LoadedLibrary &library, const host::BoardFile &board, const std::string &name) {
    host::BoardFile reduced = board;
    reduced.properties.erase(name);
    RunFacts report;
    std::vector<ClockRecord> records;
    // An open alone touches no wire: the board file's simulated board serves.
    sim::ScanController controller(reduced.target);
    const sim::WireWatch watch;
    Progress unseen(false, "check", "opening a handle", watch);
    runOnBoard(library, reduced, controller, {{"open", {}}}, false, watch, unseen, &report, &records);
    return report.openCode.value_or(report.result);
}

}  // namespace

void explainRefusedValue(const host::LoadedLibrary &library, const host::BoardFile &board, RunFacts *report) {
    if (!report->openCode || *report->openCode == 0) return;
    const std::int32_t code = *report->openCode;
    // The properties given that can be refused with this code.
    std::vector<const host::PropertyEntry *> candidates;
    for (const auto &[name, value] : board.properties) {
        const host::PropertyEntry *entry = host::findProperty(name);
        if (entry != nullptr && entry->refusal == code) candidates.push_back(entry);
    }
    if (candidates.empty()) return;
    // A code of one property names it.
    if (code != MRL_BAD_VALUE && candidates.size() == 1) {
        report->refused.push_back(
            refusedValue(*candidates.front(), board.properties.at(candidates.front()->name), true));
        return;
    }
    // The property whose removal lets the open succeed is the one refused; a
    // removal that ends in another failure (a driver whose absence leaves no
    // controller to name, say) only points at it.
    std::vector<const host::PropertyEntry *> refused, pointedAt;
    for (const host::PropertyEntry *entry : candidates) {
        const std::int32_t without = openWithout(library, board, entry->name);
        if (without == 0)
            refused.push_back(entry);
        else if (without != code)
            pointedAt.push_back(entry);
    }
    const std::vector<const host::PropertyEntry *> &named = !refused.empty() ? refused : pointedAt;
    for (const host::PropertyEntry *entry : named)
        report->refused.push_back(refusedValue(*entry, board.properties.at(entry->name), true));
    if (named.empty())
        for (const host::PropertyEntry *entry : candidates)
            report->refused.push_back(refusedValue(*entry, board.properties.at(entry->name), false));
}

}  // namespace morlo::tool
