// The IEEE 1149.7 option block: the probe-side ("DOT7.DTS_") and target-side
// ("DOT7.TS_") properties in table order, each side's link delay in its
// place, then the checks of the scan format against the pin width.
#include "config/dot7_options.h"

#include "base/result.h"
#include "base/value_parsing.h"
#include "config/property_rows.h"

namespace morlo {

namespace {

using D = Dot7Options;

constexpr Keyword DtsUsageEntries[] = {
    {"default", DtsUsageNothing},
    {"nothing", DtsUsageNothing},
    {"ignore", DtsUsageIgnore},
    {"enable", DtsUsageEnable},
};
constexpr Keyword DtsTypeEntries[] = {
    {"automatic", DtsAutomatic},    {"double_decker", DtsDoubleDecker}, {"single_decker", DtsSingleDecker},
    {"probe_alpha", DtsProbeAlpha}, {"probe_beta", DtsProbeBeta},       {"probe_gamma", DtsProbeGamma},
    {"probe_delta", DtsProbeDelta}, {"probe_epsilon", DtsProbeEpsilon},
};
constexpr Keyword DtsProgramEntries[] = {
    {"default", 1},     {"emulator", 1},     {"ts_tclko", 2},     {"ts_tclkr", 3},
    {"ts_adaptive", 4}, {"dts_specific", 5}, {"dts_adaptive", 6},
};
// Edges: "rise" 1, "fall" 2; the block stores whether the edge is the falling one.
constexpr std::uint32_t FallingEdge = 2;
constexpr Keyword RisingDefaultEdgeEntries[] = {{"default", 1}, {"rise", 1}, {"fall", FallingEdge}};
constexpr Keyword FallingDefaultEdgeEntries[] = {{"default", FallingEdge}, {"rise", 1}, {"fall", FallingEdge}};
constexpr Keyword TopologyEntries[] = {
    {"default", 1}, {"single", 1}, {"series", 2}, {"star2", 3}, {"star4", 4}, {"mixed", 5}, {"automatic", 6},
};
constexpr std::uint32_t OnlyTwoPins = 2;
constexpr Keyword PinWidthEntries[] = {{"default", 1}, {"all_four", 1}, {"only_two", OnlyTwoPins}};
constexpr Keyword FormatEntries[] = {
    {"default", 1}, {"jscan0", 1},  {"jscan1", 2},  {"jscan2", 3},  {"jscan3", 4},  {"mscan", 5},
    {"oscan0", 6},  {"oscan1", 7},  {"oscan2", 8},  {"oscan3", 9},  {"oscan4", 10}, {"oscan5", 11},
    {"oscan6", 12}, {"oscan7", 13}, {"sscan0", 14}, {"sscan1", 15}, {"sscan2", 16}, {"sscan3", 17},
};
constexpr Keyword ClockWidthEntries[] = {{"default", 1}, {"0.5", 1}, {"1.0", 2}, {"1.5", 3}, {"2.0", 4}};
constexpr KeywordList DtsUsageKeywords = keywordList(DtsUsageEntries);
constexpr KeywordList DtsTypeKeywords = keywordList(DtsTypeEntries);
constexpr KeywordList DtsProgramKeywords = keywordList(DtsProgramEntries);
constexpr KeywordList RisingDefaultEdgeKeywords = keywordList(RisingDefaultEdgeEntries);
constexpr KeywordList FallingDefaultEdgeKeywords = keywordList(FallingDefaultEdgeEntries);
constexpr KeywordList TopologyKeywords = keywordList(TopologyEntries);
constexpr KeywordList PinWidthKeywords = keywordList(PinWidthEntries);
constexpr KeywordList FormatKeywords = keywordList(FormatEntries);
constexpr KeywordList ClockWidthKeywords = keywordList(ClockWidthEntries);

constexpr std::uint8_t HighestCid = 15;
constexpr std::uint8_t HighestCount = 3;  // ready and delay counts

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
               MRL_BAD_VALUE, FallingEdge),
    keywordRow("DOT7.DTS_EDGE_OUT", FallingDefaultEdgeKeywords, &D::dtsEdgeOutFalling, &D::dtsEdgeOutGiven,
               absentStores(1), MRL_BAD_VALUE, FallingEdge),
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
               MRL_BAD_VALUE, FallingEdge),
};

// The five fields of one side's link delay.
struct LinkDelayFields {
    const char *name;
    std::int32_t D::*signedValue;
    std::uint32_t D::*unsignedValue;
    std::uint8_t D::*signedGiven;
    std::uint8_t D::*unsignedGiven;
    std::uint8_t D::*predict;
};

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
    MORLO_TRY(findProperty(reader, fields.name, &property, &found));
    LinkDelayNumber number{0, 0, 0, 0};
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
            predict = 1;
        } else {
            predict = 0;
            MORLO_TRY(readLinkDelayNumber(reader, property, text, length, MRL_BAD_VALUE, &number));
        }
    }
    block->*fields.signedValue = number.signedValue;
    block->*fields.unsignedValue = number.unsignedValue;
    block->*fields.signedGiven = number.signedGiven;
    block->*fields.unsignedGiven = number.unsignedGiven;
    block->*fields.predict = predict;
    return MRL_SUCCESS;
}

bool isMscanOrOscan(std::uint32_t format) { return format >= FormatMscan && format <= FormatOscan7; }

// JScan1 to JScan3 and the SScan formats are refused although the keyword
// list knows them; two pins carry only MScan and OScan.
std::int32_t checkFormat(const D *block) {
    if (block->tsFormatGiven != 0 && block->tsFormat != FormatJscan0 && !isMscanOrOscan(block->tsFormat)) {
        return MRL_BAD_VALUE;
    }
    if (block->tsPinWidthGiven != 0 && block->tsPinWidth == OnlyTwoPins && !isMscanOrOscan(block->tsFormat)) {
        return MRL_BAD_VALUE;
    }
    return MRL_SUCCESS;
}

}  // namespace

std::int32_t readDot7Options(const PropertyReader &reader, Dot7Options *block) {
    MORLO_TRY(readPropertyRows(reader, ProbeRows, block));
    MORLO_TRY(readLinkDelay(reader, ProbeLinkDelay, block));
    MORLO_TRY(readPropertyRows(reader, EdgeAndTopologyRows, block));
    MORLO_TRY(readLinkDelay(reader, TargetLinkDelay, block));
    MORLO_TRY(readPropertyRows(reader, TargetRows, block));
    return checkFormat(block);
}

}  // namespace morlo
