#include "tools/morlo/commands/vocabulary_commands.h"

#include <iostream>

#include "host/nearest_name.h"
#include "host/property_vocabulary.h"
#include "tools/morlo/judge/verdict.h"
#include "tools/morlo/text/vocabulary_text.h"

namespace morlo::tool {

int showProperties(const CommandLine &line) {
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
        return usageError("no property '" + line.property + "' is read by the library" +
                          host::didYouMean(line.property, host::propertyNames()) +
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
