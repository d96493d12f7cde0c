// Link-delay changes and their take-backs. The stack lives in the
// ControlState, so every handle on one controller undoes the changes of the
// others in reverse order.
#include "base/result.h"
#include "dot7/mode_format.h"
#include "frame/handle.h"
#include "scan/adapter.h"

namespace morlo {

std::int32_t changeLinkDelay(Handle *handle, bool absolute, std::uint32_t target, bool relative, std::int32_t change) {
    if (handle == nullptr || handle->controlState == nullptr) return MRL_BAD_ARGUMENT;
    ControlState &shared = *handle->controlState;
    std::uint32_t minimum = 0, maximum = 0, current = 0;
    MORLO_TRY(adapter::GetLinkDelay(handle, &minimum, &maximum, &current));

    const bool recorded = absolute || relative;
    std::int32_t step = change;
    if (absolute) {
        step = static_cast<std::int32_t>(target - current);
    } else if (!relative) {
        step = 0;  // an empty stack takes back nothing
        if (shared.linkDelayDepth != 0) {
            const std::uint32_t entry = static_cast<std::uint32_t>(shared.linkDelayStack[--shared.linkDelayDepth]);
            step = static_cast<std::int32_t>(0u - entry);  // the negated entry, wrapping like the delay itself
        }
    }

    const std::uint32_t delay = current + static_cast<std::uint32_t>(step);
    if (delay < minimum || delay > maximum) return MRL_LINK_DELAY_RANGE;  // a popped entry stays popped
    MORLO_TRY(adapter::AdjustLinkDelay(handle, step));

    // A change beyond the last slot is applied but can never be taken back.
    if (recorded && shared.linkDelayDepth < LinkDelayStackUsed) shared.linkDelayStack[shared.linkDelayDepth++] = step;
    return MRL_SUCCESS;
}

}  // namespace morlo
