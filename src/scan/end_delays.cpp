/*
 * Reads the end delays in force into the caller's record before installing the new pair, so they
 * can be restored later.
 */
#include "scan/end_delays.h"

#include "base/result.h"
#include "scan/adapter.h"

namespace morlo {
namespace {

void selectBoth(EndDelayRecord *record) {
    record->selectOnce = 1;
    record->selectMany = 1;
}

}  // namespace

std::int32_t swapEndDelays(Handle *handle, EndDelayRecord *saveRecord, std::uint32_t endOnce, std::uint32_t endMany,
                           bool *saved) {
    if (saved != nullptr) *saved = false;
    if (handle == nullptr || saveRecord == nullptr) return MRL_BAD_ARGUMENT;
    selectBoth(saveRecord);
    MORLO_TRY(adapter::GetEndDelays(handle, saveRecord));
    // Set before the install: if SetEndDelays then fails, the caller still knows its record holds
    // the old delays.
    if (saved != nullptr) *saved = true;
    EndDelayRecord replacement{};
    selectBoth(&replacement);
    replacement.endOnce = endOnce;
    replacement.endMany = endMany;
    return adapter::SetEndDelays(handle, &replacement);
}

}  // namespace morlo
