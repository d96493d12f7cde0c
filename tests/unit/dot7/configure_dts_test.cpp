// Bringing the DTS into and out of use: exact sequences for its three uses,
// identification, the clock divider, the clock-source table and failures.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "dot7/mode_format.h"
#include "dot7_fixture.h"

namespace morlo::test {
namespace {

// The helpers build expected call lists from blocks. A successful operation is the head, the
// register accesses of its step and the tail; a failed one stops at the failing call and has no
// tail. A change to the common frame thus needs an edit only here.
class ConfigureDtsTest : public Dot7Test {
protected:
    // Sets the kind in the handle and in the settings, and makes the fake report the matching code
    // in its high nibble. For kinds 2 to 6 that nibble is the kind minus 1, as in 0x10 for kind 2;
    // a mismatch would end identification with MRL_DTS_KIND.
    void useKind(std::uint32_t kind, std::uint8_t nibble) {
        handle.dtsType = kind;
        handle.dot7.dtsType = kind;
        fake.presetDts(nibble);
    }

    // End delays swapped, target flushed (2048 bits), DTS at control level 7.
    static Calls head() {
        // The installed delays are o0 m0 because the fixture's settings give none. The move before
        // Synchronize brings the TAP to idle, and the one at the end does so again after the
        // control level scans.
        return Calls{"GetEndDelays", "SetEndDelays o0 m0", "MoveTo x1 s2", "Synchronize"} + flush(2048) + level(7, 64) +
               Calls{"MoveTo x1 s2"};
    }
    // The tail puts back o7 m9, the delays the fake held when the head saved them. A test that
    // changes the fake's delays, or leaves them swapped after a failure, cannot use it without
    // resetting them.
    static Calls tail() { return Calls{"MoveTo x1 s2"} + flush(64) + Calls{"SetEndDelays o7 m9"}; }

    std::int32_t connect() { return configureDts(&handle, &handle.dot7, DtsStep::Connect); }
    std::int32_t disconnect() { return configureDts(&handle, &handle.dot7, DtsStep::Disconnect); }
    // The configured clock source (enable) or clock source 1.
    std::int32_t sourceOnly(bool enable) {
        return configureDts(&handle, &handle.dot7,
                            enable ? DtsStep::ConfiguredClockSource : DtsStep::EmulatorClockSource);
    }
};

// Connecting writes register 2 twice before identification, and the divider in register 3 and the
// source in register 4 only after the DTS has answered.
TEST_F(ConfigureDtsTest, ConnectOnKindTwo) {
    ASSERT_EQ(connect(), 0);
    EXPECT_EQ(fake.texts(), head() + writeRegister(2, 0x80) + writeRegister(2, 0x30) + identify() +
                                writeRegister(3, 1) + writeRegister(4, 0) + tail());
    EXPECT_EQ(fake.endDelays.endOnce, 7u);  // restored
}

// The falling-edge flags show in the two values for register 2, 0xC0 and 0x20 instead of 0x80 and
// 0x30. The 10 MHz reference gives divider 4 in register 3.
TEST_F(ConfigureDtsTest, ConnectOnKindThreeWithFallingEdgesAndTenMegahertz) {
    useKind(DtsSingleDecker, 0x20);
    handle.dot7.dtsEdgeInFalling = 1;
    handle.dot7.dtsEdgeOutFalling = 1;
    handle.dot7.dtsFrequency = Reference10;
    ASSERT_EQ(connect(), 0);
    EXPECT_EQ(fake.texts(), head() + writeRegister(2, 0xC0) + writeRegister(2, 0x20) + identify() +
                                writeRegister(3, 4) + writeRegister(4, 0) + tail());
}

// Disconnecting runs the other way round: source and divider first, then identification, then
// register 2. The values 0 and 4 do not follow the configuration; connecting with the same
// frequency setting writes divider 1.
TEST_F(ConfigureDtsTest, DisconnectOnKindsTwoAndThree) {
    for (const auto &[kind, nibble] : {std::pair<std::uint32_t, std::uint8_t>{DtsDoubleDecker, 0x10},
                                       std::pair<std::uint32_t, std::uint8_t>{DtsSingleDecker, 0x20}}) {
        useKind(kind, nibble);
        fake.clearCalls();
        ASSERT_EQ(disconnect(), 0);
        EXPECT_EQ(fake.texts(), head() + writeRegister(4, 0) + writeRegister(3, 4) + identify() +
                                    writeRegister(2, 0x80) + writeRegister(2, 0x20) + tail())
            << "kind " << kind;
    }
}

// Source n is written as n minus 1, so source 6 gives 5. With enable false the value is 0 whatever
// source is configured, even source 4 on the single-decker, which that kind would otherwise
// refuse. Neither identification nor registers 2 and 3 take part.
TEST_F(ConfigureDtsTest, ClockSourceOnlyFollowsTheTable) {
    const struct {
        std::uint32_t kind;
        std::uint8_t nibble;
        std::uint32_t program;
        bool enable;
        unsigned value;
    } cases[] = {
        {DtsDoubleDecker, 0x10, 1, true, 0},  {DtsDoubleDecker, 0x10, 3, true, 2}, {DtsDoubleDecker, 0x10, 6, true, 5},
        {DtsDoubleDecker, 0x10, 6, false, 0}, {DtsSingleDecker, 0x20, 5, true, 4}, {DtsSingleDecker, 0x20, 6, true, 5},
        {DtsSingleDecker, 0x20, 4, false, 0}, {DtsProbeGamma, 0x50, 5, true, 4},
    };
    for (const auto &entry : cases) {
        useKind(entry.kind, entry.nibble);
        handle.dot7.dtsProgram = entry.program;
        fake.clearCalls();
        ASSERT_EQ(sourceOnly(entry.enable), 0);
        EXPECT_EQ(fake.texts(), head() + writeRegister(4, entry.value) + tail())
            << "kind " << entry.kind << " program " << entry.program << " enable " << entry.enable;
    }
}

// Every adapter kind against every clock source: the value written into
// register 4, a source the kind refuses (-448 after the head), or no write.
TEST_F(ConfigureDtsTest, EveryKindAgainstEveryClockSource) {
    // Negative markers cannot be confused with the register values 0 to 5.
    constexpr int Refused = -1, NoWrite = -2;
    const struct {
        std::uint32_t kind;
        std::uint8_t nibble;
        int values[6];  // for sources 1 to 6
    } kinds[] = {
        {2, 0x10, {0, 1, 2, 3, 4, 5}},
        {3, 0x20, {0, Refused, Refused, Refused, 4, 5}},
        {4, 0x30, {NoWrite, NoWrite, NoWrite, NoWrite, NoWrite, NoWrite}},
        {5, 0x40, {NoWrite, NoWrite, NoWrite, NoWrite, NoWrite, NoWrite}},
        {6, 0x50, {0, Refused, Refused, Refused, 4, 5}},
    };
    for (const auto &k : kinds) {
        for (std::uint32_t source = 1; source <= 6; ++source) {
            SCOPED_TRACE("kind " + std::to_string(k.kind) + " source " + std::to_string(source));
            useKind(k.kind, k.nibble);
            handle.dot7.dtsProgram = source;
            // Otherwise the next accepted source would save o0 m0 and restore that, while the tail
            // expects o7 m9.
            fake.endDelays.endOnce = 7;  // a refused source leaves the swapped settings in force
            fake.endDelays.endMany = 9;
            fake.clearCalls();
            const int value = k.values[source - 1];
            if (value == Refused) {
                EXPECT_EQ(sourceOnly(true), -448);
                // No ProgramClock follows the head, because the clock program set up by the
                // fixture is not one that falls back.
                EXPECT_EQ(fake.texts(), head());
            } else {
                EXPECT_EQ(sourceOnly(true), 0);
                EXPECT_EQ(
                    fake.texts(),
                    head() + (value == NoWrite ? Calls{} : writeRegister(4, static_cast<unsigned>(value))) + tail());
            }
        }
    }
}

TEST_F(ConfigureDtsTest, ClockSourcesTheKindRefusesFailAfterTheHead) {
    // With the adaptive program a refused source also triggers the clock fallback, which is the
    // extra call expected after the head.
    handle.clock.program = ProgramAdaptive;
    handle.clock.beginning = 0x0310;
    const struct {
        std::uint32_t kind;
        std::uint8_t nibble;
        std::uint32_t program;
    } refused[] = {
        {DtsSingleDecker, 0x20, 2}, {DtsSingleDecker, 0x20, 3}, {DtsSingleDecker, 0x20, 4}, {DtsProbeGamma, 0x50, 2},
        {DtsProbeGamma, 0x50, 3},   {DtsProbeGamma, 0x50, 4},   {DtsDoubleDecker, 0x10, 0}, {DtsDoubleDecker, 0x10, 7},
    };
    for (const auto &c : refused) {
        useKind(c.kind, c.nibble);
        handle.dot7.dtsProgram = c.program;
        fake.clearCalls();
        // The saved delays are not put back after a refusal, but these lists end before a tail, so
        // the fake needs no reset between cases.
        EXPECT_EQ(sourceOnly(true), MRL_BAD_VALUE) << "kind " << c.kind << " program " << c.program;
        EXPECT_EQ(fake.texts(), head() + Calls{"ProgramClock 4 0x310"})
            << "kind " << c.kind << " program " << c.program;
    }
}

// A kind without a clock source or divider skips those writes and still succeeds. For the beta
// probe a disconnect keeps identification and the register 2 writes, and a source change shrinks
// to the head and the tail.
TEST_F(ConfigureDtsTest, ProbeAlphaGetsADividerButNoSourceAndProbeBetaNeither) {
    useKind(DtsProbeAlpha, 0x30);
    ASSERT_EQ(connect(), 0);
    EXPECT_EQ(fake.texts(),
              head() + writeRegister(2, 0x80) + writeRegister(2, 0x30) + identify() + writeRegister(3, 1) + tail());
    useKind(DtsProbeBeta, 0x40);
    fake.clearCalls();
    ASSERT_EQ(disconnect(), 0);
    EXPECT_EQ(fake.texts(), head() + identify() + writeRegister(2, 0x80) + writeRegister(2, 0x20) + tail());
    fake.clearCalls();
    ASSERT_EQ(sourceOnly(true), 0);
    EXPECT_EQ(fake.texts(), head() + tail());
}

TEST_F(ConfigureDtsTest, KindSevenOnlyHearsThePinCount) {
    // Changing the kind in the handle alone is enough: it decides that no scans are made, neither
    // head nor tail.
    handle.dtsType = DtsProbeDelta;
    const std::pair<std::uint32_t, const char *> widths[] = {{1, "Dot7Notify 0x1002 0x4"},
                                                             {2, "Dot7Notify 0x1002 0x2"}};
    for (const auto &[width, expected] : widths) {
        handle.dot7.tsPinWidth = width;
        fake.clearCalls();
        EXPECT_EQ(connect(), 0);
        EXPECT_EQ(disconnect(), 0);
        EXPECT_EQ(sourceOnly(true), 0);
        // The three steps look the same to the adapter: one notification with the pin count, 4 for
        // width 1 and 2 for width 2.
        EXPECT_EQ(fake.texts(), (Calls{expected, expected, expected}));
    }
    handle.clock.program = ProgramAdaptive;  // a failed notification does not fall back
    fake.clearCalls();
    fake.failOn(AdapterSlot::Dot7Notify, -61);
    EXPECT_EQ(connect(), -61);
    EXPECT_EQ(fake.texts(), (Calls{"Dot7Notify 0x1002 0x2"}));
}

// ---- identification --------------------------------------------------

TEST_F(ConfigureDtsTest, SilentDtsFailsAndFallsBack) {
    handle.clock.program = ProgramInverter;
    handle.clock.beginning = 0x0200;
    // Ones in all ten registers are what a scan path without a DTS reads like. Identification
    // still runs to its end before the verdict, and no divider or source is written after it.
    for (int reg = 0; reg < 10; ++reg) fake.dtsRegisters[reg] = 0xFF;
    EXPECT_EQ(connect(), MRL_DTS_SILENT);
    EXPECT_EQ(fake.texts(),
              head() + writeRegister(2, 0x80) + writeRegister(2, 0x30) + identify() + Calls{"ProgramClock 4 0x200"});
    EXPECT_EQ(fake.endDelays.endOnce, 0u);  // not restored after a failure
}

TEST_F(ConfigureDtsTest, TheTenKeptValuesDecideWhetherTheDtsAnswers) {
    for (int reg = 1; reg < 10; ++reg) fake.dtsRegisters[reg] = 0xFF;
    // The registers are opened up one at a time. A zero in register 0 is not taken as an answer,
    // while a zero in register 7 is, and the verdict then moves on to the signature in register 8.
    fake.dtsRegisters[0] = 0x00;
    EXPECT_EQ(connect(), MRL_DTS_SILENT);  // register 0 alone does not count
    fake.dtsRegisters[7] = 0x00;
    EXPECT_EQ(connect(), MRL_DTS_SIGNATURE);  // answers, but register 8 reads 0xFF

    // Only the second read of register 7 answers: that is an answer too.
    fake.dtsRegisters[7] = 0xFF;
    unsigned reads = 0;
    // Replaces the fake's captures. The low byte of the word sent is the register number, and the
    // value goes back shifted left by 9, where the read routine looks for it. Read eleven alone
    // returns 0.
    fake.onScanInOut = [&](const ScanRecord &, const DataDescriptor &data) {
        const std::uint8_t value = ++reads == 11 ? 0x00 : fake.dtsRegisters[data.outBits[0] & 0xFF];
        data.inBits[0] = static_cast<std::uint32_t>(value) << 9;
    };
    EXPECT_EQ(connect(), MRL_DTS_SIGNATURE);
    // Eleven reads in total mean that the answering read was also the last one, so the verdict has
    // to wait for it.
    EXPECT_EQ(reads, 11u);
}

// The signature is 0x5A. Moved by one to four bits either way it means a misplaced scan path,
// which has its own error code. One place gives 0xB4 or 0x2D, and the casts drop bits that leave
// the byte.
TEST_F(ConfigureDtsTest, SignatureReadsWrongOrShifted) {
    for (unsigned k = 1; k <= 4; ++k) {
        for (std::uint8_t shifted : {static_cast<std::uint8_t>(0x5A << k), static_cast<std::uint8_t>(0x5A >> k)}) {
            fake.dtsRegisters[8] = shifted;
            EXPECT_EQ(connect(), MRL_DTS_SHIFTED) << "0x" << std::hex << int(shifted);
        }
    }
    // The bits shifted in from the neighbours do not count.
    for (std::uint8_t shifted : {0xB5, 0xAD, 0xA5, 0x15}) {
        fake.dtsRegisters[8] = shifted;
        EXPECT_EQ(connect(), MRL_DTS_SHIFTED) << "0x" << std::hex << int(shifted);
    }
    // 0x5B differs from the signature by one bit but matches no shifted form. 0x00 and 0xFF are
    // wrong signatures here and not silence, because other registers still answer.
    for (std::uint8_t wrong : {0x00, 0x33, 0x5B, 0xFF}) {
        fake.dtsRegisters[8] = wrong;
        EXPECT_EQ(connect(), MRL_DTS_SIGNATURE) << "0x" << std::hex << int(wrong);
    }
}

// 0x60 stands for no kind at all, while 0x20 is a valid kind that differs from the configured one.
// Both give the same error, and the configured kind is not overwritten.
TEST_F(ConfigureDtsTest, UnknownOrUnexpectedKindFails) {
    fake.presetDts(0x60);
    EXPECT_EQ(connect(), MRL_DTS_KIND);
    fake.presetDts(0x20);  // a single-decker where a double-decker is configured
    EXPECT_EQ(connect(), MRL_DTS_KIND);
    EXPECT_EQ(handle.dtsType, DtsDoubleDecker);
}

// With the automatic kind, identification stores what it found in the handle, and the later steps
// use that kind's tables. Source 6 is configured, yet connecting writes 0 into register 4; the 5
// would come only from the step for the configured source.
TEST_F(ConfigureDtsTest, AutomaticTakesTheDetectedKindAndItsTables) {
    handle.dtsType = DtsAutomatic;
    handle.dot7.dtsType = DtsAutomatic;
    handle.dot7.dtsProgram = 6;
    fake.presetDts(0x57);  // probe_gamma; the low nibble does not count
    ASSERT_EQ(connect(), 0);
    EXPECT_EQ(handle.dtsType, DtsProbeGamma);
    EXPECT_EQ(fake.texts(), head() + writeRegister(2, 0x80) + writeRegister(2, 0x30) + identify() +
                                writeRegister(3, 1) + writeRegister(4, 0) + tail());
}

// ---- divider and failures --------------------------------------------

TEST(DtsClockDividerTest, FirstDividerAtOrBelowTheTarget) {
    // The rates fit 46.875 MHz divided by the divider plus 1 up to divider 9, and 50 MHz from
    // divider 10 on. For 25 MHz, divider 0 is too fast and divider 1 gives 23.4375 MHz. For 4.4
    // MHz, divider 10 still gives about 4.55 MHz, so the answer is 11. Targets below 781250 Hz
    // stay at 63, the last divider.
    const std::pair<std::uint32_t, unsigned> cases[] = {
        {25000000, 1}, {10000000, 4}, {100000000, 0}, {46875000, 0}, {46874999, 1},
        {23437500, 1}, {23437499, 2}, {4545454, 10},  {4400000, 11}, {781250, 63},
        {781249, 63},  {0, 63},       {4687500, 9},   {4687499, 10},  // the last divider that runs a sixteenth slow,
                                                                      // and the first that does not
    };
    for (const auto &[hz, divider] : cases) EXPECT_EQ(dtsClockDivider(hz), divider) << hz << " Hz";
}

TEST_F(ConfigureDtsTest, AFailedRegisterWriteEndsTheOperation) {
    // The head makes no settle call, so the second one belongs to the second write of register 2.
    // Identification must not start after it.
    fake.failOn(AdapterSlot::Settle, -62, 2);
    EXPECT_EQ(connect(), -62);
    EXPECT_EQ(fake.texts(), head() + writeRegister(2, 0x80) + writeRegister(2, 0x30));
}

TEST_F(ConfigureDtsTest, AFailedSynchronizeEndsTheHeadAndFallsBack) {
    handle.clock.program = ProgramAdaptive;
    handle.clock.beginning = 0x0310;
    fake.failOn(AdapterSlot::Synchronize, -63);
    EXPECT_EQ(disconnect(), -63);
    // The failure ends the head before its flush, and neither the tail nor a restore of the delays
    // follows. The clock fallback is the only call made afterwards.
    EXPECT_EQ(fake.texts(),
              (Calls{"GetEndDelays", "SetEndDelays o0 m0", "MoveTo x1 s2", "Synchronize", "ProgramClock 4 0x310"}));
}

// The head waits after Synchronize and at its end, and every register write
// is followed by a wait, whatever the step before returned.
TEST_F(ConfigureDtsTest, TheWaitsRunAlsoAfterAFailedStep) {
    using Clock = std::chrono::steady_clock;
    // Rounding down keeps the bound at or below the real wait, so the multiples used below are
    // never stricter than the code.
    constexpr auto OneWait = std::chrono::microseconds(1907);  // 2000 / 1048576 s, rounded down
    const struct {
        const char *name;
        std::optional<AdapterSlot> failing;
        unsigned nth;
        std::function<std::int32_t()> run;
        std::int32_t result;
        // Number of waits that must have passed by the time the operation returns, the one after
        // the failing step included.
        unsigned waits;
    } cases[] = {
        {"Synchronize", AdapterSlot::Synchronize, 1, [this] { return connect(); }, -64, 1},
        {"last move of the head", AdapterSlot::MoveTo, 8, [this] { return connect(); }, -64, 2},
        {"first register write", AdapterSlot::ScanOut, 1, [this] { return connect(); }, -64, 3},
        {"settle of the second write", AdapterSlot::Settle, 2, [this] { return disconnect(); }, -64, 4},
        {"refused clock source", std::nullopt, 0, [this] { return sourceOnly(true); }, MRL_BAD_VALUE, 3},
    };
    useKind(DtsSingleDecker, 0x20);
    handle.dot7.dtsProgram = 2;  // refused by kind 3
    for (const auto &entry : cases) {
        // The script of the previous case has to go, or its failure could end this run at an
        // earlier step.
        fake.clearScripts();
        if (entry.failing) fake.failOn(*entry.failing, -64, entry.nth);
        fake.clearCalls();
        const auto start = Clock::now();
        EXPECT_EQ(entry.run(), entry.result) << entry.name;
        // Elapsed time is checked only from below, so a slow machine cannot fail the test.
        EXPECT_GE(Clock::now() - start, entry.waits * OneWait) << entry.name;
    }
}

TEST_F(ConfigureDtsTest, RefusesNullArguments) {
    // Both pointers are checked before the head, so a refused call leaves end delays and TAP state
    // as they were.
    EXPECT_EQ(configureDts(nullptr, &handle.dot7, DtsStep::Connect), MRL_BAD_ARGUMENT);
    EXPECT_EQ(configureDts(&handle, nullptr, DtsStep::Connect), MRL_BAD_ARGUMENT);
    EXPECT_TRUE(fake.calls.empty());
}

}  // namespace
}  // namespace morlo::test
