/*
 * Fills a PropertySource table whose slots lead to the wrapped source once intercept has logged
 * the call and let it through. The constructor wires the slots. After arm, the length of the log
 * is the position of the latest call, and that position picks the call to fail.
 */
#include "counting_source.h"

#include <tuple>

#include "forwarding.h"

namespace morlo::sweep {

// Logs the call with the property looked up last, and answers it when it is
// the call to fail.
template <std::uint32_t Slot, typename... Args>
bool CountingSource::intercept(std::int32_t *answer, Args... args) {
    // The table's context is not among args, so element 1 is the third parameter of the slot's
    // function. A null name is logged as an empty text, since a string cannot be built from null.
    if constexpr (Slot == SlotFindProperty) {
        const char *name = std::get<1>(std::forward_as_tuple(args...));
        lastProperty_ = name != nullptr ? name : "";
    }
    // The call is logged before the comparison, so the size is this call's position counted from
    // 1, and failCall 0 matches no call. A refused call is in the log as well.
    calls_.push_back({Slot, lastProperty_});
    *answer = calls_.size() == failCall_ ? code_ : 0;
    // An answer of 0 means the call goes on to the source, so arming with code 0 fails nothing
    // even at a matching position.
    return *answer != 0;
}

#define MORLO_FORWARD(name, slot) MORLO_FORWARD_SLOT(PropertySource, CountingSource, name, slot)

CountingSource::CountingSource(PropertySource *inner, void *innerContext) : inner_(inner), innerContext_(innerContext) {
    MORLO_FORWARD(GetRootNode, SlotGetRootNode);
    MORLO_FORWARD(GetOwnNode, SlotGetOwnNode);
    MORLO_FORWARD(FindProperty, SlotFindProperty);
    MORLO_FORWARD(GetText, SlotGetText);
    MORLO_FORWARD(GetUnsigned, SlotGetUnsigned);
    MORLO_FORWARD(GetSigned, SlotGetSigned);
    MORLO_FORWARD(FindDevice, SlotFindDevice);
    MORLO_FORWARD(GetDeviceInfo, SlotGetDeviceInfo);
    MORLO_FORWARD(GetBoolean, SlotGetBoolean);
    MORLO_FORWARD(GetByte, SlotGetByte);
}

#undef MORLO_FORWARD

// Clearing the remembered property too keeps calls made before the next lookup from being logged
// under a name of the previous run.
void CountingSource::arm(std::uint64_t failCall, std::int32_t code) {
    calls_.clear();
    lastProperty_.clear();
    failCall_ = failCall;
    code_ = code;
}

}  // namespace morlo::sweep
