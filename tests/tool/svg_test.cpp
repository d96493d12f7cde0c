// The picture of a clock search, checked for its structure: both panels, one
// marker per try, the bracket and the board's limit where they belong, a note
// where there is nothing to draw, and labels that stay inside the canvas and
// never overlap, for a search like the default board's, for hundreds of
// tries, for one try and for none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
    picture.diagnosis = {
        "code -234: the instruction path returns constant data",
        "- last capture: 2048 bits, all ones (first 32 as shifted out: 11111111111111111111111111111111); a path "
        "that gives the same bit whatever goes in is stuck or open: check TDO's connection and the board's power"};
    return picture;
}

// A board far slower than its target: the climb fails near 2 MHz, the
// bisection and the retreat settle below it, far under the window.
SearchPicture slowBoard() {
    SearchPicture picture = defaultSearch();
    picture.tries.clear();
    int number = 0;
    for (unsigned fraction : {0u, 13u, 26u, 39u, 52u})
        picture.tries.push_back(attempt(++number, "climb", packClock(-1, fraction), true));
    picture.tries.push_back(attempt(++number, "climb", packClock(0, 8), true));
    picture.tries.push_back(attempt(++number, "climb", packClock(0, 21), false));
    for (auto [fraction, passed] : {std::pair{14u, false}, {11u, true}, {12u, false}})
        picture.tries.push_back(attempt(++number, "bisect", packClock(0, fraction), passed));
    picture.tries.push_back(attempt(++number, "retreat", packClock(0, 4), true));
    picture.finalClock = packClock(0, 4);
    picture.fastestPass = packClock(0, 11);
    picture.lowestFailure = packClock(0, 12);
    picture.boardLimitHz = 1400000;
    return picture;
}

// The y of every marker of a class.
std::vector<double> markerHeights(const std::string &svg, const std::string &cssClass) {
    const std::regex marker("<circle class=\"" + cssClass + "\"[^>]* cy=\"([-0-9.]+)\"");
    std::vector<double> heights;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), marker); it != std::sregex_iterator(); ++it)
        heights.push_back(std::stod((*it)[1]));
    return heights;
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

struct Line {
    double x0, y0, x1, y1;
};

// Every line drawn but the faint grid: lines, the polylines' segments, and
// the edges of the frames and of the zoom outline.
std::vector<Line> drawnLines(const std::string &svg) {
    std::vector<Line> lines;
    const std::regex line(
        "<line (class=\"([a-z-]+)\" )?x1=\"([-0-9.]+)\" y1=\"([-0-9.]+)\" x2=\"([-0-9.]+)\" y2=\"([-0-9.]+)\"");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), line); it != std::sregex_iterator(); ++it)
        if ((*it)[2] != "grid")
            lines.push_back({std::stod((*it)[3]), std::stod((*it)[4]), std::stod((*it)[5]), std::stod((*it)[6])});
    const std::regex polyline("<polyline[^>]* points=\"([^\"]*)\"");
    const std::regex point("([-0-9.]+),([-0-9.]+)");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), polyline); it != std::sregex_iterator(); ++it) {
        const std::string points = (*it)[1];
        std::vector<std::pair<double, double>> at;
        for (auto p = std::sregex_iterator(points.begin(), points.end(), point); p != std::sregex_iterator(); ++p)
            at.push_back({std::stod((*p)[1]), std::stod((*p)[2])});
        for (std::size_t i = 1; i < at.size(); ++i)
            lines.push_back({at[i - 1].first, at[i - 1].second, at[i].first, at[i].second});
    }
    const std::regex frame(
        "<rect class=\"(plot|zoomed)\" x=\"([-0-9.]+)\" y=\"([-0-9.]+)\" width=\"([-0-9.]+)\" height=\"([-0-9.]+)\"");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), frame); it != std::sregex_iterator(); ++it) {
        const double x = std::stod((*it)[2]), y = std::stod((*it)[3]);
        const double r = x + std::stod((*it)[4]), b = y + std::stod((*it)[5]);
        for (const Line &edge : {Line{x, y, r, y}, Line{r, y, r, b}, Line{x, b, r, b}, Line{x, y, x, b}})
            lines.push_back(edge);
    }
    return lines;
}

// Whether a line runs through the inside of a box (sampled every quarter pixel).
bool covers(const Box &box, const Line &line) {
    const double length = std::hypot(line.x1 - line.x0, line.y1 - line.y0);
    const int steps = std::max(1, static_cast<int>(length * 4));
    for (int i = 0; i <= steps; ++i) {
        const double x = line.x0 + (line.x1 - line.x0) * i / steps, y = line.y0 + (line.y1 - line.y0) * i / steps;
        if (x > box.x0 && x < box.x1 && y > box.y0 && y < box.y1) return true;
    }
    return false;
}

// Every label lies on its own box, inside the canvas, overlapping no other
// and covering no line.
void expectReadableLabels(const std::string &svg, const char *name) {
    const std::vector<Box> boxes = labelBoxes(svg);
    const std::vector<Line> lines = drawnLines(svg);
    ASSERT_GE(lines.size(), 8u) << name;  // at least both frames
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (const Line &line : lines)
            EXPECT_FALSE(covers(boxes[i], line)) << name << ": label box " << i << " covers the line from " << line.x0
                                                 << "," << line.y0 << " to " << line.x1 << "," << line.y1;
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

// The decision panel keeps to the tries of a board far slower than its
// window: they spread over the panel, and the window top is named, not drawn.
TEST(SearchPicture, TheDecisionScaleShowsTheTriesOfASlowBoard) {
    const std::string svg = drawSearch(slowBoard());
    const std::vector<double> heights = markerHeights(svg, "try-zoom");
    ASSERT_GE(heights.size(), 4u);
    const auto [low, high] = std::minmax_element(heights.begin(), heights.end());
    EXPECT_GT(*high - *low, 100.0) << "the decision panel is 200 high";
    EXPECT_NE(svg.find("window top 11.75 MHz, far above the tries"), std::string::npos);
    EXPECT_EQ(count(svg, "line class=\"window-top\""), 1);  // the overview's only
    EXPECT_EQ(count(svg, "rect class=\"window-zoom\""), 0);
    expectReadableLabels(svg, "slow board");
}

// A bracket of two settings 1/64 apart over a search of two decades is
// narrower than a pixel on the log scale: an arrow and a label mark it.
TEST(SearchPicture, ABracketNarrowerThanAPixelIsMarked) {
    SearchPicture picture = defaultSearch();
    picture.tries.clear();
    int number = 0;
    for (int exponent = -1; exponent <= 5; ++exponent)
        picture.tries.push_back(attempt(++number, "climb", packClock(exponent, 0), exponent < 4));
    picture.tries.push_back(attempt(++number, "bisect", packClock(3, 24), true));
    picture.tries.push_back(attempt(++number, "bisect", packClock(3, 25), false));
    picture.window = ClockWindow{packClock(3, 19), packClock(5, 0), packClock(-1, 0)};
    const std::string svg = drawSearch(picture);
    EXPECT_EQ(count(svg, "path class=\"bracket-thin\""), 1);
    EXPECT_NE(svg.find("bracket 11 MHz to 11.125 MHz: narrower than a pixel"), std::string::npos);
    expectReadableLabels(svg, "thin bracket");
    // A bracket of a few pixels needs no such mark.
    EXPECT_EQ(count(drawSearch(defaultSearch()), "class=\"bracket-thin"), 0);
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
    // A run that ended before any try quotes its diagnosis, wrapped to the panel.
    const std::string failed = drawSearch(noTry());
    EXPECT_NE(failed.find(">code -234: the instruction path returns constant data</text>"), std::string::npos);
    EXPECT_NE(failed.find("check TDO's connection and the board's power"), std::string::npos);
    EXPECT_EQ(failed.find("verdict above"), std::string::npos);
    EXPECT_GE(count(failed, "class=\"panel-note\""), 4);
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
