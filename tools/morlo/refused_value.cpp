/*
 * Adds notes to a report whose open was refused, saying which board property is to blame. The
 * return code narrows the given properties to those whose vocabulary entry has that refusal code.
 * When this leaves doubt, the open is run again without each candidate in turn, and a changed
 * result points at the property left out.
 */
#include "tools/morlo/refused_value.h"

#include <vector>

#include "host/property_vocabulary.h"
#include "morlo/result_codes.h"
#include "tools/morlo/session.h"
#include "tools/morlo/vocabulary_text.h"

namespace morlo::tool {
namespace {

std::string acceptsNote(const host::PropertyEntry &entry) {
    return std::string(entry.name) + " accepts " + acceptedValues(entry) + " (morlo properties " + entry.name + ")";
}

std::string refusedNote(const host::PropertyEntry &entry, const host::PropertyValue &value) {
    return std::string(entry.name) + " = '" + value.text + "' (" + value.origin + ") is not acceptable; " +
           acceptsNote(entry);
}

// The open's result with the board's properties less one.
std::int32_t openWithout(const host::LoadedLibrary &library, const host::BoardFile &board, const std::string &name) {
    // The property is erased from a copy, since the caller still reads its text and origin from
    // the full board.
    host::BoardFile reduced = board;
    reduced.properties.erase(name);
    Report report;
    std::vector<ClockRecord> records;
    runOnBoard(library, reduced, {{"open", {}}}, false, &report, &records);
    return report.openCode.value_or(report.result);
}

}  // namespace

void explainRefusedValue(const host::LoadedLibrary &library, const host::BoardFile &board, Report *report) {
    // Nothing to explain when no open was called or it returned 0.
    if (!report->openCode || *report->openCode == 0) return;
    const std::int32_t code = *report->openCode;
    // The properties given that can be refused with this code.
    std::vector<const host::PropertyEntry *> candidates;
    for (const auto &[name, value] : board.properties) {
        const host::PropertyEntry *entry = host::findProperty(name);
        if (entry != nullptr && entry->refusal == code) candidates.push_back(entry);
    }
    if (candidates.empty()) return;
    // A code of one property: the report already shows its value.
    if (code != MRL_BAD_VALUE && candidates.size() == 1) {
        report->notes.push_back(acceptsNote(*candidates.front()));
        return;
    }
    // With two bad values of the same code, leaving out either one still gives that code, so no
    // candidate is named here. The fallback below then lists them all as possible causes.
    bool named = false;
    for (const host::PropertyEntry *entry : candidates) {
        if (openWithout(library, board, entry->name) == code) continue;
        report->notes.push_back(refusedNote(*entry, board.properties.at(entry->name)));
        named = true;
    }
    if (!named)
        for (const host::PropertyEntry *entry : candidates)
            report->notes.push_back("one of the properties refused with code " + std::to_string(code) + ": " +
                                    refusedNote(*entry, board.properties.at(entry->name)));
}

}  // namespace morlo::tool
