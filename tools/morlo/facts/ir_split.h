// Each device's instruction length, inferred from what the instruction path
// captures. In Capture-IR every IEEE 1149.1 device loads a value whose two
// low bits are 01, so its part of the captured stream starts with a 1 and
// then a 0 (bits leave the device nearest TDO first, its low bit first). The
// total length and the device count are known; every way of cutting the
// stream into that many parts of at least two bits, each starting 1, 0, is a
// possible split. A device whose part has the same length in every possible
// split has that length; otherwise each length some split gives it is a
// candidate, and every candidate belongs to a whole split: the lengths of
// one split add up to the path. A single device holds the whole path,
// whatever it captured.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace morlo::tool {

struct DeviceIrLength {
    std::vector<std::uint32_t> lengths;  // every candidate, in order; empty when there are too many to list
    std::uint32_t shortest = 0, longest = 0;
    std::optional<std::uint32_t> start;  // where its part begins, when every split agrees
    bool stated() const { return lengths.size() == 1; }
};

struct IrSplit {
    bool fits = false;                    // at least one split exists
    std::vector<DeviceIrLength> devices;  // nearest TDO first; empty when nothing fits
    // When some device has several candidates: the first splits, each a
    // length per device; complete when no other split exists.
    std::vector<std::vector<std::uint32_t>> splits;
    bool splitsComplete = true;
};

// "8", "3 or 5", "2, 3 or 5", "2 to 900"; "?" for none.
std::string irLengthText(const std::optional<DeviceIrLength> &ir);

// The splits listed at most.
constexpr std::size_t ListedSplits = 6;

// capture: the instruction path's captured bits, the first to leave first.
IrSplit splitInstructionCapture(const std::vector<bool> &capture, std::uint32_t deviceCount);

}  // namespace morlo::tool
