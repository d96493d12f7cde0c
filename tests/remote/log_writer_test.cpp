// The served board's log writer against a pipe nobody reads: every line is
// handed over at once, the ones beyond its queue are dropped and counted, and
// its end waits a bounded time for the blocked log.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "remote/log_writer.h"

#ifdef _WIN32
#  include <fcntl.h>
#  include <io.h>
#else
#  include <unistd.h>
#endif

namespace morlo::remote {
namespace {

using Clock = std::chrono::steady_clock;

bool makePipe(int ends[2]) {
#ifdef _WIN32
    return _pipe(ends, 4096, _O_BINARY) == 0;
#else
    return pipe(ends) == 0;
#endif
}

TEST(LogWriter, ANeverReadLogHoldsUpNeitherItsLinesNorItsEnd) {
    int ends[2];
    ASSERT_TRUE(makePipe(ends));
    const auto start = Clock::now();
    std::size_t dropped = 0;
    {
        LogWriter log(ends[1], 64 * 1024);
        // About 6 MB of lines: far beyond the pipe and the queue.
        for (int i = 0; i < 100000; ++i)
            log.line("morlo serve: client 127.0.0.1:" + std::to_string(40000 + i % 20000) + " connected, line " +
                     std::to_string(i));
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(2)) << "a line waited for the log";
        dropped = log.dropped();
    }
    // The end waited about a second for the blocked writer, not for ever.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(4));
    EXPECT_GT(dropped, 90000u);
    // What the pipe got begins with the first line, whole.
    char head[64] = {};
#ifdef _WIN32
    const int got = _read(ends[0], head, 40);
#else
    const ssize_t got = read(ends[0], head, 40);
#endif
    EXPECT_EQ(std::string(head, got > 0 ? static_cast<std::size_t>(got) : 0),
              std::string("morlo serve: client 127.0.0.1:40000 connected, line 0\n").substr(0, 40));
    // The read end stays open: closed, it would end the writer still blocked
    // on the full pipe with a broken pipe, and the test program with it.
}

}  // namespace
}  // namespace morlo::remote
