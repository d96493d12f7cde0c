// The remote_bitbang protocol: one byte per change of the JTAG pins, sent by
// the client to the server over a TCP stream.
//
//   '0'..'7'  set TCK, TMS and TDI: the byte is '0' + TCK * 4 + TMS * 2 + TDI;
//             TMS and TDI are taken by the chain on the rising edge of TCK
//   'R'       the server answers one byte, '0' or '1': TDO as it is after the
//             last falling edge of TCK
//   'r' 's' 't' 'u'  set TRST and SRST: 'r' + TRST * 2 + SRST (1 asserts)
//   'B' 'b'   blink an activity light on and off
//   'Q'       the client leaves (some servers only end on the end of the stream)
//
// One TCK cycle is TCK low with TMS and TDI, then TCK high with the same
// values; with TDO sampled the 'R' goes between the two: three bytes a cycle.
#pragma once

#include <cstdint>
#include <string>

namespace morlo::remote {

constexpr uint8_t ReadTdo = 'R';
constexpr uint8_t Quit = 'Q';
constexpr uint8_t BlinkOn = 'B';
constexpr uint8_t BlinkOff = 'b';
constexpr uint8_t ResetFirst = 'r';  // 'r' to 'u'
constexpr uint8_t ReplyLow = '0';
constexpr uint8_t ReplyHigh = '1';

// The byte that sets the three pins.
constexpr uint8_t pinByte(bool tck, bool tms, bool tdi) {
    return static_cast<uint8_t>('0' + (tck ? 4 : 0) + (tms ? 2 : 0) + (tdi ? 1 : 0));
}

inline bool isPinByte(uint8_t byte) { return byte >= '0' && byte <= '7'; }
inline bool isResetByte(uint8_t byte) { return byte >= 'r' && byte <= 'u'; }
inline bool pinTck(uint8_t byte) { return ((byte - '0') & 4) != 0; }
inline bool pinTms(uint8_t byte) { return ((byte - '0') & 2) != 0; }
inline bool pinTdi(uint8_t byte) { return ((byte - '0') & 1) != 0; }
inline bool resetTrst(uint8_t byte) { return ((byte - 'r') & 2) != 0; }
inline bool resetSrst(uint8_t byte) { return ((byte - 'r') & 1) != 0; }

// "0x41 'A'" for a byte in a message, or "0x0A" when it is not printable.
std::string describeByte(uint8_t byte);

}  // namespace morlo::remote
