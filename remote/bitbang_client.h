// The remote_bitbang client: a ScanWire (sim/scan_wire.h) that clocks a JTAG
// chain behind a remote_bitbang server over TCP, so that the scan controller
// (sim/scan_controller.h) drives it like the in-process board.
//
//   morlo::remote::BitbangClient client;
//   if (int32_t code = client.connect("127.0.0.1", 5555, {}))
//       fail(code, client.failure());         // "127.0.0.1:5555: connection refused"
//   morlo::sim::ScanController controller(client);   // the controller over this wire
//   params.adapter = controller.adapter();    // ... and the library runs on it
//
// Requests go out in large writes while the replies are read as they come
// (one poll or select for both), with at most repliesInFlight 'R' bytes
// unanswered, so that no server is flooded with unread replies. No byte moved
// for progressTimeoutMs ends the request, and so does the run's watch (when
// given) once it is interrupted or its deadline passed; the watch counts the
// TCK cycles sent. A byte the server sends unasked, during a request or
// between them, fails the wire: every reply after it would be out of step.
// Every failure answers one of the
// codes below and leaves a text in failure() that names host:port, what
// happened and after how many bytes; the client stays failed from then on
// (the stream is out of step) and every later call answers the same code.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "remote/socket.h"
#include "sim/scan_wire.h"
#include "sim/wire_watch.h"

namespace morlo::remote {

// The client's result codes (the tool's own range, apart from the simulated board's and the integrators'
// simulated-board library's).
constexpr int32_t RemoteConnectFailed = -9300;     // refused, no answer in time, or no such host
constexpr int32_t RemoteConnectionLost = -9301;    // the server ended or reset the connection
constexpr int32_t RemoteBadReply = -9302;          // a reply byte other than '0' or '1'
constexpr int32_t RemoteTimedOut = -9303;          // no byte moved within the progress timeout
constexpr int32_t RemoteSocketFailed = -9304;      // any other failure of the socket
constexpr int32_t RemoteInterrupted = -9305;       // the run was interrupted (the watch's interrupted)
constexpr int32_t RemoteDeadlinePassed = -9306;    // the run's deadline passed (the watch's deadline)
constexpr int32_t RemoteUnrequestedReply = -9307;  // bytes came that no request asked for

// The meaning of one of the codes above, or a null pointer for any other code.
const char *remoteResultMeaning(int32_t code);

struct ClientOptions {
    int connectTimeoutMs = 5000;
    // Generous: a simulator may take milliseconds per TCK while its target idles.
    int progressTimeoutMs = 30000;
    uint32_t repliesInFlight = 65536;
    // The run's watch (may be null); it must outlive the client.
    sim::WireWatch *watch = nullptr;
};

class BitbangClient final : public sim::ScanWire {
public:
    BitbangClient() = default;
    // Says 'Q' to the server (when the connection is sound) and closes it.
    ~BitbangClient() override;
    BitbangClient(const BitbangClient &) = delete;
    BitbangClient &operator=(const BitbangClient &) = delete;

    // Connects to host:port; 0 or RemoteConnectFailed (failure() says why).
    int32_t connect(const std::string &host, uint16_t port, const ClientOptions &options = {});

    int32_t clockTms(const uint32_t *tms, uint32_t count) override;
    int32_t shift(const uint32_t *tdi, uint64_t count, uint32_t *tdo) override;
    // Sets TRST and SRST (true asserts them).
    int32_t setResets(bool trst, bool srst);
    // Ends a run: says 'Q', ends this side's stream and waits a little for
    // the server to close, so that bytes it sent after the last reply asked
    // for are seen (RemoteUnrequestedReply). 0 when none came; the
    // connection is closed either way.
    int32_t finish();

    // "host:port", and the text of the failure that ended the connection.
    const std::string &endpoint() const { return endpoint_; }
    const std::string &failure() const { return failure_; }
    uint64_t bytesSent() const { return bytesSent_; }
    uint64_t repliesReceived() const { return repliesReceived_; }

private:
    template <typename LowByte>
    int32_t transfer(uint64_t count, bool sampled, LowByte lowByte, uint32_t *tdo);
    int32_t pump(std::size_t size, std::size_t *sent, uint64_t awaited, uint64_t *answered, uint32_t *tdo);
    int32_t wait(bool wantRead, bool wantWrite, uint64_t awaited, bool *readable, bool *writable);
    void setLowWater(uint64_t awaited);
    int32_t watched();
    int32_t fail(int32_t code, const std::string &what);
    int32_t unrequested(std::size_t count);
    std::string busyNote() const;
    std::string progress() const;

    Socket socket_;
    ClientOptions options_;
    std::string endpoint_;
    std::string failure_;
    int32_t failed_ = 0;
    uint64_t bytesSent_ = 0;
    uint64_t repliesReceived_ = 0;
    std::vector<uint8_t> out_;                         // the batch being sent
    std::vector<uint8_t> in_;                          // replies as they come
    std::chrono::steady_clock::time_point lastMoved_;  // the last byte sent or received
    int lowWater_ = 1;                                 // the socket's receive low-water mark
    bool lowWaterWorks_ = true;                        // false where the system has none
};

}  // namespace morlo::remote
