/*
 * Gathers TMS runs, scans and clock changes into one shared CommandBatch and exchanges it with the
 * chip in flush(), the one place where the link is called. Larger requests are cut into parts, and
 * room() is asked before each part so that a full batch leaves first. The batch keeps the caller's
 * TDO pointers until its reply is placed, so a scan that wants TDO flushes before it returns. The
 * first error is stored in failed_, and later moves answer it without touching the link.
 */
#include "ftdi/ftdi_wire.h"

#include <algorithm>

#include "ftdi/ftdi_result.h"

namespace morlo::ftdi {
namespace {

// A batch's commands stay below this, so that a write is large yet the
// reply buffer stays small.
constexpr std::size_t BatchLimit = 1u << 20;
// Scans are cut into parts of at most this many cycles (512 KiB of TDI).
constexpr uint64_t ShiftPart = 4ull << 20;
// TMS runs likewise: 3 bytes per 7 cycles.
constexpr uint64_t TmsPart = 7ull * 65536;

}  // namespace

FtdiWire::FtdiWire(std::unique_ptr<MpsseLink> link, std::string probe, sim::WireWatch *watch)
    : link_(std::move(link)), probe_(std::move(probe)), watch_(watch) {}

FtdiWire::FtdiWire(std::string probe, int32_t code, const std::string &what)
    : probe_(std::move(probe)), watch_(nullptr) {
    fail(code, what);
}

FtdiWire::~FtdiWire() {
    // Moves left waiting for a scan still reach the chain.
    if (failed_ == 0) flush();
}

// Dropping the batch with the error matters: its TDO pointers may not outlive the failed call.
int32_t FtdiWire::fail(int32_t code, const std::string &what) {
    failed_ = code;
    failure_ = probe_ + ": " + what;
    batch_.clear();
    return code;
}

// Divide-by-5 is sent to high-speed chips only, since an older chip would echo it as a bad command
// and upset the reply. For 1 MHz on the 60 MHz base the divisor is 29, sent as 0x1D 0x00. tck_
// changes as soon as the commands are queued.
void FtdiWire::addClock(const TckChoice &choice) {
    if (highSpeed_) batch_.add({choice.divideBy5 ? DivideBy5On : DivideBy5Off});
    batch_.add({SetDivisor, static_cast<uint8_t>(choice.divisor & 0xFF), static_cast<uint8_t>(choice.divisor >> 8)});
    tck_ = choice;
}

int32_t FtdiWire::start(const WireSetup &setup) {
    highSpeed_ = setup.highSpeed;
    batch_.add({LoopbackOff});
    if (highSpeed_) batch_.add({ThreePhaseOff, setup.adaptive ? AdaptiveOn : AdaptiveOff});
    batch_.add({SetLowPins, static_cast<uint8_t>(setup.layoutValue & 0xFF),
                static_cast<uint8_t>(setup.layoutDirection & 0xFF), SetHighPins,
                static_cast<uint8_t>(setup.layoutValue >> 8), static_cast<uint8_t>(setup.layoutDirection >> 8)});
    addClock(chooseTck(setup.startHz, highSpeed_));
    // None of the set-up commands answers, so the expected reply is just the two bytes of the end
    // echo.
    const int32_t result = flush();
    if (result == FtdiBadReply)
        failure_ +=
            " (the chip does not answer as an MPSSE engine in JTAG mode: is it an FTDI chip with MPSSE, "
            "and the interface one that has it?)";
    return result;
}

// Two full scan parts never share a batch: each is planned at 524321 bytes, and two exceed the
// limit of 1048576.
int32_t FtdiWire::room(std::size_t size) { return batch_.bytes().size() + size > BatchLimit ? flush() : 0; }

int32_t FtdiWire::clockTms(const uint32_t *tms, uint32_t count) {
    if (failed_ != 0) return failed_;
    for (uint64_t first = 0; first < count;) {
        const uint64_t part = std::min<uint64_t>(count - first, TmsPart);
        // Three bytes per started run of 7: 15 cycles plan 3 commands, 9 bytes.
        if (int32_t result = room(3 * (part / MaxTmsRun + 1))) return result;
        batch_.clockTms(tms, first, part);
        first += part;
    }
    return 0;
}

int32_t FtdiWire::shift(const uint32_t *tdi, uint64_t count, uint32_t *tdo) {
    if (failed_ != 0) return failed_;
    for (uint64_t first = 0; first < count;) {
        const uint64_t part = std::min<uint64_t>(count - first, ShiftPart);
        if (int32_t result = room(CommandBatch::shiftSize(part))) return result;
        // Only the scan's last part may raise TMS; doing so earlier would leave the shift state in
        // mid-scan.
        batch_.shift(tdi, first, part, first + part == count, tdo);
        first += part;
    }
    // The caller reads TDO once this returns.
    return tdo != nullptr ? flush() : 0;
}

int32_t FtdiWire::setClock(double hz, double *setHz) {
    if (failed_ != 0) return failed_;
    addClock(chooseTck(hz, highSpeed_));
    *setHz = tck_.hz;
    // Moves queued earlier go out ahead of the divisor in the same write, so they still run at the
    // old clock.
    return flush();
}

int32_t FtdiWire::flush() {
    if (failed_ != 0) return failed_;
    if (batch_.empty()) return 0;
    if (watch_ != nullptr && watch_->interrupted) return fail(FtdiInterrupted, "the run was interrupted");
    if (watch_ != nullptr && watch_->pastDeadline()) return fail(FtdiDeadlinePassed, "the run's deadline passed");
    batch_.close();
    // The link appends to the reply, so the bytes of the previous exchange must go first.
    reply_.clear();
    std::string what;
    const std::vector<uint8_t> &commands = batch_.bytes();
    if (int32_t code = link_->exchange(commands.data(), commands.size(), batch_.replySize(), &reply_, &what))
        return fail(code, what);
    if (!batch_.placeReply(reply_.data(), reply_.size(), &what))
        return fail(FtdiBadReply, what + " (write " + std::to_string(exchanges_ + 1) + ", " +
                                      std::to_string(commands.size()) + " bytes of commands)");
    ++exchanges_;
    bytesWritten_ += commands.size();
    if (watch_ != nullptr) watch_->cyclesMoved += batch_.cycles();
    batch_.clear();
    return 0;
}

}  // namespace morlo::ftdi
