/*
 * Draws a clock search as one SVG document, written from back to front into a string stream. The
 * tries and the target window first fix a logarithmic frequency axis, and the shapes that stand
 * for a frequency take their height from it, while try numbers are spread evenly across the width.
 * Later elements cover earlier ones, so the order of the blocks in drawSearch matters: window,
 * axes, phase lines, search path, markers, final clock, legend.
 */
#include "tools/morlo/svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace morlo::tool {
namespace {

constexpr double Width = 760, Height = 420;
constexpr double Left = 80, Right = 30, Top = 50, Bottom = 60;
// The plot area is 650 by 310, running from x 80 to 730 and from y 50 to 360.
constexpr double PlotWidth = Width - Left - Right, PlotHeight = Height - Top - Bottom;
constexpr const char *PassColour = "#2e7d32";
constexpr const char *FailColour = "#c62828";

// Works one character at a time, so the ampersands it writes are not escaped again. Single quotes
// pass unchanged, which suits element text and attributes in double quotes.
std::string escaped(const std::string &text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Fixed notation with two decimals, such as 323.75, so a coordinate is never written with an
// exponent.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The visible frequency range, in decades: every try, the window and the
// final clock fit, with a little room above and below.
struct LogAxis {
    double low = 0, high = 1;  // log10 of MHz
    // SVG's y grows downward, hence high minus the value: the top of the range lands on 50 and the
    // bottom on 360. Needs high above low and a frequency above 0.
    double y(double mhz) const { return Top + PlotHeight * (high - std::log10(mhz)) / (high - low); }
};

LogAxis axisFor(const SearchPicture &picture) {
    std::vector<double> values;
    // A try with nothing programmed has no frequency of its own, so it must not stretch the axis.
    for (const ScanTry &test : picture.tries)
        if (test.setting != NoClockSetting) values.push_back(settingMHz(test.setting));
    if (picture.window) {
        values.push_back(settingMHz(picture.window->low));
        values.push_back(settingMHz(picture.window->high));
    }
    // minmax_element on an empty list would give end iterators, which must not be dereferenced; 1
    // MHz stands in and gives an axis from -0.15 to 0.15.
    if (values.empty()) values.push_back(1.0);
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    LogAxis axis;
    // 0.15 of a decade is a factor of about 1.41. The margin also keeps low below high when there
    // is a single frequency, so y() does not divide by zero.
    axis.low = std::log10(*lowest) - 0.15;
    axis.high = std::log10(*highest) + 0.15;
    return axis;
}

// Try numbers start at 1. With five tries, try 1 is at 80, try 2 at 242.5 and try 5 at 730; a
// single try sits in the middle at 405, which also avoids dividing by zero.
double xOfTry(int number, int count) {
    return count <= 1 ? Left + PlotWidth / 2 : Left + PlotWidth * (number - 1) / (count - 1);
}

void drawAxes(std::ostringstream &svg, const LogAxis &axis, int count) {
    svg << "<g class=\"axes\" stroke=\"#444\" font-size=\"12\" font-family=\"sans-serif\">\n";
    svg << "<line x1=\"" << Left << "\" y1=\"" << Top + PlotHeight << "\" x2=\"" << Left + PlotWidth << "\" y2=\""
        << Top + PlotHeight << "\"/>\n";
    svg << "<line x1=\"" << Left << "\" y1=\"" << Top << "\" x2=\"" << Left << "\" y2=\"" << Top + PlotHeight
        << "\"/>\n";
    // Frequency ticks at 1, 2 and 5 of every decade.
    for (int decade = static_cast<int>(std::floor(axis.low)); decade <= static_cast<int>(std::ceil(axis.high));
         ++decade) {
        for (double step : {1.0, 2.0, 5.0}) {
            const double mhz = step * std::pow(10.0, decade);
            // The decades are rounded outward, so ticks beyond the range turn up and are skipped
            // here. On an axis from -0.15 to 0.15 only 1 MHz stays, as 0.5 and 2 lie at about -0.3
            // and 0.3. The small tolerance keeps a tick that rounding pushes just past an end.
            if (std::log10(mhz) < axis.low - 1e-9 || std::log10(mhz) > axis.high + 1e-9) continue;
            const double y = axis.y(mhz);
            svg << "<line x1=\"" << Left - 5 << "\" y1=\"" << number(y) << "\" x2=\"" << Left << "\" y2=\"" << number(y)
                << "\"/>";
            svg << "<text x=\"" << Left - 8 << "\" y=\"" << number(y + 4) << "\" text-anchor=\"end\" stroke=\"none\">"
                << formatMHz(mhz) << "</text>\n";
        }
    }
    // Try numbers, at most about twenty labels.
    const int every = std::max(1, (count + 19) / 20);
    // The step is the count divided by 20, rounded up: 45 tries give a step of 3 and the 15 labels
    // 1, 4, up to 43.
    for (int n = 1; n <= count; n += every) {
        const double x = xOfTry(n, count);
        svg << "<text x=\"" << number(x) << "\" y=\"" << Top + PlotHeight + 18
            << "\" text-anchor=\"middle\" stroke=\"none\">" << n << "</text>\n";
    }
    svg << "<text x=\"" << Left + PlotWidth / 2 << "\" y=\"" << Height - 15
        << "\" text-anchor=\"middle\" stroke=\"none\">try</text>\n";
    // The rotation centre repeats the text's own x and y, so the label turns in place; change them
    // together.
    svg << "<text x=\"20\" y=\"" << Top + PlotHeight / 2 << "\" text-anchor=\"middle\" stroke=\"none\" "
        << "transform=\"rotate(-90 20 " << Top + PlotHeight / 2 << ")\">TCK (MHz, log scale)</text>\n";
    svg << "</g>\n";
}

}  // namespace

std::string drawSearch(const SearchPicture &picture) {
    const int count = static_cast<int>(picture.tries.size());
    const LogAxis axis = axisFor(picture);
    std::ostringstream svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Width << "\" height=\"" << Height
        << "\" viewBox=\"0 0 " << Width << " " << Height << "\">\n";
    svg << "<title>" << escaped(picture.title) << "</title>\n";
    svg << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    svg << "<text x=\"" << Left << "\" y=\"28\" font-size=\"15\" font-family=\"sans-serif\">" << escaped(picture.title)
        << "</text>\n";

    if (picture.window) {
        // The higher frequency has the smaller y, so it gives the rectangle's top edge.
        const double top = axis.y(settingMHz(picture.window->high));
        const double bottom = axis.y(settingMHz(picture.window->low));
        // At least one unit high, so a window whose two ends are equal or very close still shows.
        svg << "<rect class=\"window\" x=\"" << Left << "\" y=\"" << number(top) << "\" width=\"" << PlotWidth
            << "\" height=\"" << number(std::max(1.0, bottom - top)) << "\" fill=\"#90caf9\" fill-opacity=\"0.35\">"
            << "<title>target window " << formatMHz(settingMHz(picture.window->low)) << " to "
            << formatMHz(settingMHz(picture.window->high)) << " MHz</title></rect>\n";
        svg << "<text x=\"" << Left + PlotWidth - 4 << "\" y=\"" << number(top - 4)
            << "\" text-anchor=\"end\" font-size=\"11\" font-family=\"sans-serif\" fill=\"#1565c0\">target window"
            << "</text>\n";
    }
    drawAxes(svg, axis, count);

    // Where each phase of the search begins.
    for (std::size_t i = 0; i < picture.tries.size(); ++i) {
        // Only a change from the try before starts a phase, so a phase that comes back later gets
        // a second line and label.
        if (i > 0 && picture.tries[i].phase == picture.tries[i - 1].phase) continue;
        // The line goes halfway between the last try of one phase and the first of the next. With
        // five tries half a step is 81.25, so a phase starting at try 3, at 405, has its line at
        // 323.75; the first phase starts at the left edge.
        const double halfStep = count <= 1 ? 0 : PlotWidth / (2.0 * (count - 1));
        const double x = i == 0 ? Left : xOfTry(picture.tries[i].number, count) - halfStep;
        svg << "<line class=\"phase\" x1=\"" << number(x) << "\" y1=\"" << Top << "\" x2=\"" << number(x) << "\" y2=\""
            << Top + PlotHeight << "\" stroke=\"#bbb\" stroke-dasharray=\"2 3\"/>";
        svg << "<text x=\"" << number(x + 4) << "\" y=\"" << Top + 12
            << "\" font-size=\"11\" font-family=\"sans-serif\" fill=\"#666\">" << escaped(picture.tries[i].phase)
            << "</text>\n";
    }

    // The path of the search, then one marker per try on top of it.
    svg << "<polyline class=\"search\" fill=\"none\" stroke=\"#888\" stroke-width=\"1\" points=\"";
    // Tries without a setting are left out, so the path runs straight from the try before to the
    // one after.
    for (const ScanTry &test : picture.tries)
        if (test.setting != NoClockSetting)
            svg << number(xOfTry(test.number, count)) << "," << number(axis.y(settingMHz(test.setting))) << " ";
    svg << "\"/>\n";
    for (const ScanTry &test : picture.tries) {
        const double x = xOfTry(test.number, count);
        // A try with nothing programmed still gets a marker, placed on the bottom axis because it
        // has no frequency to show.
        const double y = test.setting == NoClockSetting ? Top + PlotHeight : axis.y(settingMHz(test.setting));
        const char *colour = test.passed ? PassColour : FailColour;
        svg << "<circle class=\"try\" id=\"try-" << test.number << "\" data-phase=\"" << test.phase
            << "\" data-outcome=\"" << (test.passed ? "pass" : "fail") << "\" cx=\"" << number(x) << "\" cy=\""
            << number(y) << "\" r=\"5\" stroke=\"" << colour << "\" stroke-width=\"2\" fill=\""
            << (test.passed ? colour : "white") << "\"><title>try " << test.number << ", " << test.phase << ": "
            << escaped(describeSetting(test.setting)) << ", " << escaped(test.outcomeText) << "</title></circle>\n";
    }

    // Without a final clock, or with one that stands for nothing programmed, there is no frequency
    // to draw, so both the line and its label are left out.
    if (picture.finalClock && *picture.finalClock != NoClockSetting) {
        const double y = axis.y(settingMHz(*picture.finalClock));
        svg << "<line class=\"final\" x1=\"" << Left << "\" y1=\"" << number(y) << "\" x2=\"" << Left + PlotWidth
            << "\" y2=\"" << number(y) << "\" stroke=\"#6a1b9a\" stroke-dasharray=\"6 4\"/>\n";
        svg << "<text class=\"final-label\" x=\"" << Left + 6 << "\" y=\"" << number(y + 15)
            << "\" font-size=\"12\" font-family=\"sans-serif\" fill=\"#6a1b9a\">final clock "
            << escaped(describeSetting(*picture.finalClock)) << "</text>\n";
    }

    // Legend.
    svg << "<g font-size=\"11\" font-family=\"sans-serif\">"
        << "<circle cx=\"" << Width - 170 << "\" cy=\"24\" r=\"5\" fill=\"" << PassColour << "\"/>"
        << "<text x=\"" << Width - 160 << "\" y=\"28\">pass</text>"
        << "<circle cx=\"" << Width - 110 << "\" cy=\"24\" r=\"5\" fill=\"white\" stroke=\"" << FailColour
        << "\" stroke-width=\"2\"/>"
        << "<text x=\"" << Width - 100 << "\" y=\"28\">failure</text></g>\n";
    svg << "</svg>\n";
    return svg.str();
}

}  // namespace morlo::tool
