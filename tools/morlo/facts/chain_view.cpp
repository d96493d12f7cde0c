#include "tools/morlo/facts/chain_view.h"

#include "base/scan_records.h"
#include "sim/bit_register.h"

namespace morlo::tool {
namespace {

// The longest data path counted with every device in BYPASS: zeros fill it
// first, then ones follow, so a chain of up to ProbeBits - 1 devices is seen.
constexpr std::uint32_t ProbeBits = 2048;
// Ones shifted into the instruction path when its length is not known, to
// put every device into BYPASS all the same.
constexpr std::uint32_t UnknownIrFill = 1u << 16;
// Ones that must come back after a path, proving where it ends.
constexpr std::uint32_t TrailBits = 32;
constexpr std::uint32_t IdcodeBits = 32;

bool allOnes(const std::vector<bool> &bits, std::size_t from, std::size_t count) {
    if (from + count > bits.size()) return false;
    for (std::size_t i = from; i < from + count; ++i)
        if (!bits[i]) return false;
    return true;
}

// The bits of a device's part of a capture as one hexadecimal number, its
// first bit the lowest.
std::string hexOf(const std::vector<bool> &bits, std::size_t from, std::size_t count) {
    constexpr const char *Digits = "0123456789ABCDEF";
    std::string text;
    for (std::size_t digit = (count + 3) / 4; digit-- > 0;) {
        unsigned value = 0;
        for (std::size_t bit = 4; bit-- > 0;) {
            const std::size_t at = digit * 4 + bit;
            value = value << 1 | (at < count && bits[from + at] ? 1u : 0u);
        }
        text += Digits[value];
    }
    return "0x" + text;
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

// Zeros, then ones, through the data path with every device in BYPASS: the
// devices' captured zeros and the zeros come back first, then the ones, as
// many bits later as there are devices.
std::optional<std::uint32_t> bypassCount(const std::vector<bool> &captured, std::vector<std::string> *notes) {
    std::size_t first = 0;
    while (first < captured.size() && !captured[first]) ++first;
    if (first >= ProbeBits && first < captured.size() && allOnes(captured, first, captured.size() - first))
        return static_cast<std::uint32_t>(first - ProbeBits);
    notes->push_back("the data path with every device in BYPASS did not return the " + std::to_string(ProbeBits) +
                     " zeros and then the ones shifted in (" +
                     (first == captured.size() ? "no 1 came back"
                      : first < ProbeBits      ? "a 1 came back " + std::to_string(ProbeBits - first) + " bits early"
                                               : "the ones came back broken") +
                     "): the device count is not known");
    return std::nullopt;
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

void splitInstructions(const std::vector<bool> &captured, ChainView *view) {
    const std::vector<bool> capture(captured.begin(), captured.begin() + *view->irTotal);
    const IrSplit split = splitInstructionCapture(capture, *view->deviceCount);
    if (!split.fits) {
        view->notes.push_back("the instruction capture " + hexOf(capture, 0, capture.size()) + " does not split into " +
                              std::to_string(*view->deviceCount) +
                              " parts that each begin with the bits 1, 0: the instruction lengths are not known");
        return;
    }
    for (std::size_t k = 0; k < view->devices.size(); ++k) {
        ChainDevice &device = view->devices[k];
        device.ir = split.devices[k];
        if (device.ir->stated() && device.ir->start)
            device.irCapture = hexOf(capture, *device.ir->start, device.ir->lengths.front());
    }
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

ChainView readChain(const ScanAdapter &adapter, void *context, std::optional<std::uint32_t> irTotal,
                    const std::string &irTotalSource) {
    ChainView view;
    view.irTotal = irTotal;
    view.irTotalSource = irTotalSource;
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
        view.notes.push_back("the instruction path did not return the bits shifted in after " + std::to_string(irBits) +
                             " bits: its length is not the one given, so the instruction lengths are not known");

    // The device count: the data path in BYPASS (passing Update-IR puts the ones in force).
    std::vector<bool> probe(ProbeBits, false);
    probe.resize(2 * ProbeBits, true);
    std::vector<bool> captured;
    if (!reader.scan(MRL_REGISTER_DATA, probe, &captured, "counting the devices in BYPASS")) return view;
    view.deviceCount = bypassCount(captured, &view.notes);
    if (!view.deviceCount) return view;
    view.devices.resize(*view.deviceCount);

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
