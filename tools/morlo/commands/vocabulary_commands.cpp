/*
 * Answers questions about the vocabulary of board files from built-in tables, without a library or
 * a board. Each command prints either text or, with --markdown, a whole reference document. A
 * property name that is not found ends as a usage error with a hint.
 */
#include "tools/morlo/commands/vocabulary_commands.h"

#include <cctype>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "host/nearest_name.h"
#include "host/property_vocabulary.h"
#include "tools/morlo/judge/verdict.h"
#include "tools/morlo/text/vocabulary_text.h"

namespace morlo::tool {
namespace {

std::string lowered(std::string_view text) {
    std::string low(text);
    // The cast to unsigned char matters: tolower is undefined for the negative values a plain char
    // can hold.
    for (char &c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return low;
}

// A hint for a name that is no property: the nearest name for a slip of the
// keyboard, else the names that contain it (TCLK_FREQ is part of
// KOVIT.TCLK_FREQUENCY), in any letter case.
std::string propertyHint(const std::string &word) {
    const std::vector<std::string_view> names = host::propertyNames();
    const std::string nearest = host::didYouMean(word, names);
    if (!nearest.empty()) return nearest;
    std::vector<std::string_view> containing;
    for (std::string_view name : names)
        if (lowered(name).find(lowered(word)) != std::string::npos) containing.push_back(name);
    // The empty word is part of every name and would list them all, so it gets no hint.
    if (containing.empty() || word.empty()) return "";
    // A single match is worded as a suggestion; several are listed, with ", " between them.
    if (containing.size() == 1) return "; did you mean '" + std::string(containing.front()) + "'?";
    std::string list;
    for (std::string_view name : containing) list += (list.empty() ? "" : ", ") + std::string(name);
    return "; the properties that contain it: " + list;
}

}  // namespace

int showProperties(const CommandLine &line) {
    // --markdown is tested first, so a NAME given with it is ignored.
    if (line.markdown) {
        writePropertiesMarkdown(std::cout);
        return ExitSound;
    }
    if (line.property.empty()) {
        printProperties(std::cout);
        return ExitSound;
    }
    const host::PropertyEntry *entry = host::findProperty(line.property);
    if (entry == nullptr)
        return usageError("no property '" + line.property + "' is read by the library" + propertyHint(line.property) +
                          " (morlo properties lists them all)");
    printProperty(*entry, std::cout);
    return ExitSound;
}

int showBoardKeys(const CommandLine &line) {
    if (line.markdown)
        writeBoardKeysMarkdown(std::cout);
    else
        printBoardKeys(std::cout);
    return ExitSound;
}

}  // namespace morlo::tool
