/*
 * Drives the library through one run on a board and gathers what happened into the report. The run
 * creates the interface table and a handle, calls the slots stage by stage until one fails or the
 * watch is interrupted, then deletes both again. After that it collects the clock, captures,
 * faults and posted records from the controller, and reads the chain when asked to. The report's
 * result keeps the first failure; later ones only add notes or facts. The helpers ahead of the run
 * turn the controller's state into labelled facts.
 */
#include "tools/morlo/run/session.h"

#include <cstdio>
#include <exception>

#include "sim/tap_state.h"
#include "tools/morlo/text/text_format.h"

namespace morlo::tool {
namespace {

// Indexed by slot number from 0, so the order must match the interface table. A list too short
// would still compile and leave null names at its end.
constexpr const char *OperationNames[MRL_INTERFACE_SLOTS] = {
    "ProgramClockFrequency",
    "ProgramClockBeginning",
    "ConnectScanPath",
    "AcceptHandle",
    "ConnectDts",
    "DisconnectDts",
    "ConnectTs",
    "DisconnectTs",
    "AcceptHandle",
    "AcceptHandle",
    "AcceptHandle",
    "AcceptHandle",
    "AcceptHandle",
    "AcceptHandle",
};

// The IEEE 1149.7 scan formats by the library's format number, 1 to 17.
constexpr const char *ScanFormatNames[] = {
    "jscan0", "jscan1", "jscan2", "jscan3", "mscan",  "oscan0", "oscan1", "oscan2", "oscan3",
    "oscan4", "oscan5", "oscan6", "oscan7", "sscan0", "sscan1", "sscan2", "sscan3",
};

// Numbers count from 1 while the array counts from 0: format 1 is "jscan0", 17 is "sscan3", and 0
// or 18 gives "unknown (0)" or "unknown (18)".
template <std::size_t N>
std::string nameOf(const char *const (&names)[N], std::uint32_t number) {
    if (number >= 1 && number <= N) return names[number - 1];
    return "unknown (" + std::to_string(number) + ")";
}

std::string hexByte(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFFu);
    return text;
}

// The four operations from ConnectDts to DisconnectTs lie side by side in the slot table, so a
// range test finds them.
bool callsDot7(const std::vector<Stage> &stages) {
    for (const Stage &stage : stages)
        for (int slot : stage.slots)
            if (slot >= MRL_SLOT_CONNECT_DTS && slot <= MRL_SLOT_DISCONNECT_TS) return true;
    return false;
}

// What the board shows after the run: the clock, the TAP, the link delay and,
// when the IEEE 1149.7 operations ran, the adapter and the target.
std::vector<BoardFact> boardFacts(const sim::ScanController &board, bool dot7) {
    // In front of an outside wire the setting is kept and announced; the wire
    // runs at its own pace, or at the clock of its own it set for it.
    const bool simulated = board.simulated() != nullptr;
    // Zero means the outside wire has no clock of its own set. That picks among three labels for
    // the clock; the fact's key stays the same in all of them.
    const bool wireClock = board.wireClockHz() > 0;
    const ClockSetting clock = board.clock().setting();
    std::vector<BoardFact> facts = {
        {"clock_in_force",
         simulated   ? "clock in force"
         : wireClock ? "clock programmed"
                     : "clock setting kept",
         settingJson(clock), "", describeSetting(clock) + (simulated || wireClock ? "" : " (no effect on the wire)")},
        {"clock_programmed", "ProgramClock calls", board.clock().programs().size()},
        {"announced_rate_hz", "announced rate", board.announcedHz(), "", formatHz(board.announcedHz())},
        {"tap_state", "TAP state", sim::tapStateName(board.tapState())},
        {"link_delay", "link delay", board.linkDelay()},
    };
    // Placed second, directly after the clock setting it belongs with.
    if (wireClock)
        facts.insert(facts.begin() + 1,
                     {"wire_clock_hz", "TCK on the wire", board.wireClockHz(), "", formatHz(board.wireClockHz())});
    if (!board.failureReports().empty()) {
        std::string codes;
        for (std::int32_t code : board.failureReports()) codes += (codes.empty() ? "" : ", ") + std::to_string(code);
        facts.push_back({"failure_reports", "failures reported", board.failureReports(), "", codes});
    }
    // The adapter and target facts come from the simulated board, so an outside wire stops here
    // even when the IEEE 1149.7 operations ran.
    if (!dot7 || !board.simulated()) return facts;
    const sim::Dot7Adapter &dts = board.dts();
    facts.push_back({"dts_kind", "adapter kind", dts.kind()});
    if (dts.hasRegisters()) {
        facts.push_back({"dts_divider", "adapter clock divider", dts.divider()});
        facts.push_back({"dts_clock_source", "adapter clock source", dts.clockSource()});
        facts.push_back({"dts_edges",
                         "adapter edges (in, out)",
                         {{"in", dts.edgeIn()}, {"out", dts.edgeOut()}},
                         "",
                         hexByte(dts.edgeIn()) + ", " + hexByte(dts.edgeOut())});
        facts.push_back({"dts_accesses", "adapter register accesses", dts.accesses().size()});
    } else {
        facts.push_back({"dts_pin_count", "adapter pin count", dts.pinCount()});
        facts.push_back({"dts_commands", "commands told to the adapter", dts.notifiedCommands().size()});
    }
    facts.push_back({"control_level", "control level", board.controlLevel()});
    if (const sim::Dot7Target *ts = board.ts()) {
        facts.push_back({"ts_format", "target scan format", nameOf(ScanFormatNames, ts->format())});
        facts.push_back({"ts_commands", "target two-part commands", ts->commands().size()});
    } else {
        facts.push_back({"ts_format", "target scan format", nullptr, "", "no TAP.7 controller"});
    }
    return facts;
}

// The faults the board was told to inject, with the calls the run made of
// their slots. A fault that never struck did nothing; say so, or the run
// reads as if the fault had been survived.
void noteFaults(const sim::ScanController &board, RunFacts *report) {
    for (const sim::SlotFault &fault : board.description().faults.slots) {
        const char *name = sim::answeredSlotName(fault.slot);
        const InjectedFault injected{fault.slot, name != nullptr ? name : "", fault.call, fault.code,
                                     board.callCount(fault.slot)};
        // Recorded whether it struck or not; only a fault that did not strike also gets a note.
        report->faults.push_back(injected);
        if (injected.struck()) continue;
        // Call 0 stands for every call, other numbers for that one call. A fault at call 3 of a
        // slot called once ends in "the run called it 1 time".
        const std::string which = fault.call == 0 ? "the fault on every call"
                                                  : "the fault at call " + std::to_string(fault.call);
        report->notes.push_back(which + " of slot " + std::to_string(fault.slot) + " " + injected.slotName +
                                " never struck: the run called it " + std::to_string(injected.calls) +
                                (injected.calls == 1 ? " time" : " times"));
    }
}

void noteCaptures(const sim::ScanController &board, RunFacts *report) {
    const std::pair<sim::ScanPath, const char *> paths[] = {{sim::ScanPath::Instruction, "instruction"},
                                                            {sim::ScanPath::Data, "data"}};
    for (const auto &[path, name] : paths) {
        const sim::CaptureSummary &summary = board.lastCapture(path);
        // No bits means there is no capture to show for this path, so it gets no entry.
        if (summary.bits == 0) continue;
        PathCapture capture{name, summary.bits, summary.ones, ""};
        // Lowest bit first: a head of 5 with 4 head bits is written "1010".
        for (unsigned bit = 0; bit < summary.headBits; ++bit) capture.head += (summary.head >> bit & 1u) ? '1' : '0';
        report->captures.push_back(capture);
    }
}

}  // namespace

const char *operationName(int slot) {
    return slot >= 0 && slot < MRL_INTERFACE_SLOTS ? OperationNames[slot] : "unknown";
}

// Slot numbers in the stages index the library's table without a check, so they must lie within
// it. Records are appended to the caller's list, not replaced.
void runOnBoard(const host::LoadedLibrary &library, const host::BoardFile &board, sim::ScanController &controller,
                const std::vector<Stage> &stages, bool chainView, const sim::WireWatch &watch, Progress &progress,
                RunFacts *report, std::vector<ClockRecord> *records) {
    // The library gets this object's table and context through the handle parameters, so it must
    // outlive the handle; it is declared outside the block that deletes it.
    host::BoardPropertySource source(board.properties, board.hasProperties, board.deviceType);

    InterfaceTable *table = nullptr;
    report->result = library.CreateInterface(&table);
    if (report->result == 0) {
        HandleParams params{};
        params.index = 1;
        params.adapter = controller.adapter();
        params.adapterContext = controller.context();
        params.propertySource = source.table();
        params.propertyContext = source.context();
        Handle *handle = nullptr;
        // Kept apart from the result, which the slots overwrite, so the open's own answer can
        // still be read afterwards. It stays unset when no interface table could be created.
        report->openCode = library.CreateHandle(&handle, &params);
        report->result = *report->openCode;
        report->noDriver = report->result == MRL_ATTACH_FAILED && board.properties.count("DALN.POD_DRVR") == 0 &&
                           board.properties.count("KOVIT.ECOM_DRVR") == 0;
        const bool dot7 = callsDot7(stages);
        // Tested before each stage and each slot, so a failure or an interruption ends both loops
        // without another library call.
        const auto goesOn = [&] { return report->result == 0 && !watch.interrupted; };
        for (std::size_t s = 0; goesOn() && s < stages.size(); ++s) {
            for (std::size_t i = 0; goesOn() && i < stages[s].slots.size(); ++i) {
                const int slot = stages[s].slots[i];
                // The clock's program list only grows by what this slot adds: with 2 entries
                // before and 5 after, entries 2, 3 and 4 are credited to it.
                const std::size_t programmedBefore = controller.clock().programs().size();
                progress.step("slot " + std::to_string(slot) + " " + operationName(slot), true);
                report->result = table->slots[slot](handle);
                report->slots.push_back({slot, operationName(slot), report->result});
                const std::vector<sim::ClockProgramCall> &programs = controller.clock().programs();
                for (std::size_t p = programmedBefore; p < programs.size(); ++p)
                    report->programmed.push_back({slot, programs[p].setting});
            }
            // Taken also when a slot of the stage failed, so the facts show the board as the
            // failure left it. A stage without slots, such as a bare open, adds none.
            if (!stages[s].slots.empty()) report->board.push_back({stages[s].name, boardFacts(controller, dot7)});
        }
        // Asked before the deletes, so that the place named is where the run stopped.
        if (watch.interrupted) report->interruptedAt = progress.where();
        // A failing delete is a library failure too, though not the first one.
        const std::int32_t closed = handle != nullptr ? library.DeleteHandle(&handle) : 0;
        // The handle goes before the interface table, and is skipped when the open left none.
        const std::int32_t released = library.DeleteInterface(&table);
        for (std::int32_t code : {closed, released}) {
            if (code == 0) continue;
            report->notes.push_back("deleting the handle or the interface table: " + describeCode(code));
            // An earlier failure stays the result; the delete's code is then found only in the
            // notes.
            if (report->result == 0) report->result = code;
        }
    }

    // The clock, captures and call counts are read before the chain reading below, which works on
    // the same controller and would mix its own traffic into them.
    report->clockInForce = controller.clock().setting();
    noteCaptures(controller, report);
    noteFaults(controller, report);
    for (const sim::PostedRecord &posted : controller.postedRecords()) records->push_back({posted.tag, posted.value});
    // A failed run still has its chain read, since that may show why; an interrupted one does not.
    if (chainView && !report->interruptedAt) {
        std::string source;
        // Decodes the records copied just above, so that copy has to come first.
        const std::optional<std::uint32_t> irTotal = libraryIrLength(decodeClockRecords(*records), &source);
        progress.step("reading the chain");
        report->chain = readChain(*controller.adapter(), controller.context(), irTotal, source,
                                  {board.irLengths, board.irLengthsOrigin});
        // An interruption during the chain reading is caught here, as the check after the slots
        // has already passed.
        if (watch.interrupted) report->interruptedAt = "reading the chain: " + report->chain->failedStep;
        if (report->result == 0) report->result = report->chain->result;
    }
    // Collected last, so that failures from any library call of the run are included.
    for (const std::string &failure : source.conversionFailures()) report->notes.push_back("board source: " + failure);
}

}  // namespace morlo::tool
