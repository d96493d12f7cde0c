#include "tools/morlo/facts/ir_split.h"

#include <algorithm>

namespace morlo::tool {
namespace {

constexpr std::uint32_t MinimumIrLength = 2;
// Pairs of start and end weighed to list a device's candidates; past it only
// the shortest and longest are given.
constexpr std::uint64_t ListingBudget = 1u << 22;

// The bits where a device's part may begin: a 1 followed by a 0.
std::vector<std::uint32_t> partStarts(const std::vector<bool> &capture) {
    std::vector<std::uint32_t> starts;
    for (std::size_t i = 0; i + 1 < capture.size(); ++i)
        if (capture[i] && !capture[i + 1]) starts.push_back(static_cast<std::uint32_t>(i));
    return starts;
}

// The starts within [low, high].
std::vector<std::uint32_t> startsBetween(const std::vector<std::uint32_t> &starts, std::uint32_t low,
                                         std::uint32_t high) {
    return {std::lower_bound(starts.begin(), starts.end(), low), std::upper_bound(starts.begin(), starts.end(), high)};
}

DeviceIrLength lengthsOf(const std::vector<std::uint32_t> &begins, const std::vector<std::uint32_t> &ends) {
    DeviceIrLength device;
    if (begins.size() == 1) device.start = begins.front();
    device.longest = ends.back() - begins.front();
    device.shortest = device.longest;
    for (std::uint32_t begin : begins) {
        const auto end = std::lower_bound(ends.begin(), ends.end(), begin + MinimumIrLength);
        if (end != ends.end()) device.shortest = std::min(device.shortest, *end - begin);
    }
    if (static_cast<std::uint64_t>(begins.size()) * ends.size() > ListingBudget) return device;
    std::vector<bool> seen(device.longest + 1, false);
    for (std::uint32_t begin : begins)
        for (auto end = std::lower_bound(ends.begin(), ends.end(), begin + MinimumIrLength); end != ends.end(); ++end)
            seen[*end - begin] = true;
    for (std::uint32_t length = device.shortest; length <= device.longest; ++length)
        if (seen[length]) device.lengths.push_back(length);
    return device;
}

// Every split from device k on, its part beginning at begin, into
// split->splits until ListedSplits are listed; every start within the
// ranges has a split after it, so no path of the walk is a dead end.
void listSplits(const std::vector<std::uint32_t> &starts, const std::vector<std::uint32_t> &earliest,
                const std::vector<std::uint32_t> &latest, std::uint32_t total, std::uint32_t k, std::uint32_t begin,
                std::vector<std::uint32_t> *lengths, IrSplit *split) {
    const std::uint32_t count = static_cast<std::uint32_t>(earliest.size());
    const std::vector<std::uint32_t> ends = k + 1 < count ? startsBetween(starts, earliest[k + 1], latest[k + 1])
                                                          : std::vector{total};
    for (std::uint32_t end : ends) {
        if (end < begin + MinimumIrLength) continue;
        if (split->splits.size() == ListedSplits) {
            split->splitsComplete = false;
            return;
        }
        lengths->push_back(end - begin);
        if (k + 1 < count)
            listSplits(starts, earliest, latest, total, k + 1, end, lengths, split);
        else
            split->splits.push_back(*lengths);
        lengths->pop_back();
        if (!split->splitsComplete) return;
    }
}

}  // namespace

// The earliest start of device k follows from the earliest start of device
// k - 1 alone (any later start at least two bits on will do), and the latest
// from the latest of device k + 1; a start between the two has a split on
// both sides of it, so every start and end pair within them is a possible part.
IrSplit splitInstructionCapture(const std::vector<bool> &capture, std::uint32_t deviceCount) {
    IrSplit split;
    const std::uint32_t total = static_cast<std::uint32_t>(capture.size());
    if (deviceCount == 0 || (deviceCount == 1 && total > 0)) {
        split.fits = deviceCount == 0 ? total == 0 : true;
        if (deviceCount == 1) split.devices.push_back({{total}, total, total, 0});
        return split;
    }
    const std::vector<std::uint32_t> starts = partStarts(capture);
    if (starts.empty() || starts.front() != 0) return split;

    std::vector<std::uint32_t> earliest(deviceCount), latest(deviceCount);
    earliest[0] = 0;
    for (std::uint32_t k = 1; k < deviceCount; ++k) {
        const auto next = std::lower_bound(starts.begin(), starts.end(), earliest[k - 1] + MinimumIrLength);
        if (next == starts.end()) return split;
        earliest[k] = *next;
    }
    std::uint32_t bound = total;  // where the part after device k begins
    for (std::uint32_t k = deviceCount; k-- > 0;) {
        if (bound < MinimumIrLength) return split;
        const auto after = std::upper_bound(starts.begin(), starts.end(), bound - MinimumIrLength);
        if (after == starts.begin()) return split;
        latest[k] = *(after - 1);
        if (latest[k] < earliest[k]) return split;
        bound = latest[k];
    }

    split.fits = true;
    std::vector<std::uint32_t> begins = {0};
    for (std::uint32_t k = 0; k < deviceCount; ++k) {
        const std::vector<std::uint32_t> ends = k + 1 < deviceCount
                                                    ? startsBetween(starts, earliest[k + 1], latest[k + 1])
                                                    : std::vector{total};
        split.devices.push_back(lengthsOf(begins, ends));
        begins = ends;
    }
    const bool ambiguous = std::any_of(split.devices.begin(), split.devices.end(),
                                       [](const DeviceIrLength &d) { return !d.stated(); });
    if (ambiguous) {
        std::vector<std::uint32_t> lengths;
        listSplits(starts, earliest, latest, total, 0, 0, &lengths, &split);
    }
    return split;
}

std::string irLengthText(const std::optional<DeviceIrLength> &ir) {
    if (!ir) return "?";
    if (ir->lengths.empty()) return std::to_string(ir->shortest) + " to " + std::to_string(ir->longest);
    std::string text;
    for (std::size_t i = 0; i < ir->lengths.size(); ++i) {
        if (i > 0) text += i + 1 == ir->lengths.size() ? " or " : ", ";
        text += std::to_string(ir->lengths[i]);
    }
    return text;
}

}  // namespace morlo::tool
