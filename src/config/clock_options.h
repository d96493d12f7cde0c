// The test-clock option block: the "KOVIT.TCLK_" properties.
#pragma once

#include <cstdint>
#include <new>

#include "base/clock_setting.h"
#include "config/property_access.h"
#include "morlo/morlo.h"

namespace morlo {

// Clock programs (values of ClockOptions::program).
enum ClockProgram : std::uint32_t {
    ProgramNothing = 0,
    ProgramExternal = 1,
    ProgramDefault = 2,
    ProgramReference = 3,
    // The one program for which deriveBeginning may lower the beginning to the target frequency,
    // and only if no beginning was given.
    ProgramSpecific = 4,
    ProgramAutomatic = 5,
    ProgramAdaptive = 6,
    ProgramInverter = 7,
    ProgramSuperlow = 8,
    ProgramMinimum = 9,
    ProgramLegacy = 10,
    ProgramExchange = 11,
    ProgramMaximum = 12
};

// Test modes (values of ClockOptions::testMode).
enum TestMode : std::uint32_t { TestModeDefault = 0, TestModeNothing = 1, TestModeContinue = 2, TestModeSurrender = 3 };

// Overflow handling (values of ClockOptions::overflow).
enum OverflowMode : std::uint32_t { OverflowDefault = 0, OverflowFailure = 1, OverflowSilent = 2 };

// The initialisers hold the values in force before any property is read. For the scan bits and
// path sizes, a Given flag records that the property was found, while a Set flag records that a
// value was accepted from it.
struct ClockOptions {
    std::uint8_t present = 0;
    std::uint32_t program = ProgramAutomatic;
    ClockSetting beginning = ClockMinimum;
    ClockSetting frequency = ClockLegacy;
    std::uint32_t advance = 12;
    std::uint32_t retreat = 8;
    std::uint32_t testMode = TestModeDefault;
    std::uint32_t overflow = OverflowFailure;
    ClockSetting reference = Reference2;
    std::uint8_t initial = 1;
    std::uint8_t terminal = 1;
    std::uint8_t programGiven = 0, beginningGiven = 0, frequencyGiven = 0, advanceGiven = 0, retreatGiven = 0,
                 testModeGiven = 0, overflowGiven = 0, referenceGiven = 0, initialGiven = 0, terminalGiven = 0;
    // Stays 0 when the property is absent, though scanBits still holds a usable 2048.
    std::uint8_t scanBitsSet = 0;
    std::uint32_t scanBits = 2048;
    std::uint8_t scanBitsGiven = 0;
    // Only when both are set does the connect sequence skip the measurement; with one set, the
    // other path is still measured.
    std::uint8_t pathIrSizeSet = 0, pathDrSizeSet = 0;
    std::uint32_t pathIrSize = 0, pathDrSize = 0;
    std::uint8_t pathIrSizeGiven = 0, pathDrSizeGiven = 0;
};

// Builds the defaults in storage the caller owns; nothing is allocated and no destructor runs on
// what was there.
inline void initClockOptions(ClockOptions *block) { new (block) ClockOptions{}; }

// Reads the block's properties under the library's own node (see readOptionBlock).
std::int32_t readClockOptions(const PropertyReader &reader, ClockOptions *block);

}  // namespace morlo
