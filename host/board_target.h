// The [target] table of a board file: the simulated board the run talks to.
//
// Keys mirror the simulated board's description in snake_case; every key is
// optional (the description's defaults stand) and unknown keys are errors:
//
//   extra_bits, controller_kind, can_program, can_measure, start_setting,
//   max_working_hz, error_seed, measure_factor, link_delay_minimum,
//   link_delay_maximum, link_delay_start, end_delay_once, end_delay_many,
//   dts_kind, ts_present, ts_read_back_bit25, ts_read_back_bit26, device_type
//   [[target.devices]]       ir_length, ir_capture, idcode
//   [target.faults]          withhold_accepted, not_ready, lost_sync, tap_away
//                            ("none", "until_recovery", "always")
//   [[target.faults.slots]]  slot, call, code
//   [[target.faults.paths]]  path ("instruction", "data"),
//                            kind ("stuck_at_one", "stuck_at_zero", "broken", "long"),
//                            extra_length
//
// device_type is not part of the board model: it is the device-type name the
// scan manager reports for device 1 (for example "access_port").
#pragma once

#include <string>
#include <vector>

// The parser's internal self-checks stay out of every build: one of them aborts
// on a malformed key that the parser goes on to report as an ordinary error,
// and a board file must never stop the program.
#ifndef TOML_ASSERT
#  define TOML_ASSERT(expr) static_cast<void>(0)
#endif
#include <toml++/toml.h>

#include "sim/board.h"

namespace morlo::host {

// Reads the [target] table into *target (which starts from its defaults) and
// checks the result with the board model's own rules; false with a
// "path:line: message" on the first problem.
bool readBoardTarget(const toml::table &table, const std::string &path, sim::BoardDescription *target,
                     std::string *deviceType, std::string *error);

// One key of the [target] table or of a table inside it, from the reader's
// own tables: what it takes, its value when absent and what it means.
struct TargetKeyInfo {
    std::string table;  // "target", "target.devices", "target.faults", ...
    std::string key;
    std::string accepted;
    std::string initial;
    std::string meaning;
};

// Every key the reader knows, table by table.
std::vector<TargetKeyInfo> targetKeys();

// "path:line: message" for a place in a board file.
std::string atLine(const std::string &path, const toml::source_region &where, const std::string &message);

}  // namespace morlo::host
