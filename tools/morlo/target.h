// Where a run's scan controller drives its JTAG chain: the simulated board of
// the board file (the default), or a remote_bitbang server named by
// --target rbb://HOST:PORT. With a remote target the board file gives only its
// [properties]; its [target] table is not used, and the run's notes say so.
//
//   tool::Target target;
//   if (int32_t code = target.open(line.target, board, options)) ...;  // target.failure()
//   params.adapter = target.controller().adapter();
//   ... after the run: target.failure() names what broke the wire, if anything
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/board_file.h"
#include "remote/bitbang_client.h"
#include "sim/scan_controller.h"

namespace morlo::tool {

constexpr const char *RemoteScheme = "rbb://";

// Reads "rbb://HOST:PORT" (HOST a name, an IPv4 address or [IPv6]); false
// with a message naming what is wrong.
bool parseRemoteTarget(const std::string &text, std::string *host, uint16_t *port, std::string *error);

class Target {
public:
    // url empty: the board file's simulated board; otherwise a remote target
    // to connect to. 0, or the client's failure code (failure() says more).
    int32_t open(const std::string &url, const host::BoardFile &board, const remote::ClientOptions &options);

    sim::ScanController &controller() { return *controller_; }
    bool remote() const { return client_ != nullptr; }
    // "rbb://127.0.0.1:5555", or "the simulated board of the board file".
    std::string describe() const;
    // What broke the connection to a remote target, empty while it is sound.
    std::string failure() const { return client_ ? client_->failure() : std::string(); }

private:
    std::unique_ptr<remote::BitbangClient> client_;
    std::unique_ptr<sim::ScanController> controller_;
};

}  // namespace morlo::tool
