// A simulated board as one client of a server finds it: fresh from power-up,
// its chain behind the controller's own path (path faults, extra bits, the
// late and flipped bits of a clock above the board's limit), and its clock
// at the board's starting setting. Both servers serve a board this way, so
// the board file's faults reach every client whatever the protocol.
#pragma once

#include <memory>

#include "sim/board.h"
#include "sim/board_wire.h"
#include "sim/clock_model.h"

namespace morlo::remote {

class BoardSession {
public:
    explicit BoardSession(const sim::BoardDescription &board);
    BoardSession(const BoardSession &) = delete;
    BoardSession &operator=(const BoardSession &) = delete;

    // The board as at power-up: a new client starts from it.
    void powerUp();

    sim::BoardWire &wire() { return *wire_; }
    const sim::BoardWire &wire() const { return *wire_; }
    sim::ClockModel &clock() { return clock_; }
    const sim::BoardDescription &description() const { return board_; }

    // The clocks the board's controller can run, in Hz; false when its clock
    // cannot be set (a controller that cannot program it, or a kind without
    // a clock range).
    bool clockRange(double *floorHz, double *ceilingHz) const;

private:
    sim::BoardDescription board_;
    sim::ClockModel clock_;
    std::unique_ptr<sim::BoardWire> wire_;
};

}  // namespace morlo::remote
