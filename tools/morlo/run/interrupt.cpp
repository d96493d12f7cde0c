#include "tools/morlo/run/interrupt.h"

#include <atomic>
#include <csignal>

namespace morlo::tool {
namespace {

std::atomic<sim::WireWatch *> routed{nullptr};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler may only store to a lock-free atomic");

using Handler = void (*)(int);
Handler previousInterrupt = SIG_DFL, previousTerminate = SIG_DFL;

extern "C" void interruptRun(int signal) {
    sim::WireWatch *watch = routed.load();
    if (watch == nullptr || watch->interrupted.exchange(true)) {
        // The second signal, or one with no run to end: the program ends now.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    std::signal(signal, interruptRun);  // some systems reset the handler once it ran
}

}  // namespace

InterruptRouting::InterruptRouting(sim::WireWatch &watch) {
    routed = &watch;
    previousInterrupt = std::signal(SIGINT, interruptRun);
    previousTerminate = std::signal(SIGTERM, interruptRun);
}

InterruptRouting::~InterruptRouting() {
    std::signal(SIGINT, previousInterrupt == SIG_ERR ? SIG_DFL : previousInterrupt);
    std::signal(SIGTERM, previousTerminate == SIG_ERR ? SIG_DFL : previousTerminate);
    routed = nullptr;
}

}  // namespace morlo::tool
