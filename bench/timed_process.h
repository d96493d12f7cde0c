// Timing a whole program run, for the benchmarks that time OpenOCD as a
// process beside morlo.
#pragma once

#include <chrono>
#include <cstdlib>
#include <string>

namespace morlo::bench {

inline double secondsSince(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The wall-clock seconds of one run of command, or a negative number when it failed.
inline double timedRun(const std::string &command) {
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return status == 0 ? secondsSince(start) : -1;
}

inline bool openOcdOnPath() { return std::system("openocd --version >/dev/null 2>&1") == 0; }

}  // namespace morlo::bench
