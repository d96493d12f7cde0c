// The remote_bitbang protocol driven one byte at a time on a chain of its
// own, by the protocol's rules: TMS and TDI taken on the rising edge of TCK
// (not while TRST is asserted), TDO latched on the falling edge, 'R'
// answering the latch, TRST asserted resetting the chain. It is the oracle
// for the server, which takes runs of shift cycles word-wide. The chain
// lives on between calls as the server's does between clients; each call is
// one client, starting with TCK low, TRST released and TDO latched afresh.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "remote/bitbang_protocol.h"
#include "sim/tap_chain.h"

namespace morlo::test {

class ByteByByteChain {
public:
    explicit ByteByByteChain(const std::vector<sim::DeviceDescription> &devices) : chain_(devices) {}

    // The replies to the bytes of one client, up to the first byte that ends
    // it ('Q' or a byte outside the protocol); *used, when given, is the
    // number of bytes taken, that one included.
    std::string replies(std::string_view bytes, std::size_t *used = nullptr) {
        std::string out;
        bool tck = false, trst = false, latched = chain_.tdo();
        std::size_t taken = 0;
        for (const char c : bytes) {
            const auto byte = static_cast<std::uint8_t>(c);
            ++taken;
            if (remote::isPinByte(byte)) {
                if (remote::pinTck(byte) && !tck && !trst) chain_.clock(remote::pinTms(byte), remote::pinTdi(byte));
                if (!remote::pinTck(byte) && tck) latched = chain_.tdo();
                tck = remote::pinTck(byte);
            } else if (byte == remote::ReadTdo) {
                out += static_cast<char>(latched ? remote::ReplyHigh : remote::ReplyLow);
            } else if (remote::isResetByte(byte)) {
                if (remote::resetTrst(byte) && !trst) chain_.reset();
                trst = remote::resetTrst(byte);
                if (!tck) latched = chain_.tdo();
            } else if (byte != remote::BlinkOn && byte != remote::BlinkOff) {
                break;
            }
        }
        if (used != nullptr) *used = taken;
        return out;
    }

private:
    sim::TapChain chain_;
};

}  // namespace morlo::test
