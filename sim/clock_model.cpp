/*
 * Turns packed clock settings into Hz, logs each program() call, and derives the error rate and
 * the measured value from the frequency in force whenever they are asked for.
 */
#include "sim/clock_model.h"

#include <algorithm>
#include <cmath>

namespace morlo::sim {

double clockSettingHz(uint32_t setting) {
    // The int8_t cast gives the exponent its sign: 0x0320 is 2^3 * 1.5 = 12 MHz, 0xFF00 is 0.5
    // MHz.
    const int exponent = static_cast<int8_t>((setting >> 8) & 0xFFu);
    const double fraction = static_cast<double>(setting & 0xFFu);
    return std::ldexp(1.0 + fraction / 64.0, exponent) * 1e6;
}

ClockModel::ClockModel(uint32_t startSetting, uint64_t maxWorkingHz, double measureFactor)
    : setting_(startSetting),
      hz_(clockSettingHz(startSetting)),
      maxWorkingHz_(maxWorkingHz),
      measureFactor_(measureFactor) {}

void ClockModel::program(uint32_t program, uint32_t setting) {
    programs_.push_back({program, setting});
    // The decoder ignores bit 16 and would read 0x10000 as 1 MHz, so it is caught here, after the
    // call is logged.
    if (setting != NoClockSetting) {
        setting_ = setting;
        hz_ = clockSettingHz(setting);
    }
}

double ClockModel::errorRate() const {
    if (!tooFast()) return 0.0;
    // Avoids a division by zero. Below, 12 MHz against a 10 MHz limit gives 0.2 / 4 = 0.05; the
    // cap is met at twice the limit.
    if (maxWorkingHz_ == 0) return MaxErrorRate;
    return std::min(MaxErrorRate, (hz() / static_cast<double>(maxWorkingHz_) - 1.0) / 4.0);
}

uint32_t ClockModel::measuredHz() const {
    const double measured = std::round(hz() * measureFactor_);
    // The negated test sends NaN to 0 as well.
    if (!(measured > 0.0)) return 0;
    return measured >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(measured);
}

}  // namespace morlo::sim
