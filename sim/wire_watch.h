// What a run asks of every wire that waits on something outside the process
// (a remote_bitbang or XVC server, a USB probe): stop waiting when the user
// interrupts the run or its deadline passes, and count the TCK cycles moved so
// that the tool can show progress. One watch serves a whole run; the tool sets
// interrupted from its signal handler and reads cyclesMoved from its progress
// line, so both are atomics. A wire that ends a request for either reason
// answers a failure code of its own range and names the reason in its text.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace morlo::sim {

struct WireWatch {
    std::atomic<bool> interrupted{false};
    // The run's overall deadline; the default never passes.
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    std::atomic<uint64_t> cyclesMoved{0};

    bool pastDeadline() const { return std::chrono::steady_clock::now() >= deadline; }
};

}  // namespace morlo::sim
