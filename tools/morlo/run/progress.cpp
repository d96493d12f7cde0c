/*
 * Turns what a run reports about itself into one line of text and keeps that line current on a
 * stream. The run stores its step and posted words under a mutex, while a drawer thread copies
 * them out, formats them and overwrites the previous line. Ending sets a flag, wakes the drawer,
 * joins it and only then wipes the line, so the two threads never write to the stream together.
 */
#include "tools/morlo/run/progress.h"

#include <utility>

#include "tools/morlo/facts/clock_records.h"
#include "tools/morlo/text/text_format.h"

#ifdef _WIN32
#  include <io.h>
#else
#  include <unistd.h>
#endif

namespace morlo::tool {
namespace {

constexpr auto RedrawEvery = std::chrono::milliseconds(250);

// "try 7 (climb) at 2.5 MHz (1,8)", "calibration pass 1", or "" before any record.
std::string latestTry(const std::vector<std::uint32_t> &words) {
    std::vector<ClockRecord> records;
    // Words come in pairs, tag then value. A last word without its partner is left out until the
    // value arrives: five words give two records.
    for (std::size_t i = 0; i + 1 < words.size(); i += 2) records.push_back({words[i], words[i + 1]});
    const ConnectAccount account = decodeClockRecords(records);
    if (!account.tries.empty()) {
        const ScanTry &last = account.tries.back();
        std::string text = "try " + std::to_string(last.number) + " (" + last.phase + ")";
        if (last.setting != NoClockSetting) text += " at " + describeSetting(last.setting);
        return text;
    }
    if (account.measurement) return "path measurement";
    if (!account.calibration.empty()) return "calibration pass " + std::to_string(account.calibration.back().pass);
    return "";
}

// Division cuts, never rounds: 9999 stays as it is, 10000 gives "10 k", 9999999 gives "9999 k" and
// 10000000 gives "10 M".
std::string cyclesText(std::uint64_t cycles) {
    if (cycles >= 10000000) return std::to_string(cycles / 1000000) + " M";
    if (cycles >= 10000) return std::to_string(cycles / 1000) + " k";
    return std::to_string(cycles);
}

}  // namespace

bool stderrIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

Progress::Progress(bool shown, std::string command, std::string step, const sim::WireWatch &watch, std::FILE *out)
    : shown_(shown), command_(std::move(command)), watch_(watch), out_(out), step_(std::move(step)) {
    if (shown_)
        drawer_ = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex_);
            do {
                // Drawing reaches where(), which takes this same mutex; holding it here would
                // deadlock. The wait tests finished_ under the lock before it sleeps, so an early
                // finish is not missed.
                lock.unlock();
                draw();
                lock.lock();
            } while (!wake_.wait_for(lock, RedrawEvery, [this] { return finished_; }));
        });
}

Progress::~Progress() { finish(); }

void Progress::step(const std::string &text, bool library) {
    std::lock_guard<std::mutex> lock(mutex_);
    step_ = text;
    libraryStep_ = library;
}

void Progress::posted(std::uint32_t word) {
    std::lock_guard<std::mutex> lock(mutex_);
    words_.push_back(word);
}

std::string Progress::where() const {
    std::string step;
    std::vector<std::uint32_t> words;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        step = step_;
        if (libraryStep_) words = words_;
    }
    const std::string latest = latestTry(words);
    return latest.empty() ? step : step + ", " + latest;
}

std::string Progress::line() const {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start_).count();
    std::string text = "morlo " + command_ + ": " + where();
    const std::uint64_t cycles = watch_.cyclesMoved.load();
    if (cycles > 0) text += ", " + cyclesText(cycles) + " TCK cycles moved";
    return text + ", " + std::to_string(seconds) + " s";
}

void Progress::draw() {
    std::string text = line();
    // Padded over what the line held before; no terminal control sequences,
    // which not every console reads.
    const std::size_t width = text.size();
    // After a line of 60 characters, one of 55 gets 5 blanks; the width kept is 55, without the
    // padding.
    if (width < drawnWidth_) text.append(drawnWidth_ - width, ' ');
    drawnWidth_ = width;
    std::fputs(("\r" + text).c_str(), out_);
    std::fflush(out_);
}

void Progress::finish() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A second call, such as the destructor's after an explicit finish, ends here.
        if (finished_) return;
        finished_ = true;
    }
    wake_.notify_all();
    // drawnWidth_ has no lock: the drawer alone uses it until this join, and the wipe below after
    // it.
    if (drawer_.joinable()) drawer_.join();
    if (shown_ && drawnWidth_ > 0) {
        std::fputs(("\r" + std::string(drawnWidth_, ' ') + "\r").c_str(), out_);
        std::fflush(out_);
    }
}

}  // namespace morlo::tool
