// The general option block: read in table order, with the clock choice after
// the slow-clock properties, the link delay, and the three pin pairs and the
// loopback pair, each a mode and a value property.
#include "config/general_options.h"

#include "base/result.h"
#include "base/value_parsing.h"
#include "config/general_keywords.h"
#include "config/property_rows.h"

namespace morlo {

namespace {

using G = GeneralOptions;

// The edge lists of this block already use 0 for rising and 1 for falling, so the number compared
// with is 1, where the DOT7 lists use 2.
constexpr std::uint32_t FallingEdge = 1;

// Properties 1 to 6, before the clock choice.
constexpr PropertyRow<G> SwitchAndClockRows[] = {
    booleanRow("KOVIT.NOAMBLE", &G::noAmble, &G::noAmbleGiven, Unchanged),
    booleanRow("KOVIT.NOCHECK", &G::noCheck, &G::noCheckGiven, Unchanged),
    booleanRow("KOVIT.OKSTALL", &G::okStall, &G::okStallGiven, Unchanged),
    booleanRow("KOVIT.FASTCLK", &G::fastClock, &G::fastClockGiven, absentStores(0)),
    booleanRow("KOVIT.SLOWCLK", &G::slowClock, &G::slowClockGiven, absentStores(0)),
    numberRow("KOVIT.SLOWFRQ", &G::slowFrequency, &G::slowFrequencyGiven, absentStores(20000)),
};

// Properties 7 and 8: the data edges.
constexpr PropertyRow<G> EdgeRows[] = {
    keywordRow("KOVIT.TDOEDGE", TdoEdgeKeywords, &G::tdoEdgeFalling, &G::tdoEdgeGiven, absentStores(0), MRL_BAD_VALUE,
               FallingEdge),
    keywordRow("KOVIT.TDIEDGE", TdiEdgeKeywords, &G::tdiEdgeFalling, &G::tdiEdgeGiven, absentStores(0), MRL_BAD_VALUE,
               FallingEdge),
};

// Properties 10 to 17: end delays, pod signal delays and extra resets.
constexpr PropertyRow<G> DelayAndResetRows[] = {
    numberOrDefaultRow("KOVIT.END_DELAY_ONCE", 0, &G::endDelayOnce, &G::endDelayOnceGiven, Unchanged, MRL_BAD_VALUE),
    numberOrDefaultRow("KOVIT.END_DELAY_MANY", 0, &G::endDelayMany, &G::endDelayManyGiven, Unchanged, MRL_BAD_VALUE),
    numberRow("KOVIT.DLYTDI_POD2EMU", &G::delayTdiPodToEmu, &G::delayTdiPodToEmuGiven, Unchanged),
    numberRow("KOVIT.DLYTDI_TGT2POD", &G::delayTdiTargetToPod, &G::delayTdiTargetToPodGiven, Unchanged),
    numberRow("KOVIT.DLYTCK_EMU2POD", &G::delayTckEmuToPod, &G::delayTckEmuToPodGiven, Unchanged),
    numberRow("KOVIT.DLYTCK_POD2EMU", &G::delayTckPodToEmu, &G::delayTckPodToEmuGiven, Unchanged),
    booleanRow("KOVIT.EXTRARESET_SYSTEM", &G::extraResetSystem, &G::extraResetSystemGiven, absentStores(0)),
    booleanRow("KOVIT.EXTRARESET_JTAG", &G::extraResetJtag, &G::extraResetJtagGiven, absentStores(0)),
};

// Properties 22 to 24.
constexpr PropertyRow<G> PinMapRows[] = {
    keywordRow("KOVIT.BOOT_PINMAP", BootPinMapKeywords, &G::bootPinMap, &G::bootPinMapGiven, absentStores(1),
               MRL_BOOT_PINMAP),
    keywordRow("KOVIT.JTAG_ISOLATE", SwitchKeywords, &G::jtagIsolate, &G::jtagIsolateGiven, absentStores(0),
               MRL_BAD_VALUE),
    numberRow("KOVIT.RESET_ON_CONNECT", &G::resetOnConnect, &G::resetOnConnectGiven, absentStores(0)),
};

// A mode property ("disable"/"enable") and a value property; a disabled or
// zero half zeroes both.
struct PinPair {
    const char *modeName;
    const char *valueName;
    // Differs between pairs: the loopback pair has words of its own, the other three share
    // PinValueKeywords. The mode half needs no such member, as it is read with SwitchKeywords for
    // each pair.
    const KeywordList *valueKeywords;
    std::uint32_t G::*mode;
    std::uint32_t G::*value;
    std::uint8_t G::*modeGiven;
    std::uint8_t G::*valueGiven;
    // Each half has its own failure code, so the caller can tell which property of which pair held
    // the bad word.
    std::int32_t modeFailure;
    std::int32_t valueFailure;
};

// Read from top to bottom, and the first bad word ends the reading; the order therefore decides
// which failure is reported when several pairs are wrong.
constexpr PinPair PinPairs[] = {
    {"KOVIT.JTAGBOOT_MODE", "KOVIT.JTAGBOOT_VALUE", &PinValueKeywords, &G::jtagBootMode, &G::jtagBootValue,
     &G::jtagBootModeGiven, &G::jtagBootValueGiven, MRL_JTAGBOOT_MODE, MRL_JTAGBOOT_VALUE},
    {"KOVIT.POWERBOOT_MODE", "KOVIT.POWERBOOT_VALUE", &PinValueKeywords, &G::powerBootMode, &G::powerBootValue,
     &G::powerBootModeGiven, &G::powerBootValueGiven, MRL_POWERBOOT_MODE, MRL_POWERBOOT_VALUE},
    {"KOVIT.EMUOUTPUT_MODE", "KOVIT.EMUOUTPUT_VALUE", &PinValueKeywords, &G::emuOutputMode, &G::emuOutputValue,
     &G::emuOutputModeGiven, &G::emuOutputValueGiven, MRL_EMUOUTPUT_MODE, MRL_EMUOUTPUT_VALUE},
    {"KOVIT.LOOPBACK_MODE", "KOVIT.LOOPBACK_VALUE", &LoopbackValueKeywords, &G::loopbackMode, &G::loopbackValue,
     &G::loopbackModeGiven, &G::loopbackValueGiven, MRL_LOOPBACK_MODE, MRL_LOOPBACK_VALUE},
};

// One keyword property of a pair: 0 when absent.
std::int32_t readPairHalf(const PropertyReader &reader, const char *name, const KeywordList &keywords,
                          std::int32_t failure, std::uint32_t *value, std::uint8_t *given) {
    *value = 0;
    PropertyRef property = 0;
    bool found = false;
    MORLO_TRY(findProperty(reader, name, &property, &found));
    // The given flag is not touched here, so an absent property leaves it as initGeneralOptions
    // set it.
    if (!found) return MRL_SUCCESS;
    *given = 1;
    // The flag is already 1 at this point, so it stays set even when the word is refused.
    return readKeywordForm(reader, property, keywords, failure, value);
}

std::int32_t readPinPair(const PropertyReader &reader, const PinPair &pair, G *block) {
    // Both halves go into locals first, because neither may be stored before the other is known.
    std::uint32_t mode = 0, value = 0;
    MORLO_TRY(readPairHalf(reader, pair.modeName, SwitchKeywords, pair.modeFailure, &mode, &(block->*pair.modeGiven)));
    MORLO_TRY(readPairHalf(reader, pair.valueName, *pair.valueKeywords, pair.valueFailure, &value,
                           &(block->*pair.valueGiven)));
    // With the mode enabled, the value "01" reads as 2 and both halves are stored. The value "hiz"
    // reads as 0, so both fields become 0 although both given flags remain 1.
    const bool active = mode != 0 && value != 0;
    block->*pair.mode = active ? mode : 0;
    block->*pair.value = active ? value : 0;
    return MRL_SUCCESS;
}

// A slow frequency always selects the slow clock, and the slow clock always
// wins over the fast one.
void applyClockChoice(G *block) {
    // Clearing the flag as well as the value makes the fast clock look as if it had not been asked
    // for.
    if (block->slowClockGiven != 0 && block->slowClock == 1) {
        block->fastClock = 0;
        block->fastClockGiven = 0;
    }
    // Tests the flag and not the number, since slowFrequency holds 20000 even when no property was
    // found. A given frequency turns the slow clock on even if KOVIT.SLOWCLK switched it off.
    if (block->slowFrequencyGiven != 0) {
        block->fastClock = 0;
        block->fastClockGiven = 0;
        block->slowClock = 1;
        block->slowClockGiven = 1;
        // Only a lower limit is applied: 100 becomes 250, while 250 and above are kept.
        if (block->slowFrequency < LowestSlowFrequency) block->slowFrequency = LowestSlowFrequency;
    }
}

// The link delay: "KOVIT.LINKDELAY_MODE" chooses between none and
// "KOVIT.LINKDELAY_VALUE"; without it the value is "KOVIT.LINKDLY".
std::int32_t readLinkDelay(const PropertyReader &reader, G *block) {
    // Used when the mode property is absent; an "enable" there switches to the other name, and
    // KOVIT.LINKDLY is then not looked at.
    const char *valueName = "KOVIT.LINKDLY";
    PropertyRef property = 0;
    bool found = false;
    const char *text = nullptr;
    std::size_t length = 0;
    MORLO_TRY(findProperty(reader, "KOVIT.LINKDELAY_MODE", &property, &found));
    if (found) {
        MORLO_TRY(getText(reader, property, &text, &length));
        // The link delay fields keep the values they had before the call, which are zeros after
        // initGeneralOptions. A value property that is also present is not even looked up, so a
        // bad text in it goes unnoticed.
        if (IsAbbreviationOf("disable", text, length)) return MRL_SUCCESS;
        if (!IsAbbreviationOf("enable", text, length)) return MRL_BAD_VALUE;
        valueName = "KOVIT.LINKDELAY_VALUE";
    }
    MORLO_TRY(findProperty(reader, valueName, &property, &found));
    // Also reached when the mode is "enable" but no value property exists; that is accepted and
    // leaves the fields as they were.
    if (!found) return MRL_SUCCESS;
    MORLO_TRY(getText(reader, property, &text, &length));

    std::uint8_t automatic = 0;
    // Stays zero for "default" and "automatic", so neither form marks a signed or unsigned number
    // as given.
    LinkDelayNumber number{0, 0, 0, 0};
    if (IsAbbreviationOf("default", text, length)) {
        // all zero
    } else if (IsAbbreviationOf("automatic", text, length)) {
        automatic = 1;
    } else {
        // A text that is neither keyword must be a number; on failure the function returns before
        // the block is changed.
        MORLO_TRY(readLinkDelayNumber(reader, property, text, length, MRL_BAD_VALUE, &number));
    }
    // Both copies get the same value in this one place and must be kept equal.
    block->linkDelayAutomatic = automatic;
    block->linkDelayAutomatic2 = automatic;
    block->linkDelaySigned = number.signedValue;
    block->linkDelayUnsigned = number.unsignedValue;
    block->linkDelaySignedGiven = number.signedGiven;
    block->linkDelayUnsignedGiven = number.unsignedGiven;
    return MRL_SUCCESS;
}

}  // namespace

// Expects a block prepared by initGeneralOptions, because several absent properties leave their
// fields untouched. applyClockChoice must follow SwitchAndClockRows, whose values and given flags
// it weighs against each other; the later steps do not touch the clock fields. The first failure
// is returned at once, and what was stored before it stays in the block.
std::int32_t readGeneralOptions(const PropertyReader &reader, GeneralOptions *block) {
    MORLO_TRY(readPropertyRows(reader, SwitchAndClockRows, block));
    applyClockChoice(block);
    MORLO_TRY(readPropertyRows(reader, EdgeRows, block));
    MORLO_TRY(readLinkDelay(reader, block));
    MORLO_TRY(readPropertyRows(reader, DelayAndResetRows, block));
    for (const PinPair &pair : PinPairs) MORLO_TRY(readPinPair(reader, pair, block));
    return readPropertyRows(reader, PinMapRows, block);
}

}  // namespace morlo
