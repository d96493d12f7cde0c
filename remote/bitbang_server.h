// The remote_bitbang server: serves the JTAG chain of a simulated board, one
// TCK at a time, to one client at a time over TCP. Clients that come while
// one is served wait in the listen backlog and are served after it leaves.
//
//   morlo::remote::BitbangServer server(board.devices);
//   if (!server.listen({"127.0.0.1", 0}, &error)) ...;   // port 0: a free one
//   server.port();                                         // the port it listens on
//   server.serve(stop, log);                               // until stop is set
//
// What a client sends decides everything (bitbang_protocol.h): pin bytes move
// the chain on each rising edge of TCK; 'R' answers TDO; TRST asserted resets
// the chain to Test-Logic-Reset and holds it there; SRST and the blink bytes
// are logged. 'Q' or the end of the stream ends the client; a byte outside the
// protocol ends it with a message naming the byte and its offset. Memory stays
// bounded whatever a client does: the server stops reading while more than
// MaxPendingReplies of its replies are unsent, and a client that leaves its
// replies unread for the stall timeout is dropped.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "remote/socket.h"
#include "sim/board.h"
#include "sim/tap_chain.h"

namespace morlo::remote {

constexpr std::size_t MaxPendingReplies = 1 << 20;

struct ServerOptions {
    std::string address = "127.0.0.1";  // loopback unless told otherwise
    uint16_t port = 0;
    bool once = false;           // serve one client, then end
    int stallTimeoutMs = 60000;  // unread replies blocking this long drop the client
};

// How one client's session ended.
struct ClientAccount {
    std::string peer;
    uint64_t bytesRead = 0;
    uint64_t repliesSent = 0;
    uint64_t tckCycles = 0;
    std::size_t mostPending = 0;  // the most reply bytes the server held unsent
    std::string ending;           // why it ended, in words
    bool protocolError = false;
};

class BitbangServer {
public:
    using Log = std::function<void(const std::string &)>;
    using ClientEnded = std::function<void(const ClientAccount &)>;

    explicit BitbangServer(const std::vector<sim::DeviceDescription> &devices);

    bool listen(const ServerOptions &options, std::string *error);
    uint16_t port() const { return port_; }

    // Serves clients one after another until stop is set (looked at every
    // 100 ms) or, with once, until the first client has left. log receives
    // one line for each client that comes and goes and for each event worth
    // telling; ended (may be empty) the account of each client that left.
    // False with a message in *error when the listener fails.
    bool serve(const std::atomic<bool> &stop, const Log &log, const ClientEnded &ended, std::string *error);

    const sim::TapChain &chain() const { return chain_; }

private:
    class Session;

    sim::TapChain chain_;
    ServerOptions options_;
    Socket listener_;
    uint16_t port_ = 0;
};

}  // namespace morlo::remote
