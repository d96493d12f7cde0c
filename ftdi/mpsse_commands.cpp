/*
 * Encodes JTAG moves as MPSSE bytes and, for those that read TDO, records in plan_ where the
 * answer belongs. Commands and plan grow together, so their order must match: placeReply() walks
 * the plan once, taking the reply bytes in sequence. A batch is filled, closed once, exchanged,
 * placed and then cleared. The clock functions at the top are independent of the batch and choose
 * a divisor by rounding the frequency down.
 */
#include "ftdi/mpsse_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "sim/bit_register.h"

namespace morlo::ftdi {
namespace {

constexpr uint32_t MaxDivisor = 65535;

// On a little-endian machine the bytes of a word array are the bit string's
// bytes in order, so byte-aligned runs are copied whole.
constexpr bool BytesInOrder = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// The smallest divisor whose TCK on base is at or below hz; above MaxDivisor
// when there is none.
uint64_t divisorFor(double base, double hz) {
    // For 7 MHz on 60 MHz this is about 4.29, rounded up to 5: divisor 4, a TCK of 6 MHz.
    const double cycles = base / (2.0 * hz);  // 1 + divisor must reach this
    // Answers very low frequencies before the cast below, which a huge quotient would overflow.
    // Quotients between 65536 and this bound also give a divisor above MaxDivisor, so callers
    // compare with that.
    if (cycles > 2.0 * MaxDivisor) return MaxDivisor + 1;
    uint64_t divisor = cycles <= 1.0 ? 0 : static_cast<uint64_t>(std::ceil(cycles)) - 1;
    // A quotient rounded just above a whole number must not cost a step.
    while (divisor > 0 && base / (static_cast<double>(divisor) * 2.0) <= hz) --divisor;
    return divisor;
}

// count (1 to 8) bits of a bit string from bit start, the first in bit 0.
uint8_t bitsAt(const uint32_t *bits, uint64_t start, uint32_t count) {
    uint8_t byte = 0;
    for (uint32_t i = 0; i < count; ++i) byte = static_cast<uint8_t>(byte | sim::bitAt(bits, start + i) << i);
    return byte;
}

std::string hexByte(uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

}  // namespace

double tckHz(uint16_t divisor, bool divideBy5) {
    return (divideBy5 ? SlowBaseHz : FastBaseHz) / ((1.0 + divisor) * 2.0);
}

TckChoice chooseTck(double hz, bool highSpeed) {
    // The 60 MHz base has the finer steps and is tried first; it reaches down to about 458 Hz. For
    // 100 Hz it has no divisor, and the 12 MHz base gives 59999, exactly 100 Hz. Below about 92 Hz
    // the divisor is held at its maximum, so the TCK is then above hz.
    if (highSpeed) {
        const uint64_t divisor = divisorFor(FastBaseHz, hz);
        if (divisor <= MaxDivisor) return {static_cast<uint16_t>(divisor), false, tckHz(divisor, false)};
    }
    const uint16_t divisor = static_cast<uint16_t>(std::min<uint64_t>(divisorFor(SlowBaseHz, hz), MaxDivisor));
    return {divisor, true, tckHz(divisor, true)};
}

uint8_t byteAt(const uint32_t *bits, uint64_t start) {
    const uint32_t *word = bits + (start >> 5);
    const unsigned shift = start & 31;
    uint32_t value = word[0] >> shift;
    // A byte spans two words only from shift 25 on. The test also keeps word[1] unread when the
    // byte ends the array, and avoids a shift by 32, which is undefined.
    if (shift > 24) value |= word[1] << (32 - shift);
    return static_cast<uint8_t>(value);
}

void putByte(uint32_t *bits, uint64_t start, uint8_t byte) {
    uint32_t *word = bits + (start >> 5);
    const unsigned shift = start & 31;
    // The masks preserve the neighbouring bits. At shift 28 the low four bits of the byte land
    // here and the other four in the low end of word[1].
    word[0] = (word[0] & ~(0xFFu << shift)) | (static_cast<uint32_t>(byte) << shift);
    if (shift > 24) {
        const unsigned high = 32 - shift;
        word[1] = (word[1] & ~(0xFFu >> high)) | (static_cast<uint32_t>(byte) >> high);
    }
}

// Must be called in the order in which the commands answer. A TopBits piece takes one reply byte
// however few bits it holds.
void CommandBatch::expect(ReplyPiece::Kind kind, uint32_t count, uint32_t *tdo, uint64_t bit) {
    plan_.push_back({kind, count, tdo, bit});
    replySize_ += kind == ReplyPiece::Kind::Bytes ? count : kind == ReplyPiece::Kind::Marker ? 2 : 1;
}

void CommandBatch::clockTms(const uint32_t *tms, uint64_t first, uint64_t count) {
    for (uint64_t done = 0; done < count;) {
        const uint32_t run = static_cast<uint32_t>(std::min<uint64_t>(MaxTmsRun, count - done));
        // A run has at most 7 bits, so bit 7 of the data byte stays 0 and TDI low. Ten cycles
        // become runs of 7 and 3, with length bytes 6 and 2.
        add({TmsOut, static_cast<uint8_t>(run - 1), bitsAt(tms, first + done, run)});
        done += run;
    }
    cycles_ += count;
}

void CommandBatch::shift(const uint32_t *tdi, uint64_t first, uint64_t count, bool endsScan, uint32_t *tdo) {
    // The final bit is held back for the TMS command, so endsScan needs a count of at least 1. A
    // 20-bit scan that ends here becomes 2 whole bytes, 3 bits and 1 TMS cycle; with TDO it is
    // answered by 2 + 1 + 1 bytes.
    const uint64_t plain = endsScan ? count - 1 : count;
    uint64_t bit = first;
    for (uint64_t left = plain / 8; left > 0;) {
        const uint32_t run = static_cast<uint32_t>(std::min<uint64_t>(left, MaxBytesPerCommand));
        // Sending the length less one lets the full 65536 bytes fit in 16 bits, as 0xFF 0xFF.
        add({tdo != nullptr ? BytesInOut : BytesOut, static_cast<uint8_t>((run - 1) & 0xFF),
             static_cast<uint8_t>((run - 1) >> 8)});
        const std::size_t at = bytes_.size();
        bytes_.resize(at + run);
        if (BytesInOrder && bit % 8 == 0)
            std::memcpy(bytes_.data() + at, reinterpret_cast<const uint8_t *>(tdi) + bit / 8, run);
        else
            for (uint32_t i = 0; i < run; ++i) bytes_[at + i] = byteAt(tdi, bit + 8ull * i);
        if (tdo != nullptr) expect(ReplyPiece::Kind::Bytes, run, tdo, bit);
        bit += 8ull * run;
        left -= run;
    }
    if (const uint32_t rest = static_cast<uint32_t>(plain % 8)) {
        add({tdo != nullptr ? BitsInOut : BitsOut, static_cast<uint8_t>(rest - 1), bitsAt(tdi, bit, rest)});
        if (tdo != nullptr) expect(ReplyPiece::Kind::TopBits, rest, tdo, bit);
        bit += rest;
    }
    if (endsScan) {
        // TMS high for the last cycle, its TDI in bit 7.
        add({tdo != nullptr ? TmsOutIn : TmsOut, 0, static_cast<uint8_t>((sim::bitAt(tdi, bit) ? 0x80 : 0) | 0x01)});
        if (tdo != nullptr) expect(ReplyPiece::Kind::TopBits, 1, tdo, bit);
    }
    cycles_ += count;
}

void CommandBatch::add(std::initializer_list<uint8_t> bytes) { bytes_.insert(bytes_.end(), bytes); }

void CommandBatch::close() {
    add({EndMarker, SendImmediate});
    expect(ReplyPiece::Kind::Marker, 2, nullptr, 0);
}

std::size_t CommandBatch::shiftSize(uint64_t count) {
    // Data bytes, 3 bytes of header for each byte command, then 3 each for leftover bits and the
    // TMS cycle. Twenty cycles give 2 + 3 + 6 = 11.
    return static_cast<std::size_t>(count / 8 + 3 * (count / (8ull * MaxBytesPerCommand) + 1) + 6);
}

void CommandBatch::clear() {
    bytes_.clear();
    plan_.clear();
    replySize_ = 0;
    cycles_ = 0;
}

bool CommandBatch::placeReply(const uint8_t *reply, std::size_t size, std::string *mismatch) const {
    // Both checks come before the first write, so a refused reply leaves the caller's buffers as
    // they were.
    if (size != replySize_) {
        *mismatch = "the probe answered " + std::to_string(size) + " bytes where the commands sent ask for " +
                    std::to_string(replySize_);
        return false;
    }
    if (size < 2 || reply[size - 2] != BadCommandEcho || reply[size - 1] != EndMarker) {
        *mismatch =
            "the reply is out of step with the commands sent: where the echo 0xFA 0xAA of the batch's end "
            "belongs the probe answered " +
            (size < 2 ? std::string("nothing") : hexByte(reply[size - 2]) + " " + hexByte(reply[size - 1]));
        return false;
    }
    const uint8_t *next = reply;
    for (const ReplyPiece &piece : plan_) {
        switch (piece.kind) {
        case ReplyPiece::Kind::Bytes:
            if (BytesInOrder && piece.bit % 8 == 0)
                std::memcpy(reinterpret_cast<uint8_t *>(piece.tdo) + piece.bit / 8, next, piece.count);
            else
                for (uint32_t i = 0; i < piece.count; ++i) putByte(piece.tdo, piece.bit + 8ull * i, next[i]);
            next += piece.count;
            break;
        case ReplyPiece::Kind::TopBits:
            // The bits sit at the top of the byte: for a count of 3 they are taken from bits 5, 6
            // and 7, in that order.
            for (uint32_t i = 0; i < piece.count; ++i)
                sim::setBitAt(piece.tdo, piece.bit + i, (*next >> (8 - piece.count + i)) & 1u);
            ++next;
            break;
        case ReplyPiece::Kind::Marker: next += 2; break;
        }
    }
    return true;
}

}  // namespace morlo::ftdi
