// The XVC client: a ScanWire (sim/scan_wire.h) that clocks a JTAG chain
// behind an XVC server over TCP (xvc_protocol.h), so that the scan controller
// drives it like the in-process board, with a clock of its own.
//
//   morlo::remote::XvcClient client;
//   if (int32_t code = client.connect("127.0.0.1", 2542, {}))
//       fail(code, client.failure());   // "127.0.0.1:2542: connection refused"
//   morlo::sim::ScanController controller(client);   // the controller over this wire
//
// connect asks getinfo: and splits every run into shifts of the vector size
// the server offers (at most MaxXvcVectorBytes of TMS and TDI each), and
// before each rise of TMS, which servers that drive an MPSSE probe need. Shifts
// go out ahead of their replies only as far as the server shows it copes:
// one at first, one more each time a reply comes whole, up to
// MaxShiftsInFlight. setClock asks settck: for the period of the fastest
// clock at or below the request; the period answered is the clock in force.
// No byte moved for progressTimeoutMs ends a request, and so does the
// watch's interruption or deadline. Every failure answers one of the codes
// below and leaves a text in failure() naming host:port, what happened and
// after how many bytes; the client stays failed from then on (the stream is
// out of step) and every later call answers the same code.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "remote/socket.h"
#include "sim/scan_wire.h"
#include "sim/wire_watch.h"

namespace morlo::remote {

// The client's result codes (the tool's own range, apart from the
// remote_bitbang client's -9300 to -9304).
constexpr int32_t XvcConnectFailed = -9320;   // refused, no answer in time, or no such host
constexpr int32_t XvcConnectionLost = -9321;  // the server ended or reset the connection
constexpr int32_t XvcBadAnswer = -9322;       // a getinfo: answer that is malformed or offers below 2 bytes,
                                              // or a settck: answer of period 0
constexpr int32_t XvcTimedOut = -9323;        // no byte moved within the progress timeout
constexpr int32_t XvcSocketFailed = -9324;    // any other failure of the socket
constexpr int32_t XvcInterrupted = -9325;     // the run was interrupted while waiting for the server
constexpr int32_t XvcDeadlinePassed = -9326;  // the run's deadline passed while waiting for the server

// The meaning of one of the codes above, or a null pointer for any other code.
const char *xvcResultMeaning(int32_t code);

// The most bytes of TMS and TDI each that one shift carries, whatever a
// server offers: a bound on the client's memory.
constexpr uint32_t MaxXvcVectorBytes = 1 << 16;
constexpr uint32_t MaxShiftsInFlight = 64;

struct XvcClientOptions {
    int connectTimeoutMs = 5000;
    // Generous: a server in front of a slow probe may take long per shift.
    int progressTimeoutMs = 30000;
    sim::WireWatch *watch = nullptr;  // may be null
};

class XvcClient final : public sim::ScanWire {
public:
    XvcClient() = default;
    XvcClient(const XvcClient &) = delete;
    XvcClient &operator=(const XvcClient &) = delete;

    // Connects to host:port and asks getinfo:; 0, XvcConnectFailed or the
    // code of what went wrong with the answer (failure() says why).
    int32_t connect(const std::string &host, uint16_t port, const XvcClientOptions &options = {});

    int32_t clockTms(const uint32_t *tms, uint32_t count) override;
    int32_t shift(const uint32_t *tdi, uint64_t count, uint32_t *tdo) override;
    bool hasClock() const override { return true; }
    int32_t setClock(double hz, double *setHz) override;

    // "host:port", and the text of the failure that ended the connection.
    const std::string &endpoint() const { return endpoint_; }
    const std::string &failure() const { return failure_; }
    // The vector bytes the server offered, and the bytes of TMS and TDI each
    // that one shift carries.
    uint32_t offeredVectorBytes() const { return offered_; }
    uint32_t shiftBytes() const { return shiftBytes_; }
    // The period the server answered to the last settck: (0 before one).
    uint32_t periodNs() const { return periodNs_; }
    // The clock the server set when it was asked for hz, or 0 when it was not.
    double clockFor(double hz) const;
    uint64_t bytesSent() const { return bytesSent_; }
    uint64_t bytesReceived() const { return bytesReceived_; }

private:
    struct InFlight {
        uint64_t firstBit;
        uint64_t bits;
        std::size_t commandBytes;
    };
    int32_t transfer(const uint32_t *tms, bool exitOnLast, const uint32_t *tdi, uint64_t count, uint32_t *tdo);
    int32_t exchange(const uint8_t *request, std::size_t size, uint8_t *answer, std::size_t answerSize, bool line,
                     std::size_t *answered, const char *what);
    int32_t pump(uint32_t *tdo);
    int32_t wait(bool wantWrite, const std::function<std::string()> &waiting, bool *readable, bool *writable);
    int32_t fail(int32_t code, const std::string &what);
    std::string progress() const;

    Socket socket_;
    XvcClientOptions options_;
    std::string endpoint_;
    std::string failure_;
    int32_t failed_ = 0;
    uint32_t offered_ = 0;
    uint32_t shiftBytes_ = 0;
    uint32_t periodNs_ = 0;
    std::map<uint32_t, uint32_t> periodsSet_;  // the period asked: the one answered
    uint32_t window_ = 1;  // shifts the server has shown it copes with in flight
    uint64_t bytesSent_ = 0;
    uint64_t bytesReceived_ = 0;

    std::vector<uint8_t> out_;  // commands not yet sent
    std::size_t sent_ = 0;
    std::deque<InFlight> inFlight_;
    std::size_t bytesInFlight_ = 0;
    std::vector<uint8_t> reply_;  // the reply being received
    std::size_t replyHave_ = 0;
    std::vector<uint8_t> in_;
};

}  // namespace morlo::remote
