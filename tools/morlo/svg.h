// A picture of the clock search: frequency on a log axis against the try
// number, one marker per try (class "try", filled for a pass, hollow red for a
// failure), the target window shaded and the final clock labelled.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/morlo/clock_records.h"
#include "tools/morlo/clock_window.h"

namespace morlo::tool {

struct SearchPicture {
    std::string title;
    std::vector<ScanTry> tries;
    std::optional<ClockWindow> window;
    std::optional<ClockSetting> finalClock;  // none when the run failed
};

// The whole SVG document.
std::string drawSearch(const SearchPicture &picture);

}  // namespace morlo::tool
