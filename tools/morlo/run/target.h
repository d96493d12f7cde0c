// Where a run's scan controller drives its JTAG chain: the simulated board of
// the board file (the default), or an outside target named by --target, whose
// scheme (target_schemes.h) says which wire reaches it: rbb://HOST:PORT, a
// remote_bitbang server, or xvc://HOST[:PORT], an XVC server. With an outside target the board file gives only its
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
#include "sim/scan_controller.h"
#include "tools/morlo/run/target_schemes.h"

namespace morlo::tool {

constexpr const char *RemoteScheme = "rbb://";
constexpr const char *XvcScheme = "xvc://";

// Reads "SCHEME HOST:PORT" (HOST a name, an IPv4 address or [IPv6]; the
// port may be left out when defaultPort is not 0); false with a message
// naming what is wrong.
bool parseHostPort(const std::string &text, const char *scheme, uint16_t defaultPort, std::string *host, uint16_t *port,
                   std::string *error);

class Target {
public:
    // url empty: the board file's simulated board; otherwise an outside target
    // to connect to. 0, or the wire's failure code (failure() says more).
    int32_t open(const std::string &url, const host::BoardFile &board, const WireOptions &options);

    sim::ScanController &controller() { return *controller_; }
    bool remote() const { return wire_ != nullptr; }
    // Whether the clock the controller programs reaches the chain: the
    // simulated board models it, an outside wire must have a clock of its own.
    bool carriesClock() const { return wire_ == nullptr || wire_->wire().hasClock(); }
    // "rbb://127.0.0.1:5555", or "the simulated board of the board file".
    std::string describe() const;
    // What broke the connection to an outside target, empty while it is sound.
    std::string failure() const { return wire_ ? wire_->failure() : std::string(); }
    // The TCK the wire sets for a programmed clock of hz; 0 for a wire
    // without a clock of its own.
    double clockFor(double hz) const { return wire_ ? wire_->clockFor(hz) : 0; }
    // After the run: ends it on an outside wire, which fails (failure() says
    // why) when the target sent what was not asked for.
    int32_t finish() { return wire_ ? wire_->finish() : 0; }
    // The run's watch, which an outside wire looks at while it waits: its
    // deadline (--deadline) and interrupted, and the TCK cycles moved.
    sim::WireWatch &watch() { return watch_; }

private:
    sim::WireWatch watch_;
    std::unique_ptr<OutsideWire> wire_;
    std::unique_ptr<sim::ScanController> controller_;
};

}  // namespace morlo::tool
