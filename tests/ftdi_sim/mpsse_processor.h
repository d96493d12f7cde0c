// One MPSSE engine of a simulated FTDI chip: it executes the command bytes
// the host writes on the JTAG pins of ADBUS (TCK 0, TDI 1, TDO 2, TMS 3,
// GPIOL0-3 on 4 to 7) in front of a simulated board, and queues the reply
// bytes for the bulk IN endpoint.
//
// The rules it keeps, as the chips do:
// - Shift opcodes 0x10 to 0x3F: bit 0 write on the falling edge, bit 1 bit
//   mode (else byte mode), bit 2 read on the falling edge, bit 3 LSB first,
//   bit 4 write TDI, bit 5 read TDO. Byte lengths are count - 1 (low, high),
//   bit lengths count - 1 (1 to 8). TMS opcodes ((op & 0xDA) == 0x4A: 0x4A,
//   0x4B, 0x4E, 0x4F and with bit 5 the reads 0x6A to 0x6F) carry up to 7 TMS
//   bits, bit 7 of the data byte held on TDI for the whole run.
// - During a shift TMS keeps the level of the TMS pin (the last TMS bit or
//   the last 0x80 value); after a shift TDI keeps its last bit.
// - A read of n bits (n < 8), LSB first, answers one byte with the first bit
//   at bit 8 - n; MSB first, with the last bit at bit 0.
// - 0x80 / 0x82 set the value and direction of the low / high pins, 0x81 /
//   0x83 read them (inputs read their pull-up, TDO the chain). A pin that is
//   not an output does not drive the board: without TCK no cycle reaches it,
//   TDI and TMS read as 1 (their pull-ups).
// - 0x84 / 0x85 loopback on / off (reads see TDI), 0x86 divisor, 0x87 send
//   immediate, 0x8A / 0x8B divide-by-5 off / on, 0x8C / 0x8D three-phase on /
//   off, 0x8E / 0x8F clock bits / bytes with no data, 0x96 / 0x97 adaptive
//   on / off, 0x88 / 0x94 / 0x9C (wait for or clock until GPIOL1 high: the
//   pin reads its pull-up, so at once), 0x89 / 0x95 (GPIOL1 low: never, so
//   the engine holds every later command until the mode is reset), 0x9D
//   (clock until GPIOL1 low, at most the count), 0x9E (FT232H only: drive
//   only zero). Anything else is answered 0xFA and the command byte.
// - The clock: TCK = base / ((1 + divisor) * 2), base 60 MHz or, with
//   divide-by-5 (the power-up state), 12 MHz. Three-phase clocking takes three
//   half periods a cycle: base / ((1 + divisor) * 3). Adaptive clocking waits
//   for the board's RTCK, so the board is never clocked above its limit. The
//   rate in force is the board's clock: above its maximum working frequency
//   its captured bits come late and some wrong, as the simulated board says.
// - Buffers: the engine runs commands while fewer than ReplyBufferSize reply
//   bytes wait for the host (a command may finish past it); then it stops, and
//   takes command bytes only until CommandBufferSize wait, so a host that
//   writes without reading finds its write held, as on the chip.
// Edges are not modelled: both edge bits clock the chain alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "sim/board.h"
#include "sim/board_wire.h"
#include "sim/clock_model.h"

namespace morlo::ftdisim {

constexpr double BaseClockHz = 60e6;
constexpr double DividedBaseClockHz = 12e6;
constexpr uint8_t BadCommandReply = 0xFA;
constexpr std::size_t ReplyBufferSize = 4096;    // the chip's buffer toward the host
constexpr std::size_t CommandBufferSize = 4096;  // and from it

struct PinPort {
    uint8_t value = 0;
    uint8_t direction = 0;  // 1: output
};

class MpsseProcessor {
public:
    // driveZeroCommand: the chip knows 0x9E (FT232H).
    MpsseProcessor(const sim::BoardDescription &board, bool driveZeroCommand);

    // Takes bytes from the bulk OUT endpoint as far as there is room and runs
    // every complete command while the replies have room; an incomplete
    // command waits for the next write. Answers the bytes it took.
    std::size_t write(const uint8_t *bytes, std::size_t size);
    // Runs the commands that waited for room, after the host read replies.
    void resume() { execute(); }

    // Leaves and enters the MPSSE mode: commands not yet complete are dropped,
    // a held command is released. Pins, clock and chain keep their state.
    void resetMode() { pending_.clear(), holding_ = false; }
    // Drops a command not yet complete (a purge of the chip's OUT buffer).
    void dropPending() { pending_.clear(); }

    // The reply bytes not yet read, oldest first.
    std::deque<uint8_t> &replies() { return replies_; }
    // The levels of the low pins, as 0x81 reads them.
    uint8_t lowLevels() const;

    uint16_t divisor() const { return divisor_; }
    bool divideBy5() const { return divideBy5_; }
    bool threePhase() const { return threePhase_; }
    bool adaptive() const { return adaptive_; }
    bool loopback() const { return loopback_; }
    // The TCK the divisor and the clocking modes give, before adaptive clocking.
    double tckHz() const;
    // The clock the board runs at.
    const sim::ClockModel &clock() const { return clock_; }
    uint64_t cycles() const { return cycles_; }
    const PinPort &low() const { return low_; }
    const PinPort &high() const { return high_; }
    const sim::TapChain &chain() const { return wire_.chain(); }

private:
    // The bytes the command at the front of pending_ needs, or 0 when it is
    // an unknown command.
    std::size_t commandSize(std::size_t at) const;
    bool stopped() const { return holding_ || replies_.size() >= ReplyBufferSize; }
    void execute();
    void run(const uint8_t *command);
    void runShift(const uint8_t *command);
    void runTms(const uint8_t *command);
    // count cycles with the given TDI (null: the TDI pin) and TMS (null: the
    // TMS pin); returns the bits read at TDO in bits_.
    void cycle(const uint32_t *tdi, const uint32_t *tms, uint64_t count);
    void clockOnly(uint64_t count) { cycle(nullptr, nullptr, count); }
    void updateClock();
    bool pinDriven(uint8_t bit) const { return (low_.direction >> bit) & 1u; }
    bool pinLevel(uint8_t bit) const;

    sim::ClockModel clock_;
    sim::BoardWire wire_;
    bool driveZeroCommand_;
    std::vector<uint8_t> pending_;
    std::deque<uint8_t> replies_;
    PinPort low_, high_;
    uint16_t divisor_ = 0;
    bool divideBy5_ = true;
    bool threePhase_ = false;
    bool adaptive_ = false;
    bool loopback_ = false;
    bool holding_ = false;
    uint8_t readShift_ = 0;  // the read shift register: a bit-mode read answers it whole
    uint64_t cycles_ = 0;
    std::vector<uint32_t> tdi_, tms_, bits_;
};

}  // namespace morlo::ftdisim
