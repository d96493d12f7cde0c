// Which FTDI probe a run drives, and how its pins are laid out, from the
// tool's target text:
//
//   ftdi://[VID:PID][/INTERFACE][?serial=S&index=N&layout=VALUE,DIRECTION&adaptive=on]
//
// VID and PID in hexadecimal (default 0403:6010, a two-interface H-series
// chip), INTERFACE A to D (default A), serial the USB serial text, index the
// position among the devices that match (from 0), layout the 16 pins' start
// values and directions (1 an output; ADBUS0 to 7 low, ACBUS0 to 7 high;
// default 0x0008,0x000b: TCK, TDI and TMS driven, TMS high), adaptive the
// clock paced by RTCK on GPIOL3.
#pragma once

#include <cstdint>
#include <string>

namespace morlo::ftdi {

constexpr const char *FtdiScheme = "ftdi://";

// The JTAG pins on the low byte: TCK 0, TDI 1, TDO 2, TMS 3.
constexpr uint16_t JtagOutputs = 0x000B;
constexpr uint16_t TdoPin = 0x0004;

struct ProbeAddress {
    uint16_t vendor = 0x0403;
    uint16_t product = 0x6010;
    char interfaceLetter = 'A';
    std::string serial;  // empty: any
    uint32_t index = 0;
    uint16_t layoutValue = 0x0008;
    uint16_t layoutDirection = JtagOutputs;
    bool adaptive = false;
};

// False with a message naming what is wrong and what is accepted.
bool parseProbeAddress(const std::string &text, ProbeAddress *address, std::string *error);

// "ftdi://0403:6010/A", with the serial and index when they were asked for.
std::string describeProbe(const ProbeAddress &address);

}  // namespace morlo::ftdi
