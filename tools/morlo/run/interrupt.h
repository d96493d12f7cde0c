// Ctrl-C and SIGTERM during a run: the handler only marks the run's watch
// interrupted, so the wire waiting outside the process ends its request with
// a code of its own, the library returns, and the tool reports where the run
// was (exit status 130), releasing everything on the way, so the server on
// the other side sees its client leave. A second signal ends the program at
// once. On Windows Ctrl-C arrives the same way (SIGINT).
#pragma once

#include "sim/wire_watch.h"

namespace morlo::tool {

// Routes SIGINT and SIGTERM to the watch while it lives; the handlers in
// force before are restored after.
class InterruptRouting {
public:
    explicit InterruptRouting(sim::WireWatch &watch);
    ~InterruptRouting();
    InterruptRouting(const InterruptRouting &) = delete;
    InterruptRouting &operator=(const InterruptRouting &) = delete;
};

}  // namespace morlo::tool
