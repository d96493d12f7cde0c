// The chain as a JTAG user looks at it, read by the tool itself through the
// scan controller's ScanAdapter (not through the library): the device count
// from the data path with every device in BYPASS, each device's IDCODE as it
// stands after Test-Logic-Reset, and each device's instruction length from
// what the instruction path captures, checked against the lengths the user
// states. The total instruction length is the library's: its path
// measurement says how long the captured stream is.
//
// Devices are numbered from 0 nearest TDO, in the order their bits leave the
// chain (the board file lists them from TDI), in every output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "morlo/morlo.h"
#include "tools/morlo/facts/clock_records.h"
#include "tools/morlo/facts/ir_split.h"

namespace morlo::tool {

struct ChainDevice {
    std::optional<std::uint32_t> idcode;  // none: its first bit after Test-Logic-Reset was 0 (bypass only)
    std::optional<DeviceIrLength> ir;     // none: the capture was not read or did not split
    std::vector<bool> irCapture;          // its captured bits, first out first, when its part is known
    std::optional<bool> bypassCapture;    // what its BYPASS captured while the devices were counted
};

// Instruction lengths the user expects, nearest TDO first (--ir-lengths or
// the board file's [chain] ir_lengths), and where they were stated.
struct StatedIrLengths {
    std::vector<std::uint32_t> lengths;
    std::string source;
};

struct ChainView {
    std::int32_t result = 0;  // the first failure of the ScanAdapter, or 0
    std::string failedStep;   // what the tool was reading when it failed
    std::optional<std::uint32_t> deviceCount;
    std::optional<std::uint32_t> irTotal;  // the library's instruction path length
    std::string irTotalSource;             // where irTotal came from, or why there is none
    std::vector<ChainDevice> devices;      // nearest TDO first
    // When some device's length has candidates: the first splits of the
    // capture into lengths that add up to the path, and whether that is all.
    std::vector<std::vector<std::uint32_t>> irSplits;
    bool irSplitsComplete = true;
    StatedIrLengths stated;                  // empty lengths: none stated
    std::vector<std::string> disagreements;  // where the stated lengths and the chain differ, naming the device
    std::vector<std::string> departures;     // where the chain departs from IEEE 1149.1 but was read all the same
    std::vector<std::string> notes;          // what did not add up
};

// The library's instruction path length from a connect's records: the
// measured one, or the configured one when the configuration gave both
// lengths; none after a failed or missing measurement. source says which.
std::optional<std::uint32_t> libraryIrLength(const ConnectAccount &account, std::string *source);

// Reads the chain. The TAP ends in Run-Test/Idle after a Test-Logic-Reset.
ChainView readChain(const ScanAdapter &adapter, void *context, std::optional<std::uint32_t> irTotal,
                    const std::string &irTotalSource, const StatedIrLengths &stated = {});

// The bits of a capture as one hexadecimal number, the first bit the lowest: "0x1D".
std::string captureHex(const std::vector<bool> &bits);

}  // namespace morlo::tool
