// One run of the library against a board: the board file's PropertySource,
// the scan controller's ScanAdapter (over the simulated board or a remote
// wire), a handle opened on them and the interface-table operations asked
// for, then what the controller saw.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/board_file.h"
#include "host/library_loader.h"
#include "sim/scan_controller.h"
#include "sim/wire_watch.h"
#include "tools/morlo/facts/run_facts.h"
#include "tools/morlo/run/progress.h"

namespace morlo::tool {

// A named group of interface-table slots, called in order; the board is
// looked at after each stage.
struct Stage {
    std::string name;
    std::vector<int> slots;
};

// Opens a handle on the board file's properties and the controller and runs
// the stages, stopping at the first failure; fills the facts' open code,
// slot results, result, board snapshots and notes, and hands back the clock
// test records posted. A stage without slots only opens the handle. With
// chainView the tool then reads the chain itself (report->chain), with the
// instruction length the records give; a failure of that reading is the
// result when the library's run succeeded.
// progress is told each step; once the watch is interrupted no further
// operation starts, the chain is not read, and the facts say where the run
// was (interruptedAt).
void runOnBoard(const host::LoadedLibrary &library, const host::BoardFile &board, sim::ScanController &controller,
                const std::vector<Stage> &stages, bool chainView, const sim::WireWatch &watch, Progress &progress,
                RunFacts *report, std::vector<ClockRecord> *records);

// The interface-table operation in a slot ("ConnectScanPath" for 2).
const char *operationName(int slot);

}  // namespace morlo::tool
