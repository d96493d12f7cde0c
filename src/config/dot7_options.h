// The IEEE 1149.7 option block: the "DOT7.DTS_" (probe side) and "DOT7.TS_"
// (target side) properties.
#pragma once

#include <cstdint>
#include <new>

#include "base/clock_setting.h"
#include "config/property_access.h"
#include "morlo/morlo.h"

namespace morlo {

// Values of Dot7Options::dtsUsage.
enum DtsUsage : std::uint32_t { DtsUsageNothing = 1, DtsUsageIgnore = 2, DtsUsageEnable = 3 };

// DTS kinds (Dot7Options::dtsType and Handle::dtsType).
enum DtsKind : std::uint32_t {
    // The kind for which an absent or "default" link delay is not predicted.
    DtsAutomatic = 1,
    DtsDoubleDecker = 2,
    DtsSingleDecker = 3,
    DtsProbeAlpha = 4,
    DtsProbeBeta = 5,
    DtsProbeGamma = 6,
    DtsProbeDelta = 7,
    DtsProbeEpsilon = 8
};

// Scan formats (Dot7Options::tsFormat): 1..4 jscan0..3, 5 mscan, 6..13 oscan0..7, 14..17 sscan0..3.
enum ScanFormat : std::uint32_t { FormatJscan0 = 1, FormatMscan = 5, FormatOscan0 = 6, FormatOscan7 = 13 };

// The fields ending in Given tell a property found in the source from a value that is only a
// default. The initial values are those of a block that has not been read; reading may replace
// them even for an absent property.
struct Dot7Options {
    // Not written by readDot7Options; only the initial value is set here.
    std::uint8_t present = 0;
    std::uint32_t dtsUsage = 0;
    std::uint8_t dtsUsageGiven = 0;
    // The initial 0 lies outside DtsKind, whose values start at 1, so it differs from a stored
    // DtsAutomatic.
    std::uint32_t dtsType = 0;
    std::uint8_t dtsTypeGiven = 0;
    std::uint32_t dtsFlush = 64;
    std::uint8_t dtsFlushGiven = 0;
    std::uint32_t dtsProgram = 0;
    std::uint8_t dtsProgramGiven = 0;
    ClockSetting dtsFrequency = NoClockSetting;
    std::uint8_t dtsFrequencyGiven = 0;
    std::int32_t dtsLinkDelaySigned = 0;
    std::uint32_t dtsLinkDelayUnsigned = 0;
    std::uint8_t dtsLinkDelaySignedGiven = 0, dtsLinkDelayUnsignedGiven = 0;
    std::uint8_t dtsLinkDelayPredict = 0;
    // 0 is the rising edge and 1 the falling one, not the 1 and 2 of the keyword list.
    std::uint8_t dtsEdgeInFalling = 0, dtsEdgeInGiven = 0;
    std::uint8_t dtsEdgeOutFalling = 0, dtsEdgeOutGiven = 0;
    // The rows of these two leave the fields unchanged when the property is absent, so this 0 is
    // what remains.
    std::uint32_t dtsEndOnce = 0, dtsEndMany = 0;
    std::uint8_t dtsEndOnceGiven = 0, dtsEndManyGiven = 0;
    std::uint32_t tsTopology = 1;
    std::uint8_t tsTopologyGiven = 0;
    // Holds for a block that is not read; the row of DOT7.TS_FLUSH names 2048 for an absent
    // property.
    std::uint32_t tsFlush = 16384;
    std::uint8_t tsFlushGiven = 0;
    std::uint32_t tsPinWidth = 1;
    std::uint8_t tsPinWidthGiven = 0;
    std::int32_t tsLinkDelaySigned = 0;
    std::uint32_t tsLinkDelayUnsigned = 0;
    std::uint8_t tsLinkDelaySignedGiven = 0, tsLinkDelayUnsignedGiven = 0, tsLinkDelayPredict = 0;
    std::uint32_t tsFormat = FormatJscan0;
    std::uint8_t tsFormatGiven = 0;
    std::uint8_t tsCid = 0, tsCidGiven = 0;
    std::uint8_t tsReady = 0, tsReadyGiven = 0;
    std::uint8_t tsDelay = 0, tsDelayGiven = 0;
    // Counted in halves, so 1 stands for a width of 0.5.
    std::uint32_t tsClockWidth = 1;
    std::uint8_t tsClockWidthGiven = 0;
    std::uint8_t tsEdgeFalling = 0, tsEdgeGiven = 0;
};

// Placement new builds the block in the storage it is given, so that storage must be non-null,
// large enough and aligned for Dot7Options. Any previous contents are replaced, flags included.
inline void initDot7Options(Dot7Options *block) { new (block) Dot7Options{}; }

// Reads the block's properties under the library's own node (see readOptionBlock).
std::int32_t readDot7Options(const PropertyReader &reader, Dot7Options *block);

}  // namespace morlo
