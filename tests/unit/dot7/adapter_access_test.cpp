// The wrapper of the caller's ScanAdapter: fixed arguments, results passed on,
// and refusals that never call through a null pointer.
#include <functional>

#include "dot7_fixture.h"
#include "scan/adapter.h"

namespace morlo::test {
namespace {

// One row per wrapper call: the text the fake should record for it and a callable that makes the
// call. The same rows serve two tests, one with a working handle and one with unusable handles, so
// a callable must take its handle as an argument and not capture one.
struct WrapperCase {
    const char *expected;  // compact text of the call the wrapper makes
    std::function<std::int32_t(Handle *)> call;
};

// The variables the rows point at have namespace scope because the table is static and its lambdas
// capture nothing. No test checks what the calls leave in them, so the rows can share them.
std::uint8_t byteOut;
std::uint8_t byteOut2;
std::uint32_t wordOut, wordOut2, wordOut3;
EndDelayRecord endDelayRecord;
// The third and fourth words are the exit path and the end state, so this record prints as x1 s2.
// Entry and register stay 0 and give e0 r0 in the scan texts.
ScanRecord moveRecord{0, 0, 1, 2, 0, 0, 0, 0, 0, 0};
// The 8 is the bit count and the 1 after it the fill value, shown as n8 fill1.
FillDescriptor fillDescriptor{1, 8, 1, {0, 0, 0}};
std::uint32_t outWord = 0x1FF08, inWord;
// The second 1 is the data format, shown as f1. The descriptor holds addresses, so both words have
// to live as long as it does.
DataDescriptor dataDescriptor{1, 1, 0, &outWord, &inWord};
RateRecord rateRecord{1, {0, 0, 0}, 25000000};
// The notification is passed by address, and the fake's text shows the word behind the pointer,
// here 0x4.
std::uint16_t notifyWord = 4;

// The order of the rows is part of the check, because the recorded calls are later compared with
// the expected texts as one list.
const std::vector<WrapperCase> &wrapperCases() {
    using namespace adapter;
    // The three scan rows reuse moveRecord, whose words after the end state are all zero, and
    // their texts end in !layout. Records built by the command layer carry nonzero words there and
    // are recorded without that mark.
    static const std::vector<WrapperCase> cases = {
        {"QueryReady", [](Handle *h) { return QueryReady(h, &byteOut); }},
        {"MakeReady", [](Handle *h) { return MakeReady(h); }},
        {"GetEndDelays", [](Handle *h) { return GetEndDelays(h, &endDelayRecord); }},
        {"SetEndDelays o7 m9", [](Handle *h) { return SetEndDelays(h, &endDelayRecord); }},
        {"GetLinkDelay", [](Handle *h) { return GetLinkDelay(h, &wordOut, &wordOut2, &wordOut3); }},
        {"AdjustLinkDelay -2", [](Handle *h) { return AdjustLinkDelay(h, -2); }},
        {"Settle", [](Handle *h) { return Settle(h); }},
        {"GetTapState", [](Handle *h) { return GetTapState(h, &wordOut); }},
        {"MoveTo x1 s2", [](Handle *h) { return MoveTo(h, &moveRecord); }},
        {"ScanFill e0 r0 x1 s2 n8 fill1 !layout", [](Handle *h) { return ScanFill(h, &moveRecord, &fillDescriptor); }},
        {"ScanOut e0 r0 x1 s2 n0 f1 !layout", [](Handle *h) { return ScanOut(h, &moveRecord, &dataDescriptor); }},
        {"ScanInOut e0 r0 x1 s2 n0 f1 !layout", [](Handle *h) { return ScanInOut(h, &moveRecord, &dataDescriptor); }},
        {"QueryOption", [](Handle *h) { return QueryOption(h, &byteOut); }},
        {"SetOption 1", [](Handle *h) { return SetOption(h, &byteOut, 1); }},
        {"PostValue 0x1234", [](Handle *h) { return PostValue(h, &byteOut, 0x1234); }},
        {"ResetScan 0 1 0 0 0 0", [](Handle *h) { return ResetScan(h, ResetKind::Resynchronise); }},
        {"ResetScan 1 0 1 0 0 0", [](Handle *h) { return ResetScan(h, ResetKind::ResetPath); }},
        {"ReportFailure -620", [](Handle *h) { return ReportFailure(h, MRL_DTS_SILENT); }},
        {"SetClockRate 25000000", [](Handle *h) { return SetClockRate(h, &rateRecord); }},
        {"QueryInfo 3", [](Handle *h) { return QueryInfo(h, MRL_INFO_CONTROLLER_KIND, &byteOut, &wordOut); }},
        {"GetClockCaps", [](Handle *h) { return GetClockCaps(h, &byteOut, &byteOut2); }},
        {"ProgramClock 4 0x310", [](Handle *h) { return ProgramClock(h, 4, 0x310); }},
        {"MeasureClock", [](Handle *h) { return MeasureClock(h, &wordOut); }},
        {"SetClockMode 1", [](Handle *h) { return SetClockMode(h, 1); }},
        {"Synchronize", [](Handle *h) { return Synchronize(h); }},
        {"Dot7Notify 0x1002 0x4", [](Handle *h) { return Dot7Notify(h, MRL_NOTIFY_PIN_COUNT, &notifyWord); }},
    };
    return cases;
}

using AdapterAccessTest = Dot7Test;

TEST_F(AdapterAccessTest, EveryWrapperPassesTheFixedArgumentsOfItsSlot) {
    // Makes the ReportFailure row return 0 like the others, so that one check fits the whole
    // table.
    fake.reportFailureResult = 0;
    Calls expected;
    for (const WrapperCase &entry : wrapperCases()) {
        EXPECT_EQ(entry.call(&handle), 0) << entry.expected;
        expected.push_back(entry.expected);
    }
    // Comparing the complete lists also catches a wrapper that calls twice, calls another slot or
    // makes no call.
    EXPECT_EQ(fake.texts(), expected);
}

TEST_F(AdapterAccessTest, ResultsOfTheAdapterPassUnchanged) {
    fake.failOn(AdapterSlot::Synchronize, -7777);
    // The third argument picks the call that fails, here the second. The result is a positive 5,
    // which shows that a wrapper does not reduce results to zero or negative codes.
    fake.failOn(AdapterSlot::AdjustLinkDelay, 5, 2);
    EXPECT_EQ(adapter::Synchronize(&handle), -7777);
    EXPECT_EQ(adapter::AdjustLinkDelay(&handle, 1), 0);
    EXPECT_EQ(adapter::AdjustLinkDelay(&handle, 1), 5);
    // One successful step of 1 ended at 9; had the second been applied as well, the value would be
    // 10.
    EXPECT_EQ(fake.linkDelayCurrent, 9u);  // the failing second call changed nothing
}

TEST_F(AdapterAccessTest, RefusesWithoutCallingThroughNull) {
    // Value initialisation sets every slot to null, so the table pointer is good but there is
    // nothing to call behind it.
    ScanAdapter emptyTable{};
    struct Setup {
        const char *name;
        std::function<Handle *(Handle *)> prepare;
    };
    const Setup setups[] = {
        {"null handle", [](Handle *) -> Handle * { return nullptr; }},
        {"null adapter table",
         [](Handle *h) {
             h->adapter = nullptr;
             return h;
         }},
        {"null slots",
         [&emptyTable](Handle *h) {
             h->adapter = &emptyTable;
             return h;
         }},
    };
    for (const Setup &setup : setups) {
        // Attaching again undoes the adapter pointer set by the previous setup, so each refusal
        // has just the one cause named in its row.
        fake.attach(&handle);
        Handle *target = setup.prepare(&handle);
        for (const WrapperCase &entry : wrapperCases())
            EXPECT_EQ(entry.call(target), MRL_BAD_ARGUMENT) << setup.name << ": " << entry.expected;
    }
    EXPECT_TRUE(fake.calls.empty());
}

// The handle is usable throughout, so the refusals come from the pointer arguments alone. Input
// records are covered as well as out pointers.
TEST_F(AdapterAccessTest, RefusesNullOutPointersBeforeAnyCall) {
    using namespace adapter;
    EXPECT_EQ(QueryReady(&handle, nullptr), MRL_BAD_ARGUMENT);
    EXPECT_EQ(GetEndDelays(&handle, nullptr), MRL_BAD_ARGUMENT);
    EXPECT_EQ(SetEndDelays(&handle, nullptr), MRL_BAD_ARGUMENT);
    // Only the middle of the three out pointers is null; a check of the first or last one would
    // miss it.
    EXPECT_EQ(GetLinkDelay(&handle, &wordOut, nullptr, &wordOut3), MRL_BAD_ARGUMENT);
    EXPECT_EQ(GetTapState(&handle, nullptr), MRL_BAD_ARGUMENT);
    EXPECT_EQ(MoveTo(&handle, nullptr), MRL_BAD_ARGUMENT);
    EXPECT_EQ(ScanFill(&handle, &moveRecord, nullptr), MRL_BAD_ARGUMENT);
    // Here the scan record is null, while the lines around it pass a null descriptor: both
    // arguments need their own check.
    EXPECT_EQ(ScanOut(&handle, nullptr, &dataDescriptor), MRL_BAD_ARGUMENT);
    EXPECT_EQ(ScanInOut(&handle, &moveRecord, nullptr), MRL_BAD_ARGUMENT);
    EXPECT_EQ(PostValue(&handle, nullptr, 1), MRL_BAD_ARGUMENT);
    EXPECT_EQ(QueryInfo(&handle, MRL_INFO_EXTRA_PATH_BITS, &byteOut, nullptr), MRL_BAD_ARGUMENT);
    EXPECT_EQ(GetClockCaps(&handle, nullptr, &byteOut), MRL_BAD_ARGUMENT);
    EXPECT_EQ(MeasureClock(&handle, nullptr), MRL_BAD_ARGUMENT);
    EXPECT_EQ(SetClockRate(&handle, nullptr), MRL_BAD_ARGUMENT);
    EXPECT_EQ(Dot7Notify(&handle, MRL_NOTIFY_PIN_COUNT, nullptr), MRL_BAD_ARGUMENT);
    // The fake is attached, so a wrapper that passed a null on to the adapter would have left an
    // entry here.
    EXPECT_TRUE(fake.calls.empty());
}

}  // namespace
}  // namespace morlo::test
