/*
 * Prints a clock setting in readable form for test failures, splitting it into exponent, fraction
 * and frequency.
 */
#include "support/clock_value.h"

#include <cmath>
#include <iomanip>

namespace morlo::test {

void PrintTo(Clock clock, std::ostream *out) {
    if (clock.setting == NoClockSetting) {
        *out << "no setting";
        return;
    }
    std::int8_t exponent = 0;
    std::uint8_t fraction = 0;
    UnpackClockSetting(clock.setting, &exponent, &fraction);
    // For exponent -1 and fraction 32 this is 1.5 times 0.5, or 0.75 MHz.
    const double megahertz = std::ldexp(1.0 + fraction / 64.0, exponent);
    *out << "(" << int{exponent} << "," << unsigned{fraction} << ") " << std::setprecision(12) << megahertz << " MHz";
    if (fraction > ClockHighestFraction) *out << " [fraction out of range]";
}

}  // namespace morlo::test
