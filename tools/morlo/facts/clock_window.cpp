/*
 * Works out the search window from two optional configuration texts and the controller kind. The
 * clock range is looked up first, then target and retreat are read or left at their defaults, and
 * targetWindow combines them. A failure on the way returns nothing, so a caller never sees a
 * half-filled window.
 */
#include "tools/morlo/facts/clock_window.h"

#include <cstdlib>

#include "base/clock_ranges.h"
#include "base/keyword_list.h"
#include "base/value_parsing.h"
#include "config/clock_options.h"

namespace morlo::tool {

std::optional<ClockWindow> searchWindow(const std::string *frequencyText, const std::string *retreatText,
                                        std::uint32_t controllerKind) {
    ClockSetting floor = NoClockSetting, ceiling = NoClockSetting;
    if (!clockRangeOf(controllerKind, &floor, &ceiling)) return std::nullopt;
    // The target as the test-clock block reads it: a frequency keyword, or a
    // frequency text.
    const ClockOptions initial;
    ClockSetting target = initial.frequency;
    if (frequencyText != nullptr) {
        std::size_t index = 0;
        // Keywords are tried before frequency texts. The index found is used in
        // FrequencyKeywordSettings, so both tables must keep the same order.
        if (MatchKeywordPrefix(frequencyText->data(), frequencyText->size(), FrequencyKeywords, &index))
            target = FrequencyKeywordSettings[index];
        else if (!ParseFrequencyText(frequencyText->data(), frequencyText->size(), &target))
            return std::nullopt;
    }
    std::uint32_t retreat = initial.retreat;
    if (retreatText != nullptr) {
        char *end = nullptr;
        const unsigned long value = std::strtoul(retreatText->c_str(), &end, 0);
        // Refuses text without digits, trailing characters and values outside 1 to 63. Base 0 lets
        // "0x10" mean 16 and "010" mean 8; "-1" wraps to a huge value and fails the upper limit.
        if (end == retreatText->c_str() || *end != '\0' || value < 1 || value > 63) return std::nullopt;
        retreat = static_cast<std::uint32_t>(value);
    }
    ClockWindow window;
    window.floor = floor;
    targetWindow(target, retreat, floor, ceiling, &window.low, &window.high);
    return window;
}

}  // namespace morlo::tool
