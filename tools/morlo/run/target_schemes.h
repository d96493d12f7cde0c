// The kinds of outside target that --target accepts, one row each: the
// prefix of its URL, its form and help, and the functions that check a URL and
// open its wire. A new kind (another protocol, a USB probe) is one row of
// targetSchemes() in target_schemes.cpp and a class for its wire there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/scan_wire.h"
#include "sim/wire_watch.h"

namespace morlo::tool {

// What the command line says about waiting on an outside wire.
struct WireOptions {
    double connectTimeout = 5;    // seconds
    double progressTimeout = 30;  // seconds without a byte moved
    double deadline = 0;          // seconds for the whole run (0: no limit)
    // The run's watch (Target fills it in): the deadline, interrupts, the cycles moved.
    sim::WireWatch *watch = nullptr;
};

// A wire to an outside target, as the run sees it.
class OutsideWire {
public:
    virtual ~OutsideWire() = default;
    virtual sim::ScanWire &wire() = 0;
    // "rbb://127.0.0.1:5555".
    virtual std::string describe() const = 0;
    // What broke the wire, empty while it is sound.
    virtual std::string failure() const = 0;
    // The clock the wire sets for a programmed clock of hz; 0 for a wire
    // without a clock of its own.
    virtual double clockFor(double hz) const {
        (void)hz;
        return 0;
    }
    // Ends the run on the wire, checking that nothing came unasked; 0 or
    // the wire's failure code.
    virtual int32_t finish() { return 0; }
};

struct TargetScheme {
    const char *prefix;  // "rbb://"
    const char *form;    // "rbb://HOST:PORT"
    const char *help;    // "a remote_bitbang server"
    // false with a message naming what is wrong with url.
    bool (*check)(const std::string &url, std::string *error);
    // Connects; 0 or the wire's failure code (the wire's failure() says more).
    int32_t (*open)(const std::string &url, const WireOptions &options, std::unique_ptr<OutsideWire> *wire);
};

const std::vector<TargetScheme> &targetSchemes();

// The scheme a URL's prefix names, or null.
const TargetScheme *schemeOf(const std::string &url);

// Checks a --target URL against the scheme its prefix names; false with a
// message naming what is wrong, or the schemes there are.
bool checkTarget(const std::string &url, std::string *error);

}  // namespace morlo::tool
