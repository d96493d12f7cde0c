#include "tools/morlo/run/target_schemes.h"

#include "remote/bitbang_client.h"
#include "tools/morlo/run/target.h"

namespace morlo::tool {
namespace {

// ---- rbb:// : a remote_bitbang server ----

class BitbangWire final : public OutsideWire {
public:
    sim::ScanWire &wire() override { return client_; }
    std::string describe() const override { return std::string(RemoteScheme) + client_.endpoint(); }
    std::string failure() const override { return client_.failure(); }
    remote::BitbangClient &client() { return client_; }

private:
    remote::BitbangClient client_;
};

bool checkBitbang(const std::string &url, std::string *error) {
    std::string host;
    uint16_t port = 0;
    return parseRemoteTarget(url, &host, &port, error);
}

int32_t openBitbang(const std::string &url, const WireOptions &options, std::unique_ptr<OutsideWire> *wire) {
    std::string host, error;
    uint16_t port = 0;
    if (!parseRemoteTarget(url, &host, &port, &error)) return remote::RemoteConnectFailed;
    auto bitbang = std::make_unique<BitbangWire>();
    remote::ClientOptions client;
    client.connectTimeoutMs = static_cast<int>(options.connectTimeout * 1000);
    client.progressTimeoutMs = static_cast<int>(options.progressTimeout * 1000);
    const int32_t code = bitbang->client().connect(host, port, client);
    *wire = std::move(bitbang);
    return code;
}

}  // namespace

const std::vector<TargetScheme> &targetSchemes() {
    static const std::vector<TargetScheme> schemes = {
        {RemoteScheme, "rbb://HOST:PORT", "a remote_bitbang server", checkBitbang, openBitbang},
    };
    return schemes;
}

const TargetScheme *schemeOf(const std::string &url) {
    for (const TargetScheme &scheme : targetSchemes()) {
        const std::string prefix = scheme.prefix;
        if (url.compare(0, prefix.size(), prefix) == 0) return &scheme;
    }
    return nullptr;
}

bool checkTarget(const std::string &url, std::string *error) {
    if (const TargetScheme *scheme = schemeOf(url)) return scheme->check(url, error);
    std::string forms;
    for (const TargetScheme &scheme : targetSchemes())
        forms += (forms.empty() ? "" : " or ") + std::string(scheme.form) + " (" + scheme.help + ")";
    *error = "--target '" + url + "': expected " + forms;
    return false;
}

}  // namespace morlo::tool
