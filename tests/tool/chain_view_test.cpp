// The chain view: instruction lengths inferred from a capture, and the chain
// read through the simulated board's ScanAdapter.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "base/scan_records.h"
#include "json_schema.h"
#include "sim/bit_register.h"
#include "sim/scan_controller.h"
#include "tools/morlo/facts/chain_view.h"
#include "tools/morlo/facts/ir_split.h"
#include "tools/morlo/report/chain_report.h"

namespace morlo::tool {
namespace {

using Lengths = std::vector<std::uint32_t>;

// "1000 10" as bits, the first to leave first; spaces only for reading.
std::vector<bool> bitsOf(const std::string &text) {
    // Index 0 is the bit that leaves first. A character other than '1' or a space counts as a zero
    // bit, so a typing slip in a capture is not noticed here.
    std::vector<bool> bits;
    for (char c : text)
        if (c != ' ') bits.push_back(c == '1');
    return bits;
}

// The candidates of a device must be listed in ascending order and must not be empty, since the
// test takes front() as the shortest and back() as the longest. A capture that does not fit
// expects no devices at all.
struct SplitCase {
    const char *name;
    const char *capture;
    std::uint32_t devices;
    bool fits;
    std::vector<Lengths> lengths;  // per device, nearest TDO first
};

// A case reads as its name in the test's name, not as its bytes.
void PrintTo(const SplitCase &c, std::ostream *out) { *out << c.name; }

class IrSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(IrSplitTest, GivesEveryLengthSomeSplitAllows) {
    const SplitCase &c = GetParam();
    const IrSplit split = splitInstructionCapture(bitsOf(c.capture), c.devices);
    EXPECT_EQ(split.fits, c.fits);
    // A fatal check, because the loop below indexes split.devices by the size of the expected
    // list.
    ASSERT_EQ(split.devices.size(), c.lengths.size());
    for (std::size_t k = 0; k < c.lengths.size(); ++k) {
        EXPECT_EQ(split.devices[k].lengths, c.lengths[k]) << "device " << k;
        EXPECT_EQ(split.devices[k].shortest, c.lengths[k].front()) << "device " << k;
        EXPECT_EQ(split.devices[k].longest, c.lengths[k].back()) << "device " << k;
    }
}

// With several devices a part can start only where a 1 is followed by a 0. "10000000 10000 1000"
// has such places at bits 0, 8 and 13, just enough for three devices, so the lengths are 8, 5 and
// 4. "1010 1000 10" has them at 0, 2, 4 and 8; the second of two devices may start at 2, 4 or 8,
// which gives the first 2, 4 or 8 bits and the second 8, 6 or 2. In "10000 1" the last 1 has no 0
// after it.
INSTANTIATE_TEST_SUITE_P(
    Captures, IrSplitTest,
    ::testing::Values(SplitCase{"OnlyOneSplit", "10000000 10000 1000", 3, true, {{8}, {5}, {4}}},
                      SplitCase{"EveryPartTwoBits", "10 10 10", 3, true, {{2}, {2}, {2}}},
                      // 1000 10 10 or 100010 10: the capture cannot tell.
                      SplitCase{"TwoSplits", "1000 1010", 2, true, {{4, 6}, {2, 4}}},
                      SplitCase{"ThreePossibleStarts", "1010 1000 10", 2, true, {{2, 4, 8}, {2, 6, 8}}},
                      SplitCase{"FirstBitNotOne", "0100 1000", 2, false, {}},
                      SplitCase{"TooFewPartStarts", "10000000", 2, false, {}},
                      SplitCase{"LastPartTooShort", "10000 1", 2, false, {}},
                      SplitCase{"NoDevicesNoBits", "", 0, true, {}}, SplitCase{"NoDevicesButBits", "10", 0, false, {}},
                      // One device holds the whole path, whatever it captured.
                      SplitCase{"OneDeviceOneBit", "1", 1, true, {{1}}},
                      SplitCase{"OneDeviceOddCapture", "0110", 1, true, {{4}}},
                      SplitCase{"OneDeviceNoBits", "", 1, false, {}}),
    [](const ::testing::TestParamInfo<SplitCase> &info) { return info.param.name; });

TEST(IrSplit, StatesAStartOnlyWhereEverySplitAgrees) {
    // A 1 followed by a 0 stands at bits 0, 4, 6 and 8. The first device has to begin at 0, and
    // the other two share the remaining three places.
    const IrSplit split = splitInstructionCapture(bitsOf("1000 1010 100"), 3);
    ASSERT_TRUE(split.fits);
    EXPECT_EQ(split.devices[0].start, 0u);
    EXPECT_FALSE(split.devices[1].start);  // 4 or 6
    // The third device begins at 6 or 8, depending on where the second one begins.
    EXPECT_FALSE(split.devices[2].start);
}

// Candidates alone do not say which go together; the splits do.
TEST(IrSplit, ListsTheSplitsWhoseLengthsAddUpToThePath) {
    // In the third row two of the starts 4, 6 and 8 are chosen for devices 1 and 2: 4 and 6 give
    // {4, 2, 5}, 4 and 8 give {4, 4, 3}, 6 and 8 give {6, 2, 3}.
    const struct {
        const char *capture;
        std::uint32_t devices;
        std::vector<Lengths> splits;
    } cases[] = {
        {"1000 1010", 2, {{4, 4}, {6, 2}}},
        {"1010 1000 10", 2, {{2, 8}, {4, 6}, {8, 2}}},
        {"1000 1010 100", 3, {{4, 2, 5}, {4, 4, 3}, {6, 2, 3}}},
        {"10000000 10000 1000", 3, {}},  // every length stated: nothing to list
    };
    for (const auto &c : cases) {
        const IrSplit split = splitInstructionCapture(bitsOf(c.capture), c.devices);
        EXPECT_EQ(split.splits, c.splits) << c.capture;
        // The list counts as complete even when it is empty because there was a single split.
        EXPECT_TRUE(split.splitsComplete) << c.capture;
        for (const Lengths &lengths : split.splits) {
            // The sum is taken from the splits returned, so it guards the rule itself and not just
            // the expected rows.
            std::uint32_t sum = 0;
            for (std::uint32_t length : lengths) sum += length;
            EXPECT_EQ(sum, bitsOf(c.capture).size()) << c.capture;
        }
    }
}

TEST(IrSplit, TooManySplitsToListGiveTheirRange) {
    std::string capture;
    // This makes 10000 bits with 5000 possible starts. The second and third device may begin at
    // two of the 4999 after bit 0, which is more than twelve million splits.
    for (int i = 0; i < 5000; ++i) capture += "10";
    const IrSplit split = splitInstructionCapture(bitsOf(capture), 3);
    ASSERT_TRUE(split.fits);
    // With this many candidates the list stays empty, and shortest and longest alone describe
    // them. Code that reads lengths must therefore not take an empty list for a device without a
    // possible length.
    EXPECT_TRUE(split.devices[1].lengths.empty());
    EXPECT_EQ(split.devices[1].shortest, 2u);
    // The longest middle part begins at bit 2 and ends where the last device starts, at bit 9998:
    // 9996 bits.
    EXPECT_EQ(split.devices[1].longest, 9996u);
    EXPECT_FALSE(split.devices[1].stated());
    // The list stops at its limit, and splitsComplete tells a reader that more splits exist.
    EXPECT_EQ(split.splits.size(), ListedSplits);
    EXPECT_FALSE(split.splitsComplete);
}

// ---- the chain read through the board's adapter ----

sim::DeviceDescription device(std::uint32_t irLength, std::uint32_t irCapture, std::optional<std::uint32_t> idcode,
                              bool staleBypass = false) {
    // Leaving out idcode describes a device without an IDCODE register; the 0 stored then is a
    // filler, and hasIdcode is what tells the two apart.
    sim::DeviceDescription d;
    d.irLength = irLength;
    d.irCapture = irCapture;
    d.hasIdcode = idcode.has_value();
    d.idcode = idcode.value_or(0);
    d.staleBypass = staleBypass;
    return d;
}

// From TDI to TDO, as a board file lists them: the view lists them reversed.
sim::BoardDescription fiveDevices(std::uint32_t extraBits) {
    sim::BoardDescription board;
    // The instruction lengths 2, 3, 5, 7 and 8 add up to 25, the path length the tests pass in.
    // Read from TDO the captures give 10000001 1000000 10111 101 10, where a 1 followed by a 0
    // occurs only at bits 0, 8, 15, 20 and 23. Five starts for five devices leave one split, so
    // changing a capture value here can make the lengths ambiguous.
    board.devices = {device(2, 0x1, 0x10000001), device(3, 0x5, std::nullopt), device(5, 0x1D, 0x5A5A5FFD),
                     device(7, 0x01, 0x4BA00477), device(8, 0x81, 0x0682E02F)};
    board.extraBits = extraBits;
    return board;
}

// An empty irTotal stands for a library that knows no path length. The text "the test" names the
// source of irTotal, and stated carries its own source for the messages.
ChainView readBoard(sim::ScanController &board, std::optional<std::uint32_t> irTotal,
                    const StatedIrLengths &stated = {}) {
    return readChain(*board.adapter(), board.context(), irTotal, "the test", stated);
}

// What a connect's flush leaves behind: every device in BYPASS, the data path
// filled with ones through Update-DR.
void leaveOnesInBypass(sim::ScanController &board, std::uint32_t irBits, std::uint32_t drBits) {
    // The assertions below end this helper but not the test that called it.
    const ScanAdapter &adapter = *board.adapter();
    // The reset gives the scans a known starting state, since they enter from wherever the TAP
    // stands.
    const ScanRecord reset = moveRecord(MRL_EXIT_SHORTEST, MRL_TAP_TEST_LOGIC_RESET);
    ASSERT_EQ(adapter.MoveTo(board.context(), &reset, nullptr, 1), 0);
    // The order matters: an instruction of ones selects BYPASS, and only then do the ones of the
    // data scan run through the bypass registers.
    for (const auto &[registerId, endState, bits] : {std::tuple{MRL_REGISTER_INSTRUCTION, MRL_TAP_PAUSE_IR, irBits},
                                                     {MRL_REGISTER_DATA, MRL_TAP_PAUSE_DR, drBits}}) {
        // The bit counts may exceed the path. The surplus runs out at TDO, and what stays behind
        // is ones throughout.
        std::vector<std::uint32_t> ones(sim::wordsFor(bits), 0xFFFFFFFFu), in(ones.size());
        const ScanRecord record = bufferRecord(MRL_ENTRY_FROM_CURRENT, registerId, endState, bits);
        const DataDescriptor data = dataDescriptor(MRL_DATA_WORD_ARRAY, ones.data(), in.data());
        ASSERT_EQ(adapter.ScanInOut(board.context(), &record, &data), 0);
    }
    // The data scan stopped in Pause-DR; leaving it for Run-Test/Idle passes Update-DR, the point
    // at which a stale bypass takes the bit it will capture later.
    const ScanRecord idle = moveRecord(MRL_EXIT_SHORTEST, MRL_TAP_RUN_TEST_IDLE);
    ASSERT_EQ(adapter.MoveTo(board.context(), &idle, nullptr, 1), 0);
}

// The device numbers that open the texts ("device 2: ..."), in order.
std::vector<int> devicesNamed(const std::vector<std::string> &texts) {
    // "device " is seven characters long, and stoi stops at the colon, so "device 2: ..." gives 2.
    // Texts with another opening are skipped, which lets a message about the whole chain appear
    // without naming a device.
    std::vector<int> named;
    for (const std::string &text : texts)
        if (text.rfind("device ", 0) == 0) named.push_back(std::stoi(text.substr(7)));
    return named;
}

class ChainReadTest : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(ChainReadTest, ReadsEveryDeviceNearestTdoFirst) {
    sim::ScanController board(fiveDevices(GetParam()));
    const ChainView view = readBoard(board, 25);
    EXPECT_EQ(view.result, 0) << view.failedStep;
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(view.notes.empty()) << view.notes.front();
    ASSERT_EQ(view.deviceCount, 5u);
    ASSERT_EQ(view.devices.size(), 5u);
    // The expected values run opposite to fiveDevices(): its last entry, the 8-bit device, is
    // device 0 here. The empty one belongs to the 3-bit device, which has no IDCODE.
    const std::optional<std::uint32_t> idcodes[] = {0x0682E02F, 0x4BA00477, 0x5A5A5FFD, std::nullopt, 0x10000001};
    const std::uint32_t irLengths[] = {8, 7, 5, 3, 2};
    const char *captures[] = {"0x81", "0x01", "0x1D", "0x5", "0x1"};
    for (std::size_t k = 0; k < 5; ++k) {
        const ChainDevice &read = view.devices[k];
        EXPECT_EQ(read.idcode, idcodes[k]) << "device " << k;
        // A fatal check, since ir is dereferenced in the next lines.
        ASSERT_TRUE(read.ir) << "device " << k;
        EXPECT_EQ(read.ir->lengths, Lengths{irLengths[k]}) << "device " << k;
        EXPECT_EQ(captureHex(read.irCapture), captures[k]) << "device " << k;
        EXPECT_EQ(read.bypassCapture, false) << "device " << k;
    }
    // The read has to leave the TAP in Run-Test/Idle, whatever the number of extra bits.
    EXPECT_EQ(board.tapState(), sim::TapState::RunTestIdle);
}

// The controller's pipeline bits come before the path's bits in every capture.
INSTANTIATE_TEST_SUITE_P(ExtraBits, ChainReadTest, ::testing::Values(0u, 3u, 40u));

TEST(ChainRead, GivesCandidatesWhereTheCaptureAllowsSeveralSplits) {
    sim::BoardDescription board;
    // Captured from TDO: 1010 (device 0, 0x5), then 10 (device 1).
    board.devices = {device(2, 0x1, 0x10000001), device(4, 0x5, 0x20000001)};
    sim::ScanController controller(board);
    const ChainView view = readBoard(controller, 6);
    ASSERT_EQ(view.devices.size(), 2u);
    // The second device may begin at bit 2 or bit 4 of the six, so the pairs are 2 with 4 or 4
    // with 2. The true lengths, 4 and 2, are among them but are not singled out.
    EXPECT_EQ(view.devices[0].ir->lengths, (Lengths{2, 4}));
    EXPECT_EQ(view.devices[1].ir->lengths, (Lengths{2, 4}));
    // Without a settled boundary it is open which bits belong to the device, so no capture is
    // given.
    EXPECT_TRUE(view.devices[0].irCapture.empty());
    // The IDCODE does not depend on the instruction lengths and is read in spite of the ambiguity.
    EXPECT_EQ(view.devices[1].idcode, 0x10000001u);
    EXPECT_EQ(view.irSplits, (std::vector<Lengths>{{2, 4}, {4, 2}}));
}

// BYPASS registers that capture the bit they held at the last Update-DR: after
// a flush with ones each captures 1, and the count, the IDCODEs (a stale
// bypass-only device among them) and the lengths are read all the same, each
// stale capture named as a departure.
TEST(ChainRead, CountsDevicesWhoseBypassCapturesAStaleBit) {
    // The second round runs the same flush over ordinary devices, which shows that the departures
    // come from the stale capture and not from the ones left in the path.
    for (const bool stale : {true, false}) {
        sim::BoardDescription description;
        description.devices = {device(2, 0x1, 0x10000001, stale), device(3, 0x5, std::nullopt, stale),
                               device(5, 0x1D, 0x5A5A5FFD, stale)};
        sim::ScanController board(description);
        // 64 bits are more than the 10 of the instruction path and the three bypass bits, so the
        // ones reach every device.
        leaveOnesInBypass(board, 64, 64);
        const ChainView view = readBoard(board, 10);
        EXPECT_TRUE(view.notes.empty()) << view.notes.front();
        ASSERT_EQ(view.deviceCount, 3u) << "stale " << stale;
        const std::optional<std::uint32_t> idcodes[] = {0x5A5A5FFD, std::nullopt, 0x10000001};
        const std::uint32_t irLengths[] = {5, 3, 2};
        for (std::size_t k = 0; k < 3; ++k) {
            // A stale register captures the 1 left by the flush, an ordinary one captures 0; hence
            // the comparison with stale itself.
            EXPECT_EQ(view.devices[k].bypassCapture, stale) << "device " << k;
            EXPECT_EQ(view.devices[k].idcode, idcodes[k]) << "device " << k;
            ASSERT_TRUE(view.devices[k].ir) << "device " << k;
            EXPECT_EQ(view.devices[k].ir->lengths, Lengths{irLengths[k]}) << "device " << k;
        }
        const std::vector<int> named = stale ? std::vector<int>{0, 1, 2} : std::vector<int>{};
        EXPECT_EQ(devicesNamed(view.departures), named);
    }
}

// The lengths must add up to the path: a single device holds all of it.
TEST(ChainRead, ASingleDeviceOnAOneBitPathHasLengthOne) {
    sim::BoardDescription description;
    description.devices = {device(1, 0x1, 0x2BA00477)};
    sim::ScanController board(description);
    // The one captured bit is a 1 with no 0 after it, which would not do as a part among several
    // devices. A lone device is given the whole path without that test.
    const ChainView view = readBoard(board, 1);
    EXPECT_TRUE(view.notes.empty()) << view.notes.front();
    ASSERT_EQ(view.deviceCount, 1u);
    EXPECT_EQ(view.devices[0].idcode, 0x2BA00477u);
    ASSERT_TRUE(view.devices[0].ir);
    EXPECT_EQ(view.devices[0].ir->lengths, Lengths{1});
    EXPECT_EQ(captureHex(view.devices[0].irCapture), "0x1");
    // The length is accepted, yet the one-bit register is still reported as a departure; that is
    // not a note, and notes stay empty.
    ASSERT_EQ(view.departures.size(), 1u);
    EXPECT_NE(view.departures[0].find("device 0: a one-bit instruction register"), std::string::npos);
}

// Stated lengths (nearest TDO first) against the chain: agreeing ones state
// every length, disagreeing ones name the devices they can be pinned on.
TEST(ChainRead, StatedLengthsAreCheckedAgainstTheCapture) {
    sim::BoardDescription ambiguous, oneBit;
    ambiguous.devices = {device(2, 0x1, 0x10000001), device(4, 0x5, 0x20000001)};  // captured 1010 10
    oneBit.devices = {device(4, 0x1, 0x10000001), device(1, 0x1, 0x20000001)};     // captured 1 1000
    // Stated lengths run from TDO, opposite to board.devices. In "two swapped" the sum is still
    // 25, so devices 1 and 2 are named by their own lengths. In "too long" the sum is 26 and the
    // first four agree, which leaves device 4. In "a part that is no capture" the sum fits, but
    // the first two bits of 1 1000 are both ones, so device 0 is named. In "longer than the path"
    // there is no library length; the stated sum of 26 is tried on the chain instead, and no
    // single device can be blamed.
    const struct {
        const char *what;
        sim::BoardDescription board;
        std::optional<std::uint32_t> irTotal;
        Lengths stated;
        std::vector<int> named;  // empty and no text: they agree
        const char *text;
    } cases[] = {
        {"all agree", fiveDevices(0), 25, {8, 7, 5, 3, 2}, {}, nullptr},
        {"one split of two", ambiguous, 6, {4, 2}, {}, nullptr},
        {"a one-bit device", oneBit, 5, {1, 4}, {}, nullptr},
        {"no library length", fiveDevices(0), std::nullopt, {8, 7, 5, 3, 2}, {}, nullptr},
        {"two swapped",
         fiveDevices(0),
         25,
         {8, 5, 7, 3, 2},
         {1, 2},
         "device 1: 5 bits stated (the test), the instruction capture gives it 7"},
        {"too few",
         fiveDevices(0),
         25,
         {8, 7, 5, 3},
         {},
         "4 instruction lengths stated (the test) for the 5 devices counted"},
        {"too long", fiveDevices(0), 25, {8, 7, 5, 3, 3}, {4}, "add up to 26 bits; the instruction path holds 25"},
        {"no candidate",
         ambiguous,
         6,
         {3, 3},
         {0, 1},
         "device 0: 3 bits stated (the test), the instruction capture gives it 2 or 4"},
        {"a part that is no capture", oneBit, 5, {2, 3}, {0}, "begins at bit 0 with 0x3, not with the bits 01"},
        {"longer than the path",
         fiveDevices(0),
         std::nullopt,
         {8, 7, 5, 3, 3},
         {},
         "did not return the bits shifted in after 26 bits"},
    };
    for (const auto &c : cases) {
        sim::ScanController board(c.board);
        const ChainView view = readBoard(board, c.irTotal, {c.stated, "the test"});
        // A disagreement is a finding and not a failed scan, so the result stays 0.
        EXPECT_EQ(view.result, 0) << c.what;
        EXPECT_EQ(devicesNamed(view.disagreements), c.named) << c.what;
        if (c.text == nullptr) {
            EXPECT_TRUE(view.disagreements.empty()) << c.what << ": " << view.disagreements.front();
            ASSERT_EQ(view.devices.size(), c.stated.size()) << c.what;
            for (std::size_t k = 0; k < c.stated.size(); ++k) {
                ASSERT_TRUE(view.devices[k].ir) << c.what << ", device " << k;
                EXPECT_EQ(view.devices[k].ir->lengths, Lengths{c.stated[k]}) << c.what << ", device " << k;
                // The capture holds one entry per bit. In "one split of two" this shows that the
                // stated lengths settle the boundary which the capture alone leaves open.
                EXPECT_EQ(view.devices[k].irCapture.size(), c.stated[k]) << c.what << ", device " << k;
            }
            // Once the lengths are settled there are no alternatives left to list.
            EXPECT_TRUE(view.irSplits.empty()) << c.what;
        } else {
            // One matching message is enough, because a case may give several, such as one for
            // each swapped device.
            const auto says = [&](const std::string &text) { return text.find(c.text) != std::string::npos; };
            EXPECT_TRUE(std::any_of(view.disagreements.begin(), view.disagreements.end(), says))
                << c.what << ": " << (view.disagreements.empty() ? "none" : view.disagreements.front());
        }
    }
}

TEST(ChainRead, AnInstructionLengthThatDoesNotEndThePathGivesNoLengths) {
    sim::ScanController board(fiveDevices(0));
    // The path holds 25 bits, so the values lie on both sides of it, two of them just one bit off.
    // The same board serves all four reads, so a read must not depend on the state the previous
    // one left.
    for (std::uint32_t wrong : {10u, 24u, 26u, 40u}) {
        const ChainView view = readBoard(board, wrong);
        EXPECT_EQ(view.result, 0);
        ASSERT_EQ(view.notes.size(), 1u) << wrong;
        EXPECT_NE(view.notes[0].find("did not return the bits shifted in after " + std::to_string(wrong) + " bits"),
                  std::string::npos)
            << view.notes[0];
        ASSERT_EQ(view.devices.size(), 5u);
        EXPECT_FALSE(view.devices[0].ir);
        // A wrong instruction length costs only the lengths; the count and the IDCODEs still come
        // through.
        EXPECT_EQ(view.devices[0].idcode, 0x0682E02Fu);
    }
}

TEST(ChainRead, WithoutAnInstructionLengthReadsCountAndIdcodes) {
    sim::ScanController board(fiveDevices(2));
    const ChainView view = readBoard(board, std::nullopt);
    EXPECT_EQ(view.result, 0);
    // Having no length to work with is not worth a note, unlike having a wrong one.
    EXPECT_TRUE(view.notes.empty());
    ASSERT_EQ(view.deviceCount, 5u);
    // Device 2 is the middle one of five, so its number is the same from either end.
    EXPECT_EQ(view.devices[2].idcode, 0x5A5A5FFDu);
    EXPECT_FALSE(view.devices[2].ir);
}

TEST(ChainRead, AFailingScanIsTheResultAndNamesTheStep) {
    // The rows with slot 19 fail its first, second and third call, which fixes the order of the
    // scans: instruction capture, count in BYPASS, IDCODEs. Adding or moving a scan in the reader
    // shifts these call numbers.
    const struct {
        std::uint32_t slot, call;
        const char *step;
    } cases[] = {
        {41, 0, "asking for the controller's extra path bits"},
        {12, 1, "resetting the TAP"},
        {19, 1, "reading the instruction capture"},
        {19, 2, "counting the devices in BYPASS"},
        {19, 3, "reading the IDCODEs"},
    };
    for (const auto &c : cases) {
        sim::BoardDescription description = fiveDevices(0);
        description.faults.slots.push_back({c.slot, c.call, -77});
        sim::ScanController board(description);
        const ChainView view = readBoard(board, 25);
        // The code planted in the fault has to come back unchanged, together with the step during
        // which it occurred.
        EXPECT_EQ(view.result, -77) << c.step;
        EXPECT_EQ(view.failedStep, c.step);
    }
}

TEST(ChainRead, APathThatDoesNotPassDataLeavesTheCountUnknown) {
    for (sim::PathFaultKind kind :
         {sim::PathFaultKind::StuckAtZero, sim::PathFaultKind::StuckAtOne, sim::PathFaultKind::Broken}) {
        sim::BoardDescription description = fiveDevices(0);
        // The fault is on the data path alone, the path on which the devices are counted.
        description.faults.paths.push_back({sim::ScanPath::Data, kind, 0});
        sim::ScanController board(description);
        const ChainView view = readBoard(board, 25);
        EXPECT_EQ(view.result, 0);
        // The count is empty rather than zero: the scans themselves succeeded, but what came back
        // does not say how many devices there are.
        EXPECT_FALSE(view.deviceCount);
        EXPECT_TRUE(view.devices.empty());
        ASSERT_EQ(view.notes.size(), 1u);
        EXPECT_NE(view.notes[0].find("the device count is not known"), std::string::npos) << view.notes[0];
    }
}

TEST(ChainRead, TheLibrarysLengthComesFromAPassedMeasurementOrTheConfiguration) {
    ConnectAccount account;
    std::string source;
    EXPECT_FALSE(libraryIrLength(account, &source));
    EXPECT_EQ(source, "none: the library did not measure the paths");

    // A length is present from here on, yet a failed measurement makes it unusable; the answer is
    // empty and the source text gives the outcome as the reason.
    account.irLength = 25;
    account.measurement = ScanTry{};
    account.measurement->outcomeText = "data mismatch";
    EXPECT_FALSE(libraryIrLength(account, &source));
    EXPECT_EQ(source, "none: the library's path measurement failed (data mismatch)");

    account.measurement->passed = true;
    EXPECT_EQ(libraryIrLength(account, &source), 25u);
    EXPECT_EQ(source, "the library's path measurement");

    // With the measurement gone, the same length counts again because it was configured, and the
    // source text changes to say so.
    account.measurement.reset();
    account.lengthsConfigured = true;
    EXPECT_EQ(libraryIrLength(account, &source), 25u);
    EXPECT_EQ(source, "the configured instruction path size");
}

// The chain member of the report schema, with the definitions it refers to.
nlohmann::json chainSchema() {
    std::ifstream file(MORLO_REPORT_SCHEMA, std::ios::binary);
    // parse() throws on a file that is missing or malformed, so a bad schema path ends the test
    // with an error rather than an empty schema.
    const nlohmann::json report = nlohmann::json::parse(file);
    nlohmann::json schema = report["properties"]["chain"];
    // References of the form "#/$defs/..." are resolved from the root of the schema in use, so the
    // definitions must move along with the extracted member.
    schema["$defs"] = report["$defs"];
    return schema;
}

TEST(ChainJson, EveryFormOfTheViewKeepsToTheReportSchema) {
    sim::BoardDescription stuck = fiveDevices(0), failing = fiveDevices(0), ambiguous, stale = fiveDevices(0);
    // The loop takes the devices by reference; a copy would leave the board unchanged.
    for (sim::DeviceDescription &d : stale.devices) d.staleBypass = true;
    stuck.faults.paths.push_back({sim::ScanPath::Data, sim::PathFaultKind::StuckAtZero, 0});
    failing.faults.slots.push_back({19, 3, -77});
    ambiguous.devices = {device(2, 0x1, 0x10000001), device(4, 0x5, 0x20000001)};
    const struct {
        const char *what;
        sim::BoardDescription board;
        std::optional<std::uint32_t> irTotal;
        Lengths stated;
    } cases[] = {
        {"every length stated", fiveDevices(3), 25, {}},
        {"lengths stated that disagree", fiveDevices(0), 25, {8, 5, 7, 3, 2}},
        {"lengths stated that agree", fiveDevices(0), 25, {8, 7, 5, 3, 2}},
        {"stale BYPASS", stale, 25, {}},
        {"no instruction length", fiveDevices(0), std::nullopt, {}},
        {"candidates", ambiguous, 6, {}},
        {"no device count", stuck, 25, {}},
        {"a failing scan", failing, 25, {}},
    };
    const nlohmann::json schema = chainSchema();
    for (const auto &c : cases) {
        sim::ScanController board(c.board);
        // The flush gives the stale devices a 1 to capture. The other boards get it too, so that
        // the rows differ only in their description and inputs.
        leaveOnesInBypass(board, 64, 64);
        // Writing the JSON out and parsing it again turns the ordered object into the plain type
        // and checks the text a reader of the report would get.
        const nlohmann::json json = nlohmann::json::parse(
            chainJson(readBoard(board, c.irTotal, {c.stated, "--ir-lengths"})).dump());
        const std::vector<std::string> problems = testing::schemaProblems(schema, json);
        EXPECT_TRUE(problems.empty()) << c.what << ": " << problems.front();
    }
    // The instruction capture is a number, as the IDCODE is.
    sim::ScanController board(fiveDevices(0));
    const nlohmann::ordered_json json = chainJson(readBoard(board, 25));
    // A string such as "0x81" would not compare equal to this number, so the check fails if the
    // capture is written as text.
    EXPECT_EQ(json["devices"][0]["ir_capture"], 0x81);
    EXPECT_EQ(json["devices"][0]["idcode"], 0x0682E02F);
}

}  // namespace
}  // namespace morlo::tool
