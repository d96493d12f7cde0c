// The progress line: what it says from the steps and the records posted, and
// what it leaves on its stream (nothing when not shown; one line redrawn in
// place and wiped at the end, never a line break among the report's lines).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tools/morlo/run/progress.h"

namespace morlo::tool {
namespace {

constexpr std::uint32_t setting(int exponent, unsigned fraction) {
    return ((static_cast<unsigned>(exponent) & 0xFFu) << 8) | fraction;
}

void post(Progress &progress, std::uint32_t tag, std::uint32_t value) {
    progress.posted(tag);
    progress.posted(value);
}

TEST(Progress, NamesTheStepAndTheLatestTryWithItsClock) {
    sim::WireWatch watch;
    Progress progress(false, "connect", "opening the board", watch);
    EXPECT_EQ(progress.where(), "opening the board");
    progress.step("slot 2 ConnectScanPath", true);
    EXPECT_EQ(progress.where(), "slot 2 ConnectScanPath");
    post(progress, 0x12006, setting(-1, 0));  // calibration pass 1
    EXPECT_EQ(progress.where(), "slot 2 ConnectScanPath, calibration pass 1");
    post(progress, 0x13400E, setting(-1, 0));  // the measurement
    post(progress, 0x43800E, setting(3, 19));  // first climb, pass
    post(progress, 0x44900E, setting(3, 30));  // later climb, mismatch
    progress.posted(0x18A00E);                 // half a record: not yet a try
    EXPECT_EQ(progress.where(), "slot 2 ConnectScanPath, try 2 (climb) at 11.75 MHz (3,30)");
    watch.cyclesMoved = 123456;
    const std::string line = progress.line();
    EXPECT_EQ(line.rfind("morlo connect: slot 2 ConnectScanPath, try 2 (climb) at 11.75 MHz (3,30), 123 k TCK "
                         "cycles moved, ",
                         0),
              0u)
        << line;
    // Once the library's operation is over, its tries are no longer the step's.
    progress.step("reading the chain");
    EXPECT_EQ(progress.where(), "reading the chain");
}

std::string drawnBy(bool shown) {
    std::FILE *out = std::tmpfile();
    EXPECT_NE(out, nullptr);
    if (out == nullptr) return "";
    {
        const sim::WireWatch watch;
        Progress progress(shown, "scan", "reading the chain", watch, out);
    }
    std::string text;
    std::rewind(out);
    for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) text += static_cast<char>(c);
    std::fclose(out);
    return text;
}

TEST(Progress, DrawsOneLineInPlaceAndWipesItOrNothingAtAll) {
    EXPECT_EQ(drawnBy(false), "");
    const std::string drawn = drawnBy(true);
    ASSERT_EQ(drawn.rfind("\rmorlo scan: ", 0), 0u) << drawn;
    EXPECT_EQ(drawn.find('\n'), std::string::npos) << drawn;
    // The last redraw is covered by blanks, and the cursor is back at the start.
    const std::size_t wipe = drawn.rfind('\r', drawn.size() - 2);
    ASSERT_NE(wipe, std::string::npos);
    EXPECT_EQ(drawn.back(), '\r');
    EXPECT_EQ(drawn.find_first_not_of(' ', wipe + 1), drawn.size() - 1) << drawn;
    EXPECT_GE(drawn.size() - wipe - 2, std::string("morlo scan: ").size());
}

}  // namespace
}  // namespace morlo::tool
