// A log that never holds up the server writing it: lines go to a queue that a
// thread of its own writes to a file descriptor (the server's standard error),
// so a log nobody reads (a full pipe) blocks only that thread. A line that
// finds the queue full is dropped and counted; the count is written once the
// log moves again. At the end, what is queued is written if the log lets it
// within a second; a writer still blocked then is left to the end of the
// process.
//
//   LogWriter log(2);                       // standard error
//   log.line("morlo serve: client ...");    // returns at once
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace morlo::remote {

class LogWriter {
public:
    explicit LogWriter(int descriptor, std::size_t maxQueuedBytes = 1 << 20);
    ~LogWriter();
    LogWriter(const LogWriter &) = delete;
    LogWriter &operator=(const LogWriter &) = delete;

    // Queues text and a line end; never waits for the log itself.
    void line(const std::string &text);
    // Lines dropped so far because the queue was full.
    std::size_t dropped() const;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace morlo::remote
