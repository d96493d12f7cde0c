// The ClockSetting operations: packing, conversion to hertz, ordering, the
// step arithmetic of the clock search, the rescaling subtraction and the two
// conversions into settings. All pure; only the hertz and real conversions use
// floating point, and those two are the public header's.
#include "base/clock_setting.h"

#include <cstdint>

namespace morlo {

namespace {

constexpr unsigned FractionDivisor = ClockHighestFraction + 1;  // 64

std::int8_t exponentOf(ClockSetting setting) {
    return static_cast<std::int8_t>(static_cast<std::uint8_t>((setting >> 8) & 0xFFu));
}

std::uint8_t fractionOf(ClockSetting setting) { return static_cast<std::uint8_t>(setting & 0xFFu); }

// Exponent arithmetic is 8-bit and wrapping, like the stored byte.
std::int8_t wrapExponent(int exponent) {
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(static_cast<unsigned>(exponent) & 0xFFu));
}

}  // namespace

const ClockSetting FrequencyKeywordSettings[7] = {
    ClockDefault, ClockSuperlow, ClockMinimum, ClockLegacy, ClockExchange, ClockAdaptive, ClockMaximum,
};

const ClockSetting ReferenceKeywordSettings[6] = {
    Reference2, Reference1, Reference2, Reference4, Reference5, Reference10,
};

ClockSetting PackClockSetting(std::int8_t exponent, std::uint8_t fraction, ClockSetting *out) {
    const ClockSetting setting = packClock(exponent, fraction);
    if (out != nullptr) *out = setting;
    return setting;
}

void UnpackClockSetting(ClockSetting setting, std::int8_t *exponent, std::uint8_t *fraction) {
    if (exponent != nullptr) *exponent = exponentOf(setting);
    if (fraction != nullptr) *fraction = fractionOf(setting);
}

std::int64_t ClockSettingToHz(ClockSetting setting) {
    const double hz = mrl_clock_setting_hz(setting);
    // The widest exponents give more hertz than 64 bits hold: saturate rather
    // than convert out of range.
    constexpr double limit = 9223372036854775807.0;
    if (hz >= limit) return INT64_MAX;
    return static_cast<std::int64_t>(hz);
}

bool ClockSettingAtLeast(ClockSetting a, ClockSetting b) {
    const std::int8_t ea = exponentOf(a);
    const std::int8_t eb = exponentOf(b);
    if (ea != eb) return ea > eb;
    return fractionOf(a) >= fractionOf(b);
}

bool ClockSettingBelow(ClockSetting a, ClockSetting b) { return !ClockSettingAtLeast(a, b); }

void RaiseClockSetting(ClockSetting *setting, std::uint32_t step) {
    if (setting == nullptr) return;
    int exponent = exponentOf(*setting);
    const std::uint8_t fraction = fractionOf(*setting);
    const std::uint8_t d = static_cast<std::uint8_t>(((fraction + 64u) * (step + 1u)) >> 6);
    std::uint8_t result;
    if (static_cast<int>(fraction) >= 64 - static_cast<int>(d)) {
        // The mantissa crossed into the next octave.
        exponent += 1;
        result = static_cast<std::uint8_t>(static_cast<std::uint8_t>(d - 64u + fraction) >> 1);
    } else {
        result = static_cast<std::uint8_t>(fraction + d);
    }
    *setting = PackClockSetting(wrapExponent(exponent), result);
}

void LowerClockSetting(ClockSetting *setting, std::uint32_t step) {
    if (setting == nullptr) return;
    // Steps 1..64 give the positive factors 1 down to 1/64; a step outside
    // that range is held to its nearest end so the result stays a frequency.
    if (step < 1u) step = 1u;
    if (step > FractionDivisor) step = FractionDivisor;
    int exponent = exponentOf(*setting);
    const std::uint8_t fraction = fractionOf(*setting);
    const std::uint8_t d = static_cast<std::uint8_t>(((fraction + 64u) * (step - 1u)) >> 6);
    // The mantissa in units of 2^(e-6) MHz; each octave it drops below the
    // base is one doubling and one exponent less, so any step stays on grid.
    int mantissa = fraction + 64 - d;
    while (mantissa < 64) {
        mantissa *= 2;
        exponent -= 1;
    }
    *setting = PackClockSetting(wrapExponent(exponent), static_cast<std::uint8_t>(mantissa - 64));
}

void SubtractClockSetting(ClockSetting *setting, ClockSetting other) {
    if (setting == nullptr) return;
    const int es = exponentOf(*setting);
    const unsigned ms = fractionOf(*setting);
    const int et = exponentOf(other);
    const unsigned mt = fractionOf(other);
    if (ms < mt) {
        *setting = PackClockSetting(wrapExponent(es - 1 - et), static_cast<std::uint8_t>(ms + FractionDivisor - mt));
    } else {
        *setting = PackClockSetting(wrapExponent(es - et), static_cast<std::uint8_t>(ms - mt));
    }
}

ClockSetting ClockSettingFromReal(double value) { return mrl_clock_setting_from_mhz(value); }

ClockSetting ClockSettingFromHalfMegahertz(std::uint32_t hz) {
    std::uint64_t base = 500000u;
    int exponent = ClockLowestExponent;
    while (hz >= 2u * base) {
        base *= 2u;
        exponent += 1;
    }
    const double fraction = static_cast<double>(hz >= base ? hz - base : 0u) * FractionDivisor /
                            static_cast<double>(base);
    return PackClockSetting(static_cast<std::int8_t>(exponent), static_cast<std::uint8_t>(fraction));
}

}  // namespace morlo
