// What the libusb stand-in simulates, read from the environment of the
// process that loads it (every variable optional):
//
//   MORLO_FTDI_SIM_BOARD        board file whose [target] table is the board
//                               behind every MPSSE interface (each interface
//                               drives a copy of its own); default the
//                               source tree's boards/default.toml
//   MORLO_FTDI_SIM_CHIPS        the chips on the bus, comma-separated:
//                               KIND[@VVVV:PPPP][#SERIAL], KIND ft2232h
//                               (0403:6010, A and B), ft4232h (0403:6011, A
//                               to D, MPSSE on A and B) or ft232h (0403:6014);
//                               @ gives other IDs (hex), # a serial (default
//                               SIM0001, SIM0002, ... by position); default
//                               "ft2232h"
//   MORLO_FTDI_SIM_CAPTURE      write the traffic to this file (usbmon pcap)
//   MORLO_FTDI_SIM_STATS        write counters to this file ("NAME VALUE"
//                               lines) at every close and exit: per chip
//                               chipN.unplugged, per interface chipN.X.
//                               out_transfers, out_bytes, in_transfers,
//                               in_bytes (status bytes included), tck_cycles,
//                               divisor, divide_by_5, three_phase, adaptive,
//                               tck_hz (the divisor's TCK) and board_hz (the
//                               clock the board runs at)
//   MORLO_FTDI_SIM_UNPLUG_AFTER N: a chip is unplugged once N bulk transfers
//                               reached it; later calls get
//                               LIBUSB_ERROR_NO_DEVICE and it is no longer listed
//   MORLO_FTDI_SIM_BUSY         1: claiming an interface fails with
//                               LIBUSB_ERROR_BUSY (another program holds it)
//   MORLO_FTDI_SIM_DENY         1: opening fails with LIBUSB_ERROR_ACCESS
//                               (errno EACCES)
//   MORLO_FTDI_SIM_SHORT_READ   N: the Nth bulk IN that finds replies waiting
//                               loses the last of them (never delivered)
//   MORLO_FTDI_SIM_STRAY_BYTE   N: the Nth bulk IN that finds replies waiting
//                               carries a stray byte 0xA5 before them
//
// A variable that does not parse makes libusb_init fail (LIBUSB_ERROR_OTHER)
// with a message on stderr naming it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ftdi_chip.h"

namespace morlo::ftdisim {

struct StandinConfig {
    std::string boardPath;
    std::vector<ChipIdentity> chips;
    std::string capturePath;
    std::string statsPath;
    uint64_t unplugAfter = 0;  // 0: never
    bool busy = false;
    bool denyOpen = false;
    uint64_t shortReadAt = 0;  // 0: never
    uint64_t strayByteAt = 0;  // 0: never
};

// Reads the variables through lookup (getenv for the stand-in); false with a
// message naming the variable when one is wrong.
bool readStandinConfig(const char *(*lookup)(const char *), const std::string &defaultBoard, StandinConfig *config,
                       std::string *error);

}  // namespace morlo::ftdisim
