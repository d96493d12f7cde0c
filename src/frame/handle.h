// The Handle: the library's whole state for one scan controller as seen by
// one caller, and the five steps of its life.
#pragma once

#include <cstdint>

#include "config/clock_options.h"
#include "config/dot7_options.h"
#include "config/general_options.h"
#include "config/pod_options.h"
#include "frame/control_registry.h"
#include "morlo/morlo.h"

// The caller sees only the opaque `Handle` of the public header.
struct Handle {
    morlo::SharedBlock shared;
    morlo::ControlState *controlState;
    std::uint8_t isOpen;
    std::uint32_t dtsType;   // IEEE 1149.7 adapter kind in force
    std::uint32_t tsFormat;  // IEEE 1149.7 scan format in force
    void *propertyContext;
    PropertySource *propertySource;
    void *adapterContext;
    ScanAdapter *adapter;
    morlo::GeneralOptions general;
    morlo::PodOptions pod;
    morlo::ClockOptions clock;
    morlo::Dot7Options dot7;
};

namespace morlo {

constexpr const char LibraryFileName[] = "pxkmorlo.dll";

std::int32_t createHandle(Handle **handle);
std::int32_t openHandle(Handle *handle, std::uint32_t index, ScanAdapter *adapter, void *adapterContext,
                        PropertySource *propertySource, void *propertyContext);
std::int32_t readOptions(Handle *handle);
// The two halves of open around readOptions: argument checks, storing the
// caller's tables and marking the handle open; then naming the controller,
// attaching its ControlState and counting the handle in.
std::int32_t beginOpen(Handle *handle, std::uint32_t index, ScanAdapter *adapter, void *adapterContext,
                       PropertySource *propertySource, void *propertyContext);
std::int32_t attachControlState(Handle *handle);
std::int32_t closeHandle(Handle *handle);
std::int32_t releaseHandle(Handle **handle);

}  // namespace morlo
