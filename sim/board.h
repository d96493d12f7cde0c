// The description of a simulated board: the JTAG chain behind the scan
// controller, the controller's clock and link-delay capabilities, the IEEE
// 1149.7 adapter (DTS) and target controller (TS), and the faults to inject.
//
// A plain struct so that tests and the tool's board files fill it the same
// way. checkBoard() says what is wrong with one before a board is built from it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morlo::sim {

// One device of the chain. Devices are listed from the board's TDI to its TDO:
// devices.front() receives the controller's TDI, devices.back() drives TDO.
struct DeviceDescription {
    uint32_t irLength = 4;     // instruction register bits, 2 to MaxIrLength
    uint32_t irCapture = 0x1;  // loaded in Capture-IR; its low two bits must be 01
    bool hasIdcode = false;    // Test-Logic-Reset selects IDCODE when there is one, else BYPASS
    uint32_t idcode = 0;       // bit 0 must be 1
    // Capture-DR loads BYPASS with the bit it held at the last Update-DR
    // instead of 0, as some instruction-set simulators do.
    bool staleBypass = false;
};

// The two scan paths, numbered like the register codes of a scan request.
enum class ScanPath : uint8_t { Instruction = 1, Data = 2 };

enum class PathFaultKind : uint8_t {
    StuckAtOne,   // the path's output stays high
    StuckAtZero,  // the path's output stays low
    Broken,       // the path is open: its output is noise unrelated to its input
    Long,         // the path holds extraLength bits more than its devices do
};

struct PathFault {
    ScanPath path = ScanPath::Instruction;
    PathFaultKind kind = PathFaultKind::StuckAtOne;
    uint32_t extraLength = 0;  // Long only: 1 to MaxFaultLength
};

// A ScanAdapter slot that answers a failure code instead of doing its work.
struct SlotFault {
    uint32_t slot = 0;  // slot index of the ScanAdapter table (2 to 53, an answered slot)
    uint32_t call = 0;  // 0: every call fails; N: only the Nth call (counted from 1)
    int32_t code = -1;  // the result returned; must be negative
};

// How long a controller fault lasts.
enum class FaultSpan : uint8_t {
    None,           // no fault
    UntilRecovery,  // until the recovery call (MakeReady, or ResetScan 0,1,0,0,0,0)
    Always,         // recovery does not help
};

struct BoardFaults {
    std::vector<SlotFault> slots;
    std::vector<PathFault> paths;          // at most one per path
    bool withholdAccepted = false;         // channel 2 calls leave the accepted byte at 0
    FaultSpan notReady = FaultSpan::None;  // QueryReady answers 0; MakeReady is the recovery
    FaultSpan lostSync = FaultSpan::None;  // Synchronize fails with SyncLostCode; UntilRecovery loses it once
    FaultSpan tapAway = FaultSpan::None;   // GetTapState reports Exit2-DR, a state away from rest
};

struct BoardDescription {
    std::vector<DeviceDescription> devices;
    uint32_t extraBits = 0;       // controller pipeline bits on TDO (QueryInfo selector 2)
    uint32_t controllerKind = 2;  // QueryInfo selector 3

    // Test clock.
    bool canProgram = true;
    bool canMeasure = true;
    uint32_t startSetting = 0xFF00;     // ClockSetting in force at power-up: (-1, 0), 500 kHz
    uint64_t maxWorkingHz = 100000000;  // above it, captured data arrive one bit late, some bits wrong
    uint32_t errorSeed = 1;             // seeds the wrong bits of a clock above maxWorkingHz
    double measureFactor = 1.0;         // MeasureClock answers the clock in force times this

    // Link delay and scan end delays.
    uint32_t linkDelayMinimum = 0;
    uint32_t linkDelayMaximum = 15;
    uint32_t linkDelayStart = 0;
    uint32_t endDelayOnce = 0;
    uint32_t endDelayMany = 0;

    // IEEE 1149.7. dtsKind uses the library's adapter kinds: 0 or 8 no adapter,
    // 2 to 6 an adapter with the register file (register 2 reports (kind - 1) << 4),
    // 7 an adapter without registers that keeps what Dot7Notify tells it; other
    // kinds up to 15 answer like 2 to 6 with a kind nibble the library does not know.
    uint32_t dtsKind = 0;
    bool tsPresent = true;         // the target has a TAP.7 controller
    bool tsReadBackBit25 = false;  // bits 25 and 26 of read-back value 2
    bool tsReadBackBit26 = false;

    BoardFaults faults;
};

// Limits that keep a board file from asking for an absurd model.
constexpr uint32_t MaxDevices = 1024;
constexpr uint32_t MaxIrLength = 4096;
constexpr uint32_t MaxExtraBits = 1024;
constexpr uint32_t MaxFaultLength = 1u << 20;
constexpr uint32_t MaxDtsKind = 15;

// Result codes of the board itself (the scan controller's own codes).
constexpr int32_t BoardRequestRefused = -9100;  // a request the controller cannot carry out
constexpr int32_t SyncLostCode = -9101;         // Synchronize while synchronisation is lost

// The meaning of one of the board's own result codes, or a null pointer for
// any other code.
const char *boardResultMeaning(int32_t code);

// The ScanAdapter member name of a slot the simulated controller answers
// ("MeasureClock" for 48), or a null pointer for a slot it leaves empty.
const char *answeredSlotName(uint32_t slot);
// The slot of an answered member name, in any letter case.
bool answeredSlotNamed(std::string_view name, uint32_t *slot);
// "2 QueryReady, 3 MakeReady, ...": every answered slot.
std::string answeredSlotList();

// One problem of a description: the field it concerns, named the way a board
// file's [target] table writes it ("extra_bits", "devices[2].ir_capture",
// "faults.paths[1]"), whose device or fault it is ("devices[2]", "slot
// fault", empty for the board itself), and what is wrong.
struct BoardProblem {
    std::string field;
    std::string owner;
    std::string what;
};

// Every problem of a description; empty when it is sound.
std::vector<BoardProblem> boardProblems(const BoardDescription &board);

// The same, one sentence each ("devices[2]: the instruction length ...").
std::vector<std::string> checkBoard(const BoardDescription &board);

}  // namespace morlo::sim
