// docs/integration.md lists, for each interface slot, the adapter slots it
// may call, and docs/caller-contract.md the values the library passes in each
// argument of each adapter slot. Here every interface slot runs on a range of
// boards (clock programs, test modes, IEEE 1149.7 uses, controller faults)
// behind a spy: each adapter slot the board saw called must be in that slot's
// row of the first document, and each argument value the spy saw must be one
// the second lists for that slot and argument.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "argument_spy.h"
#include "host/board_file.h"
#include "host/board_property_source.h"
#include "morlo/morlo.h"
#include "sim/scan_controller.h"
#include "support/handle_params.h"

namespace morlo {
namespace {

using SlotSet = std::set<unsigned>;

// The document's table: rows "| N | `Operation` | A Name, B Name, ... |", where
// N may be "8 to 13" and the last column may be "none".
std::map<unsigned, SlotSet> documentedSlots() {
    std::ifstream file(std::string(MORLO_SOURCE_DIR) + "/docs/integration.md");
    std::map<unsigned, SlotSet> table;
    const std::regex row(R"(^\| (\d+)(?: to (\d+))? \| `\w+` \| ([^|]*)\|\s*$)");
    const std::regex slot(R"((\d+) [A-Z]\w+)");
    for (std::string line; std::getline(file, line);) {
        std::smatch match;
        if (!std::regex_match(line, match, row)) continue;
        const unsigned first = std::stoul(match[1]);
        const unsigned last = match[2].matched ? std::stoul(match[2]) : first;
        const std::string calls = match[3];
        SlotSet slots;
        for (auto it = std::sregex_iterator(calls.begin(), calls.end(), slot); it != std::sregex_iterator(); ++it)
            slots.insert(std::stoul((*it)[1]));
        for (unsigned n = first; n <= last; ++n) table[n] = slots;
    }
    return table;
}

struct BoardCase {
    const char *file;
    std::vector<std::string> settings;  // "NAME=TEXT"
    sim::FaultSpan notReady = sim::FaultSpan::None;
    sim::FaultSpan lostSync = sim::FaultSpan::None;
    sim::FaultSpan tapAway = sim::FaultSpan::None;
    std::vector<sim::SlotFault> failing = {};
    uint32_t dtsKind = 0;  // 0: the board file's
};

constexpr sim::FaultSpan Recovers = sim::FaultSpan::UntilRecovery;
constexpr sim::FaultSpan Stays = sim::FaultSpan::Always;
constexpr sim::FaultSpan Never = sim::FaultSpan::None;

const BoardCase Boards[] = {
    {"default.toml", {}},
    {"default.toml", {"KOVIT.TCLK_PROGRAM=specific"}},
    {"default.toml", {"KOVIT.TCLK_PROGRAM=adaptive"}},
    {"default.toml", {"KOVIT.TCLK_PROGRAM=inverter"}},
    {"default.toml", {"KOVIT.TCLK_PROGRAM=nothing"}},
    {"default.toml", {"KOVIT.TCLK_PROGRAM=external", "KOVIT.TCLK_TESTMODE=nothing"}},
    {"default.toml", {"KOVIT.TCLK_OVERFLOW=silent"}},
    {"default.toml", {}, Recovers, Recovers, Recovers},
    {"default.toml", {}, Stays},
    {"default.toml", {}, Never, Never, Never, {{MRL_ADAPTER_SCAN_IN_OUT, 3, -5}}},
    {"clock_off.toml", {}},
    {"stuck_path.toml", {}},
    {"stuck_path.toml", {"KOVIT.TCLK_TESTMODE=continue"}},
    {"dot7.toml", {}},
    {"dot7.toml", {"DOT7.DTS_USAGE=ignore"}},
    {"dot7.toml", {"DOT7.DTS_TYPE=automatic", "DOT7.DTS_LINKDLY=predict"}},
    {"dot7.toml", {"DOT7.DTS_PROGRAM=ts_tclko"}},
    {"dot7.toml", {"DOT7.DTS_PROGRAM=dts_specific", "DOT7.DTS_TYPE=probe_delta"}, Never, Never, Never, {}, 7},
    {"dot7.toml", {"DOT7.DTS_TYPE=probe_delta"}, Never, Never, Never, {}, 7},
    {"dot7.toml", {"KOVIT.TCLK_PROGRAM=adaptive"}, Never, Never, Never, {{MRL_ADAPTER_SCAN_OUT, 2, -5}}},
    {"dot7.toml", {"KOVIT.TCLK_PROGRAM=inverter"}, Never, Never, Never, {{MRL_ADAPTER_SCAN_IN_OUT, 1, -5}}},
};

// Runs the interface slots in order on one handle and returns the adapter
// slots each of them called; the argument values go into *arguments.
std::map<unsigned, SlotSet> callsOf(const BoardCase &c, const std::vector<int> &order,
                                    test::ArgumentValues *arguments) {
    host::BoardFile board;
    std::string error;
    EXPECT_TRUE(host::readBoardFile(std::string(MORLO_SOURCE_DIR) + "/boards/" + c.file, &board, &error)) << error;
    for (const std::string &setting : c.settings)
        EXPECT_TRUE(host::applyPropertySetting(setting, &board, &error)) << error;
    board.target.faults.notReady = c.notReady;
    board.target.faults.lostSync = c.lostSync;
    board.target.faults.tapAway = c.tapAway;
    board.target.faults.slots = c.failing;
    if (c.dtsKind != 0) board.target.dtsKind = c.dtsKind;
    host::BoardPropertySource source(board.properties, board.hasProperties, board.deviceType);
    sim::ScanController controller(board.target);
    test::ArgumentSpy spy(controller.adapter(), controller.context());

    const HandleParams params = test::handleParams(source, spy.adapter(), spy.context());
    InterfaceTable *table = nullptr;
    Handle *handle = nullptr;
    EXPECT_EQ(MRL_CreateInterface(&table), 0);
    EXPECT_EQ(MRL_CreateHandle(&handle, &params), 0) << c.file;

    std::map<unsigned, SlotSet> calls;
    std::vector<uint32_t> before(MRL_ADAPTER_SLOTS, 0);
    for (int slot : order) {
        table->slots[slot](handle);
        for (unsigned a = 0; a < MRL_ADAPTER_SLOTS; ++a) {
            if (controller.callCount(a) != before[a]) calls[slot].insert(a);
            before[a] = controller.callCount(a);
        }
    }
    EXPECT_EQ(MRL_DeleteHandle(&handle), 0);
    EXPECT_EQ(MRL_DeleteInterface(&table), 0);
    for (const auto &[key, values] : spy.seen()) (*arguments)[key].insert(values.begin(), values.end());
    return calls;
}

// Every board with every order: the interface slots each run, the adapter
// slots they called and the argument values seen. Run once for both tests.
struct Observed {
    std::map<unsigned, std::map<unsigned, std::set<std::string>>> calls;  // interface slot -> adapter slot -> boards
    test::ArgumentValues arguments;
};

const Observed &observed() {
    static const Observed all = [] {
        // Each slot alone on a fresh handle, and the IEEE 1149.7 slots in their pairing order.
        std::vector<std::vector<int>> orders;
        for (int slot = 0; slot < MRL_INTERFACE_SLOTS; ++slot) orders.push_back({slot});
        orders.push_back({MRL_SLOT_CONNECT_DTS, MRL_SLOT_CONNECT_TS, MRL_SLOT_DISCONNECT_TS, MRL_SLOT_DISCONNECT_DTS});
        Observed seen;
        for (const BoardCase &board : Boards)
            for (const std::vector<int> &order : orders)
                for (const auto &[slot, adapterSlots] : callsOf(board, order, &seen.arguments))
                    for (unsigned adapterSlot : adapterSlots) seen.calls[slot][adapterSlot].insert(board.file);
        return seen;
    }();
    return all;
}

// The argument table of docs/caller-contract.md (the section "Argument
// values"): rows
// "| N Name | `arg` or `arg, arg` | values |" where values is "any ..." or one
// or more backticked tuples ("`1, 1, 0`") whose elements are numbers
// (decimal, 0x hex, negative), ranges "A to B", "null" or "not null".
struct Element {
    std::int64_t low, high;
};
using Tuple = std::vector<Element>;
struct ArgumentRow {
    bool any = false;
    std::vector<Tuple> tuples;
};

Element elementOf(const std::string &text) {
    if (text == "null") return {0, 0};
    if (text == "not null") return {1, 1};
    const std::size_t to = text.find(" to ");
    if (to != std::string::npos)
        return {std::stoll(text.substr(0, to), nullptr, 0), std::stoll(text.substr(to + 4), nullptr, 0)};
    const std::int64_t value = std::stoll(text, nullptr, 0);
    return {value, value};
}

std::vector<std::string> splitCommas(const std::string &text) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');) {
        const std::size_t first = part.find_first_not_of(' ');
        const std::size_t last = part.find_last_not_of(' ');
        parts.push_back(first == std::string::npos ? std::string() : part.substr(first, last - first + 1));
    }
    return parts;
}

std::map<std::pair<unsigned, std::string>, ArgumentRow> documentedArguments() {
    std::ifstream file(std::string(MORLO_SOURCE_DIR) + "/docs/caller-contract.md");
    std::map<std::pair<unsigned, std::string>, ArgumentRow> table;
    const std::regex row(R"(^\| (\d+) [A-Z]\w+ \| `([^`]+)` \| (.*) \|\s*$)");
    const std::regex tuple("`([^`]+)`");
    bool inTable = false;
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("#", 0) == 0) inTable = line == "### Argument values";
        std::smatch match;
        if (!inTable || !std::regex_match(line, match, row)) continue;
        ArgumentRow entry;
        const std::string values = match[3];
        entry.any = values.rfind("any", 0) == 0;
        for (auto it = std::sregex_iterator(values.begin(), values.end(), tuple);
             !entry.any && it != std::sregex_iterator(); ++it) {
            Tuple elements;
            for (const std::string &part : splitCommas((*it)[1])) elements.push_back(elementOf(part));
            entry.tuples.push_back(elements);
        }
        table[{static_cast<unsigned>(std::stoul(match[1])), match[2]}] = entry;
    }
    return table;
}

bool listed(const ArgumentRow &row, const std::vector<std::int64_t> &values) {
    if (row.any) return true;
    for (const Tuple &tuple : row.tuples) {
        if (tuple.size() != values.size()) continue;
        bool all = true;
        for (std::size_t i = 0; i < values.size(); ++i)
            all = all && tuple[i].low <= values[i] && values[i] <= tuple[i].high;
        if (all) return true;
    }
    return false;
}

std::string tupleText(const std::vector<std::int64_t> &values) {
    std::ostringstream text;
    for (std::size_t i = 0; i < values.size(); ++i) text << (i ? ", " : "") << values[i];
    return text.str();
}

TEST(AdapterSlots, EveryInterfaceSlotCallsOnlyWhatTheDocumentSays) {
    const std::map<unsigned, SlotSet> documented = documentedSlots();
    ASSERT_EQ(documented.size(), static_cast<std::size_t>(MRL_INTERFACE_SLOTS))
        << "docs/integration.md must have one row for each interface slot";
    for (const auto &[slot, adapterSlots] : observed().calls) {
        std::ostringstream line;
        for (const auto &[adapterSlot, boards] : adapterSlots) {
            line << ' ' << adapterSlot;
            EXPECT_EQ(documented.at(slot).count(adapterSlot), 1u)
                << "interface slot " << slot << " called adapter slot " << adapterSlot << " on " << *boards.begin();
        }
        // What was seen, for keeping the document complete.
        std::cout << "interface slot " << slot << ":" << line.str() << "\n";
    }
}

TEST(AdapterSlots, EveryArgumentValueIsOneTheContractLists) {
    const auto documented = documentedArguments();
    ASSERT_FALSE(documented.empty()) << "docs/caller-contract.md has no argument table";
    for (const auto &[key, values] : observed().arguments) {
        const auto row = documented.find(key);
        if (row == documented.end()) {
            ADD_FAILURE() << "adapter slot " << key.first << ": argument `" << key.second
                          << "` is not in docs/caller-contract.md";
            continue;
        }
        for (const std::vector<std::int64_t> &value : values)
            EXPECT_TRUE(listed(row->second, value)) << "adapter slot " << key.first << " `" << key.second << "` got "
                                                    << tupleText(value) << ", which the contract does not list";
    }
    // Rows for arguments no board passed would be untested claims.
    for (const auto &[key, row] : documented)
        EXPECT_EQ(observed().arguments.count(key), 1u) << "docs/caller-contract.md lists adapter slot " << key.first
                                                       << " `" << key.second << "`, which no board case called";
}

}  // namespace
}  // namespace morlo
