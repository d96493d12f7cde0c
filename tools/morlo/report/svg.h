// A picture of the clock search in two panels. The first shows the whole
// search: frequency on a log axis against the try number, one marker per try
// (class "try", filled for a pass, hollow red for a failure), the phases, the
// target window shaded, the board's true limit and the final clock. The second
// zooms on the decision region, from the last pass before the first failure up
// to the window's top, on a linear axis, with the bracket of the fastest pass
// and the lowest failure marked. A run with no try, or with nothing to
// bracket, says so in the panel instead, a run that ended before any try
// with the verdict's diagnosis. A bracket narrower than a pixel is marked;
// a window top far above the tries is named, not drawn, so the tries of a
// slow board keep the panel.
//
// Every label is drawn on a box of its own (class "label-box"), placed so that
// no two boxes overlap, none covers the frame or a drawn line, and none leaves
// the canvas, however many tries there are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/morlo/facts/clock_records.h"
#include "tools/morlo/facts/clock_window.h"

namespace morlo::tool {

struct SearchPicture {
    std::string title;    // the command and the board
    std::string verdict;  // the verdict's headline
    std::vector<ScanTry> tries;
    std::optional<ClockSetting> clockInForce;  // where a try that programmed nothing ran
    std::optional<ClockWindow> window;
    std::optional<ClockSetting> finalClock;   // the verdict's chosen clock; none when the run failed
    std::optional<ClockSetting> fastestPass;  // the verdict's bracket
    std::optional<ClockSetting> lowestFailure;
    std::optional<std::uint64_t> boardLimitHz;  // the simulated board's max_working_hz
    // The verdict's first problem and its diagnosis, quoted where the run
    // ended before any try.
    std::vector<std::string> diagnosis;
};

// The whole SVG document.
std::string drawSearch(const SearchPicture &picture);

}  // namespace morlo::tool
