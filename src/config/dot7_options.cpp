// The IEEE 1149.7 option block: the probe-side ("DOT7.DTS_") and target-side
// ("DOT7.TS_") properties in table order, each side's link delay in its
// place, then the checks of the scan format against the pin width.
#include "config/dot7_options.h"

#include "base/result.h"
#include "base/value_parsing.h"
#include "config/dot7_keywords.h"
#include "config/property_rows.h"

namespace morlo {

namespace {

using D = Dot7Options;

// Properties 1 to 5.
constexpr PropertyRow<D> ProbeRows[] = {
    keywordRow("DOT7.DTS_USAGE", DtsUsageKeywords, &D::dtsUsage, &D::dtsUsageGiven, absentStores(DtsUsageNothing),
               MRL_BAD_VALUE),
    keywordRow("DOT7.DTS_TYPE", DtsTypeKeywords, &D::dtsType, &D::dtsTypeGiven, absentStores(DtsAutomatic),
               MRL_BAD_VALUE),
    numberOrDefaultRow("DOT7.DTS_FLUSH", 64, &D::dtsFlush, &D::dtsFlushGiven, absentStores(64), MRL_BAD_VALUE),
    keywordRow("DOT7.DTS_PROGRAM", DtsProgramKeywords, &D::dtsProgram, &D::dtsProgramGiven, absentStores(1),
               MRL_BAD_VALUE),
    frequencyRow("DOT7.DTS_FREQUENCY", FrequencyKeywords, FrequencyKeywordSettings, &D::dtsFrequency,
                 &D::dtsFrequencyGiven, absentStores(DtsDefaultFrequency), MRL_BAD_VALUE, WholeKeywords),
};

// Properties 7 to 13.
constexpr PropertyRow<D> EdgeAndTopologyRows[] = {
    keywordRow("DOT7.DTS_EDGE_IN", RisingDefaultEdgeKeywords, &D::dtsEdgeInFalling, &D::dtsEdgeInGiven, absentStores(0),
               MRL_BAD_VALUE, Dot7FallingEdge),
    keywordRow("DOT7.DTS_EDGE_OUT", FallingDefaultEdgeKeywords, &D::dtsEdgeOutFalling, &D::dtsEdgeOutGiven,
               absentStores(1), MRL_BAD_VALUE, Dot7FallingEdge),
    numberOrDefaultRow("DOT7.DTS_END_ONCE", 0, &D::dtsEndOnce, &D::dtsEndOnceGiven, Unchanged, MRL_BAD_VALUE),
    numberOrDefaultRow("DOT7.DTS_END_MANY", 0, &D::dtsEndMany, &D::dtsEndManyGiven, Unchanged, MRL_BAD_VALUE),
    keywordRow("DOT7.TS_TOPOLOGY", TopologyKeywords, &D::tsTopology, &D::tsTopologyGiven, absentStores(1),
               MRL_BAD_VALUE),
    numberOrDefaultRow("DOT7.TS_FLUSH", 2048, &D::tsFlush, &D::tsFlushGiven, absentStores(2048), MRL_BAD_VALUE),
    keywordRow("DOT7.TS_PIN_WIDTH", PinWidthKeywords, &D::tsPinWidth, &D::tsPinWidthGiven, absentStores(1),
               MRL_BAD_VALUE),
};

// Properties 15 to 20.
constexpr PropertyRow<D> TargetRows[] = {
    keywordRow("DOT7.TS_FORMAT", FormatKeywords, &D::tsFormat, &D::tsFormatGiven, absentStores(FormatJscan0),
               MRL_BAD_VALUE),
    numberOrDefaultRow("DOT7.TS_CID", 0, &D::tsCid, &D::tsCidGiven, absentStores(0), MRL_BAD_VALUE, ReadAsByte,
                       HighestCid),
    numberOrDefaultRow("DOT7.TS_READY", 0, &D::tsReady, &D::tsReadyGiven, absentStores(0), MRL_BAD_VALUE, ReadAsByte,
                       HighestCount),
    numberOrDefaultRow("DOT7.TS_DELAY", 0, &D::tsDelay, &D::tsDelayGiven, absentStores(0), MRL_BAD_VALUE, ReadAsByte,
                       HighestCount),
    keywordRow("DOT7.TS_CLK_WIDTH", ClockWidthKeywords, &D::tsClockWidth, &D::tsClockWidthGiven, absentStores(1),
               MRL_BAD_VALUE),
    keywordRow("DOT7.TS_EDGE", RisingDefaultEdgeKeywords, &D::tsEdgeFalling, &D::tsEdgeGiven, absentStores(0),
               MRL_BAD_VALUE, Dot7FallingEdge),
};

// The five fields of one side's link delay.
struct LinkDelayFields {
    const char *name;
    // Pointers to members let one readLinkDelay serve both sides: the table says which fields to
    // fill, the block pointer says in which block.
    std::int32_t D::*signedValue;
    std::uint32_t D::*unsignedValue;
    // A signed and an unsigned number have separate flags, since a value of 0 alone could not tell
    // which form was given.
    std::uint8_t D::*signedGiven;
    std::uint8_t D::*unsignedGiven;
    // Set to 1 when the delay is to be predicted instead of taken from a number.
    std::uint8_t D::*predict;
};

// The initialisers are positional. The last three members share one type, so swapping them would
// still compile and would silently fill the wrong flags.
constexpr LinkDelayFields ProbeLinkDelay = {
    "DOT7.DTS_LINKDLY",          &D::dtsLinkDelaySigned,        &D::dtsLinkDelayUnsigned,
    &D::dtsLinkDelaySignedGiven, &D::dtsLinkDelayUnsignedGiven, &D::dtsLinkDelayPredict};
constexpr LinkDelayFields TargetLinkDelay = {
    "DOT7.TS_LINKDLY",          &D::tsLinkDelaySigned,        &D::tsLinkDelayUnsigned,
    &D::tsLinkDelaySignedGiven, &D::tsLinkDelayUnsignedGiven, &D::tsLinkDelayPredict};

// Absent or "default": predicted unless the adapter kind is automatic;
// "sustain": nothing; "predict": predicted; otherwise a signed or unsigned number.
std::int32_t readLinkDelay(const PropertyReader &reader, const LinkDelayFields &fields, D *block) {
    PropertyRef property = 0;
    bool found = false;
    // A failure up to the end of the parsing leaves through MORLO_TRY before any of the five
    // fields is written.
    MORLO_TRY(findProperty(reader, fields.name, &property, &found));
    // Stays all zero unless the text is a number, so the keyword forms store zero values and clear
    // both flags.
    LinkDelayNumber number{0, 0, 0, 0};
    // The adapter kind comes from dtsType for the target side too, so DOT7.DTS_TYPE must have been
    // read before either call. DtsDoubleDecker (2) starts with predict at 1, DtsAutomatic (1) with
    // 0.
    std::uint8_t predict = block->dtsType != DtsAutomatic ? 1 : 0;
    if (found) {
        const char *text = nullptr;
        std::size_t length = 0;
        MORLO_TRY(getText(reader, property, &text, &length));
        if (IsAbbreviationOf("default", text, length)) {
            // predicted as when absent
        } else if (IsAbbreviationOf("sustain", text, length)) {
            predict = 0;
        } else if (IsAbbreviationOf("predict", text, length)) {
            // Unlike "default", this asks for prediction even when the adapter kind is automatic.
            predict = 1;
        } else {
            // An explicit number replaces the prediction that the adapter kind would have chosen.
            predict = 0;
            MORLO_TRY(readLinkDelayNumber(reader, property, text, length, MRL_BAD_VALUE, &number));
        }
    }
    // All five fields are written on every successful path, also when the property is absent, so
    // nothing from before the call survives in them.
    block->*fields.signedValue = number.signedValue;
    block->*fields.unsignedValue = number.unsignedValue;
    block->*fields.signedGiven = number.signedGiven;
    block->*fields.unsignedGiven = number.unsignedGiven;
    block->*fields.predict = predict;
    return MRL_SUCCESS;
}

// Relies on MScan and OScan0 to OScan7 having consecutive numbers, 5 to 13; a format inserted
// between them would be accepted as well.
bool isMscanOrOscan(std::uint32_t format) { return format >= FormatMscan && format <= FormatOscan7; }

// JScan1 to JScan3 and the SScan formats are refused although the keyword
// list knows them; two pins carry only MScan and OScan.
std::int32_t checkFormat(const D *block) {
    // Looks only at a format that was given. Here "jscan0" (1) and "oscan1" (7) pass, while
    // "jscan2" (3) and "sscan0" (14) are refused.
    if (block->tsFormatGiven != 0 && block->tsFormat != FormatJscan0 && !isMscanOrOscan(block->tsFormat)) {
        return MRL_BAD_VALUE;
    }
    // The format is tested here even when it was not given. "only_two" without DOT7.TS_FORMAT is
    // therefore refused, because the format is then FormatJscan0; with "oscan1" it passes.
    if (block->tsPinWidthGiven != 0 && block->tsPinWidth == OnlyTwoPins && !isMscanOrOscan(block->tsFormat)) {
        return MRL_BAD_VALUE;
    }
    return MRL_SUCCESS;
}

}  // namespace

// Runs the tables in property order and returns the first failure; fields stored by earlier steps
// keep their new values then, so the block is partly filled. The order matters in two places:
// ProbeRows must come before both link delays, which look at dtsType, and checkFormat must come
// last, because the pin width and the format are stored by different tables.
std::int32_t readDot7Options(const PropertyReader &reader, Dot7Options *block) {
    MORLO_TRY(readPropertyRows(reader, ProbeRows, block));
    MORLO_TRY(readLinkDelay(reader, ProbeLinkDelay, block));
    MORLO_TRY(readPropertyRows(reader, EdgeAndTopologyRows, block));
    MORLO_TRY(readLinkDelay(reader, TargetLinkDelay, block));
    MORLO_TRY(readPropertyRows(reader, TargetRows, block));
    return checkFormat(block);
}

}  // namespace morlo
