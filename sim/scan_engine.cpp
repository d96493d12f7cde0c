#include "sim/scan_engine.h"

#include <algorithm>

namespace morlo::sim {
namespace {

unsigned pathIndex(bool instructionPath) { return instructionPath ? 0 : 1; }

}  // namespace

ScanEngine::ScanEngine(const BoardDescription &board, const ClockModel &clock)
    : chain_(board.devices), dot7_(board), clock_(clock), extraBits_(board.extraBits), late_(board.errorSeed) {
    chain_.setObserver(this);
    pipeline_.resize(extraBits_);
    for (const PathFault &fault : board.faults.paths) {
        const unsigned index = pathIndex(fault.path == ScanPath::Instruction);
        pathFault_[index] = fault;
        hasPathFault_[index] = true;
        if (fault.kind == PathFaultKind::Long) longStage_[index].resize(fault.extraLength);
    }
}

void ScanEngine::onTapState(TapState state) {
    if (tracing_) trace_.push_back(state);
    dot7_.onTapState(state);
}

bool ScanEngine::validEndState(uint32_t code) {
    return code == static_cast<uint32_t>(TapState::TestLogicReset) ||
           code == static_cast<uint32_t>(TapState::RunTestIdle) || code == static_cast<uint32_t>(TapState::PauseDr) ||
           code == static_cast<uint32_t>(TapState::PauseIr);
}

int32_t ScanEngine::checkExit(const ScanRecord &record) const {
    if (!validEndState(record.endState)) return BoardRequestRefused;
    if (record.exitPath == MRL_EXIT_SHORTEST) return 0;
    if (record.exitPath == MRL_EXIT_VIA_UPDATE_DR && record.endState == static_cast<uint32_t>(TapState::PauseDr))
        return 0;
    return BoardRequestRefused;
}

void ScanEngine::walk(TapState to) {
    while (chain_.state() != to) {
        chain_.clock(tmsToward(chain_.state(), to), false);
    }
}

void ScanEngine::passUpdate() {
    if (isDataColumn(chain_.state())) walk(TapState::UpdateDr);
    if (isInstructionColumn(chain_.state())) walk(TapState::UpdateIr);
}

void ScanEngine::exitTo(const ScanRecord &record) {
    if (record.exitPath == MRL_EXIT_VIA_UPDATE_DR) {
        passUpdate();
        walk(TapState::CaptureDr);
    }
    walk(static_cast<TapState>(record.endState));
}

int32_t ScanEngine::move(const ScanRecord &record) {
    if (int32_t result = checkExit(record)) return result;
    exitTo(record);
    return 0;
}

int32_t ScanEngine::scan(const ScanRecord &record, uint64_t bitCount, const uint32_t *tdi, uint32_t *capture) {
    if (int32_t result = checkExit(record)) return result;
    if (record.registerId != MRL_REGISTER_INSTRUCTION && record.registerId != MRL_REGISTER_DATA)
        return BoardRequestRefused;
    if (record.entry != MRL_ENTRY_FROM_CURRENT && record.entry != MRL_ENTRY_VIA_UPDATE_DR) return BoardRequestRefused;
    if (bitCount == 0 || bitCount > MaxScanBits || tdi == nullptr) return BoardRequestRefused;
    const bool instructionPath = record.registerId == MRL_REGISTER_INSTRUCTION;

    if (record.entry == MRL_ENTRY_VIA_UPDATE_DR) {
        passUpdate();
        walk(captureState(instructionPath));
    }
    walk(shiftState(instructionPath));

    // The run's bits in and out live in scratch buffers with a spare word, so
    // that the word-wide copies never read past them and capture may be tdi.
    const uint64_t words = wordsFor(bitCount) + 1;
    runIn_.assign(words, 0);
    runOut_.assign(words, 0);
    copyBits(runIn_.data(), 0, tdi, 0, bitCount);
    chain_.shiftRun(runIn_.data(), bitCount, runOut_.data());
    throughControllerPath(instructionPath, bitCount, runOut_.data());
    if (!instructionPath) dot7_.onDataShift(runIn_.data(), bitCount, runOut_.data());
    if (capture != nullptr) copyBits(capture, 0, runOut_.data(), 0, bitCount);

    exitTo(record);
    return 0;
}

// The path from the chain's TDO to the capture: a path fault of the scanned
// path, the late and unreliable bits while the clock is too fast, then the
// pipeline.
void ScanEngine::throughControllerPath(bool instructionPath, uint64_t bitCount, uint32_t *bits) {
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
