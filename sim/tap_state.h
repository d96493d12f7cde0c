// The IEEE 1149.1 TAP controller: its 16 states, the TMS transitions and the
// shortest TMS route between any two states.
//
// The state codes are what GetTapState answers. The library knows four of
// them (1 Test-Logic-Reset, 2 Run-Test/Idle, 5 Pause-DR, 6 Pause-IR); the
// others are this board's own numbering.
#pragma once

#include <cstdint>

namespace morlo::sim {

enum class TapState : uint8_t {
    TestLogicReset = 1,
    RunTestIdle = 2,
    ShiftDr = 3,
    ShiftIr = 4,
    PauseDr = 5,
    PauseIr = 6,
    SelectDr = 7,
    CaptureDr = 8,
    Exit1Dr = 9,
    Exit2Dr = 10,
    UpdateDr = 11,
    SelectIr = 12,
    CaptureIr = 13,
    Exit1Ir = 14,
    Exit2Ir = 15,
    UpdateIr = 16,
};

constexpr unsigned TapStateCount = 16;

// The state after one TCK with the given TMS.
TapState nextTapState(TapState state, bool tms);

// The TMS of the first step of the shortest route from one state to another
// (ties go to TMS 0). Meaningless when from == to.
bool tmsToward(TapState from, TapState to);

// The states of the two register columns.
bool isDataColumn(TapState state);         // Capture-DR .. Update-DR
bool isInstructionColumn(TapState state);  // Capture-IR .. Update-IR
bool isShiftState(TapState state);
bool isRestState(TapState state);  // the four states the library knows

// The states of one column: capture, shift, pause and update of the data
// register (instruction false) or the instruction register.
TapState captureState(bool instruction);
TapState shiftState(bool instruction);
TapState pauseState(bool instruction);
TapState updateState(bool instruction);

const char *tapStateName(TapState state);

}  // namespace morlo::sim
