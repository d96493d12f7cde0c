/*
 * Hooks two delay lines into the recording adapter's scan callbacks, choosing the line by the
 * record's register. Fill and output scans drop what comes out but still move the contents, so a
 * later capturing scan sees their bits.
 */
#include "support/delay_line_adapter.h"

#include "base/clock_setting.h"

namespace morlo::test {

DelayLineAdapter::DelayLineAdapter(std::uint32_t irLength, std::uint32_t drLength, std::uint32_t extraBits) {
    setPaths(irLength, drLength, extraBits);
    measureHook = [this] { return static_cast<std::uint32_t>(static_cast<double>(programmedHz()) * measureFactor); };
    onScanFill = [this](const ScanRecord &record, const FillDescriptor &fill) {
        pathOf(record).shift(nullptr, fill.bitCount, fill.fillBit, nullptr);
    };
    onScanOut = [this](const ScanRecord &record, const DataDescriptor &data) {
        pathOf(record).shift(data.outBits, record.bitCount, 0, nullptr);
    };
    onScanInOut = [this](const ScanRecord &record, const DataDescriptor &data) {
        DelayLine &path = pathOf(record);
        const bool alwaysLate = path.late;
        // Lateness from the clock is decided for each scan and then undone, so a slower clock
        // programmed later gives good data again, while a path set late by the test stays late.
        path.late = alwaysLate || tooFast();
        path.shift(data.outBits, record.bitCount, 0, data.inBits);
        path.late = alwaysLate;
    };
}

void DelayLineAdapter::setPaths(std::uint32_t irLength, std::uint32_t drLength, std::uint32_t extraBits) {
    extraPathBits = extraBits;
    ir_.setDelay(irLength + extraBits);
    dr_.setDelay(drLength + extraBits);
}

std::uint64_t DelayLineAdapter::programmedHz() const {
    return static_cast<std::uint64_t>(ClockSettingToHz(programmedSetting));
}

}  // namespace morlo::test
