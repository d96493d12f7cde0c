#include "tools/morlo/facts/chain_view.h"

#include <algorithm>

#include "base/scan_records.h"
#include "sim/bit_register.h"

namespace morlo::tool {
namespace {

// The block of ones, and then of zeros, shifted through the data path with
// every device in BYPASS: a chain of up to ProbeBits - TrailBits devices is
// counted.
constexpr std::uint32_t ProbeBits = 2048;
// Ones shifted into the instruction path when its length is not known, to
// put every device into BYPASS all the same.
constexpr std::uint32_t UnknownIrFill = 1u << 16;
// Bits that must come back after a path, proving where it ends.
constexpr std::uint32_t TrailBits = 32;
constexpr std::uint32_t IdcodeBits = 32;

bool allOnes(const std::vector<bool> &bits, std::size_t from, std::size_t count) {
    if (from + count > bits.size()) return false;
    for (std::size_t i = from; i < from + count; ++i)
        if (!bits[i]) return false;
    return true;
}

// Drives the chain through the adapter: whole moves and scans, each with a
// name that a failure reports.
class ChainReader {
public:
    ChainReader(const ScanAdapter &adapter, void *context, ChainView *view)
        : adapter_(adapter), context_(context), view_(view) {}

    // The adapter answers what the reading needs; the controller's pipeline
    // bits are known.
    bool start() {
        if (adapter_.MoveTo == nullptr || adapter_.ScanInOut == nullptr || adapter_.QueryInfo == nullptr)
            return failed("finding MoveTo, ScanInOut and QueryInfo in the ScanAdapter", MRL_BAD_ARGUMENT);
        std::uint8_t flag = 0;
        return succeeded("asking for the controller's extra path bits",
                         adapter_.QueryInfo(context_, MRL_INFO_EXTRA_PATH_BITS, &flag, &extraBits_));
    }

    bool move(std::uint32_t endState, const char *step) {
        const ScanRecord record = moveRecord(MRL_EXIT_SHORTEST, endState);
        return succeeded(step, adapter_.MoveTo(context_, &record, nullptr, 1));
    }

    // Shifts tdi through one path from where the TAP is (passing Capture) and
    // ends in its Pause state; captured receives what the path returned for
    // each bit shifted in, the controller's pipeline bits taken off.
    bool scan(std::uint32_t registerId, const std::vector<bool> &tdi, std::vector<bool> *captured, const char *step) {
        const std::size_t count = tdi.size() + extraBits_;
        std::vector<std::uint32_t> out(sim::wordsFor(count), 0xFFFFFFFFu), in(out.size(), 0);
        for (std::size_t i = 0; i < tdi.size(); ++i) sim::setBitAt(out.data(), i, tdi[i]);
        // Sent as the library sends its buffer scans.
        const ScanRecord record = bufferRecord(
            MRL_ENTRY_FROM_CURRENT, registerId,
            registerId == MRL_REGISTER_INSTRUCTION ? MRL_TAP_PAUSE_IR : MRL_TAP_PAUSE_DR,
            static_cast<std::uint32_t>(count));
        const DataDescriptor data = dataDescriptor(MRL_DATA_WORD_ARRAY, out.data(), in.data());
        if (!succeeded(step, adapter_.ScanInOut(context_, &record, &data))) return false;
        captured->resize(tdi.size());
        for (std::size_t i = 0; i < tdi.size(); ++i) (*captured)[i] = sim::bitAt(in.data(), i + extraBits_);
        return true;
    }

private:
    bool succeeded(const char *step, std::int32_t code) { return code == 0 || failed(step, code); }
    bool failed(const char *step, std::int32_t code) {
        view_->result = code;
        view_->failedStep = step;
        return false;
    }

    const ScanAdapter &adapter_;
    void *context_;
    ChainView *view_;
    std::uint32_t extraBits_ = 0;
};

// Ones, then zeros, through the data path with every device in BYPASS. In
// Shift-DR each device's BYPASS register is one shift stage between TDI and
// TDO (IEEE 1149.1), so every bit comes out as many TCKs after it went in as
// there are devices, whatever the stages captured: the count is where the
// block of ones ends, less its length. It holds where a BYPASS register
// captures a stale bit instead of the 0 the rules ask for, as some
// simulators' do; what each one captured is kept. The zeros that follow are
// what every BYPASS register holds at the Update-DR after, so a stale one
// captures 0 when the IDCODEs are read.
std::optional<std::uint32_t> bypassCount(const std::vector<bool> &captured, ChainView *view) {
    std::size_t end = captured.size();  // one past the last 1
    while (end > 0 && !captured[end - 1]) --end;
    if (end >= ProbeBits && end + TrailBits <= captured.size() && allOnes(captured, end - ProbeBits, ProbeBits))
        return static_cast<std::uint32_t>(end - ProbeBits);
    view->notes.push_back("the data path with every device in BYPASS did not return the " + std::to_string(ProbeBits) +
                          " ones and then the zeros shifted in (" +
                          (end == 0                            ? "no 1 came back"
                           : end + TrailBits > captured.size() ? "no 0 came back after the ones"
                                                               : "the ones came back broken") +
                          "): the device count is not known");
    return std::nullopt;
}

void noteStaleBypass(const std::vector<bool> &captured, ChainView *view) {
    for (std::size_t k = 0; k < view->devices.size(); ++k) {
        view->devices[k].bypassCapture = captured[k];
        if (captured[k])
            view->departures.push_back(
                "device " + std::to_string(k) +
                ": its BYPASS register captured 1, where IEEE 1149.1 has it capture 0 (it keeps a stale bit); the "
                "count comes from where the bits shifted in came back, which does not depend on it");
    }
}

// After Test-Logic-Reset each device's data path is its IDCODE, whose first
// bit is 1, or its BYPASS bit, which captures 0.
void readIdcodes(const std::vector<bool> &captured, ChainView *view) {
    std::size_t at = 0;
    for (ChainDevice &device : view->devices) {
        if (!captured[at]) {
            ++at;
            continue;
        }
        std::uint32_t idcode = 0;
        for (std::uint32_t bit = 0; bit < IdcodeBits; ++bit) idcode |= (captured[at + bit] ? 1u : 0u) << bit;
        device.idcode = idcode;
        at += IdcodeBits;
    }
    if (!allOnes(captured, at, TrailBits))
        view->notes.push_back(
            "after the IDCODEs the data path did not return the ones shifted in: some device's data register "
            "after Test-Logic-Reset is neither a 32-bit IDCODE nor a BYPASS bit");
}

std::vector<bool> partOf(const std::vector<bool> &capture, std::size_t from, std::size_t count) {
    return {capture.begin() + static_cast<std::ptrdiff_t>(from),
            capture.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

// Every device's part begins with the 1, 0 of the low bits 01 it captures; a
// one-bit part is the 1 alone.
bool beginsLikeACapture(const std::vector<bool> &capture, std::size_t from, std::uint32_t length) {
    return capture[from] && (length == 1 || !capture[from + 1]);
}

// The stated lengths against the count, the path and the capture; each
// disagreement names the device it can be pinned on. True when they agree.
bool checkStated(const std::vector<bool> &capture, const IrSplit &split, ChainView *view) {
    const std::vector<std::uint32_t> &lengths = view->stated.lengths;
    const std::string from = " (" + view->stated.source + ")";
    std::vector<std::string> &disagree = view->disagreements;
    if (lengths.size() != view->devices.size()) {
        disagree.push_back(std::to_string(lengths.size()) + " instruction lengths stated" + from + " for the " +
                           std::to_string(view->devices.size()) + " devices counted");
        return false;
    }
    // The capture's own inference names a device whose stated length no split
    // gives it (it knows nothing of parts shorter than two bits).
    const bool inferable = split.fits &&
                           std::all_of(lengths.begin(), lengths.end(), [](std::uint32_t l) { return l >= 2; });
    for (std::size_t k = 0; inferable && k < lengths.size(); ++k) {
        const DeviceIrLength &ir = split.devices[k];
        const bool allowed = ir.lengths.empty() ? lengths[k] >= ir.shortest && lengths[k] <= ir.longest
                                                : std::count(ir.lengths.begin(), ir.lengths.end(), lengths[k]) > 0;
        if (!allowed)
            disagree.push_back("device " + std::to_string(k) + ": " + std::to_string(lengths[k]) + " bits stated" +
                               from + ", the instruction capture gives it " + irLengthText(ir));
    }
    std::uint64_t sum = 0;
    for (std::uint32_t length : lengths) sum += length;
    if (sum != capture.size()) {
        disagree.push_back("the stated lengths" + from + " add up to " + std::to_string(sum) +
                           " bits; the instruction path holds " + std::to_string(capture.size()));
        return false;
    }
    std::size_t at = 0;
    for (std::size_t k = 0; k < lengths.size(); at += lengths[k], ++k) {
        if (lengths[k] == 0 || !beginsLikeACapture(capture, at, lengths[k])) {
            if (disagree.empty())
                disagree.push_back("device " + std::to_string(k) + ": with the lengths stated" + from +
                                   " its part of the instruction capture begins at bit " + std::to_string(at) +
                                   " with " + captureHex(partOf(capture, at, std::min<std::size_t>(lengths[k], 8))) +
                                   ", not with the bits 01 every device captures");
            return false;
        }
    }
    return disagree.empty();
}

void noteCaptureDepartures(const std::vector<bool> &capture, ChainView *view) {
    for (std::size_t k = 0; k < view->devices.size(); ++k) {
        const ChainDevice &device = view->devices[k];
        if (!device.ir || !device.ir->stated() || !device.ir->start) continue;
        const std::uint32_t length = device.ir->lengths.front();
        if (length == 1)
            view->departures.push_back(
                "device " + std::to_string(k) +
                ": a one-bit instruction register, shorter than the 2 bits IEEE 1149.1 asks for");
        else if (!beginsLikeACapture(capture, *device.ir->start, length))
            view->departures.push_back("device " + std::to_string(k) + ": its instruction capture " +
                                       captureHex(device.irCapture) +
                                       " does not end in the bits 01 IEEE 1149.1 asks every device to capture");
    }
}

void splitInstructions(const std::vector<bool> &captured, ChainView *view) {
    const std::vector<bool> capture = partOf(captured, 0, *view->irTotal);
    const IrSplit split = splitInstructionCapture(capture, *view->deviceCount);
    if (!view->stated.lengths.empty() && checkStated(capture, split, view)) {
        std::uint32_t at = 0;
        for (std::size_t k = 0; k < view->devices.size(); ++k) {
            const std::uint32_t length = view->stated.lengths[k];
            view->devices[k].ir = DeviceIrLength{{length}, length, length, at};
            view->devices[k].irCapture = partOf(capture, at, length);
            at += length;
        }
        noteCaptureDepartures(capture, view);
        return;
    }
    if (!split.fits) {
        view->notes.push_back("the instruction capture " + captureHex(capture) + " does not split into " +
                              std::to_string(*view->deviceCount) +
                              " parts that each begin with the bits 1, 0: the instruction lengths are not known");
        return;
    }
    for (std::size_t k = 0; k < view->devices.size(); ++k) {
        ChainDevice &device = view->devices[k];
        device.ir = split.devices[k];
        if (device.ir->stated() && device.ir->start)
            device.irCapture = partOf(capture, *device.ir->start, device.ir->lengths.front());
    }
    view->irSplits = split.splits;
    view->irSplitsComplete = split.splitsComplete;
    noteCaptureDepartures(capture, view);
}

}  // namespace

std::optional<std::uint32_t> libraryIrLength(const ConnectAccount &account, std::string *source) {
    if (account.lengthsConfigured && account.irLength) {
        *source = "the configured instruction path size";
        return account.irLength;
    }
    if (account.measurement && account.measurement->passed && account.irLength) {
        *source = "the library's path measurement";
        return account.irLength;
    }
    *source = account.measurement
                  ? "none: the library's path measurement failed (" + account.measurement->outcomeText + ")"
                  : std::string("none: the library did not measure the paths");
    return std::nullopt;
}

std::string captureHex(const std::vector<bool> &bits) {
    constexpr const char *Digits = "0123456789ABCDEF";
    std::string text;
    for (std::size_t digit = (bits.size() + 3) / 4; digit-- > 0;) {
        unsigned value = 0;
        for (std::size_t bit = 4; bit-- > 0;) {
            const std::size_t at = digit * 4 + bit;
            value = value << 1 | (at < bits.size() && bits[at] ? 1u : 0u);
        }
        text += Digits[value];
    }
    return "0x" + (text.empty() ? std::string("0") : text);
}

ChainView readChain(const ScanAdapter &adapter, void *context, std::optional<std::uint32_t> irTotal,
                    const std::string &irTotalSource, const StatedIrLengths &stated) {
    ChainView view;
    view.stated = stated;
    // Without the library's length the stated lengths say how long the path is.
    std::uint64_t statedTotal = 0;
    for (std::uint32_t length : stated.lengths) statedTotal += length;
    const bool fromStated = !irTotal && !stated.lengths.empty() && statedTotal <= UnknownIrFill;
    if (fromStated) irTotal = static_cast<std::uint32_t>(statedTotal);
    view.irTotal = irTotal;
    view.irTotalSource = fromStated
                             ? "the stated lengths (" + stated.source + "); the library's length: " + irTotalSource
                             : irTotalSource;
    ChainReader reader(adapter, context, &view);
    if (!reader.start()) return view;

    // The instruction capture after Test-Logic-Reset. A 0 and then ones are
    // shifted in: the 0 must come out right after the path's bits, and the
    // ones leave every device holding BYPASS.
    const std::uint32_t irBits = irTotal.value_or(UnknownIrFill);
    std::vector<bool> marker(1 + irBits + TrailBits, true), irCaptured;
    marker[0] = false;
    if (!reader.move(MRL_TAP_TEST_LOGIC_RESET, "resetting the TAP") ||
        !reader.scan(MRL_REGISTER_INSTRUCTION, marker, &irCaptured, "reading the instruction capture"))
        return view;
    const bool irEnds = irTotal && !irCaptured[irBits] && allOnes(irCaptured, irBits + 1, TrailBits);
    if (irTotal && !irEnds)
        (fromStated ? view.disagreements : view.notes)
            .push_back("the instruction path did not return the bits shifted in after " + std::to_string(irBits) +
                       " bits: its length is not the one " + (fromStated ? "the stated lengths add up to" : "given") +
                       ", so the instruction lengths are not known");

    // The device count: the data path in BYPASS (passing Update-IR puts the ones in force).
    std::vector<bool> probe(ProbeBits, true);
    probe.resize(2 * ProbeBits, false);
    std::vector<bool> captured;
    if (!reader.scan(MRL_REGISTER_DATA, probe, &captured, "counting the devices in BYPASS")) return view;
    view.deviceCount = bypassCount(captured, &view);
    if (!view.deviceCount) {
        if (!stated.lengths.empty())
            view.notes.push_back("the stated instruction lengths were not checked: the device count is not known");
        return view;
    }
    view.devices.resize(*view.deviceCount);
    noteStaleBypass(captured, &view);

    if (!reader.move(MRL_TAP_TEST_LOGIC_RESET, "resetting the TAP") ||
        !reader.scan(MRL_REGISTER_DATA, std::vector<bool>(*view.deviceCount * IdcodeBits + TrailBits, true), &captured,
                     "reading the IDCODEs"))
        return view;
    readIdcodes(captured, &view);
    if (irEnds) splitInstructions(irCaptured, &view);

    if (reader.move(MRL_TAP_TEST_LOGIC_RESET, "resetting the TAP"))
        reader.move(MRL_TAP_RUN_TEST_IDLE, "moving the TAP to Run-Test/Idle");
    return view;
}

}  // namespace morlo::tool
