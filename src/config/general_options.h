// The general option block: the "KOVIT." properties of the scan interface.
#pragma once

#include <cstdint>
#include <new>

#include "config/property_access.h"
#include "morlo/morlo.h"

namespace morlo {

// Holds the values of the KOVIT properties together with a flag for each that says whether the
// property was given. initGeneralOptions must run first, since readGeneralOptions leaves some
// fields alone when their property is absent and the initial values below then stand. Some values
// are settled between properties and not copied one by one: the clock fields are adjusted to each
// other, and the mode and value of a pin pair are both zeroed if either is zero.
struct GeneralOptions {
    // Not written by readGeneralOptions.
    std::uint8_t present = 0;
    std::uint8_t noAmble = 0, noAmbleGiven = 0;
    std::uint8_t noCheck = 0, noCheckGiven = 0;
    std::uint8_t okStall = 0, okStallGiven = 0;
    std::uint8_t fastClock = 0;
    std::uint8_t slowClock = 0;
    // Kept at 250 or more when the property is given.
    std::uint32_t slowFrequency = 20000;
    // The fast clock's flag can be 0 although the property was present, because a chosen slow
    // clock clears it.
    std::uint8_t fastClockGiven = 0, slowClockGiven = 0, slowFrequencyGiven = 0;
    std::uint8_t tdoEdgeFalling = 0, tdiEdgeFalling = 0;
    std::uint8_t tdoEdgeGiven = 0, tdiEdgeGiven = 0;
    std::uint8_t linkDelayAutomatic = 0;
    std::int32_t linkDelaySigned = 0;
    std::uint32_t linkDelayUnsigned = 0;
    // Always stored with the same value as linkDelayAutomatic.
    std::uint8_t linkDelayAutomatic2 = 0;
    std::uint8_t linkDelaySignedGiven = 0, linkDelayUnsignedGiven = 0;
    std::uint32_t endDelayOnce = 0, endDelayMany = 0;
    std::uint8_t endDelayOnceGiven = 0, endDelayManyGiven = 0;
    std::uint32_t delayTdiPodToEmu = 0, delayTdiTargetToPod = 0, delayTckEmuToPod = 0, delayTckPodToEmu = 0;
    std::uint8_t delayTdiPodToEmuGiven = 0, delayTdiTargetToPodGiven = 0, delayTckEmuToPodGiven = 0,
                 delayTckPodToEmuGiven = 0;
    std::uint8_t extraResetJtag = 0, extraResetSystem = 0;
    std::uint8_t extraResetJtagGiven = 0, extraResetSystemGiven = 0;
    // After a successful read, mode and value are either both zero or both nonzero; the same holds
    // for the three pairs below.
    std::uint32_t jtagBootMode = 0, jtagBootValue = 0;
    std::uint8_t jtagBootModeGiven = 0, jtagBootValueGiven = 0;
    std::uint32_t powerBootMode = 0, powerBootValue = 0;
    std::uint8_t powerBootModeGiven = 0, powerBootValueGiven = 0;
    std::uint32_t emuOutputMode = 0, emuOutputValue = 0;
    std::uint8_t emuOutputModeGiven = 0, emuOutputValueGiven = 0;
    std::uint32_t loopbackMode = 0, loopbackValue = 0;
    std::uint8_t loopbackModeGiven = 0, loopbackValueGiven = 0;
    // 1 is the number of "TRD02_TRD01" in the keyword list.
    std::uint32_t bootPinMap = 1;
    std::uint8_t bootPinMapGiven = 0;
    std::uint32_t jtagIsolate = 0;
    std::uint8_t jtagIsolateGiven = 0;
    std::uint32_t resetOnConnect = 0;
    std::uint8_t resetOnConnectGiven = 0;
};

// Gives every field its initial value.
inline void initGeneralOptions(GeneralOptions *block) { new (block) GeneralOptions{}; }

// Reads the block's properties under the library's own node (see readOptionBlock).
std::int32_t readGeneralOptions(const PropertyReader &reader, GeneralOptions *block);

}  // namespace morlo
