/*
 * Writes the explanatory lines that accompany a problem, by setting what the run captured and
 * posted against what the simulated board is described to hold. For a failed measurement, constant
 * captures are looked for first; the posted lengths are compared with the real chain only when no
 * capture is reported as stuck, and the clock is checked in either case. The helpers append to one
 * shared list, so their call order is the order of the printed lines. Calibration and adapter
 * failures are explained from the board file and the result code alone.
 */
#include "tools/morlo/judge/diagnosis.h"

#include <cstdio>

#include "base/clock_ranges.h"
#include "morlo/result_codes.h"
#include "tools/morlo/facts/run_facts.h"
#include "tools/morlo/text/text_format.h"

namespace morlo::tool {
namespace {

// The lengths the simulated board's chain really has.
std::uint64_t chainInstructionBits(const sim::BoardDescription &target) {
    std::uint64_t bits = 0;
    for (const sim::DeviceDescription &device : target.devices) bits += device.irLength;
    return bits;
}

// "the instruction path's last capture: 2048 bits, all ones (first 32: 1111...)".
std::string captureSentence(const PathCapture &capture) {
    std::string what;
    // A capture of 0 bits would satisfy this test and read as all ones; captureDiagnosis keeps
    // such captures out through isConstant.
    if (capture.ones == capture.bits)
        what = "all ones";
    else if (capture.ones == 0)
        what = "all zeros";
    else
        what = std::to_string(capture.ones) + " ones";
    return "the " + capture.path + " path's last capture: " + bitsText(capture.bits) + ", " + what + " (first " +
           std::to_string(capture.head.size()) + " as shifted out: " + capture.head + ")";
}

// An empty capture is not constant: it gives no evidence of a stuck path.
bool isConstant(const PathCapture &capture) {
    return capture.bits > 0 && (capture.ones == 0 || capture.ones == capture.bits);
}

// The setting the measurement ran at: the one it posted, else the last
// calibration's, else the board's starting clock.
ClockSetting measuredAt(const RunFacts &report, const host::BoardFile &board) {
    if (report.connect && report.connect->measurement && report.connect->measurement->setting != NoClockSetting)
        return report.connect->measurement->setting;
    // Only the last pass is consulted; if it has no setting, earlier passes are not searched and
    // the board's starting clock is used.
    if (report.connect && !report.connect->calibration.empty() && report.connect->calibration.back().setting)
        return *report.connect->calibration.back().setting;
    return board.target.startSetting;
}

// Which of the two paths the measurement's code or the posted lengths blame.
void lengthsSentences(const RunFacts &report, const host::BoardFile &board, std::vector<std::string> *lines) {
    // Dereferences the connect account, so the caller must have checked that there is one.
    const ConnectAccount &account = *report.connect;
    const sim::BoardDescription &target = board.target;
    // In bypass each device holds one bit, so the data path is as long as the device count.
    const std::uint64_t irTrue = chainInstructionBits(target), drTrue = target.devices.size();
    const auto posted = [](const std::optional<std::uint32_t> &length) {
        // The length is stored unsigned; the cast shows a negative result as such, 0xFFFFFFFF as
        // -1. Callers check that the length is present.
        return ", found " + std::to_string(static_cast<std::int32_t>(*length)) + " with ones";
    };
    // A path is blamed by the code for both paths, by its own code, or by a posted length that
    // differs from the real one, so one run can blame both paths.
    const bool irBlamed = report.result == MRL_PATHS_DISAGREE || report.result == MRL_IR_PATH_DISAGREES ||
                          (account.irLength && *account.irLength != irTrue);
    const bool drBlamed = report.result == MRL_PATHS_DISAGREE || report.result == MRL_DR_PATH_DISAGREES ||
                          (account.drLength && *account.drLength != drTrue);
    if (irBlamed)
        lines->push_back("instruction path: the lengths found with ones and with zeros disagree or are negative" +
                         (account.irLength ? posted(account.irLength) : std::string()) + "; the board's devices hold " +
                         bitsText(irTrue));
    if (drBlamed)
        lines->push_back("data path: the lengths found with ones and with zeros disagree or are negative" +
                         (account.drLength ? posted(account.drLength) : std::string()) + "; the board holds " +
                         bitsText(drTrue) + " in bypass");
    // The suggested size is rounded up to a multiple of 256 by integer division: 300 bits of path
    // and pipeline need 332, and (332 + 255) / 256 is 2, giving 512.
    if (account.scanBits && irTrue + target.extraBits + 32 > *account.scanBits)
        lines->push_back("the chain is longer than the scan: " + bitsText(irTrue + target.extraBits) +
                         " of instruction path and pipeline against " + std::to_string(*account.scanBits) +
                         " scan bits; raise KOVIT.TCLK_SCAN_BITS to at least " +
                         std::to_string(((irTrue + target.extraBits + 32 + 255) / 256) * 256));
}

// A measurement above what the board can take gives unreliable bits.
void clockSentences(const RunFacts &report, const host::BoardFile &board, std::vector<std::string> *lines) {
    const ClockSetting setting = measuredAt(report, board);
    const double hz = settingMHz(setting) * 1e6;
    const double limit = static_cast<double>(board.target.maxWorkingHz);
    // Running exactly at the limit is allowed and adds no line.
    if (hz <= limit) return;
    lines->push_back("the measurement ran at " + describeSetting(setting) + ", above the board's limit of " +
                     formatHz(limit) + " (max_working_hz): the captured bits are late and unreliable");
    ClockSetting floor = NoClockSetting, ceiling = NoClockSetting;
    // The range lookup has to come first in the condition, because it fills the floor that is
    // compared next. When the lowest clock is itself too fast, advice to lower the beginning clock
    // would be useless, so the controller kind is named instead.
    if (clockRangeOf(board.target.controllerKind, &floor, &ceiling) && settingMHz(floor) * 1e6 > limit)
        lines->push_back("the board is slower than its controller's lowest clock (" + describeSetting(floor) +
                         " for controller kind " + std::to_string(board.target.controllerKind) +
                         "): no setting can measure it; a controller kind whose lowest clock lies below " +
                         formatHz(limit) + " would");
    else
        lines->push_back("a beginning clock at or below the limit would help (KOVIT.TCLK_BEGINNING)");
}

}  // namespace

// One line for each constant path. An empty result also tells measurementDiagnosis that no path
// looks stuck.
std::vector<std::string> captureDiagnosis(const RunFacts &report) {
    std::vector<std::string> lines;
    for (const PathCapture &capture : report.captures)
        if (isConstant(capture)) lines.push_back(captureSentence(capture));
    return lines;
}

std::vector<std::string> measurementDiagnosis(const RunFacts &report, const host::BoardFile &board) {
    // A chain longer than the scan also gives constant captures; that is no stuck path.
    const bool longerThanScan = report.connect && report.connect->scanBits &&
                                chainInstructionBits(board.target) + board.target.extraBits + 32 >
                                    *report.connect->scanBits;
    // Leaving the captures out for a long chain keeps the stuck flag false, which lets
    // lengthsSentences run and suggest a larger scan.
    std::vector<std::string> lines = longerThanScan ? std::vector<std::string>() : captureDiagnosis(report);
    // Read before the other helpers append; later the list could be non-empty for other reasons
    // and give the advice about TDO wrongly.
    const bool stuck = !lines.empty();
    if (!stuck && report.connect) lengthsSentences(report, board, &lines);
    clockSentences(report, board, &lines);
    if (stuck)
        lines.push_back(
            "a path that returns only ones or only zeros is open, stuck or not driven: check TDO and "
            "the device's power before the clock");
    return lines;
}

std::vector<std::string> calibrationDiagnosis(const host::BoardFile &board) {
    char factor[32];
    // %g drops trailing zeros, so a factor of 2.0 prints as 2, and its output fits the buffer with
    // room to spare.
    std::snprintf(factor, sizeof factor, "%g", board.target.measureFactor);
    return {"the controller's measurement reads the clock times " + std::string(factor) +
                " (measure_factor): the connect keeps the beginning frequency and searches nothing",
            "until the measurement agrees, the chosen clock is untested above the beginning frequency"};
}

std::vector<std::string> failureDiagnosis(const RunFacts &report, const host::BoardFile &board) {
    const bool identifying = report.result == MRL_DTS_SILENT || report.result == MRL_DTS_SIGNATURE ||
                             report.result == MRL_DTS_SHIFTED;
    // With an adapter present these codes get no explanation: they fall through to the next test,
    // which returns an empty list.
    if (identifying && !boardHasDot7Adapter(board))
        return {"the board has no IEEE 1149.7 adapter (dts_kind " + std::to_string(board.target.dtsKind) +
                "): what answers the adapter's register scans is the chain itself"};
    if (report.result != MRL_DTS_KIND) return {};
    const auto type = board.properties.find("DOT7.DTS_TYPE");
    const std::string expected =
        type == board.properties.end()
            ? "the configuration expects a known adapter kind (DOT7.DTS_TYPE not set: automatic)"
            : "the configuration expects DOT7.DTS_TYPE '" + type->second.text + "' (" + type->second.origin + ")";
    const std::uint32_t kind = board.target.dtsKind;
    char nibble[8];
    // The register holds the kind less one in four bits: kind 3 reads 0x2 and kind 9 reads 0x8.
    // The arithmetic is unsigned, so kind 0 wraps round to 0xF.
    std::snprintf(nibble, sizeof nibble, "0x%X", (kind - 1) & 0xFu);
    return {expected, "the board's adapter reports kind " + std::to_string(kind) + " (register 2 kind nibble " +
                          nibble + ")" + (kind > 8 ? ", a kind the library does not know" : "")};
}

// Kinds 0 and 8 both count as having no adapter; a board of kind 8 therefore gets the chain
// explanation in failureDiagnosis.
bool boardHasDot7Adapter(const host::BoardFile &board) {
    return board.target.dtsKind != 0 && board.target.dtsKind != 8;
}

}  // namespace morlo::tool
