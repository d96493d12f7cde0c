/*
 * Keeps a private copy of the board description and rebuilds the clock and wire from it at each
 * power-up, which invalidates references earlier taken from wire().
 */
#include "remote/board_session.h"

#include "base/clock_ranges.h"

namespace morlo::remote {

BoardSession::BoardSession(const sim::BoardDescription &board)
    : board_(board), clock_(board.startSetting, board.maxWorkingHz, board.measureFactor) {
    // Makes the first wire; wire() would dereference null without it.
    powerUp();
}

void BoardSession::powerUp() {
    clock_ = sim::ClockModel(board_.startSetting, board_.maxWorkingHz, board_.measureFactor);
    // The wire watches the clock model, which stays where it is.
    wire_ = std::make_unique<sim::BoardWire>(board_, clock_);
}

bool BoardSession::clockRange(double *floorHz, double *ceilingHz) const {
    ClockSetting floor = 0, ceiling = 0;
    // Returning here leaves both outputs unwritten.
    if (!board_.canProgram || !clockRangeOf(board_.controllerKind, &floor, &ceiling)) return false;
    *floorHz = sim::clockSettingHz(floor);
    *ceilingHz = sim::clockSettingHz(ceiling);
    return true;
}

}  // namespace morlo::remote
