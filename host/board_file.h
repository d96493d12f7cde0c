// Board files: one TOML file describes what a scan manager would hand the
// library (the [properties] table, property name to value text) and the
// simulated board the run talks to (the [target] table).
//
//   description = "one device, automatic clock"         # optional
//   [properties]
//   "DALN.POD_DRVR" = "simulated_pod.dll"               # the driver and port name the controller
//   "DALN.POD_PORT" = 1
//   "KOVIT.TCLK_PROGRAM" = "automatic"                  # texts as the library reads them
//   "KOVIT.TCLK_ADVANCE" = 12                           # integers and booleans become their text
//   "KOVIT.EXTRARESET_SYSTEM" = "on"                    # a truth word (see board_property_source.h)
//   [target]
//   max_working_hz = 20_000_000
//   [[target.devices]]
//   ir_length = 4
//   idcode = 0x4BA00477
//   [chain]
//   ir_lengths = [4]                                    # expected, nearest TDO first
//
// A board file without a [properties] table means a configuration without the
// library's node: every option block keeps its initial values. Every error
// names the file, the line and the key.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/board_property_source.h"
#include "sim/board.h"

namespace morlo::host {

struct BoardFile {
    std::string path;
    std::string description;
    bool hasProperties = false;  // the library's configuration node exists
    PropertyMap properties;
    sim::BoardDescription target;
    std::string deviceType;  // the type name of device 1, empty for none
    // [chain] ir_lengths: the instruction lengths the chain is expected to
    // have, nearest TDO first (whatever the target), and where they were
    // stated ("path:line"); empty when not stated.
    std::vector<uint32_t> irLengths;
    std::string irLengthsOrigin;
};

// Reads and checks a board file; false with "path:line: message" on any error.
bool readBoardFile(const std::string &path, BoardFile *board, std::string *error);

// The same for board-file text already in memory (path is used in messages).
bool parseBoardFile(std::string_view text, const std::string &path, BoardFile *board, std::string *error);

// Applies one "NAME=TEXT" override from the command line. The name must be a
// property the library reads; the text may be empty. A board without a
// [properties] table gains one.
bool applyPropertySetting(const std::string &assignment, BoardFile *board, std::string *error);

}  // namespace morlo::host
