#include "sim/board_wire.h"

namespace morlo::sim {
namespace {

unsigned pathIndex(bool instructionPath) { return instructionPath ? 0 : 1; }

}  // namespace

BoardWire::BoardWire(const BoardDescription &board, const ClockModel &clock)
    : chain_(board.devices), dot7_(board), clock_(clock), late_(board.errorSeed) {
    chain_.setObserver(this);
    pipeline_.resize(board.extraBits);
    for (const PathFault &fault : board.faults.paths) {
        const unsigned index = pathIndex(fault.path == ScanPath::Instruction);
        pathFault_[index] = fault;
        hasPathFault_[index] = true;
        if (fault.kind == PathFaultKind::Long) longStage_[index].resize(fault.extraLength);
    }
}

int32_t BoardWire::clockTms(const uint32_t *tms, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) chain_.clock(bitAt(tms, i), false);
    return 0;
}

int32_t BoardWire::shift(const uint32_t *tdi, uint64_t count, uint32_t *tdo) {
    if (count == 0 || !isShiftState(chain_.state())) return BoardRequestRefused;
    const bool instructionPath = chain_.state() == TapState::ShiftIr;
    // The run's bits in and out live in scratch buffers with a spare word, so
    // that the word-wide copies never read past them.
    const uint64_t words = wordsFor(count) + 1;
    runIn_.assign(words, 0);
    runOut_.assign(words, 0);
    copyBits(runIn_.data(), 0, tdi, 0, count);
    chain_.shiftRun(runIn_.data(), count, runOut_.data());
    captureShifted(instructionPath, count);
    if (tdo != nullptr) copyBits(tdo, 0, runOut_.data(), 0, count);
    return 0;
}

void BoardWire::clockPins(const uint32_t *tms, const uint32_t *tdi, uint64_t count, uint32_t *tdo) {
    uint64_t i = 0;
    while (i < count) {
        const TapState state = chain_.state();
        if (!isShiftState(state)) {
            chain_.clock(bitAt(tms, i), bitAt(tdi, i));
            if (tdo != nullptr) setBitAt(tdo, i, false);
            ++i;
            continue;
        }
        uint64_t stay = 0;
        while (i + stay < count && !bitAt(tms, i + stay)) ++stay;
        const uint64_t run = stay == 0 ? 1 : stay;  // a TMS 1 leaves the Shift state alone
        const uint64_t words = wordsFor(run) + 1;
        runIn_.assign(words, 0);
        runOut_.assign(words, 0);
        copyBits(runIn_.data(), 0, tdi, i, run);
        if (stay == 0)
            setBitAt(runOut_.data(), 0, chain_.clock(true, bitAt(tdi, i)));
        else
            chain_.shiftStay(runIn_.data(), run, runOut_.data());
        captureShifted(state == TapState::ShiftIr, run);
        if (tdo != nullptr) copyBits(tdo, i, runOut_.data(), 0, run);
        i += run;
    }
}

void BoardWire::captureShifted(bool instructionPath, uint64_t bitCount) {
    throughControllerPath(instructionPath, bitCount, runOut_.data());
    if (!instructionPath) dot7_.onDataShift(runIn_.data(), bitCount, runOut_.data());
}

// The path from the chain's TDO to the capture: a path fault of the scanned
// path, the late and unreliable bits while the clock is too fast, then the
// pipeline.
void BoardWire::throughControllerPath(bool instructionPath, uint64_t bitCount, uint32_t *bits) {
    const unsigned index = pathIndex(instructionPath);
    spare_.assign(runOut_.size(), 0);
    auto delay = [&](BitRegister &stage) {
        if (stage.length() == 0) return;
        stage.shiftThrough(bits, bitCount, spare_.data());
        copyBits(bits, 0, spare_.data(), 0, bitCount);
    };
    if (hasPathFault_[index]) {
        switch (pathFault_[index].kind) {
        case PathFaultKind::StuckAtOne: fillBits(bits, 0, bitCount, true); break;
        case PathFaultKind::StuckAtZero: fillBits(bits, 0, bitCount, false); break;
        case PathFaultKind::Broken:
            for (uint64_t i = 0; i < bitCount; ++i) {
                // xorshift32: noise that no length or pattern explains.
                noise_ ^= noise_ << 13;
                noise_ ^= noise_ >> 17;
                noise_ ^= noise_ << 5;
                setBitAt(bits, i, noise_ & 1u);
            }
            break;
        case PathFaultKind::Long: delay(longStage_[index]); break;
        }
    }
    late_.pass(clock_, bits, bitCount);
    delay(pipeline_);
}

}  // namespace morlo::sim
