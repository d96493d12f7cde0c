// The ClockSetting: a test-clock frequency of 2^e * (1 + m/64) MHz, with the
// signed exponent e in bits 8..15 and the fraction m (0..63) in bits 0..7.
// 0x10000 (NoClockSetting) marks "no setting". All operations are pure. The
// conversions to and from frequencies are the public header's, so a caller
// computes exactly what the library does.
#pragma once

#include <cstdint>

#include "morlo/clock_records.h"

namespace morlo {

using ClockSetting = std::uint32_t;

constexpr ClockSetting NoClockSetting = MRL_NO_CLOCK_SETTING;

constexpr ClockSetting packClock(int exponent, unsigned fraction) {
    return ((static_cast<unsigned>(exponent) & 0xFFu) << 8) | (fraction & 0xFFu);
}

// Named settings.
constexpr ClockSetting ClockDefault = packClock(3, 19);
constexpr ClockSetting ClockSuperlow = packClock(-11, 0);
constexpr ClockSetting ClockMinimum = packClock(-1, 0);
constexpr ClockSetting ClockLegacy = packClock(3, 19);
constexpr ClockSetting ClockExchange = packClock(5, 6);
constexpr ClockSetting ClockAdaptive = packClock(5, 32);
constexpr ClockSetting ClockMaximum = packClock(6, 0);
constexpr ClockSetting Reference1 = packClock(0, 0);
constexpr ClockSetting Reference2 = packClock(1, 0);
constexpr ClockSetting Reference4 = packClock(2, 0);
constexpr ClockSetting Reference5 = packClock(2, 16);
constexpr ClockSetting Reference10 = packClock(3, 16);
constexpr ClockSetting DtsDefaultFrequency = packClock(4, 36);
constexpr ClockSetting HzPerMegahertz = packClock(19, 58);
constexpr ClockSetting KHzPerMegahertz = packClock(9, 61);
constexpr ClockSetting ClockFloorLow = packClock(-14, 32);
constexpr ClockSetting ClockCeiling6 = packClock(2, 32);
constexpr ClockSetting ClockCeiling30 = packClock(4, 56);

constexpr int ClockLowestExponent = -1;
constexpr unsigned ClockLowestFraction = 0;
constexpr unsigned ClockHighestFraction = 63;

ClockSetting PackClockSetting(std::int8_t exponent, std::uint8_t fraction, ClockSetting *out = nullptr);
void UnpackClockSetting(ClockSetting setting, std::int8_t *exponent, std::uint8_t *fraction);
// Truncated toward zero; saturates at INT64_MAX for exponents beyond 64 bits of hertz.
std::int64_t ClockSettingToHz(ClockSetting setting);
bool ClockSettingAtLeast(ClockSetting a, ClockSetting b);
bool ClockSettingBelow(ClockSetting a, ClockSetting b);
// setting * (1 + (step+1)/64), on the 1/64 grid.
void RaiseClockSetting(ClockSetting *setting, std::uint32_t step);
// setting * (1 - (step-1)/64), renormalised over as many octaves as the step
// needs; steps outside 1..64 are held to the nearer end.
void LowerClockSetting(ClockSetting *setting, std::uint32_t step);
void SubtractClockSetting(ClockSetting *setting, ClockSetting other);
// NoClockSetting for a value that is not positive and finite or whose octave
// does not fit the exponent byte.
ClockSetting ClockSettingFromReal(double value);
ClockSetting ClockSettingFromHalfMegahertz(std::uint32_t hz);

// The settings of the frequency keywords and of the reference keywords, in
// keyword order ("default", "superlow", ... and "default", "1.0", ...).
extern const ClockSetting FrequencyKeywordSettings[7];
extern const ClockSetting ReferenceKeywordSettings[6];

}  // namespace morlo
