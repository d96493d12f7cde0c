#include "sim/scan_engine.h"

#include <cstdint>

#include "sim/bit_register.h"
#include "sim/board.h"

namespace morlo::sim {
namespace {

// Five TCKs of TMS 1 reach Test-Logic-Reset from any state.
constexpr unsigned ResetSteps = 5;

// Whether two runs of words share no memory.
bool overlapFree(const uint32_t *a, const uint32_t *b, uint64_t words) {
    const auto first = reinterpret_cast<std::uintptr_t>(a), second = reinterpret_cast<std::uintptr_t>(b);
    const std::uintptr_t bytes = words * sizeof(uint32_t);
    return first + bytes <= second || second + bytes <= first;
}

}  // namespace

ScanEngine::ScanEngine(ScanWire &wire, TapStart start) : wire_(wire), known_(start == TapStart::Reset) {}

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

void ScanEngine::enter(TapState state) {
    if (state == state_) return;
    state_ = state;
    if (tracing_) trace_.push_back(state);
}

// One TCK of the walk being built; the state follows at once.
void ScanEngine::step(bool tms) {
    if (walkLength_ % 32 == 0) walk_.push_back(0);
    if (tms) walk_.back() |= 1u << (walkLength_ % 32);
    ++walkLength_;
    enter(nextTapState(state_, tms));
}

void ScanEngine::walk(TapState to) {
    while (state_ != to) step(tmsToward(state_, to));
}

// A TAP whose state is not known is first taken to Test-Logic-Reset.
void ScanEngine::findTap() {
    if (known_) return;
    for (unsigned i = 0; i < ResetSteps; ++i) step(true);
    enter(TapState::TestLogicReset);
    known_ = true;
}

int32_t ScanEngine::sendWalk() {
    const uint32_t length = walkLength_;
    walkLength_ = 0;
    if (length == 0) return 0;
    const int32_t result = wire_.clockTms(walk_.data(), length);
    walk_.clear();
    return lost(result);
}

// After a failing wire the TAP may be anywhere: the next request starts from reset.
int32_t ScanEngine::lost(int32_t result) {
    if (result != 0) known_ = false;
    return result;
}

void ScanEngine::passUpdate() {
    if (isDataColumn(state_)) walk(TapState::UpdateDr);
    if (isInstructionColumn(state_)) walk(TapState::UpdateIr);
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
    findTap();
    exitTo(record);
    return sendWalk();
}

int32_t ScanEngine::scan(const ScanRecord &record, uint64_t bitCount, const uint32_t *tdi, uint32_t *capture) {
    if (int32_t result = checkExit(record)) return result;
    if (record.registerId != MRL_REGISTER_INSTRUCTION && record.registerId != MRL_REGISTER_DATA)
        return BoardRequestRefused;
    if (record.entry != MRL_ENTRY_FROM_CURRENT && record.entry != MRL_ENTRY_VIA_UPDATE_DR) return BoardRequestRefused;
    if (bitCount == 0 || bitCount > MaxScanBits || tdi == nullptr) return BoardRequestRefused;
    const bool instructionPath = record.registerId == MRL_REGISTER_INSTRUCTION;

    findTap();
    if (record.entry == MRL_ENTRY_VIA_UPDATE_DR) {
        passUpdate();
        walk(captureState(instructionPath));
    }
    walk(shiftState(instructionPath));
    if (int32_t result = sendWalk()) return result;

    // A capture that shares memory with tdi is taken in a scratch buffer
    // first; any other goes straight to the wire.
    const uint64_t words = wordsFor(bitCount);
    const bool apart = capture == nullptr || overlapFree(tdi, capture, words);
    if (!apart) runOut_.resize(words);
    uint32_t *out = apart ? capture : runOut_.data();
    if (int32_t result = wire_.shift(tdi, bitCount, out)) return lost(result);
    enter(instructionPath ? TapState::Exit1Ir : TapState::Exit1Dr);
    if (!apart) copyBits(capture, 0, runOut_.data(), 0, bitCount);

    exitTo(record);
    return sendWalk();
}

}  // namespace morlo::sim
