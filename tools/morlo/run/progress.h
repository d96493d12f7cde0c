// A run's progress on one line of stderr while it goes on: the step, the
// library's latest clock try and its clock, and the TCK cycles the wire
// moved. A thread of its own draws the line at once and then redraws it at
// most four times a second
// (the run itself never waits for it) and wipes it when the run ends, before
// the report is printed, so nothing of it is left among the report's lines.
// Shown only where stderr is a terminal and --quiet is not given.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/wire_watch.h"

namespace morlo::tool {

// Whether stderr is a terminal (a console on Windows).
bool stderrIsTerminal();

class Progress {
public:
    // shown false: nothing is drawn, the steps are only kept. command names
    // the run ("connect"), step what it does first.
    Progress(bool shown, std::string command, std::string step, const sim::WireWatch &watch, std::FILE *out = stderr);
    ~Progress();
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    // What the run does now ("slot 2 ConnectScanPath", "reading the chain");
    // library: a library operation, whose latest try the line then shows.
    void step(const std::string &text, bool library = false);
    // A word the library posted on the record channel (any thread).
    void posted(std::uint32_t word);

    // The step, with the latest try when there is one: what an interrupted
    // run's report names.
    std::string where() const;
    // The whole line as it would be drawn now.
    std::string line() const;
    // Stops the drawing and wipes the line; the destructor does it too.
    void finish();

private:
    void draw();

    const bool shown_;
    const std::string command_;
    const sim::WireWatch &watch_;
    std::FILE *out_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool finished_ = false;
    std::string step_;
    bool libraryStep_ = false;
    std::vector<std::uint32_t> words_;
    std::size_t drawnWidth_ = 0;
    std::thread drawer_;
};

}  // namespace morlo::tool
