// The recording adapter with a scan path behind it: the instruction path and
// the data path are delay lines (instruction scans go through the first,
// data scans through the second), each of its length plus the controller's
// extra bits, and they keep their contents from scan to scan. A programmed
// clock above lateAboveHz returns data one bit late, as a clock too fast for
// the board does (a path whose `late` is set is always late); the measured clock is the programmed one times
// measureFactor.
#pragma once

#include <cstdint>

#include "support/delay_line.h"
#include "support/recording_adapter.h"

namespace morlo::test {

class DelayLineAdapter : public RecordingAdapter {
public:
    DelayLineAdapter(std::uint32_t irLength, std::uint32_t drLength, std::uint32_t extraBits = 0);

    // New path lengths (the contents become ones).
    void setPaths(std::uint32_t irLength, std::uint32_t drLength, std::uint32_t extraBits);

    DelayLine &instructionPath() { return ir_; }
    DelayLine &dataPath() { return dr_; }

    std::uint64_t lateAboveHz = 0;  // 0: never late
    double measureFactor = 1.0;

    // The frequency of the last programmed setting, in Hz.
    std::uint64_t programmedHz() const;

private:
    DelayLine &pathOf(const ScanRecord &record) { return record.registerId == MRL_REGISTER_INSTRUCTION ? ir_ : dr_; }
    bool tooFast() const { return lateAboveHz != 0 && programmedHz() > lateAboveHz; }

    DelayLine ir_, dr_;
};

}  // namespace morlo::test
