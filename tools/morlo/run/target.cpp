#include "tools/morlo/run/target.h"

#include <cerrno>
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
    std::size_t colon = std::string::npos;
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string::npos || (close + 1 < rest.size() && rest[close + 1] != ':'))
            return *error = usage, false;
        *host = rest.substr(1, close - 1);
        if (close + 1 < rest.size()) colon = close + 1;
    } else {
        colon = rest.rfind(':');
        if (colon != std::string::npos && rest.find(':') != colon) return *error = usage, false;
        *host = rest.substr(0, colon);
    }
    if (host->empty()) return *error = usage, false;
    if (colon == std::string::npos) {
        if (defaultPort == 0) return *error = usage, false;
        *port = defaultPort;
        return true;
    }
    const std::string digits = rest.substr(colon + 1);
    char *end = nullptr;
    errno = 0;
    const long value = digits.empty() ? -1 : std::strtol(digits.c_str(), &end, 10);
    if (digits.empty() || *end != '\0' || errno != 0 || value < 1 || value > 65535)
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
    const int32_t code = scheme->open(url, options, &wire_);
    if (wire_) controller_ = std::make_unique<sim::ScanController>(wire_->wire());
    return code;
}

std::string Target::describe() const { return wire_ ? wire_->describe() : "the simulated board of the board file"; }

}  // namespace morlo::tool
