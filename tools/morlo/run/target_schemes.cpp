/*
 * Holds the table of outside target schemes and the adapters that put each kind of client behind
 * OutsideWire. A URL is matched by prefix to a row; the row's check function only parses it, while
 * its open function parses it again, copies the wait options into the client's own form, connects
 * and hands the wrapped client to the caller. Check and open of a row share one parser, so a URL
 * that passes the check does not fail later on its form.
 */
#include "tools/morlo/run/target_schemes.h"

#include "ftdi/ftdi_result.h"
#include "ftdi/usb_probe.h"
#include "remote/bitbang_client.h"
#include "remote/xvc_client.h"
#include "remote/xvc_protocol.h"
#include "tools/morlo/run/target.h"

namespace morlo::tool {
namespace {

// ---- rbb:// : a remote_bitbang server ----

class BitbangWire final : public OutsideWire {
public:
    sim::ScanWire &wire() override { return client_; }
    std::string describe() const override { return std::string(RemoteScheme) + client_.endpoint(); }
    std::string failure() const override { return client_.failure(); }
    int32_t finish() override { return client_.finish(); }
    remote::BitbangClient &client() { return client_; }

private:
    remote::BitbangClient client_;
};

bool checkBitbang(const std::string &url, std::string *error) {
    std::string host;
    uint16_t port = 0;
    return parseHostPort(url, RemoteScheme, 0, &host, &port, error);
}

int32_t openBitbang(const std::string &url, const WireOptions &options, std::unique_ptr<OutsideWire> *wire) {
    std::string host, error;
    uint16_t port = 0;
    // The parser's message is dropped and only a code goes back, with no wire made; checkTarget is
    // the way to get the message.
    if (!parseHostPort(url, RemoteScheme, 0, &host, &port, &error)) return remote::RemoteConnectFailed;
    auto bitbang = std::make_unique<BitbangWire>();
    remote::ClientOptions client;
    // The options are in seconds and the client takes whole milliseconds: 2.5 becomes 2500, and
    // anything below a millisecond is cut off.
    client.connectTimeoutMs = static_cast<int>(options.connectTimeout * 1000);
    client.progressTimeoutMs = static_cast<int>(options.progressTimeout * 1000);
    client.watch = options.watch;
    // The code is kept while the wire is handed over whatever it says, because the client inside
    // holds the failure text that the caller asks for after a failed connect.
    const int32_t code = bitbang->client().connect(host, port, client);
    *wire = std::move(bitbang);
    return code;
}

// ---- ftdi:// : a USB probe with an FTDI chip's MPSSE engine ----

class FtdiOutsideWire final : public OutsideWire {
public:
    // Takes over the opened probe, which lives as long as this wrapper. finish() is not
    // overridden, so ending a run on this wire reports 0.
    explicit FtdiOutsideWire(std::unique_ptr<ftdi::FtdiWire> wire) : wire_(std::move(wire)) {}
    sim::ScanWire &wire() override { return *wire_; }
    std::string describe() const override { return wire_->probe(); }
    std::string failure() const override { return wire_->failure(); }
    double clockFor(double hz) const override { return wire_->clockFor(hz); }

private:
    std::unique_ptr<ftdi::FtdiWire> wire_;
};

// Parses the address only; no probe is opened, so a pass says nothing about whether the device is
// there.
bool checkFtdi(const std::string &url, std::string *error) {
    ftdi::ProbeAddress address;
    return ftdi::parseProbeAddress(url, &address, error);
}

int32_t openFtdi(const std::string &url, const WireOptions &options, std::unique_ptr<OutsideWire> *wire) {
    ftdi::ProbeAddress address;
    std::string error;
    if (!ftdi::parseProbeAddress(url, &address, &error)) return ftdi::FtdiNoDevice;
    ftdi::ProbeOptions probe;
    // The progress timeout and the watch are passed on; connectTimeout is not used for a probe.
    probe.progressTimeoutMs = static_cast<int>(options.progressTimeout * 1000);
    probe.watch = options.watch;
    std::unique_ptr<ftdi::FtdiWire> opened;
    const int32_t code = ftdi::openProbe(address, probe, &opened);
    *wire = std::make_unique<FtdiOutsideWire>(std::move(opened));
    return code;
}

// ---- xvc:// : an XVC server, whose TCK the clock setting sets ----

class XvcWire final : public OutsideWire {
public:
    sim::ScanWire &wire() override { return client_; }
    std::string describe() const override { return std::string(XvcScheme) + client_.endpoint(); }
    std::string failure() const override { return client_.failure(); }
    // Overrides the base class's 0, so callers see the clock the client reports for the programmed
    // one.
    double clockFor(double hz) const override { return client_.clockFor(hz); }
    remote::XvcClient &client() { return client_; }

private:
    remote::XvcClient client_;
};

bool checkXvc(const std::string &url, std::string *error) {
    std::string host;
    uint16_t port = 0;
    return parseHostPort(url, XvcScheme, remote::XvcDefaultPort, &host, &port, error);
}

int32_t openXvc(const std::string &url, const WireOptions &options, std::unique_ptr<OutsideWire> *wire) {
    std::string host, error;
    uint16_t port = 0;
    if (!parseHostPort(url, XvcScheme, remote::XvcDefaultPort, &host, &port, &error)) return remote::XvcConnectFailed;
    auto xvc = std::make_unique<XvcWire>();
    remote::XvcClientOptions client;
    client.connectTimeoutMs = static_cast<int>(options.connectTimeout * 1000);
    client.progressTimeoutMs = static_cast<int>(options.progressTimeout * 1000);
    client.watch = options.watch;
    // As with the bitbang wire, a failed connect still hands over the wire, so its failure text
    // can be read.
    const int32_t code = xvc->client().connect(host, port, client);
    *wire = std::move(xvc);
    return code;
}

}  // namespace

// Built on the first call and never changed afterwards, so the row pointers that schemeOf gives
// out stay valid. The order of the rows is the order in which prefixes are tried and forms are
// listed in the error message.
const std::vector<TargetScheme> &targetSchemes() {
    static const std::vector<TargetScheme> schemes = {
        {RemoteScheme, "rbb://HOST:PORT", "a remote_bitbang server", checkBitbang, openBitbang},
        {ftdi::FtdiScheme, "ftdi://[VID:PID][/INTERFACE][?serial=S&index=N&layout=VALUE,DIRECTION&adaptive=on]",
         "a USB probe with an FTDI MPSSE chip (default 0403:6010, interface A; Linux builds)", checkFtdi, openFtdi},
        {XvcScheme, "xvc://HOST[:PORT]", "an XVC server, port 2542 unless given; the clock search sets its TCK",
         checkXvc, openXvc},
    };
    return schemes;
}

const TargetScheme *schemeOf(const std::string &url) {
    for (const TargetScheme &scheme : targetSchemes()) {
        const std::string prefix = scheme.prefix;
        // A URL shorter than the prefix compares unequal, so an empty or cut-off URL falls through
        // to null. The match is case-sensitive.
        if (url.compare(0, prefix.size(), prefix) == 0) return &scheme;
    }
    return nullptr;
}

bool checkTarget(const std::string &url, std::string *error) {
    if (const TargetScheme *scheme = schemeOf(url)) return scheme->check(url, error);
    std::string forms;
    // Reached only when no prefix matches: joins the rows as "form (help)" with " or " between
    // them, so a new row shows up in the message by itself.
    for (const TargetScheme &scheme : targetSchemes())
        forms += (forms.empty() ? "" : " or ") + std::string(scheme.form) + " (" + scheme.help + ")";
    *error = "--target '" + url + "': expected " + forms;
    return false;
}

}  // namespace morlo::tool
