// The IEEE 1149.7 command layer's end-delay installation, clock fallback and
// busy wait. The DTS register accesses, control levels and two-part commands
// are in dts_access.cpp.
#include "dot7/command_layer.h"

#include "base/result.h"
#include "frame/handle.h"
#include "platform/timer.h"
#include "scan/adapter.h"
#include "scan/end_delays.h"

namespace morlo {
namespace {

// Units of 1/1048576 s elapsed in `counts` of a counter running at `frequency`.
constexpr std::uint64_t UnitsPerSecond = 1048576;

// Exact to the unit: a 10 MHz counter has about 9.54 counts per unit, and
// counting whole counts per unit (9) would end every wait 5.6 % early.
std::uint64_t elapsedUnits(std::uint64_t counts, std::uint64_t frequency) {
    return counts / frequency * UnitsPerSecond + counts % frequency * UnitsPerSecond / frequency;
}

}  // namespace

// A delay the block does not give is 0.
std::int32_t installDtsEndDelays(Handle *handle, const Dot7Options *dot7, EndDelayRecord *saveRecord) {
    if (dot7 == nullptr) return MRL_BAD_ARGUMENT;
    return swapEndDelays(handle, saveRecord, dot7->dtsEndOnceGiven ? dot7->dtsEndOnce : 0,
                         dot7->dtsEndManyGiven ? dot7->dtsEndMany : 0);
}

// After a failed IEEE 1149.7 operation a clock that follows the target
// (adaptive or inverter) may have lost its source: run at the fixed
// beginning frequency instead.
std::int32_t fallBackClock(Handle *handle) {
    if (handle == nullptr) return MRL_BAD_ARGUMENT;
    const std::uint32_t program = handle->clock.program;
    if (program != ProgramAdaptive && program != ProgramInverter) return MRL_SUCCESS;
    return adapter::ProgramClock(handle, ProgramSpecific, handle->clock.beginning);
}

void busyWait(std::uint32_t units) {
    if (units == 0) return;
    std::uint64_t frequency = 0;
    if (highResolutionFrequency(&frequency) && frequency != 0) {
        const std::uint64_t start = highResolutionCount();
        while (elapsedUnits(highResolutionCount() - start, frequency) < units) {}
        return;
    }
    std::uint32_t milliseconds = units / 1024;
    if (milliseconds == 0) milliseconds = 1;
    const std::uint32_t start = millisecondTicks();
    while (millisecondTicks() - start < milliseconds) {}
}

}  // namespace morlo
