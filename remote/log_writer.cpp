#include "remote/log_writer.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#ifdef _WIN32
#  include <io.h>
#else
#  include <unistd.h>
#endif

namespace morlo::remote {
namespace {

constexpr auto FlushWait = std::chrono::seconds(1);

// Writes all of text to the descriptor (blocking), as far as it takes it.
void writeAll(int descriptor, const std::string &text) {
    for (std::size_t at = 0; at < text.size();) {
#ifdef _WIN32
        const int wrote = _write(descriptor, text.data() + at, static_cast<unsigned>(text.size() - at));
#else
        const ssize_t wrote = ::write(descriptor, text.data() + at, text.size() - at);
#endif
        if (wrote <= 0) return;  // a log that fails loses its lines, not the server
        at += static_cast<std::size_t>(wrote);
    }
}

}  // namespace

// What the writer thread shares with the LogWriter; the thread holds it too,
// so that it outlives a LogWriter that leaves a blocked writer behind.
struct LogWriter::Shared {
    int descriptor;
    std::size_t maxQueuedBytes;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> queue;
    std::size_t queuedBytes = 0;
    std::size_t dropped = 0, droppedUntold = 0;
    bool stopping = false, done = false;

    void write() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return stopping || !queue.empty() || droppedUntold > 0; });
            std::string text;
            if (!queue.empty()) {
                text = std::move(queue.front());
                queue.pop_front();
                queuedBytes -= text.size();
            } else if (droppedUntold > 0) {
                // Told where they were lost: after the lines queued before them.
                text = "(" + std::to_string(droppedUntold) + " log lines dropped: the log was not read)\n";
                droppedUntold = 0;
            } else {
                break;  // stopping, and all written
            }
            lock.unlock();
            writeAll(descriptor, text);
            lock.lock();
        }
        done = true;
        changed.notify_all();
    }
};

LogWriter::LogWriter(int descriptor, std::size_t maxQueuedBytes) : shared_(std::make_shared<Shared>()) {
    shared_->descriptor = descriptor;
    shared_->maxQueuedBytes = maxQueuedBytes;
    std::thread([shared = shared_] { shared->write(); }).detach();
}

LogWriter::~LogWriter() {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->stopping = true;
    shared_->changed.notify_all();
    shared_->changed.wait_for(lock, FlushWait, [&] { return shared_->done; });
}

void LogWriter::line(const std::string &text) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (shared_->queuedBytes + text.size() + 1 > shared_->maxQueuedBytes) {
        ++shared_->dropped;
        ++shared_->droppedUntold;
        return;
    }
    shared_->queue.push_back(text + "\n");
    shared_->queuedBytes += text.size() + 1;
    shared_->changed.notify_all();
}

std::size_t LogWriter::dropped() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->dropped;
}

}  // namespace morlo::remote
