/*
 * Turns the target frequency and retreat texts of a board into the low and high clock settings a
 * clock search aims between. A setting holds a signed power of two and a fraction in
 * sixty-fourths, so most steps are small integer arithmetic. searchWindow looks up the range of
 * the controller kind, reads the texts or takes defaults for absent ones, then fits the window to
 * that range. An unknown kind or an unreadable text gives no window at all.
 */
#include "tools/morlo/clock_window.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace morlo::tool {
namespace {

// The exponent is kept as a two's complement byte above the fraction byte: pack(-1, 0) is 0xFF00.
// exponentOf has to go through int8_t to get the -1 back.
constexpr ClockSetting pack(int exponent, unsigned fraction) {
    return ((static_cast<unsigned>(exponent) & 0xFFu) << 8) | (fraction & 0xFFu);
}
int exponentOf(ClockSetting s) { return static_cast<std::int8_t>((s >> 8) & 0xFFu); }
unsigned fractionOf(ClockSetting s) { return s & 0xFFu; }
// Grid index: one unit is 1/64 octave, so settings order like their frequencies.
int gridOf(ClockSetting s) { return 64 * exponentOf(s) + static_cast<int>(fractionOf(s)); }
// Settings are compared on the grid, not as packed values: 500 kHz packs to 0xFF00, which as a
// plain number lies above 64 MHz at 0x0600.
bool atLeast(ClockSetting a, ClockSetting b) { return gridOf(a) >= gridOf(b); }

constexpr ClockSetting DefaultTarget = pack(3, 19);  // 10.375 MHz
constexpr std::uint32_t DefaultRetreat = 8;

// The frequency keywords of the target, in the library's order.
struct FrequencyWord {
    const char *word;
    ClockSetting setting;
};
// The first word that a text abbreviates wins, so the order counts: "m" means minimum, and maximum
// needs at least "ma". The words must be in lower case, because abbreviates lowers only the text.
constexpr FrequencyWord FrequencyWords[] = {
    {"default", pack(3, 19)}, {"superlow", pack(-11, 0)}, {"minimum", pack(-1, 0)}, {"legacy", pack(3, 19)},
    {"exchange", pack(5, 6)}, {"adaptive", pack(5, 32)},  {"maximum", pack(6, 0)},
};

// The controller's clock range by controller kind.
struct ClockRange {
    std::uint32_t kinds[5];
    ClockSetting floor, ceiling;
};
constexpr ClockRange ClockRanges[] = {
    {{2, 7}, pack(-1, 0), pack(6, 0)},
    {{3, 4, 5, 6, 8}, pack(-11, 0), pack(6, 0)},
    {{10}, pack(-14, 32), pack(2, 32)},
    {{11, 12, 15}, pack(-14, 32), pack(4, 56)},
};

const ClockRange *rangeOf(std::uint32_t kind) {
    // Lists of fewer than five kinds are filled up with zeros, so kind 0 must not match them.
    for (const ClockRange &range : ClockRanges)
        for (std::uint32_t k : range.kinds)
            if (k != 0 && k == kind) return &range;
    return nullptr;
}

// The text abbreviates the word (case-insensitive, at least one character).
bool abbreviates(const std::string &text, const char *word) {
    if (text.empty() || text.size() > std::strlen(word)) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
    return true;
}

ClockSetting fromMHz(double mhz) {
    int exponent = 0;
    const double mantissa = std::frexp(mhz, &exponent);  // mhz = mantissa * 2^exponent, 0.5 <= mantissa < 1
    // Rounds to the nearest sixty-fourth: 10.375 is 0.6484375 * 2^4, which gives 19.5, cut to 19,
    // hence (3,19). Just below an octave the fraction can round up to 64, which carries: 7.99
    // becomes (3,0). The input must be above zero.
    const unsigned fraction = static_cast<unsigned>((2 * mantissa - 1) * 64 + 0.5);
    return fraction == 64 ? pack(exponent, 0) : pack(exponent - 1, fraction);
}

// A frequency text: a keyword, or digits and a point with an optional unit.
std::optional<ClockSetting> readFrequency(const std::string &text) {
    for (const FrequencyWord &word : FrequencyWords)
        if (abbreviates(text, word.word)) return word.setting;
    std::string number = text;
    double scale = 1.0;
    const auto unit = [&](const char *suffix, double factor) {
        const std::size_t n = std::strlen(suffix);
        if (number.size() <= n) return false;
        for (std::size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(number[number.size() - n + i])) != suffix[i]) return false;
        number.resize(number.size() - n);
        scale = factor;
        return true;
    };
    // "hz" is tried last because it also ends the other two units and would leave their first
    // letter in the number.
    unit("mhz", 1.0) || unit("khz", 1e-3) || unit("hz", 1e-6);
    // strtod would also accept signs, exponents and hexadecimal, so other characters are refused
    // first. A lone point passes here, reads as 0 and fails the range check.
    if (number.empty() || number.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
    const double mhz = std::strtod(number.c_str(), nullptr) * scale;
    if (!(mhz > 0) || mhz > 64.0) return std::nullopt;
    return fromMHz(mhz);
}

}  // namespace

ClockSetting raiseSetting(ClockSetting setting, std::uint32_t step) {
    const int e = exponentOf(setting);
    const unsigned m = fractionOf(setting);
    // Adds (step + 1) sixty-fourths of the frequency, rounded down: (3,19) with step 8 gives d =
    // 83 * 9 / 64 = 11, so (3,30), 11.75 MHz. Past the octave a fraction unit is twice as wide, so
    // the rest is halved: (3,60) becomes (4,6). With steps up to 63, d fits its byte.
    const unsigned d = (((m + 64) * (step + 1)) >> 6) & 0xFFu;
    if (static_cast<int>(m) >= 64 - static_cast<int>(d)) return pack(e + 1, ((d - 64 + m) & 0xFFu) >> 1);
    return pack(e, (m + d) & 0xFFu);
}

ClockSetting lowerSetting(ClockSetting setting, std::uint32_t step) {
    // The same product taken on the grid, renormalised for any step.
    const double mhz = std::ldexp(1.0 + fractionOf(setting) / 64.0, exponentOf(setting));
    const unsigned m = fractionOf(setting);
    // Takes off step - 1 sixty-fourths, so this does not undo raiseSetting, and step 1 changes
    // nothing. Step must be at least 1. Below the octave the way leads through MHz: (6,0) with
    // step 8 has d = 7, and 64 * 57/64 = 57 MHz is (5,50).
    const unsigned d = ((m + 64) * (step - 1)) >> 6;
    if (m >= d) return pack(exponentOf(setting), m - d);
    return fromMHz(mhz * (1.0 - (step - 1) / 64.0));
}

std::optional<ClockWindow> searchWindow(const std::string *frequencyText, const std::string *retreatText,
                                        std::uint32_t controllerKind) {
    const ClockRange *range = rangeOf(controllerKind);
    if (range == nullptr) return std::nullopt;
    ClockSetting target = DefaultTarget;
    if (frequencyText != nullptr) {
        const std::optional<ClockSetting> read = readFrequency(*frequencyText);
        if (!read) return std::nullopt;
        target = *read;
    }
    std::uint32_t retreat = DefaultRetreat;
    if (retreatText != nullptr) {
        char *end = nullptr;
        const unsigned long value = std::strtoul(retreatText->c_str(), &end, 0);
        // Base 0 also takes hexadecimal and octal texts. The limits 1 to 63 keep the step within
        // what raiseSetting and lowerSetting can work with.
        if (end == retreatText->c_str() || *end != '\0' || value < 1 || value > 63) return std::nullopt;
        retreat = static_cast<std::uint32_t>(value);
    }
    // The window starts at the target and reaches one retreat step above it;
    // it is lifted to the floor and pulled under the ceiling.
    ClockWindow window{target, raiseSetting(target, retreat)};
    if (atLeast(range->floor, window.low)) window = {range->floor, raiseSetting(range->floor, retreat)};
    // Checked after the floor, so the ceiling has the last word, and low may end up under the
    // target. For kind 10 the default 10.375 MHz gives way to (2,22) to (2,32), 5.375 to 6 MHz.
    if (atLeast(window.high, range->ceiling)) window = {lowerSetting(range->ceiling, retreat), range->ceiling};
    return window;
}

}  // namespace morlo::tool
