// What one run of a board command found, as facts: which operations ran and
// what they returned, what the board showed after each stage, the decoded
// clock records and the tool's own look at the chain. No judgement here: the
// judge (judge/verdict.h) weighs these facts, and the report prints both.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/morlo/facts/chain_view.h"
#include "tools/morlo/facts/clock_records.h"
#include "tools/morlo/facts/clock_window.h"

namespace morlo::tool {

// The commands that run the library against a board.
enum class BoardCommand { Connect, Scan, Clock, Dot7Up, Dot7Down, Check };

// "connect", "scan", "clock", "dot7 up", "dot7 down", "check".
const char *commandName(BoardCommand command);

// One interface-table operation called, and what it returned.
struct SlotResult {
    int slot = 0;
    std::string operation;
    std::int32_t code = 0;
};

// One fact read back from the simulated board after the run.
struct BoardFact {
    std::string key;    // JSON key
    std::string label;  // text label
    nlohmann::ordered_json value;
    std::string unit = "";  // shown after the value in the text report
    std::string text = "";  // the text report's form, when it is not the value's
};

// The board's facts after one stage of the run ("up", "down", or "run").
struct BoardSnapshot {
    std::string stage;
    std::vector<BoardFact> facts;
};

// A clock the run programmed, and the slot whose operation did it.
struct ProgrammedClock {
    int slot = 0;
    ClockSetting setting = NoClockSetting;
};

// The last bits a path gave the controller in a captured scan.
struct PathCapture {
    std::string path;  // "instruction" or "data"
    std::uint64_t bits = 0;
    std::uint64_t ones = 0;
    std::string head;  // the first bits, in the order they were shifted out, as 0 and 1
};

// The wire the controller drove its chain over.
struct WireFacts {
    std::string name;          // "rbb://127.0.0.1:5555", or "the simulated board of the board file"
    bool outside = false;      // a wire to something outside the process
    bool reached = true;       // false: the target could not be reached, nothing ran
    bool carriesClock = true;  // false: the wire has no clock (remote_bitbang), so no clock was tested
    std::string failure;       // what broke it, empty while it held
    // A wire with a clock of its own: the TCK it set for the clock in force
    // after the run (0 for every other wire).
    double clockHz = 0;
};

// A property value the open refused, and what the property accepts.
struct RefusedValue {
    std::string property;  // "KOVIT.TCLK_FREQUENCY"
    std::string text;      // the value's text
    std::string origin;    // "boards/x.toml:5", or "--set"
    std::string accepts;   // "KOVIT.TCLK_FREQUENCY accepts ... (morlo properties KOVIT.TCLK_FREQUENCY)"
    std::string hint;      // "for 4000 kHz write 4MHz", when a unit mistake is the likely cause
    bool certain = true;   // false: one of the properties the code may stand for
};

// A fault the command line told the simulated board's adapter to inject.
struct InjectedFault {
    std::uint32_t slot = 0;
    std::string slotName;    // "MeasureClock"
    std::uint32_t call = 0;  // 0: every call
    std::int32_t code = 0;
    std::uint32_t calls = 0;  // how often the run called the slot
    bool struck() const { return call == 0 ? calls > 0 : calls >= call; }
};

struct RunFacts {
    BoardCommand command = BoardCommand::Connect;
    std::string boardPath;
    WireFacts wire;  // where the controller drove its chain
    std::string boardDescription;
    std::string libraryPath;
    std::optional<std::int32_t> openCode;  // the handle's open
    std::vector<SlotResult> slots;
    std::optional<ChainView> chain;         // the tool's own view of the chain
    std::optional<ConnectAccount> connect;  // the decoded clock test records of a connect
    std::optional<ClockWindow> window;
    std::vector<BoardSnapshot> board;
    std::optional<ClockSetting> clockInForce;  // after the run
    std::vector<ProgrammedClock> programmed;   // every clock the operations programmed
    std::vector<PathCapture> captures;         // the paths that were captured, instruction first
    std::int32_t result = 0;                   // the first failure, or 0
    std::vector<RefusedValue> refused;         // what the open refused, when it refused a value
    bool noDriver = false;                     // the open found no driver property to name its controller
    std::vector<InjectedFault> faults;         // the --fault values, and whether they struck
    // Ctrl-C or SIGTERM ended the run: what it was doing then (the step and
    // the library's latest try).
    std::optional<std::string> interruptedAt;
    std::vector<std::string> notes;
};

}  // namespace morlo::tool
