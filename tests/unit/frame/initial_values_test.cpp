// Every field of the four option blocks as a created handle holds it, and as
// it stays when the configuration has no node of the library's own: the
// values the scan manager sees before any property is read.
#include "frame_fixture.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace morlo::test {
namespace {

using InitialValuesTest = FrameTest;

// One row of a table: how to read one field of a block, and what it must hold. Every value is
// widened to a 64-bit integer, so flags, numbers, texts and pointers can share one list and one
// comparison.
template <typename Block>
struct Field {
    const char *name;
    // Takes the block as an argument instead of capturing it, so one static table serves any
    // handle.
    std::function<std::int64_t(const Block &)> value;
    std::int64_t expected;
};
// The member's name is used twice, as text for the failure message and as the access in the
// lambda, so the two cannot disagree. A misspelt member does not compile.
#define FIELD(Block, member, expected)                                                    \
  Field<Block> {                                                                          \
#    member, [](const Block &b) { return static_cast<std::int64_t>(b.member); }, expected \
  }
// Looks at the first character only: 0 there means an empty text. Bytes after it are not checked.
#define TEXT(Block, member)                                                           \
  Field<Block> {                                                                      \
#    member, [](const Block &b) { return static_cast<std::int64_t>(b.member[0]); }, 0 \
  }
// Reduces the pointer to 1 or 0, so the expected 0 means null. The address itself never appears in
// a failure message.
#define POINTER(Block, member)                                                                \
  Field<Block> {                                                                              \
#    member, [](const Block &b) { return static_cast<std::int64_t>(b.member != nullptr); }, 0 \
  }

// The rows are listed by hand, so a field added to GeneralOptions goes unchecked until it gets a
// row here. Two values start other than zero: slowFrequency at 20000 and bootPinMap at 1. Their
// Given flags are still 0, which keeps a default apart from a configured value.
const std::vector<Field<GeneralOptions>> &generalFields() {
    using G = GeneralOptions;
    // Built on the first call and then shared by both tests, which is why the function can return
    // a reference.
    static const std::vector<Field<G>> fields = {
        FIELD(G, present, 0),
        FIELD(G, noAmble, 0),
        FIELD(G, noAmbleGiven, 0),
        FIELD(G, noCheck, 0),
        FIELD(G, noCheckGiven, 0),
        FIELD(G, okStall, 0),
        FIELD(G, okStallGiven, 0),
        FIELD(G, fastClock, 0),
        FIELD(G, slowClock, 0),
        FIELD(G, slowFrequency, 20000),
        FIELD(G, fastClockGiven, 0),
        FIELD(G, slowClockGiven, 0),
        FIELD(G, slowFrequencyGiven, 0),
        FIELD(G, tdoEdgeFalling, 0),
        FIELD(G, tdiEdgeFalling, 0),
        FIELD(G, tdoEdgeGiven, 0),
        FIELD(G, tdiEdgeGiven, 0),
        FIELD(G, linkDelayAutomatic, 0),
        FIELD(G, linkDelaySigned, 0),
        FIELD(G, linkDelayUnsigned, 0),
        FIELD(G, linkDelayAutomatic2, 0),
        FIELD(G, linkDelaySignedGiven, 0),
        FIELD(G, linkDelayUnsignedGiven, 0),
        FIELD(G, endDelayOnce, 0),
        FIELD(G, endDelayMany, 0),
        FIELD(G, endDelayOnceGiven, 0),
        FIELD(G, endDelayManyGiven, 0),
        FIELD(G, delayTdiPodToEmu, 0),
        FIELD(G, delayTdiTargetToPod, 0),
        FIELD(G, delayTckEmuToPod, 0),
        FIELD(G, delayTckPodToEmu, 0),
        FIELD(G, delayTdiPodToEmuGiven, 0),
        FIELD(G, delayTdiTargetToPodGiven, 0),
        FIELD(G, delayTckEmuToPodGiven, 0),
        FIELD(G, delayTckPodToEmuGiven, 0),
        FIELD(G, extraResetJtag, 0),
        FIELD(G, extraResetSystem, 0),
        FIELD(G, extraResetJtagGiven, 0),
        FIELD(G, extraResetSystemGiven, 0),
        FIELD(G, jtagBootMode, 0),
        FIELD(G, jtagBootValue, 0),
        FIELD(G, jtagBootModeGiven, 0),
        FIELD(G, jtagBootValueGiven, 0),
        FIELD(G, powerBootMode, 0),
        FIELD(G, powerBootValue, 0),
        FIELD(G, powerBootModeGiven, 0),
        FIELD(G, powerBootValueGiven, 0),
        FIELD(G, emuOutputMode, 0),
        FIELD(G, emuOutputValue, 0),
        FIELD(G, emuOutputModeGiven, 0),
        FIELD(G, emuOutputValueGiven, 0),
        FIELD(G, loopbackMode, 0),
        FIELD(G, loopbackValue, 0),
        FIELD(G, loopbackModeGiven, 0),
        FIELD(G, loopbackValueGiven, 0),
        FIELD(G, bootPinMap, 1),
        FIELD(G, bootPinMapGiven, 0),
        FIELD(G, jtagIsolate, 0),
        FIELD(G, jtagIsolateGiven, 0),
        FIELD(G, resetOnConnect, 0),
        FIELD(G, resetOnConnectGiven, 0),
    };
    return fields;
}

// dualUartForRadar is the one field here that starts at 1. The driver and serial texts start
// empty, and activeDriver and activePort start null, in step with a connectionKind of 0.
const std::vector<Field<PodOptions>> &podFields() {
    using P = PodOptions;
    static const std::vector<Field<P>> fields = {
        FIELD(P, present, 0),
        TEXT(P, ecomDriver),
        FIELD(P, ecomDriverGiven, 0),
        FIELD(P, ecomPort, 0),
        FIELD(P, ecomPortGiven, 0),
        TEXT(P, ecomSerial),
        FIELD(P, ecomSerialGiven, 0),
        FIELD(P, ecomPortLegacy, 0),
        FIELD(P, ecomPortLegacyGiven, 0),
        TEXT(P, podDriver),
        FIELD(P, podDriverGiven, 0),
        FIELD(P, podPort, 0),
        FIELD(P, podPortGiven, 0),
        TEXT(P, podSerial),
        FIELD(P, podSerialGiven, 0),
        FIELD(P, connectionKind, 0),
        POINTER(P, activeDriver),
        POINTER(P, activePort),
        FIELD(P, podSupplyGiven, 0),
        FIELD(P, podSupply, 0),
        FIELD(P, voltageSelectionGiven, 0),
        FIELD(P, voltageSelection, 0),
        FIELD(P, podVoltageGiven, 0),
        FIELD(P, podVoltage, 0),
        FIELD(P, dualUart, 0),
        FIELD(P, uartThresholdGiven, 0),
        FIELD(P, uartThreshold, 0),
        FIELD(P, dualUartForRadarGiven, 0),
        FIELD(P, dualUartForRadar, 1),
    };
    return fields;
}

// Settings as (exponent, fraction): exponent in bits 8 to 15, fraction in bits 0 to 7.
const std::vector<Field<ClockOptions>> &clockFields() {
    using C = ClockOptions;
    // The three settings fit 2^exponent * (1 + fraction / 64). For 0x0313 the exponent is 3 and
    // the fraction 0x13 = 19, so 8 * (1 + 19 / 64) = 10.375 MHz. In 0xFF00 the exponent byte 0xFF
    // is -1 in two's complement, giving 0.5 MHz. The row expects 65280, so the member has to read
    // back without sign extension. scanBits holds 2048 although scanBitsSet is 0: the default is
    // in place before anything sets it.
    static const std::vector<Field<C>> fields = {
        FIELD(C, present, 0),        FIELD(C, program, 5),         FIELD(C, beginning, 0xFF00),  // (-1, 0): 0.5 MHz
        FIELD(C, frequency, 0x0313),                                                             // (3, 19): 10.375 MHz
        FIELD(C, advance, 12),       FIELD(C, retreat, 8),         FIELD(C, testMode, 0),
        FIELD(C, overflow, 1),       FIELD(C, reference, 0x0100),  // (1, 0): 2 MHz
        FIELD(C, initial, 1),        FIELD(C, terminal, 1),        FIELD(C, programGiven, 0),
        FIELD(C, beginningGiven, 0), FIELD(C, frequencyGiven, 0),  FIELD(C, advanceGiven, 0),
        FIELD(C, retreatGiven, 0),   FIELD(C, testModeGiven, 0),   FIELD(C, overflowGiven, 0),
        FIELD(C, referenceGiven, 0), FIELD(C, initialGiven, 0),    FIELD(C, terminalGiven, 0),
        FIELD(C, scanBitsSet, 0),    FIELD(C, scanBits, 2048),     FIELD(C, scanBitsGiven, 0),
        FIELD(C, pathIrSizeSet, 0),  FIELD(C, pathDrSizeSet, 0),   FIELD(C, pathIrSize, 0),
        FIELD(C, pathDrSize, 0),     FIELD(C, pathIrSizeGiven, 0), FIELD(C, pathDrSizeGiven, 0),
    };
    return fields;
}

// Seven fields start other than zero: dtsFlush, dtsFrequency, tsTopology, tsFlush, tsPinWidth,
// tsFormat and tsClockWidth. The dtsFrequency marker 0x10000 is 65536, one more than 16 bits can
// hold, so it cannot equal a setting packed like those in clockFields. Zero would not do as a
// marker there, since exponent 0 with fraction 0 is itself a setting.
const std::vector<Field<Dot7Options>> &dot7Fields() {
    using D = Dot7Options;
    static const std::vector<Field<D>> fields = {
        FIELD(D, present, 0),
        FIELD(D, dtsUsage, 0),
        FIELD(D, dtsUsageGiven, 0),
        FIELD(D, dtsType, 0),
        FIELD(D, dtsTypeGiven, 0),
        FIELD(D, dtsFlush, 64),
        FIELD(D, dtsFlushGiven, 0),
        FIELD(D, dtsProgram, 0),
        FIELD(D, dtsProgramGiven, 0),
        FIELD(D, dtsFrequency, 0x10000),  // no value
        FIELD(D, dtsFrequencyGiven, 0),
        FIELD(D, dtsLinkDelaySigned, 0),
        FIELD(D, dtsLinkDelayUnsigned, 0),
        FIELD(D, dtsLinkDelaySignedGiven, 0),
        FIELD(D, dtsLinkDelayUnsignedGiven, 0),
        FIELD(D, dtsLinkDelayPredict, 0),
        FIELD(D, dtsEdgeInFalling, 0),
        FIELD(D, dtsEdgeInGiven, 0),
        FIELD(D, dtsEdgeOutFalling, 0),
        FIELD(D, dtsEdgeOutGiven, 0),
        FIELD(D, dtsEndOnce, 0),
        FIELD(D, dtsEndMany, 0),
        FIELD(D, dtsEndOnceGiven, 0),
        FIELD(D, dtsEndManyGiven, 0),
        FIELD(D, tsTopology, 1),
        FIELD(D, tsTopologyGiven, 0),
        FIELD(D, tsFlush, 16384),
        FIELD(D, tsFlushGiven, 0),
        FIELD(D, tsPinWidth, 1),
        FIELD(D, tsPinWidthGiven, 0),
        FIELD(D, tsLinkDelaySigned, 0),
        FIELD(D, tsLinkDelayUnsigned, 0),
        FIELD(D, tsLinkDelaySignedGiven, 0),
        FIELD(D, tsLinkDelayUnsignedGiven, 0),
        FIELD(D, tsLinkDelayPredict, 0),
        FIELD(D, tsFormat, 1),
        FIELD(D, tsFormatGiven, 0),
        FIELD(D, tsCid, 0),
        FIELD(D, tsCidGiven, 0),
        FIELD(D, tsReady, 0),
        FIELD(D, tsReadyGiven, 0),
        FIELD(D, tsDelay, 0),
        FIELD(D, tsDelayGiven, 0),
        FIELD(D, tsClockWidth, 1),
        FIELD(D, tsClockWidthGiven, 0),
        FIELD(D, tsEdgeFalling, 0),
        FIELD(D, tsEdgeGiven, 0),
    };
    return fields;
}

// Block is deduced from both the options and the table, so pairing a block with another block's
// table does not compile.
template <typename Block>
void expectInitial(const char *block, const Block &options, const std::vector<Field<Block>> &fields) {
    // EXPECT rather than ASSERT, so one run reports every wrong field, each by a name such as
    // "clock.scanBits".
    for (const Field<Block> &field : fields)
        EXPECT_EQ(field.value(options), field.expected) << block << "." << field.name;
}

// Both tests go through this one check, so the state after creation and the state after a read
// without a node are held to the same values.
void expectEveryBlockInitial(const Handle &handle) {
    expectInitial("general", handle.general, generalFields());
    expectInitial("pod", handle.pod, podFields());
    expectInitial("clock", handle.clock, clockFields());
    expectInitial("dot7", handle.dot7, dot7Fields());
}

TEST_F(InitialValuesTest, ACreatedHandleHoldsEveryInitialValue) {
    Handle *handle = nullptr;
    // Stops the test on failure, because the next line dereferences the handle.
    ASSERT_EQ(createHandle(&handle), MRL_SUCCESS);
    expectEveryBlockInitial(*handle);
    // The handle has a dtsType and a tsFormat of its own beside those in the dot7 block. The two
    // tsFormat fields start differently: 0 here, 1 in the block. Neither can stand for the other.
    EXPECT_EQ(handle->dtsType, 0u);
    EXPECT_EQ(handle->tsFormat, 0u);
    EXPECT_EQ(releaseHandle(&handle), MRL_SUCCESS);
}

// Runs the open only as far as reading the options. The rows for slowFrequency, podSupply, advance
// and tsFlush expect 20000, 0, 12 and 16384, so a stray "1" read into one of them would show.
TEST_F(InitialValuesTest, WithoutTheLibrarysNodeEveryBlockKeepsItsInitialValues) {
    // Properties the blocks would read, were there a node to read them under.
    for (const char *name : {"KOVIT.SLOWFRQ", "DALN.POD_SUPPLY", "KOVIT.TCLK_ADVANCE", "DOT7.TS_FLUSH"})
        source.set(name, "1");
    // Has to be switched off before beginOpen and readOptions run, since they work from this
    // source.
    source.ownNodeExists = false;
    Handle *handle = nullptr;
    ASSERT_EQ(createHandle(&handle), MRL_SUCCESS);
    // Comes before readOptions because it is the call that gives the handle the source's table and
    // context.
    ASSERT_EQ(beginOpen(handle, 1, nullptr, nullptr, source.table(), source.context()), MRL_SUCCESS);
    // A missing node is not an error: the read still answers success.
    ASSERT_EQ(readOptions(handle), MRL_SUCCESS);
    expectEveryBlockInitial(*handle);
    // Stronger than unchanged values: a property that was looked up and then dropped would leave
    // the blocks the same, but would be recorded here.
    EXPECT_TRUE(source.lookups.empty());
    EXPECT_EQ(releaseHandle(&handle), MRL_SUCCESS);
}

}  // namespace
}  // namespace morlo::test
