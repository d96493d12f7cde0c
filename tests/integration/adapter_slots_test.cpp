// docs/integration.md lists, for each interface slot, the adapter slots it
// may call. Here every interface slot runs on a range of boards (clock
// programs, test modes, IEEE 1149.7 uses, controller faults), and each adapter
// slot the board saw called must be in that slot's row of the document.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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
// slots each of them called.
std::map<unsigned, SlotSet> callsOf(const BoardCase &c, const std::vector<int> &order) {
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

    const HandleParams params = test::handleParams(source, controller.adapter(), controller.context());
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
    return calls;
}

TEST(AdapterSlots, EveryInterfaceSlotCallsOnlyWhatTheDocumentSays) {
    const std::map<unsigned, SlotSet> documented = documentedSlots();
    ASSERT_EQ(documented.size(), static_cast<std::size_t>(MRL_INTERFACE_SLOTS))
        << "docs/integration.md must have one row for each interface slot";
    // Each slot alone on a fresh handle, and the IEEE 1149.7 slots in their pairing order.
    std::vector<std::vector<int>> orders;
    for (int slot = 0; slot < MRL_INTERFACE_SLOTS; ++slot) orders.push_back({slot});
    orders.push_back({MRL_SLOT_CONNECT_DTS, MRL_SLOT_CONNECT_TS, MRL_SLOT_DISCONNECT_TS, MRL_SLOT_DISCONNECT_DTS});

    std::map<unsigned, SlotSet> seen;
    for (const BoardCase &board : Boards)
        for (const std::vector<int> &order : orders)
            for (const auto &[slot, adapterSlots] : callsOf(board, order))
                for (unsigned adapterSlot : adapterSlots) {
                    seen[slot].insert(adapterSlot);
                    EXPECT_EQ(documented.at(slot).count(adapterSlot), 1u)
                        << "interface slot " << slot << " called adapter slot " << adapterSlot << " on " << board.file;
                }
    // Print what was seen, for keeping the document complete.
    for (const auto &[slot, adapterSlots] : seen) {
        std::ostringstream line;
        for (unsigned a : adapterSlots) line << ' ' << a;
        std::cout << "interface slot " << slot << ":" << line.str() << "\n";
    }
}

}  // namespace
}  // namespace morlo
