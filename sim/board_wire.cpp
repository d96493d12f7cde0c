#include "sim/board_wire.h"

#include <utility>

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
    shiftThroughPath(tdi, count, tdo, true);
    return 0;
}

void BoardWire::clockPins(const uint32_t *tms, const uint32_t *tdi, uint64_t count, uint32_t *tdo) {
    uint64_t i = 0;
    if (captured_ && count > 0) {
        // The first cycle's capture was asked for already.
        if (tdo != nullptr) setBitAt(tdo, 0, capturedBit_);
        edge(bitAt(tms, 0), bitAt(tdi, 0));
        i = 1;
    }
    while (i < count) {
        if (!isShiftState(chain_.state())) {
            chain_.clock(bitAt(tms, i), bitAt(tdi, i));
            if (tdo != nullptr) setBitAt(tdo, i, false);
            ++i;
            continue;
        }
        // A run of TMS 0 and, when it comes within count, the TMS 1 that
        // leaves the Shift state: one run through the chain and the path.
        const uint64_t stay = firstOne(tms, i, count) - i;
        const bool leave = i + stay < count;
        const uint64_t run = stay + (leave ? 1 : 0);
        pinsIn_.resize(wordsFor(run));
        copyBits(pinsIn_.data(), 0, tdi, i, run);
        if (tdo != nullptr) pinsOut_.resize(wordsFor(run));
        shiftThroughPath(pinsIn_.data(), run, tdo != nullptr ? pinsOut_.data() : nullptr, leave);
        if (tdo != nullptr) copyBits(tdo, i, pinsOut_.data(), 0, run);
        i += run;
    }
}

void BoardWire::shiftThroughPath(const uint32_t *tdi, uint64_t count, uint32_t *tdo, bool leave) {
    const bool instructionPath = chain_.state() == TapState::ShiftIr;
    const unsigned index = pathIndex(instructionPath);
    // The bits pass the chain and then each delay of the controller's path
    // from one buffer to the next; the chain writes where the last delay
    // ends in tdo, so a long run is moved as few times as the path needs.
    // When nothing lies between the chain and the pipeline, the pipeline
    // shifts with the chain. Without a tdo the path still runs: its stages
    // keep bits for the next scan.
    const bool longFault = hasPathFault_[index] && pathFault_[index].kind == PathFaultKind::Long;
    const bool pipelineWithChain = !hasPathFault_[index] && !clock_.tooFast();
    const bool pipelineApart = pipeline_.length() != 0 && !pipelineWithChain;
    const unsigned delays = (longFault ? 1u : 0u) + (pipelineApart ? 1u : 0u);
    const uint64_t words = wordsFor(count);
    if (tdo == nullptr || delays != 0) scratch_[0].resize(words);
    if (tdo == nullptr && delays != 0) scratch_[1].resize(words);
    uint32_t *last = tdo != nullptr ? tdo : scratch_[1].data();
    uint32_t *other = scratch_[0].data();
    if (tdo == nullptr && delays == 0) last = other;
    uint32_t *bits = delays % 2 == 0 ? last : other;
    uint32_t *spare = bits == last ? other : last;
    auto delay = [&](BitRegister &stage) {
        stage.shiftThrough(bits, count, spare);
        std::swap(bits, spare);
    };

    BitRegister *beyond = pipelineWithChain ? &pipeline_ : nullptr;
    if (leave)
        chain_.shiftRun(tdi, count, bits, beyond);
    else
        chain_.shiftStay(tdi, count, bits, beyond);
    faultAndLate(index, count, &bits, &spare);
    if (pipelineApart) delay(pipeline_);
    if (!instructionPath) dot7_.onDataShift(tdi, count, bits);
}

void BoardWire::faultAndLate(unsigned index, uint64_t count, uint32_t **bits, uint32_t **spare) {
    if (hasPathFault_[index]) {
        switch (pathFault_[index].kind) {
        case PathFaultKind::StuckAtOne: fillBits(*bits, 0, count, true); break;
        case PathFaultKind::StuckAtZero: fillBits(*bits, 0, count, false); break;
        case PathFaultKind::Broken:
            for (uint64_t i = 0; i < count; ++i) {
                // xorshift32: noise that no length or pattern explains.
                noise_ ^= noise_ << 13;
                noise_ ^= noise_ >> 17;
                noise_ ^= noise_ << 5;
                setBitAt(*bits, i, noise_ & 1u);
            }
            break;
        case PathFaultKind::Long:
            longStage_[index].shiftThrough(*bits, count, *spare);
            std::swap(*bits, *spare);
            break;
        }
    }
    // The late and unreliable bits of a clock that is too fast.
    late_.pass(clock_, *bits, count);
}

// One cycle's capture: the chain's TDO through the whole path, pipeline and all.
bool BoardWire::capture() {
    if (!isShiftState(chain_.state())) return false;  // TDO not driven
    if (!captured_) {
        uint32_t words[2] = {chain_.tdo() ? 1u : 0u, 0};
        uint32_t *bits = &words[0], *spare = &words[1];
        faultAndLate(pathIndex(chain_.state() == TapState::ShiftIr), 1, &bits, &spare);
        if (pipeline_.length() != 0) {
            pipeline_.shiftThrough(bits, 1, spare);
            std::swap(bits, spare);
        }
        capturedBit_ = (*bits & 1u) != 0;
        captured_ = true;
    }
    return capturedBit_;
}

void BoardWire::edge(bool tms, bool tdi) {
    const bool dataShift = chain_.state() == TapState::ShiftDr;
    if (isShiftState(chain_.state())) capture();  // every shift cycle moves the path once
    captured_ = false;
    chain_.clock(tms, tdi);
    if (dataShift) {
        const uint32_t in = tdi ? 1u : 0u;
        dot7_.onDataShift(&in, 1, nullptr);
    }
}

void BoardWire::resetTap() {
    captured_ = false;
    chain_.reset();
}

}  // namespace morlo::sim
