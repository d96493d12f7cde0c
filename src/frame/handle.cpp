#include "frame/handle.h"

#include "base/result.h"
#include "platform/heap.h"

namespace morlo {
namespace {

constexpr char ControlPurpose[] = "control";

// One option block: read into a temporary that starts at the initial values,
// copied into the handle only when it parsed cleanly. `afterCopy`, when
// given, works on the handle's copy (the pod block's choice of connection
// points into the block it lives in).
template <typename Block>
std::int32_t readBlock(Handle *handle, Block *target, void (*initialise)(Block *),
                       std::int32_t (*readProperties)(const PropertyReader &, Block *),
                       std::int32_t (*afterCopy)(Block *) = nullptr) {
    Block *temporary = allocateRecord<Block>();
    if (temporary == nullptr) return MRL_NO_MEMORY;
    initialise(temporary);
    std::int32_t code = readOptionBlock(readProperties, handle->propertyContext, handle->propertySource, temporary);
    if (code == MRL_SUCCESS) {
        *target = *temporary;
        if (afterCopy != nullptr) code = afterCopy(target);
    }
    release(&temporary);
    return code;
}

}  // namespace

std::int32_t createHandle(Handle **handle) {
    if (handle == nullptr) return MRL_BAD_ARGUMENT;
    *handle = nullptr;
    Handle *fresh = allocateRecord<Handle>();
    if (fresh == nullptr) return MRL_NO_MEMORY;

    fresh->shared = SharedBlock{0, nullptr, nullptr};
    fresh->controlState = nullptr;
    fresh->isOpen = 0;
    fresh->dtsType = 0;
    fresh->tsFormat = 0;
    fresh->propertyContext = nullptr;
    fresh->propertySource = nullptr;
    fresh->adapterContext = nullptr;
    fresh->adapter = nullptr;
    initGeneralOptions(&fresh->general);
    initPodOptions(&fresh->pod);
    initClockOptions(&fresh->clock);
    initDot7Options(&fresh->dot7);

    *handle = fresh;
    return MRL_SUCCESS;
}

std::int32_t beginOpen(Handle *handle, std::uint32_t index, ScanAdapter *adapter, void *adapterContext,
                       PropertySource *propertySource, void *propertyContext) {
    if (handle == nullptr || index < MRL_HANDLE_INDEX_MIN || index > MRL_HANDLE_INDEX_MAX ||
        propertyContext == nullptr || propertySource == nullptr) {
        return MRL_BAD_ARGUMENT;
    }
    // The index is validated, not kept; the adapter is stored whatever it holds.
    handle->propertyContext = propertyContext;
    handle->propertySource = propertySource;
    handle->adapterContext = adapterContext;
    handle->adapter = adapter;
    if (handle->isOpen != 0) return MRL_BAD_STATE;
    handle->isOpen = 1;
    return MRL_SUCCESS;
}

std::int32_t readOptions(Handle *handle) {
    MORLO_TRY(readBlock(handle, &handle->general, &initGeneralOptions, &readGeneralOptions));
    MORLO_TRY(readBlock(handle, &handle->pod, &initPodOptions, &readPodOptions, &postProcessPodOptions));
    MORLO_TRY(readBlock(handle, &handle->clock, &initClockOptions, &readClockOptions));
    MORLO_TRY(readBlock(handle, &handle->dot7, &initDot7Options, &readDot7Options));
    return MRL_SUCCESS;
}

std::int32_t attachControlState(Handle *handle) {
    // The controller is named by the connection the pod block chose.
    const PodOptions &pod = handle->pod;
    if (pod.activeDriver == nullptr || pod.activePort == nullptr) return MRL_ATTACH_FAILED;
    const ShareName name{ControlPurpose, LibraryFileName, pod.activeDriver, *pod.activePort};

    handle->shared.size = sizeof(ControlState);
    std::uint8_t created = 0;
    MORLO_TRY(attachShared(&name, &handle->shared, &created));
    handle->controlState = static_cast<ControlState *>(handle->shared.data);
    // A ControlState found in the registry belongs to other open handles and
    // is used as it is.
    if (created != 0) *handle->controlState = ControlState{};
    ++handle->controlState->openCount;
    return MRL_SUCCESS;
}

std::int32_t openHandle(Handle *handle, std::uint32_t index, ScanAdapter *adapter, void *adapterContext,
                        PropertySource *propertySource, void *propertyContext) {
    MORLO_TRY(beginOpen(handle, index, adapter, adapterContext, propertySource, propertyContext));
    // A failure from here on leaves the handle marked open without a ControlState.
    MORLO_TRY(readOptions(handle));
    return attachControlState(handle);
}

std::int32_t closeHandle(Handle *handle) {
    if (handle == nullptr) return MRL_BAD_ARGUMENT;
    if (handle->isOpen == 0) return MRL_BAD_STATE;
    handle->isOpen = 0;  // every refusal below leaves the handle closed
    ControlState *state = handle->controlState;
    if (state == nullptr || state->openCount == 0) return MRL_BAD_STATE;
    --state->openCount;
    MORLO_TRY(detachShared(&handle->shared));
    handle->controlState = nullptr;
    return MRL_SUCCESS;
}

std::int32_t releaseHandle(Handle **handle) {
    if (handle == nullptr) return MRL_BAD_ARGUMENT;
    Handle *taken = *handle;
    *handle = nullptr;
    std::uint64_t size = sizeof(Handle);
    releaseSized(&taken, &size);
    return MRL_SUCCESS;
}

}  // namespace morlo
