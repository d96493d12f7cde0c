// The chain view: instruction lengths inferred from a capture, and the chain
// read through the simulated board's ScanAdapter.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "json_schema.h"
#include "sim/scan_controller.h"
#include "tools/morlo/facts/chain_view.h"
#include "tools/morlo/facts/ir_split.h"
#include "tools/morlo/report/chain_report.h"

namespace morlo::tool {
namespace {

using Lengths = std::vector<std::uint32_t>;

// "1000 10" as bits, the first to leave first; spaces only for reading.
std::vector<bool> bitsOf(const std::string &text) {
    std::vector<bool> bits;
    for (char c : text)
        if (c != ' ') bits.push_back(c == '1');
    return bits;
}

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
    ASSERT_EQ(split.devices.size(), c.lengths.size());
    for (std::size_t k = 0; k < c.lengths.size(); ++k) {
        EXPECT_EQ(split.devices[k].lengths, c.lengths[k]) << "device " << k;
        EXPECT_EQ(split.devices[k].shortest, c.lengths[k].front()) << "device " << k;
        EXPECT_EQ(split.devices[k].longest, c.lengths[k].back()) << "device " << k;
    }
}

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
                      SplitCase{"NoDevicesNoBits", "", 0, true, {}}, SplitCase{"NoDevicesButBits", "10", 0, false, {}}),
    [](const ::testing::TestParamInfo<SplitCase> &info) { return info.param.name; });

TEST(IrSplit, StatesAStartOnlyWhereEverySplitAgrees) {
    const IrSplit split = splitInstructionCapture(bitsOf("1000 1010 100"), 3);
    ASSERT_TRUE(split.fits);
    EXPECT_EQ(split.devices[0].start, 0u);
    EXPECT_FALSE(split.devices[1].start);  // 4 or 6
    EXPECT_FALSE(split.devices[2].start);
}

TEST(IrSplit, TooManySplitsToListGiveTheirRange) {
    std::string capture;
    for (int i = 0; i < 5000; ++i) capture += "10";
    const IrSplit split = splitInstructionCapture(bitsOf(capture), 3);
    ASSERT_TRUE(split.fits);
    EXPECT_TRUE(split.devices[1].lengths.empty());
    EXPECT_EQ(split.devices[1].shortest, 2u);
    EXPECT_EQ(split.devices[1].longest, 9996u);
    EXPECT_FALSE(split.devices[1].stated());
}

// ---- the chain read through the board's adapter ----

sim::DeviceDescription device(std::uint32_t irLength, std::uint32_t irCapture, std::optional<std::uint32_t> idcode) {
    sim::DeviceDescription d;
    d.irLength = irLength;
    d.irCapture = irCapture;
    d.hasIdcode = idcode.has_value();
    d.idcode = idcode.value_or(0);
    return d;
}

// From TDI to TDO, as a board file lists them: the view lists them reversed.
sim::BoardDescription fiveDevices(std::uint32_t extraBits) {
    sim::BoardDescription board;
    board.devices = {device(2, 0x1, 0x10000001), device(3, 0x5, std::nullopt), device(5, 0x1D, 0x5A5A5FFD),
                     device(7, 0x01, 0x4BA00477), device(8, 0x81, 0x0682E02F)};
    board.extraBits = extraBits;
    return board;
}

ChainView readBoard(sim::ScanController &board, std::optional<std::uint32_t> irTotal) {
    return readChain(*board.adapter(), board.context(), irTotal, "the test");
}

class ChainReadTest : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(ChainReadTest, ReadsEveryDeviceNearestTdoFirst) {
    sim::ScanController board(fiveDevices(GetParam()));
    const ChainView view = readBoard(board, 25);
    EXPECT_EQ(view.result, 0) << view.failedStep;
    EXPECT_TRUE(view.notes.empty()) << view.notes.front();
    ASSERT_EQ(view.deviceCount, 5u);
    ASSERT_EQ(view.devices.size(), 5u);
    const std::optional<std::uint32_t> idcodes[] = {0x0682E02F, 0x4BA00477, 0x5A5A5FFD, std::nullopt, 0x10000001};
    const std::uint32_t irLengths[] = {8, 7, 5, 3, 2};
    const char *captures[] = {"0x81", "0x01", "0x1D", "0x5", "0x1"};
    for (std::size_t k = 0; k < 5; ++k) {
        const ChainDevice &read = view.devices[k];
        EXPECT_EQ(read.idcode, idcodes[k]) << "device " << k;
        ASSERT_TRUE(read.ir) << "device " << k;
        EXPECT_EQ(read.ir->lengths, Lengths{irLengths[k]}) << "device " << k;
        EXPECT_EQ(read.irCapture, captures[k]) << "device " << k;
    }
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
    EXPECT_EQ(view.devices[0].ir->lengths, (Lengths{2, 4}));
    EXPECT_EQ(view.devices[1].ir->lengths, (Lengths{2, 4}));
    EXPECT_TRUE(view.devices[0].irCapture.empty());
    EXPECT_EQ(view.devices[1].idcode, 0x10000001u);
}

TEST(ChainRead, AnInstructionLengthThatDoesNotEndThePathGivesNoLengths) {
    sim::ScanController board(fiveDevices(0));
    for (std::uint32_t wrong : {10u, 24u, 26u, 40u}) {
        const ChainView view = readBoard(board, wrong);
        EXPECT_EQ(view.result, 0);
        ASSERT_EQ(view.notes.size(), 1u) << wrong;
        EXPECT_NE(view.notes[0].find("did not return the bits shifted in after " + std::to_string(wrong) + " bits"),
                  std::string::npos)
            << view.notes[0];
        ASSERT_EQ(view.devices.size(), 5u);
        EXPECT_FALSE(view.devices[0].ir);
        EXPECT_EQ(view.devices[0].idcode, 0x0682E02Fu);
    }
}

TEST(ChainRead, WithoutAnInstructionLengthReadsCountAndIdcodes) {
    sim::ScanController board(fiveDevices(2));
    const ChainView view = readBoard(board, std::nullopt);
    EXPECT_EQ(view.result, 0);
    EXPECT_TRUE(view.notes.empty());
    ASSERT_EQ(view.deviceCount, 5u);
    EXPECT_EQ(view.devices[2].idcode, 0x5A5A5FFDu);
    EXPECT_FALSE(view.devices[2].ir);
}

TEST(ChainRead, AFailingScanIsTheResultAndNamesTheStep) {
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
        EXPECT_EQ(view.result, -77) << c.step;
        EXPECT_EQ(view.failedStep, c.step);
    }
}

TEST(ChainRead, APathThatDoesNotPassDataLeavesTheCountUnknown) {
    for (sim::PathFaultKind kind :
         {sim::PathFaultKind::StuckAtZero, sim::PathFaultKind::StuckAtOne, sim::PathFaultKind::Broken}) {
        sim::BoardDescription description = fiveDevices(0);
        description.faults.paths.push_back({sim::ScanPath::Data, kind, 0});
        sim::ScanController board(description);
        const ChainView view = readBoard(board, 25);
        EXPECT_EQ(view.result, 0);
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

    account.irLength = 25;
    account.measurement = ScanTry{};
    account.measurement->outcomeText = "data mismatch";
    EXPECT_FALSE(libraryIrLength(account, &source));
    EXPECT_EQ(source, "none: the library's path measurement failed (data mismatch)");

    account.measurement->passed = true;
    EXPECT_EQ(libraryIrLength(account, &source), 25u);
    EXPECT_EQ(source, "the library's path measurement");

    account.measurement.reset();
    account.lengthsConfigured = true;
    EXPECT_EQ(libraryIrLength(account, &source), 25u);
    EXPECT_EQ(source, "the configured instruction path size");
}

// The chain member of the report schema, with the definitions it refers to.
nlohmann::json chainSchema() {
    std::ifstream file(MORLO_REPORT_SCHEMA, std::ios::binary);
    const nlohmann::json report = nlohmann::json::parse(file);
    nlohmann::json schema = report["properties"]["chain"];
    schema["$defs"] = report["$defs"];
    return schema;
}

TEST(ChainJson, EveryFormOfTheViewKeepsToTheReportSchema) {
    sim::BoardDescription stuck = fiveDevices(0), failing = fiveDevices(0), ambiguous;
    stuck.faults.paths.push_back({sim::ScanPath::Data, sim::PathFaultKind::StuckAtZero, 0});
    failing.faults.slots.push_back({19, 3, -77});
    ambiguous.devices = {device(2, 0x1, 0x10000001), device(4, 0x5, 0x20000001)};
    const struct {
        const char *what;
        sim::BoardDescription board;
        std::optional<std::uint32_t> irTotal;
    } cases[] = {
        {"every length stated", fiveDevices(3), 25},
        {"no instruction length", fiveDevices(0), std::nullopt},
        {"candidates", ambiguous, 6},
        {"no device count", stuck, 25},
        {"a failing scan", failing, 25},
    };
    const nlohmann::json schema = chainSchema();
    for (const auto &c : cases) {
        sim::ScanController board(c.board);
        const nlohmann::json json = nlohmann::json::parse(chainJson(readBoard(board, c.irTotal)).dump());
        const std::vector<std::string> problems = testing::schemaProblems(schema, json);
        EXPECT_TRUE(problems.empty()) << c.what << ": " << problems.front();
    }
}

}  // namespace
}  // namespace morlo::tool
