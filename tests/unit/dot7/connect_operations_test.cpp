// The four IEEE 1149.7 operations: whole connect and disconnect cycles, the
// link-delay rules of both forms, the usage and kind exits, and failure reports.
#include "dot7/connect_operations.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "dot7/mode_format.h"
#include "dot7_fixture.h"

namespace morlo::test {
namespace {

class ConnectOperationsTest : public Dot7Test {
protected:
    // With both predictions on, the link-delay change follows from the adapter kind and the target
    // format unless a test gives a value itself.
    ConnectOperationsTest() {
        handle.dot7.dtsLinkDelayPredict = 1;
        handle.dot7.tsLinkDelayPredict = 1;
        handle.dot7.tsFormat = 7;  // oscan1: has a clock divisor
        handle.dot7.tsPinWidth = 2;
        // A reported failure comes back as whatever ReportFailure returns. With -900 a test can
        // tell it from a raw error code, which means that nothing was reported.
        fake.reportFailureResult = -900;
    }

    // The calls a mode operation makes on a copy of the handle and of the
    // fake as they are now; those operations are checked call by call in
    // their own tests.
    Calls modelCalls(const std::function<std::int32_t(Handle *)> &run) {
        // The model starts with the same end delays, read-back values and DTS registers as the
        // fake, since these decide what the operation reads and so which calls it makes. Every use
        // starts from fresh copies, so one modelled step does not see what an earlier one changed.
        RecordingAdapter model;
        model.endDelays = fake.endDelays;
        model.readBackValues = fake.readBackValues;
        std::memcpy(model.dtsRegisters, fake.dtsRegisters, sizeof model.dtsRegisters);
        Handle copy = handle;
        // Copying the handle copies the pointer to its control state. Without a separate one, the
        // modelled run would work on the state that the test itself checks.
        ControlState copyState{};
        copy.controlState = &copyState;
        // Has to come after the copy, which still refers to the fake's adapter until now.
        // Otherwise the modelled calls would be recorded among the real ones.
        model.attach(&copy);
        EXPECT_EQ(run(&copy), 0);
        return model.texts();
    }
    Calls dtsConnect() {
        return modelCalls([](Handle *h) { return configureDts(h, &h->dot7, DtsStep::Connect); });
    }
    Calls dtsDisconnect() {
        return modelCalls([](Handle *h) { return configureDts(h, &h->dot7, DtsStep::Disconnect); });
    }
    Calls dtsSource(DtsStep step) {
        return modelCalls([step](Handle *h) { return configureDts(h, &h->dot7, step); });
    }
    Calls tsFormat(TsSettings settings) {
        return modelCalls([settings](Handle *h) { return configureTsFormat(h, &h->dot7, settings); });
    }

    // The target is connected last and disconnected first, so the link-delay changes are taken
    // back in reverse order. The delay must end at its starting value of 8 with no change left on
    // record.
    void runCycle() {
        EXPECT_EQ(ConnectDts(&handle), 0);
        EXPECT_EQ(ConnectTs(&handle), 0);
        EXPECT_EQ(DisconnectTs(&handle), 0);
        EXPECT_EQ(DisconnectDts(&handle), 0);
        EXPECT_EQ(fake.linkDelayCurrent, 8u);
        EXPECT_EQ(state.linkDelayDepth, 0);
        EXPECT_TRUE(fake.reportedFailures.empty());
    }

    // The minimum keeps a short recording short. A plain resize would fill it up with empty
    // strings.
    Calls firstCalls(std::size_t n) const {
        Calls all = fake.texts();
        all.resize(std::min(n, all.size()));
        return all;
    }
};

TEST_F(ConnectOperationsTest, FullCycleWithTheEmulatorClockSource) {
    // The link delay goes from 8 to 11, then 10 for the target format, back to 11 and finally 8.
    // The expected list is built before the cycle runs, because the modelled steps copy the handle
    // as it is at that moment.
    const Calls expected = linkDelayChange(3) + dtsConnect() + linkDelayChange(-1) + tsFormat(TsSettings::Configured) +
                           tsFormat(TsSettings::Defaults) + linkDelayChange(1) + dtsDisconnect() + linkDelayChange(-3);
    runCycle();
    EXPECT_EQ(fake.texts(), expected);
}

TEST_F(ConnectOperationsTest, FullCycleWithADtsClockSource) {
    handle.dot7.dtsProgram = 5;
    // The clock source is switched at the DTS delay of 11, not at the target's 10. That is why
    // ConnectTs goes 11, 10, 11, source, 10, and DisconnectTs goes 10, 11, source, 10, defaults,
    // 11.
    const Calls expected = linkDelayChange(3) + dtsConnect() +
                           // ConnectTs: change, format, and the clock source switched with the change taken back
                           linkDelayChange(-1) + tsFormat(TsSettings::Configured) + linkDelayChange(1) +
                           dtsSource(DtsStep::ConfiguredClockSource) + linkDelayChange(-1) +
                           // DisconnectTs: source 1 again with the change taken back, then the defaults
                           linkDelayChange(1) + dtsSource(DtsStep::EmulatorClockSource) + linkDelayChange(-1) +
                           tsFormat(TsSettings::Defaults) + linkDelayChange(1) + dtsDisconnect() + linkDelayChange(-3);
    // If both steps produced the same calls, the comparison below could not tell a switch to
    // source 5 from one back to source 1.
    EXPECT_NE(dtsSource(DtsStep::ConfiguredClockSource), dtsSource(DtsStep::EmulatorClockSource));
    runCycle();
    EXPECT_EQ(fake.texts(), expected);
}

TEST_F(ConnectOperationsTest, DtsFormChangeRules) {
    handle.dot7.dtsUsage = DtsUsageIgnore;  // the change alone
    const struct {
        std::uint32_t kind;
        std::uint8_t unsignedGiven, signedGiven, predict;
        // A given unsigned value wins over a signed one, and both win over prediction. The
        // unsigned value is a target, so 20 from 8 is a change of 12, while the signed value -2 is
        // the change itself. Prediction depends on the kind, and without it the change is 0 even
        // for the automatic kind.
        int change;
    } cases[] = {
        {DtsDoubleDecker, 1, 1, 1, 12},  // absolute 20 from 8
        {DtsDoubleDecker, 0, 1, 1, -2}, {DtsDoubleDecker, 0, 0, 1, 3}, {DtsSingleDecker, 0, 0, 1, 3},
        {DtsProbeAlpha, 0, 0, 1, 3},    {DtsProbeBeta, 0, 0, 1, 1},    {DtsProbeGamma, 0, 0, 1, 1},
        {DtsAutomatic, 0, 0, 0, 0},
    };
    for (const auto &entry : cases) {
        handle.dot7.dtsType = entry.kind;
        handle.dot7.dtsLinkDelayUnsignedGiven = entry.unsignedGiven;
        handle.dot7.dtsLinkDelayUnsigned = 20;
        handle.dot7.dtsLinkDelaySignedGiven = entry.signedGiven;
        handle.dot7.dtsLinkDelaySigned = -2;
        handle.dot7.dtsLinkDelayPredict = entry.predict;
        fake.clearCalls();
        EXPECT_EQ(ConnectDts(&handle), 0);
        EXPECT_EQ(fake.texts(), linkDelayChange(entry.change)) << "kind " << entry.kind;
        // Takes the change back so that the next case starts from 8 again. The absolute form
        // depends on it: 20 is a change of 12 only from there.
        EXPECT_EQ(DisconnectDts(&handle), 0);
    }
    EXPECT_EQ(fake.linkDelayCurrent, 8u);
}

TEST_F(ConnectOperationsTest, PredictingForAnAutomaticKindIsRefused) {
    handle.dot7.dtsType = DtsAutomatic;
    // The same failure takes two paths. With usage ignore the caller gets the code itself, and
    // with usage enable it goes through ReportFailure and comes back as -900. In both, no
    // link-delay call is made first.
    handle.dot7.dtsUsage = DtsUsageIgnore;
    EXPECT_EQ(ConnectDts(&handle), MRL_BAD_ARGUMENT);  // unchanged, not reported
    EXPECT_TRUE(fake.calls.empty());
    handle.dot7.dtsUsage = DtsUsageEnable;
    EXPECT_EQ(ConnectDts(&handle), -900);
    EXPECT_EQ(fake.texts(), (Calls{"ReportFailure -122"}));
}

TEST_F(ConnectOperationsTest, TsFormChangeRules) {
    const struct {
        std::uint32_t kind;
        std::uint32_t format;
        std::uint8_t unsignedGiven, signedGiven;
        // Prediction gives -1 when the format has a divisor (7, 5 and 13 here) and the kind is a
        // double-decker, a single-decker or the gamma probe. Format 1 has none, so its change is
        // 0. Given values win as in the DTS form: unsigned 10 from 8 is 2, and signed 4 is used as
        // it is.
        int change;
    } cases[] = {
        {DtsDoubleDecker, 7, 0, 0, -1}, {DtsSingleDecker, 5, 0, 0, -1}, {DtsProbeGamma, 13, 0, 0, -1},
        {DtsDoubleDecker, 1, 0, 0, 0},  {DtsProbeAlpha, 7, 0, 0, 0},    {DtsProbeBeta, 7, 0, 0, 0},
        {DtsProbeDelta, 7, 0, 0, 0},    {DtsDoubleDecker, 7, 1, 1, 2},  {DtsDoubleDecker, 7, 0, 1, 4},
    };
    for (const auto &entry : cases) {
        // The rule is tested through the handle's own kind and format, the fields that ConnectDts
        // fills, and not through the options block.
        handle.dtsType = entry.kind;
        handle.tsFormat = entry.format;
        handle.dot7.tsLinkDelayUnsignedGiven = entry.unsignedGiven;
        handle.dot7.tsLinkDelayUnsigned = 10;
        handle.dot7.tsLinkDelaySignedGiven = entry.signedGiven;
        handle.dot7.tsLinkDelaySigned = 4;
        // ConnectTs is not undone between cases, so the delay is put back by hand. The unsigned
        // form needs the 8 to arrive at its change of 2.
        fake.linkDelayCurrent = 8;
        fake.clearCalls();
        EXPECT_EQ(ConnectTs(&handle), 0);
        // A link-delay change takes three calls. What follows them is the format switch, which
        // this test leaves aside.
        EXPECT_EQ(firstCalls(3), linkDelayChange(entry.change)) << "kind " << entry.kind << " format " << entry.format;
    }
    handle.dtsType = DtsAutomatic;
    // The last case left a signed value in force. With both forms cleared the change has to be
    // predicted, which an automatic kind does not allow.
    handle.dot7.tsLinkDelayUnsignedGiven = handle.dot7.tsLinkDelaySignedGiven = 0;
    fake.clearCalls();
    EXPECT_EQ(ConnectTs(&handle), -900);
    EXPECT_EQ(fake.texts(), (Calls{"ReportFailure -122"}));
}

TEST_F(ConnectOperationsTest, UsageNothingDoesNothingEvenWithoutAnAdapter) {
    // With a null adapter, a single adapter call in one of the four operations would show up as a
    // failure or a crash, not just as an unexpected record.
    handle.dot7.dtsUsage = DtsUsageNothing;
    handle.dot7.dtsType = DtsProbeBeta;
    handle.adapter = nullptr;
    EXPECT_EQ(ConnectDts(&handle), 0);
    EXPECT_EQ(handle.dtsType, DtsProbeBeta);  // copied all the same
    EXPECT_EQ(handle.tsFormat, 7u);
    EXPECT_EQ(ConnectTs(&handle), 0);
    EXPECT_EQ(DisconnectTs(&handle), 0);
    EXPECT_EQ(DisconnectDts(&handle), 0);
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(ConnectOperationsTest, UsageIgnoreMakesOnlyTheDtsLinkDelayChange) {
    handle.dot7.dtsUsage = DtsUsageIgnore;
    handle.dot7.dtsType = DtsSingleDecker;
    EXPECT_EQ(ConnectDts(&handle), 0);
    EXPECT_EQ(ConnectTs(&handle), 0);
    EXPECT_EQ(DisconnectTs(&handle), 0);
    // Checked before DisconnectDts, so the list shows that neither target operation added a call.
    EXPECT_EQ(fake.texts(), linkDelayChange(3));
    EXPECT_EQ(DisconnectDts(&handle), 0);
    EXPECT_EQ(fake.texts(), linkDelayChange(3) + linkDelayChange(-3));
}

TEST_F(ConnectOperationsTest, UsageIgnoreReturnsFailuresUnreported) {
    handle.dot7.dtsUsage = DtsUsageIgnore;
    // The predicted change would lead to 11, one above this maximum.
    fake.linkDelayMaximum = 10;  // +3 from 8 is out of range
    EXPECT_EQ(ConnectDts(&handle), MRL_LINK_DELAY_RANGE);
    fake.failOn(AdapterSlot::Synchronize, -56);
    EXPECT_EQ(DisconnectDts(&handle), -56);
    EXPECT_EQ(fake.count(AdapterSlot::ReportFailure), 0u);
}

TEST_F(ConnectOperationsTest, KindSevenSkipsTheDtsChangeAndItsDisconnect) {
    handle.dot7.dtsType = DtsProbeDelta;
    EXPECT_EQ(ConnectDts(&handle), 0);
    // A single notification stands in for the connect sequence, and no link-delay calls surround
    // it, not even a change of 0. The depth therefore stays 0, and DisconnectDts has nothing to
    // take back.
    EXPECT_EQ(fake.texts(), (Calls{"Dot7Notify 0x1002 0x2"}));
    EXPECT_EQ(state.linkDelayDepth, 0);
    fake.clearCalls();
    EXPECT_EQ(DisconnectDts(&handle), 0);
    EXPECT_TRUE(fake.calls.empty());

    handle.dot7.dtsUsage = DtsUsageIgnore;  // no change to make either
    EXPECT_EQ(ConnectDts(&handle), 0);
    EXPECT_EQ(DisconnectDts(&handle), 0);
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(ConnectOperationsTest, KindEightLeavesOnlyDisconnectTsToRun) {
    handle.dot7.dtsType = DtsProbeEpsilon;
    EXPECT_EQ(ConnectDts(&handle), 0);
    EXPECT_EQ(ConnectTs(&handle), 0);
    EXPECT_EQ(DisconnectDts(&handle), 0);
    EXPECT_TRUE(fake.calls.empty());
    // Built after ConnectDts, which copies the kind into the handle, since the modelled run starts
    // from that handle. A change of 0 still makes its three calls, so it has to be in the list.
    const Calls expected = tsFormat(TsSettings::Defaults) + linkDelayChange(0);
    EXPECT_EQ(DisconnectTs(&handle), 0);
    EXPECT_EQ(fake.texts(), expected);

    handle.dot7.dtsProgram = 5;  // the clock source switch too, with kind 8's predicted change of 0
    fake.clearCalls();
    // With a source other than 1, DisconnectTs first switches back to the emulator clock between
    // two link-delay changes, and only then sends the defaults.
    const Calls withSource = linkDelayChange(0) + dtsSource(DtsStep::EmulatorClockSource) + linkDelayChange(0) +
                             tsFormat(TsSettings::Defaults) + linkDelayChange(0);
    EXPECT_EQ(DisconnectTs(&handle), 0);
    EXPECT_EQ(fake.texts(), withSource);
}

TEST_F(ConnectOperationsTest, FailuresGoToReportFailureAndNothingIsUndone) {
    // With 0xFF in these registers no DTS is found, and the connect ends in MRL_DTS_SILENT. By
    // then the link-delay change has been made, because it comes first.
    for (int reg = 0; reg < 10; ++reg) fake.dtsRegisters[reg] = 0xFF;
    EXPECT_EQ(ConnectDts(&handle), -900);
    EXPECT_EQ(fake.reportedFailures, (std::vector<std::int32_t>{MRL_DTS_SILENT}));
    EXPECT_EQ(state.linkDelayDepth, 1);  // the change stays recorded

    // Makes a DTS answer again. Source 5 would normally add a clock source switch after the
    // format, with the change taken back around it, and the failure must stop ConnectTs before
    // that.
    fake.presetDts(0x10);
    handle.dot7.dtsProgram = 5;
    fake.failOn(AdapterSlot::SetEndDelays, -57, 2);  // configureTsFormat installs, then restores: fail the restore
    fake.clearCalls();
    EXPECT_EQ(ConnectTs(&handle), -900);
    EXPECT_EQ(fake.reportedFailures, (std::vector<std::int32_t>{MRL_DTS_SILENT, -57}));
    EXPECT_EQ(fake.texts().back(), "ReportFailure -57");
    // One level is left from the failed ConnectDts and one from the target's own change.
    EXPECT_EQ(state.linkDelayDepth, 2);  // no take-back after the failure
}

// Under a clock program that follows the target (adaptive, inverter) only a
// failed target format switch falls back to the fixed clock, and once.
TEST_F(ConnectOperationsTest, OnlyAFailedFormatSwitchFallsBackToTheFixedClock) {
    handle.clock.beginning = 0x0310;
    for (std::uint32_t program : {6u, 7u}) {
        // Source 1 ends ConnectTs after the format switch, while 5 goes on to the DTS clock
        // source. Both must behave alike here.
        for (std::uint32_t source : {1u, 5u}) {
            SCOPED_TRACE("clock program " + std::to_string(program) + " source " + std::to_string(source));
            handle.clock.program = program;
            handle.dot7.dtsProgram = source;
            // Reads the recording each time it is called, so the same helper serves the successful
            // and the failed run.
            const auto programClocks = [this] {
                Calls found;
                for (const std::string &call : fake.texts())
                    if (call.rfind("ProgramClock", 0) == 0) found.push_back(call);
                return found;
            };
            // No disconnect runs between passes, so the delay and the depth are reset by hand.
            fake.linkDelayCurrent = 8;
            state.linkDelayDepth = 0;
            fake.clearCalls();
            ASSERT_EQ(ConnectTs(&handle), 0);
            EXPECT_EQ(programClocks(), Calls{});

            fake.failOn(AdapterSlot::SetEndDelays, -57, 2);  // the format switch's restore of the end delays
            fake.clearCalls();
            EXPECT_EQ(ConnectTs(&handle), -900);
            // The failed format switch programs the fixed clock itself. A second entry here would
            // mean that ConnectTs had repeated the fallback.
            EXPECT_EQ(programClocks(), Calls{"ProgramClock 4 0x310"});
            // Without this the failure could still be set up when the next pass expects its first
            // ConnectTs to succeed.
            fake.clearScripts();
        }
    }
}

// A configuration without the IEEE 1149.7 node leaves the block at its
// initial values: usage 0 runs the full operations, kind 0 matches no adapter
// that answers, and the target gets the initial format, counts and flush.
TEST_F(ConnectOperationsTest, WithoutTheNodeTheInitialValuesReachTheAdapter) {
    // Replaces the options set by the fixture, including both predictions, so the link-delay
    // changes below are all 0.
    initDot7Options(&handle.dot7);
    handle.dtsType = 0;
    handle.tsFormat = 0;
    fake.presetDts(0x10);  // a double-decker answers
    EXPECT_EQ(ConnectDts(&handle), -900);
    EXPECT_EQ(handle.dtsType, 0u);
    // The initial target format is copied into the handle although the connect fails later, and
    // ConnectTs below works with it.
    EXPECT_EQ(handle.tsFormat, 1u);
    EXPECT_EQ(fake.reportedFailures, (std::vector<std::int32_t>{MRL_DTS_KIND}));
    const Calls dts = fake.texts();
    ASSERT_GE(dts.size(), 3u);
    EXPECT_EQ(Calls(dts.begin(), dts.begin() + 3), linkDelayChange(0));
    // The kind mismatch must stop the connect before the divider (register 3) or the clock source
    // (register 4) is written. Trying 64 values finds such a write without assuming which value it
    // would carry.
    for (unsigned value = 0; value < 64; ++value) {
        EXPECT_EQ(std::count(dts.begin(), dts.end(), writeRegister(3, value).front()), 0) << "divider " << value;
        EXPECT_EQ(std::count(dts.begin(), dts.end(), writeRegister(4, value).front()), 0) << "source " << value;
    }
    EXPECT_EQ(dts.back(), "ReportFailure -623");

    fake.clearCalls();
    // ConnectTs does not depend on the failed ConnectDts. The initial clock source is not 1, so
    // the source step and its two link-delay changes are part of the run.
    const Calls expected = linkDelayChange(0) + tsFormat(TsSettings::Configured) + linkDelayChange(0) +
                           dtsSource(DtsStep::ConfiguredClockSource) + linkDelayChange(0);
    EXPECT_EQ(ConnectTs(&handle), 0);
    EXPECT_EQ(fake.texts(), expected);
    const Calls ts = fake.texts();
    EXPECT_EQ(std::count(ts.begin(), ts.end(), "ScanFill e1 r1 x1 s2 n16384 fill1"), 1);  // the initial target flush
    // The source step is in the expected list, yet it must not write one of these values to
    // register 4.
    for (unsigned value = 0; value < 64; ++value)
        EXPECT_EQ(std::count(ts.begin(), ts.end(), writeRegister(4, value).front()), 0) << "source " << value;
}

// The code comes back as it is and not as -900: without a handle there is no adapter to report
// through.
TEST_F(ConnectOperationsTest, RefuseANullHandle) {
    EXPECT_EQ(ConnectDts(nullptr), MRL_BAD_ARGUMENT);
    EXPECT_EQ(DisconnectDts(nullptr), MRL_BAD_ARGUMENT);
    EXPECT_EQ(ConnectTs(nullptr), MRL_BAD_ARGUMENT);
    EXPECT_EQ(DisconnectTs(nullptr), MRL_BAD_ARGUMENT);
    EXPECT_TRUE(fake.calls.empty());
}

}  // namespace
}  // namespace morlo::test
