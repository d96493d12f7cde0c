// The MPSSE command bytes the FTDI wire sends, the TCK a divisor gives, and
// the batch of commands one USB write carries with the plan of its reply.
//
// Data go least significant bit first, TDI changes on the falling edge of TCK
// and TDO is read on the rising edge, as JTAG needs. Byte lengths are count-1
// (low, high; up to 65536 bytes), bit lengths count-1 (1 to 8 bits, TMS runs
// up to 7: bit 7 of a TMS command's data byte is driven on TDI throughout).
// A read of n < 8 bits answers one byte with the bits at the top, the first
// at bit 8-n. A command the chip does not know is answered 0xFA and the
// command byte: every batch ends with such a command, so that the echo at
// exactly the end of the reply proves the reply in step with the commands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace morlo::ftdi {

constexpr uint8_t BytesOut = 0x19;
constexpr uint8_t BitsOut = 0x1B;
constexpr uint8_t BytesInOut = 0x39;
constexpr uint8_t BitsInOut = 0x3B;
constexpr uint8_t TmsOut = 0x4B;
constexpr uint8_t TmsOutIn = 0x6B;
constexpr uint8_t SetLowPins = 0x80;
constexpr uint8_t SetHighPins = 0x82;
constexpr uint8_t LoopbackOn = 0x84;
constexpr uint8_t LoopbackOff = 0x85;
constexpr uint8_t SetDivisor = 0x86;
constexpr uint8_t SendImmediate = 0x87;
constexpr uint8_t DivideBy5Off = 0x8A;
constexpr uint8_t DivideBy5On = 0x8B;
constexpr uint8_t ThreePhaseOff = 0x8D;
constexpr uint8_t AdaptiveOn = 0x96;
constexpr uint8_t AdaptiveOff = 0x97;
constexpr uint8_t BadCommandEcho = 0xFA;
// A command no MPSSE chip knows: its echo closes every reply.
constexpr uint8_t EndMarker = 0xAA;

constexpr uint32_t MaxBytesPerCommand = 65536;
constexpr uint32_t MaxTmsRun = 7;

// The TCK base clocks: the H-series chips (FT2232H, FT4232H, FT232H) run
// from 60 MHz with divide-by-5 off and from 12 MHz with it on; the older
// chips from 12 MHz only, and know neither command.
constexpr double FastBaseHz = 60e6;
constexpr double SlowBaseHz = 12e6;

// A clock the chip can make: TCK = base / ((1 + divisor) * 2).
struct TckChoice {
    uint16_t divisor = 0;
    bool divideBy5 = false;  // the 12 MHz base
    double hz = 0;
};

double tckHz(uint16_t divisor, bool divideBy5);

// The highest TCK at or below hz (hz > 0); the slowest the chip can make when
// hz is below it. highSpeed: an H-series chip (else only the 12 MHz base).
TckChoice chooseTck(double hz, bool highSpeed);

// What one bit, byte or TMS run of the reply fills.
struct ReplyPiece {
    enum class Kind : uint8_t { Bytes, TopBits, Marker };
    Kind kind;
    uint32_t count;  // Bytes: bytes of the reply; TopBits: bits (1 to 8); Marker: 2
    uint32_t *tdo;   // null for Marker
    uint64_t bit;    // where in tdo the first bit goes
};

// The commands of one USB write and the plan of the reply they ask for.
class CommandBatch {
public:
    // count TCK cycles with TMS bit first + i of tms on cycle i and TDI low.
    void clockTms(const uint32_t *tms, uint64_t first, uint64_t count);
    // The cycles for bits [first, first + count) of tdi with TMS low; when
    // endsScan, the last of them carries TMS high (one TMS command with its
    // TDI in bit 7). tdo (may be null): bit first + i receives the TDO read
    // on that cycle.
    void shift(const uint32_t *tdi, uint64_t first, uint64_t count, bool endsScan, uint32_t *tdo);
    // Commands that answer nothing (set-up, pins, clock).
    void add(std::initializer_list<uint8_t> bytes);
    // Closes the batch: the end marker, then send-immediate so that the chip
    // does not hold the reply back for its latency timer.
    void close();

    // The size shift() adds for count cycles, for planning writes.
    static std::size_t shiftSize(uint64_t count);

    const std::vector<uint8_t> &bytes() const { return bytes_; }
    std::size_t replySize() const { return replySize_; }
    uint64_t cycles() const { return cycles_; }
    bool empty() const { return bytes_.empty(); }
    void clear();

    // Places a reply (modem-status bytes removed) into the TDO buffers. False
    // with a description of the first difference when the reply is not what
    // the commands ask for: another size, or the end marker's echo missing
    // from its place. Nothing is placed then.
    bool placeReply(const uint8_t *reply, std::size_t size, std::string *mismatch) const;

private:
    void expect(ReplyPiece::Kind kind, uint32_t count, uint32_t *tdo, uint64_t bit);

    std::vector<uint8_t> bytes_;
    std::vector<ReplyPiece> plan_;
    std::size_t replySize_ = 0;
    uint64_t cycles_ = 0;
};

// Byte n of a bit string starting at bit start: bits start + 8n .. + 8n + 7
// (which must all exist), the first in bit 0.
uint8_t byteAt(const uint32_t *bits, uint64_t start);
// Writes the 8 bits of byte at bit start of bits.
void putByte(uint32_t *bits, uint64_t start, uint8_t byte);

}  // namespace morlo::ftdi
