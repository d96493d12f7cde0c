/*
 * Holds the TAP state diagram as a table and answers every question about it from there. The next
 * state is read straight from the table, while routes come from a second table worked out from it
 * on first use. ScanEngine::walk alternates the two, asking tmsToward for a TMS and nextTapState
 * for where it leads, until the target is reached. The functions keep no current state; callers
 * hold their own.
 */
#include "sim/tap_state.h"

#include <array>

namespace morlo::sim {
namespace {

using S = TapState;

struct StateRow {
    TapState onZero;
    TapState onOne;
    const char *name;
};

// Indexed by state code - 1.
constexpr StateRow StateTable[TapStateCount] = {
    {S::RunTestIdle, S::TestLogicReset, "Test-Logic-Reset"},
    {S::RunTestIdle, S::SelectDr, "Run-Test/Idle"},
    {S::ShiftDr, S::Exit1Dr, "Shift-DR"},
    {S::ShiftIr, S::Exit1Ir, "Shift-IR"},
    {S::PauseDr, S::Exit2Dr, "Pause-DR"},
    {S::PauseIr, S::Exit2Ir, "Pause-IR"},
    {S::CaptureDr, S::SelectIr, "Select-DR-Scan"},
    {S::ShiftDr, S::Exit1Dr, "Capture-DR"},
    {S::PauseDr, S::UpdateDr, "Exit1-DR"},
    {S::ShiftDr, S::UpdateDr, "Exit2-DR"},
    {S::RunTestIdle, S::SelectDr, "Update-DR"},
    {S::CaptureIr, S::TestLogicReset, "Select-IR-Scan"},
    {S::ShiftIr, S::Exit1Ir, "Capture-IR"},
    {S::PauseIr, S::UpdateIr, "Exit1-IR"},
    {S::ShiftIr, S::UpdateIr, "Exit2-IR"},
    {S::RunTestIdle, S::SelectDr, "Update-IR"},
};

// State codes start at 1, so a code of 0 would wrap to a huge index outside the table.
constexpr unsigned indexOf(TapState state) { return static_cast<unsigned>(state) - 1; }

// firstTms[from][to]: the first TMS of the shortest route, found by a
// breadth-first search backwards from every target.
struct RouteTable {
    std::array<std::array<bool, TapStateCount>, TapStateCount> firstTms{};

    RouteTable() {
        for (unsigned to = 0; to < TapStateCount; ++to) {
            // TCKs from each state to the target, -1 while no route is known.
            std::array<int, TapStateCount> distance;
            distance.fill(-1);
            distance[to] = 0;
            // Relax until stable: 16 states need at most 16 rounds.
            for (unsigned round = 0; round < TapStateCount; ++round) {
                for (unsigned from = 0; from < TapStateCount; ++from) {
                    for (int tms = 0; tms < 2; ++tms) {
                        const unsigned next = indexOf(tms ? StateTable[from].onOne : StateTable[from].onZero);
                        // An unreached next state must be skipped: its -1 plus 1 would pass for a
                        // route of length 0.
                        if (distance[next] < 0 || from == to) continue;
                        const int through = distance[next] + 1;
                        if (distance[from] < 0 || through < distance[from]) distance[from] = through;
                    }
                }
            }
            for (unsigned from = 0; from < TapStateCount; ++from) {
                if (from == to) continue;
                const unsigned viaZero = indexOf(StateTable[from].onZero);
                // TMS 0 wins a tie. From Pause-DR to Shift-DR, TMS 0 stays in Pause-DR at distance
                // 2, and 2 + 1 is not 2, so the entry is TMS 1, towards Exit2-DR.
                firstTms[from][to] = !(distance[viaZero] >= 0 && distance[viaZero] + 1 == distance[from]);
            }
        }
    }
};

const RouteTable &routes() {
    static const RouteTable table;
    return table;
}

}  // namespace

TapState nextTapState(TapState state, bool tms) {
    const StateRow &row = StateTable[indexOf(state)];
    return tms ? row.onOne : row.onZero;
}

// Each step taken this way shortens the route by one TCK, so a walk ends. With from equal to to
// the answer is false, which would leave Test-Logic-Reset, so callers stop before asking.
bool tmsToward(TapState from, TapState to) { return routes().firstTms[indexOf(from)][indexOf(to)]; }

// Select-DR-Scan is left out because no scan is in progress there that would need its Update.
bool isDataColumn(TapState state) {
    return state == S::CaptureDr || state == S::ShiftDr || state == S::Exit1Dr || state == S::PauseDr ||
           state == S::Exit2Dr || state == S::UpdateDr;
}

bool isInstructionColumn(TapState state) {
    return state == S::CaptureIr || state == S::ShiftIr || state == S::Exit1Ir || state == S::PauseIr ||
           state == S::Exit2Ir || state == S::UpdateIr;
}

bool isShiftState(TapState state) { return state == S::ShiftDr || state == S::ShiftIr; }

// Shift states also hold under TMS 0 but are excluded, since every TCK there moves data.
bool isRestState(TapState state) {
    return state == S::TestLogicReset || state == S::RunTestIdle || state == S::PauseDr || state == S::PauseIr;
}

TapState captureState(bool instruction) { return instruction ? S::CaptureIr : S::CaptureDr; }
TapState shiftState(bool instruction) { return instruction ? S::ShiftIr : S::ShiftDr; }
TapState pauseState(bool instruction) { return instruction ? S::PauseIr : S::PauseDr; }
TapState updateState(bool instruction) { return instruction ? S::UpdateIr : S::UpdateDr; }

const char *tapStateName(TapState state) { return StateTable[indexOf(state)].name; }

}  // namespace morlo::sim
