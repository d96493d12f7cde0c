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
constexpr double TitleSize = 15, VerdictSize = 13, LabelSize = 11, TickSize = 11, NoteSize = 12;
// The lines of a panel's note, as many as its height holds.
constexpr std::size_t NoteLines = 12;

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

// ---- text that fits ----

// The characters of a line of this width.
std::size_t lineRoom(double size, double width) { return static_cast<std::size_t>(width / (0.62 * size)); }

// Text in at most maxLines lines of the width, broken at blanks; the last
// shortened at its end when the text does not fit.
std::vector<std::string> wrapped(const std::string &text, double size, double width, std::size_t maxLines) {
    const std::size_t room = std::max<std::size_t>(lineRoom(size, width), 4);
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size() && lines.size() < maxLines) {
        std::size_t cut = text.size();
        if (text.size() - at > room) {
            if (lines.size() + 1 == maxLines) {
                lines.push_back(text.substr(at, room - 3) + "...");
                return lines;
            }
            cut = text.rfind(' ', at + room);
            if (cut == std::string::npos || cut <= at) cut = at + room;
        }
        lines.push_back(text.substr(at, cut - at));
        at = cut + (cut < text.size() && text[cut] == ' ' ? 1 : 0);
    }
    return lines;
}

// ---- labels that never collide ----

struct Box {
    double x0, y0, x1, y1;
    bool overlaps(const Box &other) const { return x0 < other.x1 && other.x0 < x1 && y0 < other.y1 && other.y0 < y1; }
    bool inside(const Box &area) const { return x0 >= area.x0 && x1 <= area.x1 && y0 >= area.y0 && y1 <= area.y1; }
};

// A drawn line, which no label may cover.
struct Segment {
    double x0, y0, x1, y1;
    // Whether the segment, as wide as a stroke, runs through the box: the
    // segment clipped to the box grown by the stroke's half width (Liang-Barsky).
    bool crosses(const Box &box) const {
        constexpr double HalfStroke = 1;
        const double dx = x1 - x0, dy = y1 - y0;
        const double p[] = {-dx, dx, -dy, dy};
        const double q[] = {x0 - (box.x0 - HalfStroke), (box.x1 + HalfStroke) - x0, y0 - (box.y0 - HalfStroke),
                            (box.y1 + HalfStroke) - y0};
        double enter = 0, leave = 1;
        for (int i = 0; i < 4; ++i) {
            if (p[i] == 0) {
                if (q[i] < 0) return false;
                continue;
            }
            const double t = q[i] / p[i];
            if (p[i] < 0)
                enter = std::max(enter, t);
            else
                leave = std::min(leave, t);
        }
        return enter < leave;
    }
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

// Places labels and keeps them apart; they are placed and drawn after
// everything else, in the order they were asked for, so that every line is
// known when a label looks for its place and none runs over one.
class LabelPlacer {
public:
    // Asks for a label inside `area`; drawn at its first place that overlaps no
    // label and covers no line (and, if possible, no obstacle); left out when
    // none does.
    void place(const Label &label, const Box &area) { wanted_.push_back({{label}, area}); }
    // The same for alternatives: the first that finds a place is drawn.
    void placeFirst(const std::vector<Label> &alternatives, const Box &area) {
        wanted_.push_back({alternatives, area});
    }

    // Places every label asked for and gives them as SVG.
    std::string drawn() {
        for (const Wanted &wanted : wanted_)
            for (const Label &label : wanted.alternatives)
                if (placeNow(label, wanted.area)) break;
        wanted_.clear();
        return svg_.str();
    }

    // Something labels should keep clear of where they can (a marker).
    void obstacle(const Box &box) { obstacles_.push_back(box); }
    // A line drawn: no label covers it. (The faint grid lines are left out:
    // a label's box may lie over them.)
    void line(const Segment &segment) { lines_.push_back(segment); }
    void outline(const Box &box) {
        line({box.x0, box.y0, box.x1, box.y0});
        line({box.x1, box.y0, box.x1, box.y1});
        line({box.x0, box.y1, box.x1, box.y1});
        line({box.x0, box.y0, box.x0, box.y1});
    }

private:
    struct Wanted {
        std::vector<Label> alternatives;
        Box area;
    };

    bool placeNow(const Label &label, const Box &area) {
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
                if (!box.inside(area) || collides(box, labels_) || coversLine(box) ||
                    (pass == 0 && collides(box, obstacles_)))
                    continue;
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

    static bool collides(const Box &box, const std::vector<Box> &boxes) {
        return std::any_of(boxes.begin(), boxes.end(), [&](const Box &other) { return box.overlaps(other); });
    }
    bool coversLine(const Box &box) const {
        return std::any_of(lines_.begin(), lines_.end(), [&](const Segment &line) { return line.crosses(box); });
    }

    std::ostringstream svg_;
    std::vector<Box> labels_;
    std::vector<Box> obstacles_;
    std::vector<Segment> lines_;
    std::vector<Wanted> wanted_;
};

// The places a label beside a horizontal line may take inside a panel: just
// above or below the line at its right end, its left end or between, then
// stepping away from the line, nearest first.
std::vector<std::pair<double, double>> besideLine(double y, double left, double right, double size) {
    std::vector<std::pair<double, double>> places;
    const double step = textHeight(size);
    const double width = right - left;
    for (int k = 0; k < 12; ++k) {
        const double offsets[] = {-5 - k * step, size + 3 + k * step};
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
    // Where labels inside the plot go: clear of the frame.
    Box labelArea() const { return {Left + 3, top + 3, Left + PlotWidth - 3, bottom() - 3}; }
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

void drawFrame(std::ostringstream &svg, LabelPlacer &labels, const Panel &panel) {
    svg << "<rect class=\"plot\" x=\"" << Left << "\" y=\"" << panel.top << "\" width=\"" << PlotWidth << "\" height=\""
        << panel.height << "\" fill=\"none\" stroke=\"#444\"/>\n";
    labels.outline(panel.area());
}

void drawTryAxis(std::ostringstream &svg, LabelPlacer &labels, const Panel &panel, const TryScale &scale) {
    const int count = scale.last - scale.first + 1;
    const int step = tryLabelStep(count, textWidth(std::to_string(scale.last), TickSize) + 4);
    for (int n = scale.first; n <= scale.last; ++n) {
        if ((n - scale.first) % step != 0 && n != scale.last) continue;
        const double x = scale.x(n);
        svg << "<line x1=\"" << number(x) << "\" y1=\"" << panel.bottom() << "\" x2=\"" << number(x) << "\" y2=\""
            << panel.bottom() + 4 << "\" stroke=\"#444\"/>";
        labels.line({x, panel.bottom(), x, panel.bottom() + 4});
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
        labels.line({Left - 4, y, Left, y});
        svg << "<line class=\"grid\" x1=\"" << Left << "\" y1=\"" << number(y) << "\" x2=\"" << Left + PlotWidth
            << "\" y2=\"" << number(y) << "\" stroke=\"#eee\"/>";
        Label label{formatMHz(mhz), "tick", "#333", TickSize, Anchor::End, {{Left - 8, y + 4}}, false};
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
    labels.line({Left, y, Left + PlotWidth, y});
    Label label{text,      cssClass + "-label", colour,
                LabelSize, Anchor::End,         besideLine(y, Left, Left + PlotWidth, LabelSize)};
    labels.place(label, panel.labelArea());
}

// A level off the chart, named at the edge it lies beyond.
void nameBeyond(LabelPlacer &labels, const Panel &panel, const std::string &text, bool above, const char *cssClass,
                const char *colour) {
    const double y = above ? panel.top + 16 : panel.bottom() - 8;
    Label label{text, cssClass, colour, LabelSize, Anchor::End, besideLine(y, Left, Left + PlotWidth, LabelSize)};
    labels.place(label, panel.labelArea());
}

void drawNote(LabelPlacer &labels, const Panel &panel, const std::vector<std::string> &lines) {
    const double step = textHeight(NoteSize) + 1;
    double y = panel.top + panel.height / 2 - (lines.size() - 1) * step / 2;
    for (const std::string &line : lines) {
        Label label{line, "panel-note", "#555", NoteSize, Anchor::Middle, {{Left + PlotWidth / 2, y}}};
        labels.place(label, panel.labelArea());
        y += step;
    }
}

double radiusFor(int count) { return std::clamp(PlotWidth / std::max(count, 1) / 2.5, 2.0, 5.0); }

void drawMarkers(std::ostringstream &svg, LabelPlacer &labels, const std::vector<ScanTry> &tries, const Axis &axis,
                 const TryScale &scale, const char *cssClass, double bottom) {
    const double r = radiusFor(scale.last - scale.first + 1);
    svg << "<polyline class=\"search\" fill=\"none\" stroke=\"#999\" stroke-width=\"1\" points=\"";
    std::optional<std::pair<double, double>> previous;
    for (const ScanTry &test : tries) {
        if (test.setting == NoClockSetting) continue;
        const double x = scale.x(test.number), y = axis.y(settingMHz(test.setting));
        svg << number(x) << "," << number(y) << " ";
        if (previous) labels.line({previous->first, previous->second, x, y});
        previous = {x, y};
    }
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

void drawPhaseLines(std::ostringstream &svg, LabelPlacer &labels, const std::vector<ScanTry> &tries, const Panel &panel,
                    const TryScale &scale) {
    for (std::size_t i = 1; i < tries.size(); ++i) {
        if (!startsPhase(tries, i)) continue;
        const double x = phaseStart(tries, i, scale);
        svg << "<line class=\"phase\" x1=\"" << number(x) << "\" y1=\"" << panel.top << "\" x2=\"" << number(x)
            << "\" y2=\"" << panel.bottom() << "\" stroke=\"#bbb\" stroke-dasharray=\"2 3\"/>\n";
        labels.line({x, panel.top, x, panel.bottom()});
    }
}

// A phase too narrow for its label (the last tries of a long search) has it
// to the left of its line, or of an earlier phase's line, with an arrow
// pointing at where it begins.
void placePhaseLabels(LabelPlacer &labels, const std::vector<ScanTry> &tries, const Panel &panel,
                      const TryScale &scale) {
    constexpr int Rows = 8;
    constexpr double Reach = 160;  // how far left a label may stand from its phase
    const auto rowY = [&](int row) { return panel.top + 14 + row * textHeight(LabelSize); };
    for (std::size_t i = 0; i < tries.size(); ++i) {
        if (!startsPhase(tries, i)) continue;
        const double start = phaseStart(tries, i, scale);
        Label label{tries[i].phase, "phase-label", "#555", LabelSize, Anchor::Start, {}};
        for (int row = 0; row < Rows; ++row) label.places.push_back({start + 6, rowY(row)});
        Label pointing{tries[i].phase + " \u2192", "phase-label", "#555", LabelSize, Anchor::End, {}};
        for (std::size_t j = i + 1; j-- > 0;) {
            if (!startsPhase(tries, j)) continue;
            const double left = phaseStart(tries, j, scale);
            if (start - left > Reach) break;
            for (int row = 0; row < Rows; ++row) pointing.places.push_back({left - 6, rowY(row)});
        }
        labels.placeFirst({label, pointing}, panel.labelArea());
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
    drawFrame(svg, labels, panel);

    const std::optional<Axis> found = overviewAxis(picture, panel);
    if (!found) {
        std::vector<std::string> lines = {"No try of the clock choice: the connect ended before it."};
        for (const std::string &line : picture.diagnosis)
            for (const std::string &part : wrapped(line, NoteSize, PlotWidth - 12, NoteLines - lines.size()))
                lines.push_back(part);
        drawNote(labels, panel, lines);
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
    if (zoomed) labels.outline(*zoomed);
    drawFrequencyAxis(svg, labels, panel, axis);
    drawTryAxis(svg, labels, panel, scale);
    drawPhaseLines(svg, labels, picture.tries, panel, scale);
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
            const bool above = limit > std::pow(10.0, axis.high);
            nameBeyond(labels, panel, text + (above ? ", far above the tries" : ", far below the tries"), above,
                       "board-limit-label", LimitColour);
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

// The decision panel's scale: the region's tries, the bracket and the final
// clock, and the window's top when it is the search's ceiling near them. A
// window top far above the tries (a board much slower than its target) is
// only named at the panel's top, so it cannot squeeze them into a sliver;
// tries that spread over more than a factor of LogRatio get a log scale.
constexpr double LogRatio = 4;

struct DecisionRange {
    double low, high;  // MHz
    bool windowTop;    // the window's top lies on the scale
    bool logarithmic;
};

DecisionRange decisionRange(const SearchPicture &picture, const std::vector<ScanTry> &region) {
    DecisionRange range{1e300, 0, false, false};
    const auto include = [&](double mhz) {
        range.low = std::min(range.low, mhz);
        range.high = std::max(range.high, mhz);
    };
    for (const ScanTry &test : region) include(settingMHz(test.setting));
    for (const std::optional<ClockSetting> &setting : {picture.fastestPass, picture.lowestFailure, picture.finalClock})
        if (setting && *setting != NoClockSetting) include(settingMHz(*setting));
    if (picture.window) {
        const double top = settingMHz(picture.window->high);
        range.windowTop = top <= range.high + std::max(range.high - range.low, 0.1 * range.high);
        if (range.windowTop) include(top);
    }
    range.logarithmic = range.high > LogRatio * range.low;
    return range;
}

Axis decisionAxis(const DecisionRange &range, const Panel &panel) {
    return range.logarithmic ? logAxis({range.low, range.high}, panel) : linearAxis(range.low, range.high, panel);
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
    const DecisionRange range = decisionRange(picture, region);
    const bool windowShown = region.empty() || range.windowTop;
    Label heading{"The decision region: from " + from + (windowShown ? " up to the window top" : " on") + " (" +
                      (!region.empty() && range.logarithmic ? "log" : "linear") + " scale)",
                  "panel-title",
                  "#222",
                  13,
                  Anchor::Start,
                  {{Left, panel.top - 10}},
                  false};
    labels.place(heading, {0, panel.top - 30, Width, panel.top});
    drawFrame(svg, labels, panel);
    if (region.empty()) {
        drawNote(labels, panel, {decisionSummary(picture)});
        svg << "</g>\n";
        return;
    }
    const Axis axis = decisionAxis(range, panel);
    const TryScale scale{region.front().number, region.back().number};

    // The part of the window on the scale (none when it lies above the tries).
    if (picture.window) {
        const double top = std::max(panel.top, axis.y(settingMHz(picture.window->high)));
        const double bottom = std::min(panel.bottom(), axis.y(settingMHz(picture.window->low)));
        if (bottom > top)
            svg << "<rect class=\"window-zoom\" x=\"" << Left << "\" y=\"" << number(top) << "\" width=\"" << PlotWidth
                << "\" height=\"" << number(bottom - top) << "\" fill=\"" << WindowColour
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
        // Narrower than a pixel, the band is a line: an arrow at the edge and a label say it is there.
        if (bottom - top < 1) {
            const double y = (top + bottom) / 2;
            svg << "<path class=\"bracket-thin\" d=\"M " << number(x + 10) << " " << number(y - 5) << " L "
                << number(x + 2) << " " << number(y) << " L " << number(x + 10) << " " << number(y + 5)
                << " Z\" fill=\"#b8860b\"/>\n";
            Label label{"bracket " + mhzText(pass) + " to " + mhzText(failure) + ": narrower than a pixel",
                        "bracket-thin-label",
                        "#8d6e00",
                        LabelSize,
                        Anchor::End,
                        besideLine(y, Left, Left + PlotWidth, LabelSize)};
            labels.place(label, panel.labelArea());
        }
    }
    drawFrequencyAxis(svg, labels, panel, axis);
    drawTryAxis(svg, labels, panel, scale);
    drawPhaseLines(svg, labels, region, panel, scale);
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
    if (picture.window && range.windowTop)
        drawLevel(svg, labels, panel, axis, settingMHz(picture.window->high), "window-top", WindowTextColour, "",
                  "window top " + mhzText(settingMHz(picture.window->high)));
    else if (picture.window)
        nameBeyond(labels, panel, "window top " + mhzText(settingMHz(picture.window->high)) + ", far above the tries",
                   true, "window-top-label", WindowTextColour);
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
    const double textRoom = Width - 36;
    const std::vector<std::string> titleLine = wrapped(picture.title, TitleSize, textRoom, 1);
    Label title{
        titleLine.empty() ? "" : titleLine.front(), "title", "#111", TitleSize, Anchor::Start, {{20, 24}}, false};
    labels.place(title, {0, 0, Width, 30});
    double y = 44;
    for (const std::string &line : wrapped("verdict: " + picture.verdict, VerdictSize, textRoom, 2)) {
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
