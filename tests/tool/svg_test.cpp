// The picture of a clock search, checked for its structure: both panels, one
// marker per try, the bracket and the board's limit where they belong, a note
// where there is nothing to draw, and labels that stay inside the canvas and
// never overlap, for a search like the default board's, for hundreds of
// tries, for one try and for none.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "base/clock_setting.h"
#include "tools/morlo/report/svg.h"
#include "tools/morlo/text/text_format.h"

namespace morlo::tool {
namespace {

ScanTry attempt(int number, const char *phase, ClockSetting setting, bool passed) {
    ScanTry test;
    test.number = number;
    test.phase = phase;
    test.setting = setting;
    test.passed = passed;
    test.outcomeText = passed ? "pass" : "data mismatch";
    return test;
}

// A search shaped like the default board's: a climb to the window top, a
// failure there, a bisection that brackets 11 and 11.125 MHz, and a retreat.
SearchPicture defaultSearch() {
    SearchPicture picture;
    picture.title = "morlo connect boards/default.toml";
    picture.verdict = "sound at 9.875 MHz (3,15)";
    ClockSetting setting = packClock(-1, 0);
    int number = 0;
    while (ClockSettingBelow(setting, packClock(3, 30))) {
        picture.tries.push_back(attempt(++number, "climb", setting, true));
        RaiseClockSetting(&setting, 12);
    }
    picture.tries.push_back(attempt(++number, "climb", packClock(3, 30), false));
    for (auto [fraction, passed] : {std::pair{14u, true}, {22u, true}, {26u, false}, {24u, true}, {25u, false}})
        picture.tries.push_back(attempt(++number, "bisect", packClock(3, fraction), passed));
    picture.tries.push_back(attempt(++number, "retreat", packClock(3, 15), true));
    picture.window = ClockWindow{packClock(3, 19), packClock(3, 30), packClock(-1, 0)};
    picture.finalClock = packClock(3, 15);
    picture.fastestPass = packClock(3, 24);
    picture.lowestFailure = packClock(3, 25);
    picture.boardLimitHz = 11000000;
    return picture;
}

// Hundreds of climb steps of 1/64, then the same decision.
SearchPicture longSearch() {
    SearchPicture picture = defaultSearch();
    picture.tries.clear();
    ClockSetting setting = packClock(-1, 0);
    int number = 0;
    while (ClockSettingBelow(setting, packClock(3, 25))) {
        picture.tries.push_back(attempt(++number, "climb", setting, true));
        RaiseClockSetting(&setting, 0);
    }
    picture.tries.push_back(attempt(++number, "climb", packClock(3, 25), false));
    picture.tries.push_back(attempt(++number, "bisect", packClock(3, 24), true));
    for (int i = 0; i < 3; ++i) picture.tries.push_back(attempt(++number, "retreat", packClock(3, 20 - i), true));
    return picture;
}

SearchPicture oneTry() {
    SearchPicture picture;
    picture.title = "morlo connect boards/clock_off.toml";
    picture.verdict =
        "not sound: calibration pass 1 found the clock off by a sixteenth or more: expected 500 kHz, "
        "measured 550 kHz, which is a long verdict that needs a second line of the title";
    picture.tries.push_back(attempt(1, "plain", NoClockSetting, true));
    picture.clockInForce = packClock(-1, 0);
    picture.finalClock = packClock(-1, 0);
    picture.boardLimitHz = 30000000;
    return picture;
}

SearchPicture noTry() {
    SearchPicture picture;
    picture.title = "morlo connect boards/stuck_path.toml";
    picture.verdict = "library failure: code -234: the instruction path returns constant data";
    picture.boardLimitHz = 30000000;
    return picture;
}

int count(const std::string &svg, const std::string &pattern) {
    const std::regex expression(pattern);
    return static_cast<int>(
        std::distance(std::sregex_iterator(svg.begin(), svg.end(), expression), std::sregex_iterator()));
}

struct Box {
    double x0, y0, x1, y1;
};

std::vector<Box> labelBoxes(const std::string &svg) {
    const std::regex box(
        "<rect class=\"label-box\" x=\"([-0-9.]+)\" y=\"([-0-9.]+)\" width=\"([-0-9.]+)\" height=\"([-0-9.]+)\"");
    std::vector<Box> boxes;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), box); it != std::sregex_iterator(); ++it) {
        const double x = std::stod((*it)[1]), y = std::stod((*it)[2]);
        boxes.push_back({x, y, x + std::stod((*it)[3]), y + std::stod((*it)[4])});
    }
    return boxes;
}

// Every label lies on its own box, inside the canvas, overlapping no other.
void expectReadableLabels(const std::string &svg, const char *name) {
    const std::vector<Box> boxes = labelBoxes(svg);
    ASSERT_FALSE(boxes.empty()) << name;
    std::smatch size;
    ASSERT_TRUE(std::regex_search(svg, size, std::regex("viewBox=\"0 0 ([0-9.]+) ([0-9.]+)\""))) << name;
    const double width = std::stod(size[1]), height = std::stod(size[2]);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Box &a = boxes[i];
        EXPECT_TRUE(a.x0 >= 0 && a.y0 >= 0 && a.x1 <= width && a.y1 <= height)
            << name << ": label box " << i << " leaves the canvas";
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const Box &b = boxes[j];
            EXPECT_FALSE(a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1)
                << name << ": label boxes " << i << " and " << j << " overlap";
        }
    }
    // Each text but the rotated axis titles starts inside a box.
    const std::regex text("<text( class=\"[a-z-]+\")? x=\"([-0-9.]+)\" y=\"([-0-9.]+)\"[^>]*>");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator(); ++it) {
        if (it->str().find("rotate(") != std::string::npos) continue;
        const double x = std::stod((*it)[2]), y = std::stod((*it)[3]);
        bool boxed = false;
        for (const Box &box : boxes) boxed = boxed || (x >= box.x0 && x <= box.x1 && y >= box.y0 && y <= box.y1);
        EXPECT_TRUE(boxed) << name << ": text at " << x << "," << y << " has no box";
    }
}

TEST(SearchPicture, DefaultSearchShowsBothPanelsTheBracketAndTheBoardLimit) {
    const SearchPicture picture = defaultSearch();
    const std::string svg = drawSearch(picture);
    EXPECT_EQ(count(svg, "<g class=\"panel\" id=\"overview\">"), 1);
    EXPECT_EQ(count(svg, "<g class=\"panel\" id=\"decision\">"), 1);
    EXPECT_EQ(count(svg, "<circle class=\"try\""), static_cast<int>(picture.tries.size()));
    // The zoom holds the tries from the last pass before the first failure on.
    const int firstFailure = 19;
    EXPECT_EQ(count(svg, "<circle class=\"try-zoom\""), static_cast<int>(picture.tries.size()) - (firstFailure - 2));
    for (const char *mark : {"rect class=\"bracket\"", "line class=\"bracket-pass\"", "line class=\"bracket-failure\"",
                             "path class=\"bracket-mark\"", "rect class=\"window\"", "rect class=\"zoomed\""})
        EXPECT_EQ(count(svg, mark), 1) << mark;
    EXPECT_EQ(count(svg, "line class=\"board-limit\""), 2);  // both panels
    EXPECT_EQ(count(svg, "class=\"final-label\""), 1);
    EXPECT_NE(svg.find("fastest pass 11 MHz (3,24)"), std::string::npos);
    EXPECT_NE(svg.find("lowest failure 11.125 MHz (3,25)"), std::string::npos);
    EXPECT_NE(svg.find("verdict: sound at 9.875 MHz (3,15)"), std::string::npos);
    EXPECT_EQ(count(svg, "class=\"panel-note\""), 0);
    expectReadableLabels(svg, "default");
}

TEST(SearchPicture, ABoardLimitFarFromTheTriesIsNamedWithoutSqueezingThem) {
    SearchPicture picture = defaultSearch();
    picture.boardLimitHz = 11000000000ull;
    const std::string svg = drawSearch(picture);
    EXPECT_EQ(count(svg, "line class=\"board-limit\""), 0);
    EXPECT_NE(svg.find("board limit 11000 MHz (max_working_hz), far above the tries"), std::string::npos);
    // The overview's axis still ends near the window (the tries number 25 or fewer).
    EXPECT_EQ(count(svg, ">1000</text>"), 0);
    EXPECT_EQ(count(svg, ">50</text>"), 0);
    expectReadableLabels(svg, "far limit");
}

TEST(SearchPicture, DegenerateRunsSayWhatThereIsNotAndStillLabelCleanly) {
    struct Case {
        const char *name;
        SearchPicture picture;
        int markers;
        const char *note;
    };
    const Case cases[] = {
        {"one try", oneTry(), 1, "One try (plain) in one phase, no failure: nothing to bracket."},
        {"no try", noTry(), 0, "No try of the clock choice: the connect ended before it."},
    };
    for (const Case &c : cases) {
        const std::string svg = drawSearch(c.picture);
        EXPECT_EQ(count(svg, "<g class=\"panel\" id=\"(overview|decision)\">"), 2) << c.name;
        EXPECT_EQ(count(svg, "<circle class=\"try\""), c.markers) << c.name;
        EXPECT_EQ(count(svg, "class=\"bracket"), 0) << c.name;
        EXPECT_NE(svg.find(c.note), std::string::npos) << c.name;
        expectReadableLabels(svg, c.name);
    }
    // A try that programmed nothing is drawn at the clock in force.
    EXPECT_EQ(count(drawSearch(oneTry()), "<circle class=\"try\"[^>]* cy=\"[0-9.]+\""), 1);
}

TEST(SearchPicture, HundredsOfTriesKeepTheirLabelsApartAndInside) {
    const SearchPicture picture = longSearch();
    ASSERT_GT(picture.tries.size(), 250u);
    const std::string svg = drawSearch(picture);
    EXPECT_EQ(count(svg, "<circle class=\"try\""), static_cast<int>(picture.tries.size()));
    EXPECT_EQ(count(svg, "class=\"phase-label\""), 6);  // three phases, in both panels
    expectReadableLabels(svg, "long");
}

}  // namespace
}  // namespace morlo::tool
