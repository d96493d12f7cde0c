/*
 * Turns a target URL into the scan controller a run drives. An empty URL builds the controller
 * over the board file's simulated board; any other goes to the scheme row matching its prefix,
 * which makes the wire the controller then sits on. The wire is handed a pointer to the Target's
 * own watch, so the Target must stay in place while the wire is in use. Call open before
 * controller(), which dereferences whatever open left behind.
 */
#include "tools/morlo/run/target.h"

#include <chrono>
#include <cstdlib>

#include "remote/bitbang_client.h"

namespace morlo::tool {

bool parseHostPort(const std::string &text, const char *scheme, uint16_t defaultPort, std::string *host, uint16_t *port,
                   std::string *error) {
    const std::string prefix = scheme;
    const std::string form = prefix + (defaultPort != 0 ? "HOST[:PORT]" : "HOST:PORT");
    const std::string usage = "--target '" + text + "': expected " + form + ", for example " + prefix +
                              "127.0.0.1:" + std::to_string(defaultPort != 0 ? defaultPort : 5555);
    if (text.compare(0, prefix.size(), prefix) != 0) return *error = usage, false;
    const std::string rest = text.substr(prefix.size());
    // Index in rest of the colon before the port, npos when there is none. For "[::1]:5555" the
    // bracket closes at 4, so the host is "::1" and colon is 5.
    std::size_t colon = std::string::npos;
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string::npos || (close + 1 < rest.size() && rest[close + 1] != ':'))
            return *error = usage, false;
        *host = rest.substr(1, close - 1);
        if (close + 1 < rest.size()) colon = close + 1;
    } else {
        colon = rest.rfind(':');
        // A second colon outside brackets is refused, since "::1:5555" would not say where the
        // host ends.
        if (colon != std::string::npos && rest.find(':') != colon) return *error = usage, false;
        *host = rest.substr(0, colon);
    }
    if (host->empty()) return *error = usage, false;
    if (colon == std::string::npos) {
        if (defaultPort == 0) return *error = usage, false;
        *port = defaultPort;
        return true;
    }
    // Digits only: strtol alone would take a sign or leading spaces.
    const std::string digits = rest.substr(colon + 1);
    // Five digits at most keep strtol from overflowing; 65536 still gets through here and fails
    // the range check.
    const bool plain = !digits.empty() && digits.size() <= 5 &&
                       digits.find_first_not_of("0123456789") == std::string::npos;
    const long value = plain ? std::strtol(digits.c_str(), nullptr, 10) : -1;
    if (value < 1 || value > 65535)
        return *error = "--target '" + text + "': the port must be a number from 1 to 65535", false;
    *port = static_cast<uint16_t>(value);
    return true;
}

int32_t Target::open(const std::string &url, const host::BoardFile &board, const WireOptions &options) {
    if (url.empty()) {
        // The board file's target was checked when it was read, so the board builds.
        controller_ = std::make_unique<sim::ScanController>(board.target);
        return 0;
    }
    const TargetScheme *scheme = schemeOf(url);
    if (scheme == nullptr) return remote::RemoteConnectFailed;
    // The time limit starts before the connection is made, so connecting uses up part of it.
    if (options.deadline > 0)
        watch_.deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(options.deadline));
    WireOptions watched = options;
    watched.watch = &watch_;
    const int32_t code = scheme->open(url, watched, &wire_);
    // A scheme may hand back a wire along with a failure code; it is kept so that failure() can
    // tell what went wrong.
    if (wire_) controller_ = std::make_unique<sim::ScanController>(wire_->wire());
    return code;
}

std::string Target::describe() const { return wire_ ? wire_->describe() : "the simulated board of the board file"; }

}  // namespace morlo::tool
