#include "tools/morlo/report/svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>

#include "tools/morlo/text/text_format.h"

namespace morlo::tool {
namespace {

constexpr double Width = 900, Height = 700;
constexpr double Left = 80, Right = 30;
constexpr double PlotWidth = Width - Left - Right;
constexpr double OverviewTop = 128, OverviewHeight = 220;
constexpr double DecisionTop = 440, DecisionHeight = 200;
// How far beyond the tries the board limit may stretch the overview's axis.
constexpr double LimitReach = 10;
constexpr double TitleSize = 15, VerdictSize = 13, LabelSize = 11, TickSize = 11;

constexpr const char *PassColour = "#2e7d32";
constexpr const char *FailColour = "#c62828";
constexpr const char *WindowColour = "#90caf9";
constexpr const char *WindowTextColour = "#1565c0";
constexpr const char *FinalColour = "#6a1b9a";
constexpr const char *LimitColour = "#ef6c00";
constexpr const char *BracketColour = "#ffd54f";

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

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// ---- labels that never collide ----

struct Box {
    double x0, y0, x1, y1;
    bool overlaps(const Box &other) const { return x0 < other.x1 && other.x0 < x1 && y0 < other.y1 && other.y0 < y1; }
    bool inside(const Box &area) const { return x0 >= area.x0 && x1 <= area.x1 && y0 >= area.y0 && y1 <= area.y1; }
};

// A generous width for sans-serif text, so the box holds the text however
// the viewer renders it.
double textWidth(const std::string &text, double size) { return 0.62 * size * static_cast<double>(text.size()) + 6; }
double textHeight(double size) { return 1.3 * size; }

enum class Anchor { Start, Middle, End };

// One label to place: its text, where it would like to stand (the anchor
// point of its baseline) and the other places it may take, in order.
struct Label {
    std::string text;
    std::string cssClass;
    std::string colour = "#333";
    double size = LabelSize;
    Anchor anchor = Anchor::Start;
    std::vector<std::pair<double, double>> places;  // baseline anchor points, preferred first
    bool boxed = true;                              // a white box behind it (labels over the plot)
};

// Places labels and keeps them apart; they are drawn after everything else,
// so no line runs over one.
class LabelPlacer {
public:
    // The labels placed, as SVG.
    std::string drawn() const { return svg_.str(); }

    // Something labels should keep clear of where they can (a marker).
    void obstacle(const Box &box) { obstacles_.push_back(box); }

    // Places the label at its first place that overlaps no label (and, if
    // possible, no obstacle) and stays inside `area`; false when none does.
    bool place(const Label &label, const Box &area) {
        const double width = textWidth(label.text, label.size), height = textHeight(label.size);
        const Box *best = nullptr;
        Box chosen{};
        for (int pass = 0; pass < 2 && best == nullptr; ++pass) {
            for (const auto &[x, y] : label.places) {
                double left = label.anchor == Anchor::Start    ? x - 3
                              : label.anchor == Anchor::Middle ? x - width / 2
                                                               : x - width + 3;
                left = std::clamp(left, area.x0, area.x1 - width);
                const Box box{left, y - height + 0.3 * label.size, left + width, y + 0.3 * label.size};
                if (!box.inside(area) || collides(box, labels_) || (pass == 0 && collides(box, obstacles_))) continue;
                chosen = box;
                best = &chosen;
                break;
            }
        }
        if (best == nullptr) return false;
        labels_.push_back(chosen);
        const double baseline = chosen.y1 - 0.3 * label.size;
        svg_ << "<rect class=\"label-box\" x=\"" << number(chosen.x0) << "\" y=\"" << number(chosen.y0) << "\" width=\""
             << number(chosen.x1 - chosen.x0) << "\" height=\"" << number(chosen.y1 - chosen.y0)
             << "\" fill=\"white\" fill-opacity=\"" << (label.boxed ? "0.85" : "0") << "\"/>";
        // A middle label is centred on its box, so a font narrower than the
        // estimate still leaves it centred; the others start at the box's left.
        const bool centred = label.anchor == Anchor::Middle;
        const double x = centred ? (chosen.x0 + chosen.x1) / 2 : chosen.x0 + 3;
        const char *textAnchor = centred ? " text-anchor=\"middle\"" : "";
        svg_ << "<text" << (label.cssClass.empty() ? "" : " class=\"" + label.cssClass + "\"") << " x=\"" << number(x)
             << "\" y=\"" << number(baseline) << "\"" << textAnchor << " font-size=\"" << label.size
             << "\" font-family=\"sans-serif\" fill=\"" << label.colour << "\">" << escaped(label.text) << "</text>\n";
        return true;
    }

private:
    static bool collides(const Box &box, const std::vector<Box> &boxes) {
        return std::any_of(boxes.begin(), boxes.end(), [&](const Box &other) { return box.overlaps(other); });
    }

    std::ostringstream svg_;
    std::vector<Box> labels_;
    std::vector<Box> obstacles_;
};

// The places a label beside a horizontal line may take inside a panel: just
// above or below the line at its right end, its left end or between, then
// stepping away from the line, nearest first.
std::vector<std::pair<double, double>> besideLine(double y, double left, double right, double size) {
    std::vector<std::pair<double, double>> places;
    const double step = textHeight(size);
    const double width = right - left;
    for (int k = 0; k < 12; ++k) {
        const double offsets[] = {-3 - k * step, size + 3 + k * step};
        for (double offset : offsets)
            for (double at : {1.0, 0.0, 0.75, 0.5, 0.25})
                places.push_back({at == 0.0 ? left + 6 : left + at * width - 2, y + offset});
    }
    return places;
}

// ---- panels and axes ----

struct Panel {
    const char *id;
    double top, height;
    double bottom() const { return top + height; }
    Box area() const { return {Left, top, Left + PlotWidth, bottom()}; }
};

struct Axis {
    bool logarithmic = true;
    double low = 0, high = 1;  // log10 of MHz, or MHz
    double top = 0, height = 1;
    double y(double mhz) const {
        const double value = logarithmic ? std::log10(mhz) : mhz;
        return top + height * (high - value) / (high - low);
    }
    bool shows(double mhz) const {
        const double value = logarithmic ? std::log10(mhz) : mhz;
        return value >= low - 1e-12 && value <= high + 1e-12;
    }
};

Axis logAxis(const std::vector<double> &values, const Panel &panel) {
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    Axis axis;
    axis.low = std::log10(*lowest) - 0.08;
    axis.high = std::log10(*highest) + 0.08;
    // At least a decade, so that a run at one clock still has a scale.
    const double missing = 1.0 - (axis.high - axis.low);
    if (missing > 0) {
        axis.low -= missing / 2;
        axis.high += missing / 2;
    }
    axis.top = panel.top;
    axis.height = panel.height;
    return axis;
}

Axis linearAxis(double lowest, double highest, const Panel &panel) {
    Axis axis;
    axis.logarithmic = false;
    const double span = std::max(highest - lowest, highest * 0.02);
    axis.low = std::max(0.0, lowest - 0.08 * span);
    axis.high = highest + 0.08 * span;
    axis.top = panel.top;
    axis.height = panel.height;
    return axis;
}

// The tries a panel shows, spread evenly across its width.
struct TryScale {
    int first = 1, last = 1;  // try numbers at the left and right ends
    double x(int number) const {
        return first == last ? Left + PlotWidth / 2 : Left + PlotWidth * (number - first) / (last - first);
    }
    double halfStep() const { return first == last ? PlotWidth / 2 : PlotWidth / (2.0 * (last - first)); }
};

// A round step of try numbers that leaves room for each label.
int tryLabelStep(int count, double labelWidth) {
    const double fit = std::max(1.0, PlotWidth / labelWidth);
    for (int step : {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000})
        if (count / step <= fit) return step;
    return count;
}

std::string mhzText(double mhz) { return formatHz(mhz * 1e6); }

void drawFrame(std::ostringstream &svg, const Panel &panel) {
    svg << "<rect class=\"plot\" x=\"" << Left << "\" y=\"" << panel.top << "\" width=\"" << PlotWidth << "\" height=\""
        << panel.height << "\" fill=\"none\" stroke=\"#444\"/>\n";
}

void drawTryAxis(std::ostringstream &svg, LabelPlacer &labels, const Panel &panel, const TryScale &scale) {
    const int count = scale.last - scale.first + 1;
    const int step = tryLabelStep(count, textWidth(std::to_string(scale.last), TickSize) + 4);
    for (int n = scale.first; n <= scale.last; ++n) {
        if ((n - scale.first) % step != 0 && n != scale.last) continue;
        const double x = scale.x(n);
        svg << "<line x1=\"" << number(x) << "\" y1=\"" << panel.bottom() << "\" x2=\"" << number(x) << "\" y2=\""
            << panel.bottom() + 4 << "\" stroke=\"#444\"/>";
        Label label{std::to_string(n), "tick", "#333", TickSize, Anchor::Middle, {{x, panel.bottom() + 16}}, false};
        labels.place(label, {0, panel.bottom(), Width, panel.bottom() + 22});
    }
    Label title{"try", "axis-title", "#333", TickSize, Anchor::Middle, {{Left + PlotWidth / 2, panel.bottom() + 34}},
                false};
    labels.place(title, {0, panel.bottom(), Width, panel.bottom() + 40});
}

void drawFrequencyAxis(std::ostringstream &svg, LabelPlacer &labels, const Panel &panel, const Axis &axis) {
    std::vector<double> ticks;
    if (axis.logarithmic) {
        for (int decade = static_cast<int>(std::floor(axis.low)) - 1; decade <= static_cast<int>(std::ceil(axis.high));
             ++decade)
            for (double step : {1.0, 2.0, 5.0}) ticks.push_back(step * std::pow(10.0, decade));
    } else {
        const double span = axis.high - axis.low;
        double step = 1e-6;
        for (double candidate : {0.01, 0.02, 0.05, 0.1, 0.2, 0.25, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0})
            if (span / candidate <= 8) {
                step = candidate;
                break;
            }
        for (double mhz = std::ceil(axis.low / step) * step; mhz <= axis.high; mhz += step) ticks.push_back(mhz);
    }
    for (double mhz : ticks) {
        if (!axis.shows(mhz) || mhz <= 0) continue;
        const double y = axis.y(mhz);
        svg << "<line x1=\"" << Left - 4 << "\" y1=\"" << number(y) << "\" x2=\"" << Left << "\" y2=\"" << number(y)
            << "\" stroke=\"#444\"/>";
        svg << "<line x1=\"" << Left << "\" y1=\"" << number(y) << "\" x2=\"" << Left + PlotWidth << "\" y2=\""
            << number(y) << "\" stroke=\"#eee\"/>";
        Label label{formatMHz(mhz), "tick", "#333", TickSize, Anchor::End, {{Left - 6, y + 4}}, false};
        labels.place(label, {24, panel.top - 8, Left, panel.bottom() + 8});
    }
    const double middle = panel.top + panel.height / 2;
    svg << "<text class=\"axis-title\" x=\"16\" y=\"" << middle << "\" text-anchor=\"middle\" font-size=\"" << TickSize
        << "\" font-family=\"sans-serif\" transform=\"rotate(-90 16 " << middle << ")\">TCK (MHz, "
        << (axis.logarithmic ? "log" : "linear") << " scale)</text>\n";
}

// A horizontal line across the panel and its label.
void drawLevel(std::ostringstream &svg, LabelPlacer &labels, const Panel &panel, const Axis &axis, double mhz,
               const std::string &cssClass, const char *colour, const char *dashes, const std::string &text) {
    if (!axis.shows(mhz)) return;
    const double y = axis.y(mhz);
    svg << "<line class=\"" << cssClass << "\" x1=\"" << Left << "\" y1=\"" << number(y) << "\" x2=\""
        << Left + PlotWidth << "\" y2=\"" << number(y) << "\" stroke=\"" << colour << "\" stroke-width=\"1.5\""
        << (dashes[0] != '\0' ? std::string(" stroke-dasharray=\"") + dashes + "\"" : "") << "/>\n";
    Label label{text,      cssClass + "-label", colour,
                LabelSize, Anchor::End,         besideLine(y, Left, Left + PlotWidth, LabelSize)};
    labels.place(label, panel.area());
}

void drawNote(LabelPlacer &labels, const Panel &panel, const std::vector<std::string> &lines) {
    double y = panel.top + panel.height / 2 - (lines.size() - 1) * 9;
    for (const std::string &line : lines) {
        Label label{line, "panel-note", "#555", 13, Anchor::Middle, {{Left + PlotWidth / 2, y}}};
        labels.place(label, panel.area());
        y += 18;
    }
}

double radiusFor(int count) { return std::clamp(PlotWidth / std::max(count, 1) / 2.5, 2.0, 5.0); }

void drawMarkers(std::ostringstream &svg, LabelPlacer &labels, const std::vector<ScanTry> &tries, const Axis &axis,
                 const TryScale &scale, const char *cssClass, double bottom) {
    const double r = radiusFor(scale.last - scale.first + 1);
    svg << "<polyline class=\"search\" fill=\"none\" stroke=\"#999\" stroke-width=\"1\" points=\"";
    for (const ScanTry &test : tries)
        if (test.setting != NoClockSetting)
            svg << number(scale.x(test.number)) << "," << number(axis.y(settingMHz(test.setting))) << " ";
    svg << "\"/>\n";
    for (const ScanTry &test : tries) {
        const double x = scale.x(test.number);
        const double y = test.setting == NoClockSetting ? bottom : axis.y(settingMHz(test.setting));
        const char *colour = test.passed ? PassColour : FailColour;
        svg << "<circle class=\"" << cssClass << "\" data-try=\"" << test.number << "\" data-phase=\""
            << escaped(test.phase) << "\" data-outcome=\"" << (test.passed ? "pass" : "fail") << "\" cx=\"" << number(x)
            << "\" cy=\"" << number(y) << "\" r=\"" << number(r) << "\" stroke=\"" << colour << "\" stroke-width=\""
            << (r > 3 ? 2 : 1) << "\" fill=\"" << (test.passed ? colour : "white") << "\"><title>try " << test.number
            << ", " << escaped(test.phase) << ": " << escaped(describeSetting(test.setting)) << ", "
            << escaped(test.outcomeText) << "</title></circle>\n";
        labels.obstacle({x - r, y - r, x + r, y + r});
    }
}

// Where each phase begins: a dashed line, and a label at the top of the
// panel (placed after the levels' labels; a later phase label steps down a row
// when an earlier label is in its way).
double phaseStart(const std::vector<ScanTry> &tries, std::size_t i, const TryScale &scale) {
    return i == 0 ? Left : scale.x(tries[i].number) - scale.halfStep();
}

bool startsPhase(const std::vector<ScanTry> &tries, std::size_t i) {
    return i == 0 || tries[i].phase != tries[i - 1].phase;
}

void drawPhaseLines(std::ostringstream &svg, const std::vector<ScanTry> &tries, const Panel &panel,
                    const TryScale &scale) {
    for (std::size_t i = 1; i < tries.size(); ++i) {
        if (!startsPhase(tries, i)) continue;
        const double x = phaseStart(tries, i, scale);
        svg << "<line class=\"phase\" x1=\"" << number(x) << "\" y1=\"" << panel.top << "\" x2=\"" << number(x)
            << "\" y2=\"" << panel.bottom() << "\" stroke=\"#bbb\" stroke-dasharray=\"2 3\"/>\n";
    }
}

void placePhaseLabels(LabelPlacer &labels, const std::vector<ScanTry> &tries, const Panel &panel,
                      const TryScale &scale) {
    for (std::size_t i = 0; i < tries.size(); ++i) {
        if (!startsPhase(tries, i)) continue;
        Label label{tries[i].phase, "phase-label", "#555", LabelSize, Anchor::Start, {}};
        for (int row = 0; row < 8; ++row)
            label.places.push_back({phaseStart(tries, i, scale) + 4, panel.top + 14 + row * textHeight(LabelSize)});
        labels.place(label, panel.area());
    }
}

bool hasSetting(const ScanTry &test) { return test.setting != NoClockSetting; }

// The overview's axis: every try, the window, the final clock and the
// board's limit fit. None when no try has a setting.
std::optional<Axis> overviewAxis(const SearchPicture &picture, const Panel &panel) {
    std::vector<double> values;
    for (const ScanTry &test : picture.tries)
        if (hasSetting(test)) values.push_back(settingMHz(test.setting));
    if (values.empty()) return std::nullopt;
    if (picture.window) {
        values.push_back(settingMHz(picture.window->low));
        values.push_back(settingMHz(picture.window->high));
    }
    if (picture.finalClock && *picture.finalClock != NoClockSetting) values.push_back(settingMHz(*picture.finalClock));
    // The board's limit widens the axis by at most a decade either way, so a
    // board far faster or slower than its search does not squeeze the tries.
    if (picture.boardLimitHz && *picture.boardLimitHz > 0) {
        const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
        const double limit = *picture.boardLimitHz / 1e6;
        if (limit >= *lowest / LimitReach && limit <= *highest * LimitReach) values.push_back(limit);
    }
    return logAxis(values, panel);
}

// The overview: every try on a log axis.
void drawOverview(std::ostringstream &svg, LabelPlacer &labels, const SearchPicture &picture, const Panel &panel,
                  std::optional<Box> zoomed) {
    svg << "<g class=\"panel\" id=\"overview\">\n";
    Label heading{
        "The search: every try (log scale)", "panel-title", "#222", 13, Anchor::Start, {{Left, panel.top - 10}}, false};
    labels.place(heading, {0, panel.top - 30, Width, panel.top});
    drawFrame(svg, panel);

    const std::optional<Axis> found = overviewAxis(picture, panel);
    if (!found) {
        drawNote(labels, panel,
                 {"No try of the clock choice: the connect ended before it.", "The verdict above says why."});
        svg << "</g>\n";
        return;
    }
    const Axis &axis = *found;
    const TryScale scale{picture.tries.front().number, picture.tries.back().number};

    if (picture.window) {
        const double top = axis.y(settingMHz(picture.window->high));
        const double bottom = axis.y(settingMHz(picture.window->low));
        svg << "<rect class=\"window\" x=\"" << Left << "\" y=\"" << number(top) << "\" width=\"" << PlotWidth
            << "\" height=\"" << number(std::max(1.0, bottom - top)) << "\" fill=\"" << WindowColour
            << "\" fill-opacity=\"0.35\"><title>target window " << mhzText(settingMHz(picture.window->low)) << " to "
            << mhzText(settingMHz(picture.window->high)) << "</title></rect>\n";
    }
    if (zoomed)
        svg << "<rect class=\"zoomed\" x=\"" << number(zoomed->x0) << "\" y=\"" << number(zoomed->y0) << "\" width=\""
            << number(zoomed->x1 - zoomed->x0) << "\" height=\"" << number(zoomed->y1 - zoomed->y0)
            << "\" fill=\"none\" stroke=\"#777\" stroke-dasharray=\"4 3\"/>\n";
    drawFrequencyAxis(svg, labels, panel, axis);
    drawTryAxis(svg, labels, panel, scale);
    drawPhaseLines(svg, picture.tries, panel, scale);
    drawMarkers(svg, labels, picture.tries, axis, scale, "try", panel.bottom());
    if (picture.window)
        drawLevel(svg, labels, panel, axis, settingMHz(picture.window->high), "window-top", WindowTextColour, "",
                  "target window " + mhzText(settingMHz(picture.window->low)) + " to " +
                      mhzText(settingMHz(picture.window->high)));
    if (picture.boardLimitHz && *picture.boardLimitHz > 0) {
        const double limit = *picture.boardLimitHz / 1e6;
        const std::string text = "board limit " + formatHz(static_cast<double>(*picture.boardLimitHz)) +
                                 " (max_working_hz)";
        if (axis.shows(limit)) {
            drawLevel(svg, labels, panel, axis, limit, "board-limit", LimitColour, "8 3", text);
        } else {
            // Off the chart: said at the edge it lies beyond.
            const bool above = limit > std::pow(10.0, axis.high);
            const double y = above ? panel.top + 14 : panel.bottom() - 6;
            Label label{text + (above ? ", far above the tries" : ", far below the tries"),
                        "board-limit-label",
                        LimitColour,
                        LabelSize,
                        Anchor::End,
                        besideLine(y, Left, Left + PlotWidth, LabelSize)};
            labels.place(label, panel.area());
        }
    }
    if (picture.finalClock && *picture.finalClock != NoClockSetting)
        drawLevel(svg, labels, panel, axis, settingMHz(*picture.finalClock), "final", FinalColour, "6 4",
                  "final clock " + describeSetting(*picture.finalClock));
    placePhaseLabels(labels, picture.tries, panel, scale);
    svg << "</g>\n";
}

// The tries from the last pass before the first failure to the end; with no
// failure, from the last try of the first phase (the climb) to the end. None
// when no try passed, or when a single phase has no failure.
std::vector<ScanTry> decisionTries(const SearchPicture &picture) {
    const auto &tries = picture.tries;
    const bool anyPass = std::any_of(tries.begin(), tries.end(),
                                     [](const ScanTry &test) { return test.passed && hasSetting(test); });
    if (!anyPass) return {};
    const auto failure = std::find_if(tries.begin(), tries.end(), [](const ScanTry &test) {
        return !test.passed && !test.skipped && hasSetting(test);
    });
    auto start = failure;
    if (failure == tries.end()) {
        const auto laterPhase = std::find_if(tries.begin(), tries.end(),
                                             [&](const ScanTry &test) { return test.phase != tries.front().phase; });
        if (laterPhase == tries.end()) return {};
        start = laterPhase - 1;
    } else {
        for (auto it = tries.begin(); it != failure; ++it)
            if (it->passed && hasSetting(*it)) start = it;
    }
    std::vector<ScanTry> region;
    for (auto it = start; it != tries.end(); ++it)
        if (hasSetting(*it)) region.push_back(*it);
    return region;
}

struct DecisionRange {
    double low, high;  // MHz
};

DecisionRange decisionRange(const SearchPicture &picture, const std::vector<ScanTry> &region) {
    DecisionRange range{1e300, 0};
    const auto include = [&](double mhz) {
        range.low = std::min(range.low, mhz);
        range.high = std::max(range.high, mhz);
    };
    for (const ScanTry &test : region) include(settingMHz(test.setting));
    if (picture.window) include(settingMHz(picture.window->high));
    if (picture.finalClock && *picture.finalClock != NoClockSetting) include(settingMHz(*picture.finalClock));
    return range;
}

std::string decisionSummary(const SearchPicture &picture) {
    const std::size_t count = picture.tries.size();
    if (count == 0) return "No try, so no decision to show.";
    const bool anyPass = std::any_of(picture.tries.begin(), picture.tries.end(),
                                     [](const ScanTry &test) { return test.passed; });
    const std::string tries = count == 1 ? "One try (" + picture.tries.front().phase + ")"
                                         : std::to_string(count) + " tries";
    return tries + (anyPass ? " in one phase, no failure: nothing to bracket." : ", no pass: nothing to bracket.");
}

void drawDecision(std::ostringstream &svg, LabelPlacer &labels, const SearchPicture &picture, const Panel &panel,
                  const std::vector<ScanTry> &region) {
    svg << "<g class=\"panel\" id=\"decision\">\n";
    const bool failed = std::any_of(region.begin(), region.end(), [](const ScanTry &test) { return !test.passed; });
    const std::string from = failed || region.empty() ? "the last pass before the first failure"
                                                      : "the end of the climb";
    Label heading{"The decision region: from " + from + " up to the window top (linear scale)",
                  "panel-title",
                  "#222",
                  13,
                  Anchor::Start,
                  {{Left, panel.top - 10}},
                  false};
    labels.place(heading, {0, panel.top - 30, Width, panel.top});
    drawFrame(svg, panel);
    if (region.empty()) {
        drawNote(labels, panel, {decisionSummary(picture)});
        svg << "</g>\n";
        return;
    }
    const DecisionRange range = decisionRange(picture, region);
    const Axis axis = linearAxis(range.low, range.high, panel);
    const TryScale scale{region.front().number, region.back().number};

    if (picture.window) {
        const double top = axis.y(settingMHz(picture.window->high));
        const double bottom = axis.shows(settingMHz(picture.window->low)) ? axis.y(settingMHz(picture.window->low))
                                                                          : panel.bottom();
        svg << "<rect class=\"window-zoom\" x=\"" << Left << "\" y=\"" << number(top) << "\" width=\"" << PlotWidth
            << "\" height=\"" << number(std::max(1.0, bottom - top)) << "\" fill=\"" << WindowColour
            << "\" fill-opacity=\"0.25\"/>\n";
    }
    // The bracket: the band between the fastest pass and the lowest failure.
    if (picture.fastestPass && picture.lowestFailure) {
        const double pass = settingMHz(*picture.fastestPass), failure = settingMHz(*picture.lowestFailure);
        const double top = axis.y(std::max(pass, failure)), bottom = axis.y(std::min(pass, failure));
        svg << "<rect class=\"bracket\" x=\"" << Left << "\" y=\"" << number(top) << "\" width=\"" << PlotWidth
            << "\" height=\"" << number(std::max(1.0, bottom - top)) << "\" fill=\"" << BracketColour
            << "\" fill-opacity=\"0.7\"><title>bracket: fastest pass " << mhzText(pass) << ", lowest failure "
            << mhzText(failure) << "</title></rect>\n";
        // A bracket drawn outside the plot's right edge, so it stands out however thin the band.
        const double x = Left + PlotWidth + 6;
        svg << "<path class=\"bracket-mark\" d=\"M " << number(x - 4) << " " << number(top) << " H " << number(x)
            << " V " << number(bottom) << " H " << number(x - 4) << "\" fill=\"none\" stroke=\"#b8860b\" "
            << "stroke-width=\"2\"/>\n";
    }
    drawFrequencyAxis(svg, labels, panel, axis);
    drawTryAxis(svg, labels, panel, scale);
    drawPhaseLines(svg, region, panel, scale);
    drawMarkers(svg, labels, region, axis, scale, "try-zoom", panel.bottom());
    if (picture.fastestPass)
        drawLevel(svg, labels, panel, axis, settingMHz(*picture.fastestPass), "bracket-pass", PassColour, "3 2",
                  "fastest pass " + describeSetting(*picture.fastestPass));
    if (picture.lowestFailure)
        drawLevel(svg, labels, panel, axis, settingMHz(*picture.lowestFailure), "bracket-failure", FailColour, "3 2",
                  "lowest failure " + describeSetting(*picture.lowestFailure));
    if (picture.boardLimitHz && *picture.boardLimitHz > 0)
        drawLevel(svg, labels, panel, axis, *picture.boardLimitHz / 1e6, "board-limit", LimitColour, "8 3",
                  "board limit " + formatHz(static_cast<double>(*picture.boardLimitHz)));
    if (picture.finalClock && *picture.finalClock != NoClockSetting)
        drawLevel(svg, labels, panel, axis, settingMHz(*picture.finalClock), "final-zoom", FinalColour, "6 4",
                  "final clock " + mhzText(settingMHz(*picture.finalClock)));
    if (picture.window)
        drawLevel(svg, labels, panel, axis, settingMHz(picture.window->high), "window-top", WindowTextColour, "",
                  "window top " + mhzText(settingMHz(picture.window->high)));
    placePhaseLabels(labels, region, panel, scale);
    svg << "</g>\n";
}

// The part of the overview the decision panel shows, for a dashed outline.
std::optional<Box> zoomOutline(const SearchPicture &picture, const std::vector<ScanTry> &region,
                               const Panel &overview) {
    const std::optional<Axis> axis = overviewAxis(picture, overview);
    if (region.empty() || !axis) return std::nullopt;
    const TryScale scale{picture.tries.front().number, picture.tries.back().number};
    const DecisionRange range = decisionRange(picture, region);
    const double pad = 3;
    return Box{std::max(Left, scale.x(region.front().number) - 6), axis->y(range.high) - pad,
               std::min(Left + PlotWidth, scale.x(region.back().number) + 6), axis->y(range.low) + pad};
}

// The characters of one line across the canvas.
std::size_t lineRoom(double size) { return static_cast<std::size_t>((Width - 36) / (0.62 * size)); }

// A line of text, shortened at its end when it would not fit the canvas.
std::string fitted(const std::string &text, double size) {
    const std::size_t room = lineRoom(size);
    return text.size() <= room ? text : text.substr(0, room - 3) + "...";
}

// Text in at most two lines, broken at a blank; the second shortened if need be.
std::vector<std::string> twoLines(const std::string &text, double size) {
    const std::size_t room = lineRoom(size);
    if (text.size() <= room) return {text};
    std::size_t cut = text.rfind(' ', room);
    if (cut == std::string::npos || cut == 0) cut = room;
    return {text.substr(0, cut), fitted(text.substr(cut + (text[cut] == ' ' ? 1 : 0)), size)};
}

// The legend names what the picture can show; the window, the bracket, the
// board limit and the final clock only when the picture has them.
void drawLegend(std::ostringstream &svg, LabelPlacer &labels, const SearchPicture &picture) {
    struct Item {
        const char *text;
        std::function<void(double x, double y)> mark;
        bool shown;
    };
    const auto circle = [&](const char *fill, const char *stroke) {
        return [&svg, fill, stroke](double x, double y) {
            svg << "<circle cx=\"" << x + 5 << "\" cy=\"" << y - 4 << "\" r=\"5\" fill=\"" << fill << "\" stroke=\""
                << stroke << "\" stroke-width=\"2\"/>";
        };
    };
    const auto line = [&](const char *colour, const char *dashes) {
        return [&svg, colour, dashes](double x, double y) {
            svg << "<line x1=\"" << x << "\" y1=\"" << y - 4 << "\" x2=\"" << x + 16 << "\" y2=\"" << y - 4
                << "\" stroke=\"" << colour << "\" stroke-width=\"2\" stroke-dasharray=\"" << dashes << "\"/>";
        };
    };
    const auto swatch = [&](const char *colour) {
        return [&svg, colour](double x, double y) {
            svg << "<rect x=\"" << x << "\" y=\"" << y - 10 << "\" width=\"16\" height=\"12\" fill=\"" << colour
                << "\" stroke=\"#bbb\"/>";
        };
    };
    // Without a try there is no chart, and nothing to explain.
    const bool charted = std::any_of(picture.tries.begin(), picture.tries.end(), hasSetting);
    const bool finalClock = picture.finalClock && *picture.finalClock != NoClockSetting;
    const Item items[] = {
        {"pass", circle(PassColour, PassColour), charted},
        {"failure", circle("white", FailColour), charted},
        {"target window", swatch(WindowColour), charted && picture.window.has_value()},
        {"bracket", swatch(BracketColour), charted && picture.fastestPass && picture.lowestFailure},
        {"board limit", line(LimitColour, "8 3"), charted && picture.boardLimitHz && *picture.boardLimitHz > 0},
        {"final clock", line(FinalColour, "6 4"), charted && finalClock},
    };
    svg << "<g class=\"legend\">";
    double x = 20;
    const double y = 90;
    for (const Item &item : items) {
        if (!item.shown) continue;
        item.mark(x, y);
        Label label{item.text, "legend-label", "#333", LabelSize, Anchor::Start, {{x + 20, y}}, false};
        labels.place(label, {0, 76, Width, 98});
        x += 20 + textWidth(item.text, LabelSize) + 12;
    }
    svg << "</g>\n";
}

}  // namespace

std::string drawSearch(const SearchPicture &given) {
    // A try that programmed nothing ran at the clock in force.
    SearchPicture picture = given;
    for (ScanTry &test : picture.tries)
        if (test.setting == NoClockSetting && picture.clockInForce) test.setting = *picture.clockInForce;

    std::ostringstream svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Width << "\" height=\"" << Height
        << "\" viewBox=\"0 0 " << Width << " " << Height << "\">\n";
    svg << "<title>" << escaped(picture.title + ": " + picture.verdict) << "</title>\n";
    svg << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    LabelPlacer labels;
    Label title{fitted(picture.title, TitleSize), "title", "#111", TitleSize, Anchor::Start, {{20, 24}}, false};
    labels.place(title, {0, 0, Width, 30});
    double y = 44;
    for (const std::string &line : twoLines("verdict: " + picture.verdict, VerdictSize)) {
        Label verdict{line, "verdict", "#111", VerdictSize, Anchor::Start, {{20, y}}, false};
        labels.place(verdict, {0, y - 16, Width, y + 4});
        y += 17;
    }
    drawLegend(svg, labels, picture);

    const Panel overview{"overview", OverviewTop, OverviewHeight};
    const Panel decision{"decision", DecisionTop, DecisionHeight};
    const std::vector<ScanTry> region = decisionTries(picture);
    drawOverview(svg, labels, picture, overview, zoomOutline(picture, region, overview));
    drawDecision(svg, labels, picture, decision, region);
    svg << "<g class=\"labels\">\n" << labels.drawn() << "</g>\n";
    svg << "</svg>\n";
    return svg.str();
}

}  // namespace morlo::tool
