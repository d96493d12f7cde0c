// The remote_bitbang protocol's side of a served board (a ServedProtocol,
// server_loop.h): what a client's bytes do to a simulated board (its chain
// behind the controller's path, board_session.h) and the replies they ask for
// (bitbang_protocol.h). Pin bytes move the chain on each rising edge of TCK;
// 'R' answers TDO as the controller captures it (path faults and extra bits
// included; the protocol carries no clock, so the board's own clock stays);
// TRST asserted resets the chain to Test-Logic-Reset and holds it there;
// SRST and the blink bytes are logged. 'Q' ends the client; a byte outside the protocol ends it with a
// message naming the byte and its offset. Each client finds the chain as
// after power-up, whatever the client before it left in it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "remote/board_session.h"
#include "remote/server_loop.h"
#include "sim/board.h"
#include "sim/tap_chain.h"

namespace morlo::remote {

class BitbangSession final : public ServedProtocol {
public:
    explicit BitbangSession(const sim::BoardDescription &board);

    void begin(ClientAccount *account, SessionLog *log) override;
    Taken take(const uint8_t *bytes, std::size_t size, std::vector<uint8_t> *replies, std::size_t *used) override;

    const sim::TapChain &chain() const { return board_.wire().chain(); }

private:
    std::size_t shiftRun(const uint8_t *bytes, std::size_t size, std::vector<uint8_t> *replies);
    void setPins(uint8_t byte);
    void setResets(uint8_t byte);

    BoardSession board_;
    ClientAccount *account_ = nullptr;
    SessionLog *log_ = nullptr;

    bool tck_ = false, tms_ = false, tdi_ = false;
    bool trst_ = false, srst_ = false;
    bool latched_ = false;  // TDO after the last falling edge of TCK

    std::vector<uint32_t> runTms_, runTdi_, runTdo_, runSampled_;  // a fast run's bits in, out, and which are sampled
};

}  // namespace morlo::remote
