// The board's test clock: the ClockSetting in force, whether the board can
// keep up with it, and what the controller's measurement says about it.
//
// Rules: the clock starts at the board's starting setting. ProgramClock puts
// the setting it is given in force, whatever the program (the board runs every
// program at the given setting), until the next ProgramClock; "no setting"
// (0x10000) leaves the clock as it is. Above the board's maximum working
// frequency the captured data are unreliable: they arrive one bit late, and
// each bit is wrong with a rate that grows with the overshoot (see
// errorRate(); late_capture.h applies both). MeasureClock answers the
// frequency in force times the board's measurement factor.
#pragma once

#include <cstdint>
#include <vector>

namespace morlo::sim {

constexpr uint32_t NoClockSetting = 0x10000;
constexpr double MaxErrorRate = 0.25;

// A ClockSetting in Hz: bits 8 to 15 a signed exponent e, bits 0 to 7 a
// fraction m, 2^e * (1 + m / 64) MHz.
double clockSettingHz(uint32_t setting);

struct ClockProgramCall {
    uint32_t program;
    uint32_t setting;
};

class ClockModel {
public:
    ClockModel(uint32_t startSetting, uint64_t maxWorkingHz, double measureFactor);

    void program(uint32_t program, uint32_t setting);
    // Puts a clock of hz in force that no ClockSetting names: the clock a
    // probe's own divisor makes, or the period a served board's client set.
    // setting() keeps the last programmed setting.
    void runAt(double hz) { hz_ = hz; }
    uint32_t setting() const { return setting_; }
    double hz() const { return hz_; }
    uint64_t maxWorkingHz() const { return maxWorkingHz_; }
    bool tooFast() const { return hz() > static_cast<double>(maxWorkingHz_); }
    // The chance that one captured bit is wrong: 0 up to the maximum working
    // frequency, then a quarter of the overshoot (hz / maximum - 1), at most
    // MaxErrorRate.
    double errorRate() const;
    uint32_t measuredHz() const;

    const std::vector<ClockProgramCall> &programs() const { return programs_; }

private:
    uint32_t setting_;
    double hz_;  // the clock in force
    uint64_t maxWorkingHz_;
    double measureFactor_;
    std::vector<ClockProgramCall> programs_;
};

}  // namespace morlo::sim
