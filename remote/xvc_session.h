// The XVC protocol's side of a served board (a ServedProtocol,
// server_loop.h): the commands of xvc_protocol.h on a simulated board as a
// client finds it (board_session.h), fresh from power-up.
//
// getinfo: offers XvcServedVectorBytes. settck: sets the board's TCK to the
// period asked, held within the board controller's clock range, and answers
// the period then in force (a board whose clock cannot be set answers the
// period it runs at); the board runs at exactly the period answered. shift:
// clocks the board's wire with the vectors, so a clock above the board's
// limit gives late and flipped bits and the board file's path faults and
// extra bits reach the client. A command split across reads waits for its
// rest; a shift longer than the vector size offered, or bytes that are no
// command, end the client with a message naming them and their offset, and
// nothing is answered to them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "remote/board_session.h"
#include "remote/server_loop.h"
#include "sim/board.h"

namespace morlo::remote {

class XvcSession final : public ServedProtocol {
public:
    explicit XvcSession(const sim::BoardDescription &board) : board_(board) {}

    void begin(ClientAccount *account, SessionLog *log) override;
    Taken take(const uint8_t *bytes, std::size_t size, std::vector<uint8_t> *replies, std::size_t *used) override;

    const BoardSession &board() const { return board_; }

private:
    std::size_t wanted(const uint8_t *bytes, std::size_t size) const;
    void answer(const uint8_t *command, std::size_t size, std::vector<uint8_t> *replies);
    void shift(const uint8_t *vectors, uint32_t bits, std::vector<uint8_t> *replies);
    uint32_t setPeriod(uint32_t asked);
    Taken refuse(const uint8_t *bytes, std::size_t size);

    BoardSession board_;
    ClientAccount *account_ = nullptr;
    SessionLog *log_ = nullptr;
    uint32_t periodNs_ = 0;
    uint64_t answered_ = 0;      // bytes of whole commands taken from this client
    std::vector<uint8_t> held_;  // the start of a command whose rest has not come
    std::vector<uint32_t> tms_, tdi_, tdo_;
};

}  // namespace morlo::remote
