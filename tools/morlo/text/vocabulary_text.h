// The vocabulary of board files as people read it: every property the library
// reads (`morlo properties`, docs/properties.md) and every [target] key with
// the controller kinds and their clock ranges (`morlo board-keys`,
// docs/board-files.md), printed from the host's tables and the library's own
// keyword lists and clock ranges, as text or as Markdown.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "base/clock_setting.h"
#include "host/property_vocabulary.h"

namespace morlo::tool {

// A controller kind the library knows and what it does with it.
struct ControllerKind {
    std::uint32_t kind;
    bool hasClockRange;
    ClockSetting floor, ceiling;  // when hasClockRange
};

// Kind 1 (no clock features) and every kind with a clock range, in order.
std::vector<ControllerKind> controllerKinds();

// What one property accepts, in one paragraph: the keywords (with their
// clock settings for a frequency list), the other values, the range.
std::string acceptedValues(const host::PropertyEntry &entry);

// The whole table, or one property, as text.
void printProperties(std::ostream &out);
void printProperty(const host::PropertyEntry &entry, std::ostream &out);
void printBoardKeys(std::ostream &out);

// docs/properties.md and docs/board-files.md.
void writePropertiesMarkdown(std::ostream &out);
void writeBoardKeysMarkdown(std::ostream &out);

}  // namespace morlo::tool
