// The wire under the scan controller: what carries its TCK cycles, with TMS
// and TDI, to a JTAG chain and brings TDO back. The controller (scan_engine.h)
// decides the TMS routes; a wire only clocks them. Two wires exist: the
// in-process simulated board (board_wire.h), word-wide, and a remote_bitbang
// server over TCP (remote/bitbang_client.h), one TCK at a time. A wire with a
// clock of its own (a USB probe's divisor, a server that takes a TCK period)
// says so and sets it; the controller forwards every programmed clock to it.
//
// Bit i of a bit string is bit (i mod 32) of word i / 32. Every call returns 0
// or the wire's own failure code; after a failure the wire's state is unknown.
#pragma once

#include <cstdint>

namespace morlo::sim {

class ScanWire {
public:
    virtual ~ScanWire() = default;

    // count TCK cycles with TDI 0 and TMS bit i of tms on cycle i; TDO is not kept.
    virtual int32_t clockTms(const uint32_t *tms, uint32_t count) = 0;

    // count TCK cycles (count >= 1) from Shift-DR or Shift-IR: TMS 0 on all
    // but the last and 1 on the last (the TAP ends in Exit1), TDI bit i of tdi
    // on cycle i. tdo (may be null) receives bit i: the TDO before cycle i's
    // rising edge, the bit that left the chain on cycle i. tdi and tdo must
    // not overlap.
    virtual int32_t shift(const uint32_t *tdi, uint64_t count, uint32_t *tdo) = 0;

    // Whether the wire's pace can be set. The default: it cannot (the board
    // wire follows the board's own clock model; remote_bitbang carries no clock).
    virtual bool hasClock() const { return false; }

    // Sets the fastest clock the wire can run at or below hz (hz > 0) and
    // answers in *setHz the clock now in force. Called only when hasClock().
    virtual int32_t setClock(double hz, double *setHz) {
        (void)hz;
        *setHz = 0;
        return 0;
    }
};

}  // namespace morlo::sim
