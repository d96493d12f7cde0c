// Checks of a board description, so that a bad board file gets a clear
// sentence instead of a model that misbehaves.
#include "sim/board.h"

#include <cctype>
#include <cmath>
#include <utility>

#include "morlo/morlo.h"
#include "sim/code_meanings.h"

namespace morlo::sim {
namespace {

// The ScanAdapter slots the simulated controller answers, by the names of
// their table members.
struct AnsweredSlot {
    uint32_t slot;
    const char *name;
};
// This one table serves the number-to-name lookup, the name-to-number lookup, the printed list and
// the check of slot faults, so a row added here reaches all four. Row order is also the order of
// the printed list.
constexpr AnsweredSlot AnsweredSlots[] = {
    {MRL_ADAPTER_QUERY_READY, "QueryReady"},
    {MRL_ADAPTER_MAKE_READY, "MakeReady"},
    {MRL_ADAPTER_GET_END_DELAYS, "GetEndDelays"},
    {MRL_ADAPTER_SET_END_DELAYS, "SetEndDelays"},
    {MRL_ADAPTER_GET_LINK_DELAY, "GetLinkDelay"},
    {MRL_ADAPTER_ADJUST_LINK_DELAY, "AdjustLinkDelay"},
    {MRL_ADAPTER_SETTLE, "Settle"},
    {MRL_ADAPTER_GET_TAP_STATE, "GetTapState"},
    {MRL_ADAPTER_MOVE_TO, "MoveTo"},
    {MRL_ADAPTER_SCAN_FILL, "ScanFill"},
    {MRL_ADAPTER_SCAN_OUT, "ScanOut"},
    {MRL_ADAPTER_SCAN_IN_OUT, "ScanInOut"},
    {MRL_ADAPTER_QUERY_OPTION, "QueryOption"},
    {MRL_ADAPTER_SET_OPTION, "SetOption"},
    {MRL_ADAPTER_POST_VALUE, "PostValue"},
    {MRL_ADAPTER_RESET_SCAN, "ResetScan"},
    {MRL_ADAPTER_REPORT_FAILURE, "ReportFailure"},
    {MRL_ADAPTER_SET_CLOCK_RATE, "SetClockRate"},
    {MRL_ADAPTER_QUERY_INFO, "QueryInfo"},
    {MRL_ADAPTER_GET_CLOCK_CAPS, "GetClockCaps"},
    {MRL_ADAPTER_PROGRAM_CLOCK, "ProgramClock"},
    {MRL_ADAPTER_MEASURE_CLOCK, "MeasureClock"},
    {MRL_ADAPTER_SET_CLOCK_MODE, "SetClockMode"},
    {MRL_ADAPTER_SYNCHRONIZE, "Synchronize"},
    {MRL_ADAPTER_DOT7_NOTIFY, "Dot7Notify"},
};

bool isAnsweredSlot(uint32_t slot) { return answeredSlotName(slot) != nullptr; }

// Unequal lengths are rejected first, which keeps b[i] in range in the loop and stops a mere
// prefix from matching.
bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The casts are needed because std::tolower is undefined for negative values other than EOF,
    // and a plain char above 127 may be negative.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Devices and faults are named as a board file lists them: devices[1] is the
// first [[target.devices]].
std::string listed(const char *list, std::size_t index) {
    return std::string(list) + "[" + std::to_string(index + 1) + "]";
}

using Problems = std::vector<BoardProblem>;

// The length is tested before the capture value, and the fit test runs only below 32 bits, since
// shifting a 32-bit value by 32 or more is undefined. With a length of 4, a capture of 0x11 leaves
// 1 after the shift and is reported.
void checkDevice(const DeviceDescription &device, std::size_t index, Problems *problems) {
    const std::string owner = listed("devices", index);
    // For index 1 and key "idcode" this records field "devices[2].idcode" and owner "devices[2]".
    const auto add = [&](const char *key, std::string what) {
        problems->push_back({owner + "." + key, owner, std::move(what)});
    };
    // One bit is shorter than IEEE 1149.1 allows, but simulators have it; its
    // capture is the 1 of the low bits 01.
    if (device.irLength < 1 || device.irLength > MaxIrLength)
        add("ir_length", "the instruction length must be 1 to " + std::to_string(MaxIrLength) + " bits");
    else if (device.irLength < 32 && (device.irCapture >> device.irLength) != 0)
        add("ir_capture", "the instruction capture value does not fit its length");
    // Tested apart from the length, so one device can get two entries for this field: length 4
    // with capture 0x12 neither fits nor ends in 01.
    if ((device.irCapture & 3u) != 1u) add("ir_capture", "the instruction capture value must end in the bits 01");
    // The idcode value is ignored when the device has none. Bit 0 set is what tells an IDCODE from
    // the single 0 a BYPASS register captures.
    if (device.hasIdcode && (device.idcode & 1u) == 0) add("idcode", "an IDCODE must have bit 0 set");
}

void checkFaults(const BoardFaults &faults, Problems *problems) {
    for (std::size_t i = 0; i < faults.slots.size(); ++i) {
        const SlotFault &fault = faults.slots[i];
        const std::string field = listed("faults.slots", i);
        if (!isAnsweredSlot(fault.slot))
            problems->push_back({field + ".slot", "slot fault",
                                 "slot " + std::to_string(fault.slot) + " is not a slot the controller answers"});
        // Zero is refused along with positive codes.
        if (fault.code >= 0) problems->push_back({field + ".code", "slot fault", "the failure code must be negative"});
    }
    // Indexed by the ScanPath value, 1 or 2; element 0 is never used.
    bool seen[3] = {false, false, false};
    for (std::size_t i = 0; i < faults.paths.size(); ++i) {
        const PathFault &fault = faults.paths[i];
        const std::string field = listed("faults.paths", i);
        // An enum class variable can hold a number outside its enumerators, so the raw value is
        // checked before it indexes seen.
        const auto path = static_cast<unsigned>(fault.path);
        if (path != 1 && path != 2) {
            problems->push_back({field + ".path", "path fault", "the path must be the instruction or the data path"});
            // Skips the rest for this fault, because a path of 3 or more would index past the end
            // of seen.
            continue;
        }
        // BoardWire keeps a single fault per path, so a later one would overwrite the earlier.
        // Every repeat after the first is reported.
        if (seen[path]) problems->push_back({field + ".path", "path fault", "at most one fault per path"});
        seen[path] = true;
        // extraLength matters for Long alone; other kinds may carry any value there.
        if (fault.kind == PathFaultKind::Long && (fault.extraLength < 1 || fault.extraLength > MaxFaultLength))
            problems->push_back({field + ".extra_length", "path fault",
                                 "a long path adds 1 to " + std::to_string(MaxFaultLength) + " bits"});
    }
}

}  // namespace

// The returned name is a string literal from the table, so callers may keep the pointer and must
// not free it.
const char *answeredSlotName(uint32_t slot) {
    for (const AnsweredSlot &answered : AnsweredSlots)
        if (answered.slot == slot) return answered.name;
    return nullptr;
}

// On a match the slot number is stored and true returned; otherwise *slot is left as it was.
bool answeredSlotNamed(std::string_view name, uint32_t *slot) {
    for (const AnsweredSlot &answered : AnsweredSlots)
        if (sameLetters(name, answered.name)) return *slot = answered.slot, true;
    return false;
}

std::string answeredSlotList() {
    std::string list;
    // The separator goes before each entry except the first, when the list is still empty, so none
    // trails at the end.
    for (const AnsweredSlot &answered : AnsweredSlots)
        list += (list.empty() ? "" : ", ") + std::to_string(answered.slot) + " " + answered.name;
    return list;
}

const char *boardResultMeaning(int32_t code) {
    static constexpr CodeMeaning Meanings[] = {
        {BoardRequestRefused, "the simulated scan controller refused a request it cannot carry out"},
        {SyncLostCode, "the simulated scan controller lost synchronisation"},
    };
    return meaningIn(Meanings, code);
}

// Checking does not stop at the first problem: entries come for the board's own fields and
// devices, then the faults, and a field can appear more than once.
std::vector<BoardProblem> boardProblems(const BoardDescription &board) {
    Problems problems;
    // The owner stays empty here, which makes checkBoard() print the sentence without a prefix.
    const auto add = [&](const char *field, std::string what) { problems.push_back({field, "", std::move(what)}); };
    if (board.devices.size() > MaxDevices)
        add("devices", "the chain may hold at most " + std::to_string(MaxDevices) + " devices");
    // Devices past the limit are not examined, so an oversized list costs one entry for its size
    // plus those of its first MaxDevices devices.
    for (std::size_t i = 0; i < board.devices.size() && i < MaxDevices; ++i)
        checkDevice(board.devices[i], i, &problems);
    if (board.extraBits > MaxExtraBits)
        add("extra_bits", "the controller's extra bits must be at most " + std::to_string(MaxExtraBits));
    // The low byte is the fraction and bits 8 to 15 are left unrestricted: 0xFF00 passes with
    // fraction 0, while 0xFF40 fails with fraction 64.
    if ((board.startSetting & 0xFFu) > 63 || (board.startSetting >> 16) != 0)
        add("start_setting", "the starting clock setting must have a fraction of 0 to 63 and no bits above 15");
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused too; isfinite then catches infinity.
    if (!(board.measureFactor > 0.0) || !std::isfinite(board.measureFactor))
        add("measure_factor", "the measurement factor must be a positive number");
    // The start is compared only with a range that is in order, so swapped limits give one entry
    // instead of two. Both ends of the range are allowed.
    if (board.linkDelayMinimum > board.linkDelayMaximum)
        add("link_delay_minimum", "the link-delay minimum lies above the maximum");
    else if (board.linkDelayStart < board.linkDelayMinimum || board.linkDelayStart > board.linkDelayMaximum)
        add("link_delay_start", "the starting link delay lies outside the minimum-to-maximum range");
    if (board.dtsKind > MaxDtsKind) add("dts_kind", "the adapter kind must be 0 to " + std::to_string(MaxDtsKind));
    checkFaults(board.faults, &problems);
    return problems;
}

std::vector<std::string> checkBoard(const BoardDescription &board) {
    std::vector<std::string> sentences;
    for (const BoardProblem &problem : boardProblems(board))
        sentences.push_back(problem.owner.empty() ? problem.what : problem.owner + ": " + problem.what);
    return sentences;
}

}  // namespace morlo::sim
