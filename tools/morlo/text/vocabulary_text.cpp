/*
 * Turns the property table, the target-key table and the library's clock ranges into reference
 * text, once as plain text and once as Markdown. Both forms draw on the same helpers:
 * acceptedValues for what a property takes, codeText for its refusal, controllerKinds and
 * kindRange for the clocks, so a change in a helper shows in both. Properties are printed block by
 * block, keys table by table, in the order the host's tables give them. Nothing is kept between
 * calls; the output goes to the caller's stream.
 */
#include "tools/morlo/text/vocabulary_text.h"

#include <cstdio>

#include "base/clock_ranges.h"
#include "host/board_target.h"
#include "tools/morlo/text/text_format.h"

namespace morlo::tool {
namespace {

// Shared by the text and the Markdown listing of ir_lengths. The Markdown one puts it in a table
// cell without passing it through cell(), so it must hold no bar and no line break.
constexpr const char *ChainLengthsMeaning =
    "the instruction lengths the chain should have, nearest TDO first: scan and connect check them against the "
    "chain they read (over --target too) and name the device that disagrees; --ir-lengths replaces them";

// Controller kinds are one byte wide in every controller the library knows.
constexpr std::uint32_t HighestKindLooked = 255;
constexpr std::uint32_t KindWithoutClock = 1;

// Joins the keywords with ", ". For a frequency list, settings runs parallel to the keywords and
// needs an element for each one; a null settings leaves the bare words.
std::string keywordText(const host::PropertyEntry &entry) {
    std::string text;
    for (std::size_t i = 0; i < entry.keywords->count; ++i) {
        text += (i == 0 ? "" : ", ") + std::string(entry.keywords->entries[i].word);
        // settingMHz gives MHz and formatHz takes Hz, hence the 1e6: the setting (-1,0) is 0.5
        // MHz, becomes 500000 and reads "500 kHz".
        if (entry.settings != nullptr) text += " (" + formatHz(settingMHz(entry.settings[i]) * 1e6) + ")";
    }
    return text;
}

// Zero is a marker in the table, not a result code: it says that the refusal comes from the board
// source, which has two codes of its own.
std::string codeText(std::int32_t code) {
    return code == 0 ? "the board source's own code (-901 or -902)" : "code " + std::to_string(code);
}

std::string kindRange(const ControllerKind &kind) {
    // Tested first because a kind without a range carries NoClockSetting in floor and ceiling,
    // which must not be printed as frequencies.
    if (!kind.hasClockRange) return "no clock features: connect leaves the clock alone";
    return formatHz(settingMHz(kind.floor) * 1e6) + " to " + formatHz(settingMHz(kind.ceiling) * 1e6);
}

// A Markdown table cell: no line breaks, no bare bars.
std::string cell(const std::string &text) {
    // A bare bar would end the cell early and shift the columns after it, so "a|b" goes out as
    // "a\|b".
    std::string out;
    for (char c : text) out += c == '|' ? std::string("\\|") : std::string(1, c);
    return out;
}

// The order printed, which has to agree with the "Read first" to "Read last" of the introductions.
// The names must equal the entries' block texts exactly: a property whose block is not listed here
// appears in neither listing.
const char *const Blocks[] = {"general", "pod and communication", "test clock", "IEEE 1149.7"};

// The last return takes whatever name did not match above, so a new block needs its own case or it
// gets the IEEE 1149.7 text.
const char *blockIntroduction(const std::string &block) {
    if (block == "general")
        return "Read first. The library keeps this block in the handle for the scan manager; none of its "
               "operations acts on it.";
    if (block == "pod and communication")
        return "Read second. The active driver's file name and its port name the controller: handles on the same "
               "pair share one control state. A handle needs one of the two drivers.";
    if (block == "test clock")
        return "Read third. How connect programs, calibrates, tests and searches the test clock.";
    return "Read last. The IEEE 1149.7 adapter (DTS, probe side) and target (TS) for the dot7 commands.";
}

}  // namespace

std::vector<ControllerKind> controllerKinds() {
    // Kind 1 is put in by hand, since the loop keeps only kinds with a range. The loop asks about
    // kind 1 too, so the list holds it once only as long as clockRangeOf returns false for it.
    std::vector<ControllerKind> kinds = {{KindWithoutClock, false, NoClockSetting, NoClockSetting}};
    // The counter is wider than a byte on purpose: an 8-bit one would wrap from 255 to 0 and the
    // loop would not end.
    for (std::uint32_t kind = 0; kind <= HighestKindLooked; ++kind) {
        ControllerKind known{kind, true, NoClockSetting, NoClockSetting};
        if (clockRangeOf(kind, &known.floor, &known.ceiling)) kinds.push_back(known);
    }
    return kinds;
}

// Builds one phrase from up to three parts, each left out when its pointer is null. Without
// keywords, other values "an integer" and a range of 1 to 5 with an empty unit give "an integer
// from 1 to 5".
std::string acceptedValues(const host::PropertyEntry &entry) {
    std::string text;
    if (entry.keywords != nullptr) {
        text = "the keywords " + keywordText(entry) +
               (entry.wholeKeywords ? " (written out in full, any case)"
                                    : " (any case, any abbreviation: the first keyword it abbreviates wins)");
    }
    if (entry.otherValues != nullptr) text += (text.empty() ? "" : "; or ") + std::string(entry.otherValues);
    // The range continues the words before it, starting with a space, so an entry with a range
    // needs keywords or other values to attach to. Its unit must point to a string, an empty one
    // for no unit, because the first character is read.
    if (entry.range != nullptr) {
        text += " from " + std::to_string(entry.range->lowest) + " to " + std::to_string(entry.range->highest);
        if (*entry.range->unit != '\0') text += " " + std::string(entry.range->unit);
    }
    return text;
}

void printProperty(const host::PropertyEntry &entry, std::ostream &out) {
    out << entry.name << "  (" << entry.block << " block)\n";
    out << "  " << entry.meaning << "\n";
    out << "  accepts      " << acceptedValues(entry) << "\n";
    out << "  when absent  " << entry.absent << "\n";
    if (entry.withoutNode != nullptr) out << "  without [properties]  " << entry.withoutNode << "\n";
    out << "  refused with " << codeText(entry.refusal) << "\n";
}

void printProperties(std::ostream &out) {
    for (const char *block : Blocks) {
        out << "== " << block << " block ==\n" << blockIntroduction(block) << "\n\n";
        // The std::string makes this a comparison of characters rather than of pointers. The comma
        // keeps the blank line under the same condition, so entries of other blocks print nothing
        // at all.
        for (const host::PropertyEntry &entry : host::propertyVocabulary())
            if (entry.block == std::string(block)) printProperty(entry, out), out << "\n";
    }
}

void printBoardKeys(std::ostream &out) {
    out << "[chain]\n  ir_lengths  (an array of integers from 1 to 4096; absent: not stated)\n      "
        << ChainLengthsMeaning << "\n\n";
    std::string table;
    for (const host::TargetKeyInfo &key : host::targetKeys()) {
        // A heading is written when the table name changes, so the keys of one table must stand
        // together or its heading repeats. The emptiness test has to see the old name before the
        // assignment further along the line; C++17 evaluates the operands of << from left to
        // right.
        if (key.table != table) out << (table.empty() ? "" : "\n") << "[" << (table = key.table) << "]\n";
        out << "  " << key.key << "  (" << key.accepted << "; absent: " << key.initial << ")\n";
        out << "      " << key.meaning << "\n";
    }
    out << "\nController kinds (controller_kind) and the clock range the library keeps to:\n";
    for (const ControllerKind &kind : controllerKinds()) out << "  " << kind.kind << "  " << kindRange(kind) << "\n";
    out << "  any other: unknown to the library; a clock search on it fails with -122\n";
}

void writePropertiesMarkdown(std::ostream &out) {
    out << "# Properties the library reads\n\n"
           "Generated by `morlo properties --markdown` from the tool's property table, which shows the "
           "library's own keyword lists and limits; the build checks that this file is current. "
           "`morlo properties NAME` prints one of them.\n\n"
           "A board file gives them in its `[properties]` table as texts (integers and booleans become their "
           "text). Keywords match in any case. A value the library refuses ends the open with the code in "
           "the last column; \"the board source's own code\" means the board file's source could not read the "
           "number or truth word the library asked for.\n";
    for (const char *block : Blocks) {
        out << "\n## The " << block << " block\n\n" << blockIntroduction(block) << "\n\n";
        out << "| Property | Meaning | Accepted values | When absent | Refused with |\n";
        out << "|---|---|---|---|---|\n";
        for (const host::PropertyEntry &entry : host::propertyVocabulary()) {
            if (entry.block != std::string(block)) continue;
            // A copy, so that the case of a missing [properties] table can be added to the same
            // cell; the text form gives it a line of its own.
            std::string absent = entry.absent;
            if (entry.withoutNode != nullptr)
                absent += " (without `[properties]`: " + std::string(entry.withoutNode) + ")";
            out << "| `" << entry.name << "` | " << cell(entry.meaning) << " | " << cell(acceptedValues(entry)) << " | "
                << cell(absent) << " | " << cell(codeText(entry.refusal)) << " |\n";
        }
    }
}

void writeBoardKeysMarkdown(std::ostream &out) {
    out << "# Board files\n\n"
           "Generated by `morlo board-keys --markdown` from the board-file reader's own tables and the "
           "library's controller clock ranges; the build checks that this file is current.\n\n"
           "A board file is TOML with an optional `description` text, a `[properties]` table (the "
           "configuration the library reads, see [properties.md](properties.md)), a `[target]` table that "
           "describes the simulated board and a `[chain]` table of what the chain is expected to hold. Every key "
           "is optional; an unknown key is an error that names the nearest known one.\n\n"
           "The `[properties]` must name the driver that reaches the scan controller: `DALN.POD_DRVR` with "
           "`DALN.POD_PORT`, or `KOVIT.ECOM_DRVR`. Without one a handle cannot name its controller: the open "
           "fails (-164) and morlo says the configuration was refused (exit status 2).\n\n"
           "## `[chain]`\n\n"
           "| Key | Accepted values | When absent | Meaning |\n|---|---|---|---|\n"
           "| `ir_lengths` | an array of integers from 1 to 4096 | not stated | "
        << ChainLengthsMeaning << " |\n";
    std::string table;
    for (const host::TargetKeyInfo &key : host::targetKeys()) {
        if (key.table != table) {
            // Updated before the test below, which looks at the new name.
            table = key.table;
            // TOML writes a table that can occur several times as [[name]]. The key table is not
            // asked which ones do, so another such table must be added to this list to get the
            // double brackets.
            const bool array = table == "target.devices" || table == "target.faults.slots" ||
                               table == "target.faults.paths";
            out << "\n## `" << (array ? "[[" : "[") << table << (array ? "]]" : "]") << "`\n\n";
            out << "| Key | Accepted values | When absent | Meaning |\n|---|---|---|---|\n";
        }
        out << "| `" << key.key << "` | " << cell(key.accepted) << " | " << cell(key.initial) << " | "
            << cell(key.meaning) << " |\n";
    }
    out << "\n## Controller kinds\n\n"
           "The clock range the library's clock search keeps to, by `controller_kind`. Any other kind is "
           "unknown to the library: a clock search on it fails with -122, and `morlo check` says so.\n\n"
           "| Kind | Clock range |\n|---|---|\n";
    for (const ControllerKind &kind : controllerKinds()) out << "| " << kind.kind << " | " << kindRange(kind) << " |\n";
}

}  // namespace morlo::tool
