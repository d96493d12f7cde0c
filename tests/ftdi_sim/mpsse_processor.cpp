/*
 * Turns a stream of command bytes into clock cycles on a simulated board and reply bytes for the
 * host. write() queues the bytes, execute() cuts them into commands with commandSize(), and run()
 * carries each out, handing data shifts to runShift() and runTms(). Everything that clocks, except
 * a TCK edge set by hand, meets in cycle(), which leaves the bits read in bits_ for its caller to
 * pack into replies_. A full reply queue stops execution, so the host side must drain replies()
 * and then call resume() or write().
 */
#include "mpsse_processor.h"

#include <algorithm>
#include <cstring>

#include "sim/bit_register.h"

namespace morlo::ftdisim {
namespace {

constexpr uint8_t TckPin = 0, TdiPin = 1, TdoPin = 2, TmsPin = 3, Gpiol1Pin = 5;
constexpr uint8_t OpBitMode = 0x02, OpLsbFirst = 0x08, OpWriteTdi = 0x10, OpReadTdo = 0x20;

// The mask leaves bits 0, 2 and 5 free, the two edges and the read: 0x6B passes, while 0x4C,
// without the bit mode, gives 0x48 and fails.
bool isTmsCommand(uint8_t op) { return (op & 0xDA) == 0x4A; }
// An opcode that neither writes nor reads, such as 0x00, is no shift and ends as a bad command.
bool isShiftCommand(uint8_t op) { return op < 0x40 && (op & (OpWriteTdi | OpReadTdo)) != 0; }

// Mirrors the bit order: 0x12 becomes 0x48.
uint8_t reversed(uint8_t byte) {
    uint8_t out = 0;
    for (int i = 0; i < 8; ++i) out = static_cast<uint8_t>(out | (((byte >> i) & 1u) << (7 - i)));
    return out;
}

// Bytes to a bit string in shift order: LSB first the bytes as they are,
// MSB first each one reversed.
void bytesToBits(const uint8_t *bytes, std::size_t size, bool lsbFirst, std::vector<uint32_t> *bits) {
    bits->assign(sim::wordsFor(size * 8) + 1, 0);
    // Filling the words bytewise needs a little-endian host, where byte 0 of a word holds its bits
    // 0 to 7.
    auto *out = reinterpret_cast<uint8_t *>(bits->data());
    if (lsbFirst)
        std::memcpy(out, bytes, size);
    else
        for (std::size_t i = 0; i < size; ++i) out[i] = reversed(bytes[i]);
}

}  // namespace

// wire_ takes clock_, so clock_ must stay declared before it in the class.
MpsseProcessor::MpsseProcessor(const sim::BoardDescription &board, bool driveZeroCommand)
    : clock_(board.startSetting, board.maxWorkingHz, board.measureFactor),
      wire_(board, clock_),
      driveZeroCommand_(driveZeroCommand) {
    // Sets the clock to the power-up state, divisor 0 with divide-by-5: 12 MHz / 2 = 6 MHz.
    updateClock();
}

double MpsseProcessor::tckHz() const {
    const double base = divideBy5_ ? DividedBaseClockHz : BaseClockHz;
    // Divisor 2 at the 60 MHz base gives 60 / (3 * 2) = 10 MHz; divisor 0 with three-phase gives
    // 60 / 3 = 20 MHz.
    return base / ((1.0 + divisor_) * (threePhase_ ? 3.0 : 2.0));
}

// Must follow each change of the divisor or a clocking mode, or the board would go on at the old
// rate.
void MpsseProcessor::updateClock() {
    double hz = tckHz();
    if (adaptive_) hz = std::min(hz, static_cast<double>(clock_.maxWorkingHz()));
    clock_.runAt(hz);
}

bool MpsseProcessor::pinLevel(uint8_t bit) const {
    if (pinDriven(bit)) return (low_.value >> bit) & 1u;
    // In loopback TDO shows the TDI pin. The call goes one level deep, since TDI is not TDO.
    if (bit == TdoPin) return loopback_ ? pinLevel(TdiPin) : wire_.chain().tdo();
    return true;  // an input reads its pull-up
}

uint8_t MpsseProcessor::lowLevels() const {
    uint8_t levels = 0;
    for (uint8_t bit = 0; bit < 8; ++bit) levels = static_cast<uint8_t>(levels | (pinLevel(bit) << bit));
    return levels;
}

std::size_t MpsseProcessor::write(const uint8_t *bytes, std::size_t size) {
    std::size_t taken = 0;
    while (taken < size) {
        // A running engine holds at most an incomplete command, which may be long.
        const std::size_t room = !stopped()                            ? CommandBufferSize
                                 : pending_.size() < CommandBufferSize ? CommandBufferSize - pending_.size()
                                                                       : 0;
        // Only a stopped engine can run out of room. The bytes left over are not taken, and the
        // caller sees that in the count returned.
        if (room == 0) break;
        const std::size_t chunk = std::min(room, size - taken);
        pending_.insert(pending_.end(), bytes + taken, bytes + taken + chunk);
        taken += chunk;
        // Run after each chunk, because these commands may fill the replies or start a hold, and
        // the next round must see that when it works out the room.
        execute();
    }
    return taken;
}

void MpsseProcessor::execute() {
    std::size_t at = 0;
    while (!stopped() && at < pending_.size()) {
        const std::size_t need = commandSize(at);
        // Only the opcode is dropped, so its arguments are read as commands: 0x90 0x00 answers
        // 0xFA 0x90 0xFA 0x00.
        if (need == 0) {
            replies_.push_back(BadCommandReply);
            replies_.push_back(pending_[at]);
            ++at;
            continue;
        }
        if (pending_.size() - at < need) break;
        // The pointer goes into pending_, so nothing below run() may change that vector.
        run(&pending_[at]);
        at += need;
    }
    // What remains is an incomplete command or those behind a stop; they stay at the front for the
    // next call.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
}

std::size_t MpsseProcessor::commandSize(std::size_t at) const {
    const uint8_t op = pending_[at];
    if (isTmsCommand(op)) return 3;
    if (isShiftCommand(op)) {
        const bool writes = (op & OpWriteTdi) != 0;
        if (op & OpBitMode) return writes ? 3 : 2;
        // With the length bytes still missing, 3 makes execute() wait for them. A read alone has
        // no data and is 3 bytes anyway.
        if (!writes || pending_.size() - at < 3) return 3;
        // 0x39 0x02 0x00 has a length field of 2, so three data bytes follow and the command takes
        // 6.
        return 3 + (pending_[at + 1] | (std::size_t{pending_[at + 2]} << 8)) + 1;
    }
    switch (op) {
    case 0x80:
    case 0x82:
    case 0x86:
    case 0x8F:
    case 0x9C:
    case 0x9D: return 3;
    case 0x9E: return driveZeroCommand_ ? 3 : 0;
    case 0x8E: return 2;
    case 0x81:
    case 0x83:
    case 0x84:
    case 0x85:
    case 0x87:
    case 0x88:
    case 0x89:
    case 0x8A:
    case 0x8B:
    case 0x8C:
    case 0x8D:
    case 0x94:
    case 0x95:
    case 0x96:
    case 0x97: return 1;
    default: return 0;
    }
}

void MpsseProcessor::run(const uint8_t *command) {
    const uint8_t op = command[0];
    if (isTmsCommand(op)) return runTms(command);
    if (isShiftCommand(op)) return runShift(command);
    // The clocking commands of three bytes count whole bytes of cycles, count - 1.
    const auto byteCycles = [command] { return ((command[1] | (uint64_t{command[2]} << 8)) + 1) * 8; };
    switch (op) {
    case 0x80: {
        // A rising TCK set by hand clocks the board too.
        const bool tckWasHigh = pinDriven(TckPin) && (low_.value & 1u);
        low_ = {command[1], command[2]};
        if (!tckWasHigh && pinDriven(TckPin) && (low_.value & 1u)) {
            const uint32_t tdi[2] = {pinLevel(TdiPin), 0}, tms[2] = {pinLevel(TmsPin), 0};
            wire_.clockPins(tms, tdi, 1, nullptr);
            ++cycles_;
        }
        break;
    }
    case 0x82: high_ = {command[1], command[2]}; break;
    case 0x81: replies_.push_back(lowLevels()); break;
    // Inputs read 1: value 0x05 with direction 0x0F gives 0x05 | 0xF0 = 0xF5.
    case 0x83: replies_.push_back(static_cast<uint8_t>((high_.value & high_.direction) | ~high_.direction)); break;
    case 0x84: loopback_ = true; break;
    case 0x85: loopback_ = false; break;
    case 0x86: divisor_ = static_cast<uint16_t>(command[1] | (command[2] << 8)), updateClock(); break;
    case 0x8A: divideBy5_ = false, updateClock(); break;
    case 0x8B: divideBy5_ = true, updateClock(); break;
    case 0x8C: threePhase_ = true, updateClock(); break;
    case 0x8D: threePhase_ = false, updateClock(); break;
    case 0x96: adaptive_ = true, updateClock(); break;
    case 0x97: adaptive_ = false, updateClock(); break;
    case 0x8E: clockOnly(uint64_t{command[1]} + 1); break;
    case 0x8F: clockOnly(byteCycles()); break;
    // GPIOL1 high: waits end and clocking until high stops at once; low: the
    // count bounds 0x9D, nothing bounds 0x89 and 0x95.
    case 0x88:
    case 0x94:
    case 0x89:
    // Holds when the pin is not at the level waited for: a high pin holds 0x89 and 0x95, one
    // driven low holds 0x88 and 0x94. No later command runs to change the pin, so only resetMode()
    // ends it.
    case 0x95: holding_ = pinLevel(Gpiol1Pin) == (op == 0x89 || op == 0x95); break;
    case 0x9C:
        if (!pinLevel(Gpiol1Pin)) clockOnly(byteCycles());
        break;
    case 0x9D:
        if (pinLevel(Gpiol1Pin)) clockOnly(byteCycles());
        break;
    default: break;  // 0x87 send immediate, 0x9E drive-zero: replies already go out at once
    }
}

void MpsseProcessor::runShift(const uint8_t *command) {
    const uint8_t op = command[0];
    const bool lsbFirst = (op & OpLsbFirst) != 0, writes = (op & OpWriteTdi) != 0, reads = (op & OpReadTdo) != 0;
    if (op & OpBitMode) {
        const uint32_t count = command[1] % 8u + 1;
        // A read alone has no data byte: its command is two bytes.
        const uint8_t data = writes ? command[2] : 0;
        // cycle() sends bit 0 first, so for MSB first the byte is mirrored to bring its bit 7 to
        // the front.
        const uint32_t tdi[2] = {lsbFirst ? data : reversed(data), 0};
        cycle(writes ? tdi : nullptr, nullptr, count);
        if (!reads) return;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t bit = sim::bitAt(bits_.data(), i);
            // The register is not cleared between reads. Three bits LSB first land in bits 5 to 7,
            // and the five below still hold older bits.
            readShift_ = lsbFirst ? static_cast<uint8_t>((readShift_ >> 1) | (bit << 7))
                                  : static_cast<uint8_t>((readShift_ << 1) | bit);
        }
        replies_.push_back(readShift_);
        return;
    }
    const std::size_t size = (command[1] | (std::size_t{command[2]} << 8)) + 1;
    if (writes) bytesToBits(command + 3, size, lsbFirst, &tdi_);
    cycle(writes ? tdi_.data() : nullptr, nullptr, size * 8);
    if (!reads) return;
    const auto *in = reinterpret_cast<const uint8_t *>(bits_.data());
    for (std::size_t i = 0; i < size; ++i) replies_.push_back(lsbFirst ? in[i] : reversed(in[i]));
    // Leaves the last byte in the register, where a later bit-mode read shifts on from it. The
    // size is at least 1, so there is a last reply.
    readShift_ = replies_.back();
}

void MpsseProcessor::runTms(const uint8_t *command) {
    const uint32_t count = command[1] % 8u + 1;
    const uint32_t tms[2] = {command[2], 0};
    // Bit 7 is spread over eight bits, enough for the longest run.
    const uint32_t tdi[2] = {(command[2] & 0x80u) ? 0xFFu : 0u, 0};
    cycle(tdi, tms, count);
    if ((command[0] & OpReadTdo) == 0) return;
    for (uint32_t i = 0; i < count; ++i)
        readShift_ = static_cast<uint8_t>((readShift_ >> 1) | (sim::bitAt(bits_.data(), i) << 7));
    replies_.push_back(readShift_);
}

// When bits are given, count must be at least 1, as the last one is looked up at count - 1. The
// callers ensure it by adding 1 to the coded length.
void MpsseProcessor::cycle(const uint32_t *tdi, const uint32_t *tms, uint64_t count) {
    const uint64_t words = sim::wordsFor(count) + 1;
    // The levels the board sees: a pin that is not an output reads its pull-up.
    auto line = [&](const uint32_t *bits, uint8_t pin, std::vector<uint32_t> *out) {
        out->assign(words, 0);
        if (bits != nullptr && pinDriven(pin))
            sim::copyBits(out->data(), 0, bits, 0, count);
        else
            sim::fillBits(out->data(), 0, count, pinLevel(pin));
    };
    std::vector<uint32_t> tdiLine, tmsLine;
    line(tdi, TdiPin, &tdiLine);
    line(tms, TmsPin, &tmsLine);
    bits_.assign(words, 0);
    // Without TCK as an output the chain does not move, and its present TDO level is read on every
    // cycle.
    if (pinDriven(TckPin))
        wire_.clockPins(tmsLine.data(), tdiLine.data(), count, bits_.data());
    else
        sim::fillBits(bits_.data(), 0, count, wire_.chain().tdo());
    // Replaces only what is read: the board has already been clocked above, so its chain moves in
    // loopback too.
    if (loopback_)
        sim::copyBits(bits_.data(), 0, tdiLine.data(), 0, count);
    else if (pinDriven(TdoPin))
        sim::fillBits(bits_.data(), 0, count, pinLevel(TdoPin));
    // The pins keep the last bit driven on them.
    const auto keep = [&](const uint32_t *bits, uint8_t pin) {
        if (bits == nullptr) return;
        const uint8_t mask = static_cast<uint8_t>(1u << pin);
        // Stored even while the pin is an input; the level then appears once the pin becomes an
        // output.
        low_.value = static_cast<uint8_t>(sim::bitAt(bits, count - 1) ? low_.value | mask : low_.value & ~mask);
    };
    // Done after both lines are built, since these take their idle levels from the pins as they
    // were before the shift.
    keep(tdi, TdiPin);
    keep(tms, TmsPin);
    cycles_ += count;
}

}  // namespace morlo::ftdisim
