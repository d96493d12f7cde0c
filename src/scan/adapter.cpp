/*
 * Forwards the library's scan, delay, clock and option requests to the function table the caller
 * supplied at open. Each wrapper checks its own pointer arguments, adds the arguments this library
 * keeps fixed, and goes through call, which finds the slot and passes the stored context. The
 * slot's result code comes back unchanged, so MRL_BAD_ARGUMENT can mean a refusal here or the
 * slot's own answer. The table and context are those beginOpen stored in the handle; until then
 * the table pointer is null and requests are refused.
 */
#include "scan/adapter.h"

#include "frame/handle.h"

namespace morlo::adapter {
namespace {

// The one place that indexes the caller's table: refuses a missing handle,
// table or slot, then calls the slot with the handle's context first.
template <typename Slot, typename... Args>
std::int32_t call(Handle *handle, Slot ScanAdapter::*slot, Args... args) {
    // Only the presence of the table is tested; isOpen is not consulted.
    if (handle == nullptr || handle->adapter == nullptr) return MRL_BAD_ARGUMENT;
    // The member pointer picks the slot and its type fixes Slot, so a new wrapper needs only the
    // slot's name and arguments in the slot's order.
    Slot function = handle->adapter->*slot;
    if (function == nullptr) return MRL_BAD_ARGUMENT;
    return function(handle->adapterContext, args...);
}

}  // namespace

// The slot writes the answer through ready; when the request is refused here, the variable keeps
// its earlier value. The other wrappers with output pointers behave the same way.
std::int32_t QueryReady(Handle *handle, std::uint8_t *ready) {
    if (ready == nullptr) return MRL_BAD_ARGUMENT;
    return call(handle, &ScanAdapter::QueryReady, ready);
}

// The three flags are fixed at 1, 1, 0, so callers have no say in them.
std::int32_t MakeReady(Handle *handle) {
    return call(handle, &ScanAdapter::MakeReady, std::uint8_t{1}, std::uint8_t{1}, std::uint8_t{0});
}

std::int32_t GetEndDelays(Handle *handle, EndDelayRecord *record) {
    if (record == nullptr) return MRL_BAD_ARGUMENT;
    return call(handle, &ScanAdapter::GetEndDelays, record);
}

// The record is passed on by address and its contents are not examined here.
std::int32_t SetEndDelays(Handle *handle, const EndDelayRecord *record) {
    if (record == nullptr) return MRL_BAD_ARGUMENT;
    return call(handle, &ScanAdapter::SetEndDelays, record);
}

// The three outputs are required together; a caller interested in one value must still supply
// variables for the others.
std::int32_t GetLinkDelay(Handle *handle, std::uint32_t *minimum, std::uint32_t *maximum, std::uint32_t *current) {
    if (minimum == nullptr || maximum == nullptr || current == nullptr) return MRL_BAD_ARGUMENT;
    return call(handle, &ScanAdapter::GetLinkDelay, minimum, maximum, current);
}

// The signed change goes through without a range check; limits are for the caller or the slot to
// apply.
std::int32_t AdjustLinkDelay(Handle *handle, std::int32_t change) {
    return call(handle, &ScanAdapter::AdjustLinkDelay, change);
}

// The argument is fixed at 8 for each caller.
std::int32_t Settle(Handle *handle) { return call(handle, &ScanAdapter::Settle, std::uint32_t{8}); }

std::int32_t GetTapState(Handle *handle, std::uint32_t *state) {
    if (state == nullptr) return MRL_BAD_ARGUMENT;
    return call(handle, &ScanAdapter::GetTapState, state);
}

// The slot takes two more arguments than the wrapper shows: a null pointer and the value 1.
std::int32_t MoveTo(Handle *handle, const ScanRecord *record) {
    if (record == nullptr) return MRL_BAD_ARGUMENT;
    return call(handle, &ScanAdapter::MoveTo, record, static_cast<const void *>(nullptr), std::uint32_t{1});
}

// Both the scan record and the fill descriptor must be present; neither is looked into before the
// call.
std::int32_t ScanFill(Handle *handle, const ScanRecord *record, const FillDescriptor *fill) {
    if (record == nullptr || fill == nullptr) return MRL_BAD_ARGUMENT;
    return call(handle, &ScanAdapter::ScanFill, record, fill);
}

std::int32_t ScanOut(Handle *handle, const ScanRecord *record, const DataDescriptor *data) {
    if (record == nullptr || data == nullptr) return MRL_BAD_ARGUMENT;
    return call(handle, &ScanAdapter::ScanOut, record, data);
}

std::int32_t ScanInOut(Handle *handle, const ScanRecord *record, const DataDescriptor *data) {
    if (record == nullptr || data == nullptr) return MRL_BAD_ARGUMENT;
    return call(handle, &ScanAdapter::ScanInOut, record, data);
}

// The three option wrappers, this one, SetOption and PostValue, address the same channel,
// MRL_RECORD_CHANNEL. The accepted flag is separate from the result code, so a caller has both to
// look at.
std::int32_t QueryOption(Handle *handle, std::uint8_t *accepted) {
    if (accepted == nullptr) return MRL_BAD_ARGUMENT;
    return call(handle, &ScanAdapter::QueryOption, MRL_RECORD_CHANNEL, accepted);
}

std::int32_t SetOption(Handle *handle, std::uint8_t *accepted, std::uint8_t value) {
    if (accepted == nullptr) return MRL_BAD_ARGUMENT;
    return call(handle, &ScanAdapter::SetOption, MRL_RECORD_CHANNEL, accepted, value);
}

// Differs from SetOption in its slot and in carrying a 32-bit value instead of 8 bits.
std::int32_t PostValue(Handle *handle, std::uint8_t *accepted, std::uint32_t value) {
    if (accepted == nullptr) return MRL_BAD_ARGUMENT;
    return call(handle, &ScanAdapter::PostValue, MRL_RECORD_CHANNEL, accepted, value);
}

// Turns the kind into flags, with path used twice: ResetPath sends 1, 0, 1, 0, 0, 0 and
// Resynchronise sends 0, 1, 0, 0, 0, 0. A kind that is neither sends six zeros.
std::int32_t ResetScan(Handle *handle, ResetKind kind) {
    const std::uint8_t path = kind == ResetKind::ResetPath ? 1 : 0;
    const std::uint8_t sync = kind == ResetKind::Resynchronise ? 1 : 0;
    return call(handle, &ScanAdapter::ResetScan, path, sync, path, std::uint8_t{0}, std::uint8_t{0}, std::uint8_t{0});
}

// The return value is the slot's own result, not the code being reported, so a caller must keep
// its original code itself.
std::int32_t ReportFailure(Handle *handle, std::int32_t code) {
    return call(handle, &ScanAdapter::ReportFailure, code);
}

std::int32_t SetClockRate(Handle *handle, const RateRecord *rate) {
    if (rate == nullptr) return MRL_BAD_ARGUMENT;
    return call(handle, &ScanAdapter::SetClockRate, rate);
}

// The selector is passed on unchecked, and the answer arrives in two parts, flag and value.
std::int32_t QueryInfo(Handle *handle, std::uint32_t selector, std::uint8_t *flag, std::uint32_t *value) {
    if (flag == nullptr || value == nullptr) return MRL_BAD_ARGUMENT;
    return call(handle, &ScanAdapter::QueryInfo, selector, flag, value);
}

std::int32_t GetClockCaps(Handle *handle, std::uint8_t *canProgram, std::uint8_t *canMeasure) {
    if (canProgram == nullptr || canMeasure == nullptr) return MRL_BAD_ARGUMENT;
    return call(handle, &ScanAdapter::GetClockCaps, canProgram, canMeasure);
}

// The slot's first argument is fixed at 1; program and setting follow in the caller's order.
std::int32_t ProgramClock(Handle *handle, std::uint32_t program, std::uint32_t setting) {
    return call(handle, &ScanAdapter::ProgramClock, std::uint8_t{1}, program, setting);
}

std::int32_t MeasureClock(Handle *handle, std::uint32_t *hz) {
    if (hz == nullptr) return MRL_BAD_ARGUMENT;
    return call(handle, &ScanAdapter::MeasureClock, hz);
}

std::int32_t SetClockMode(Handle *handle, std::uint8_t mode) { return call(handle, &ScanAdapter::SetClockMode, mode); }

// Both arguments are fixed, 12 and then 0.
std::int32_t Synchronize(Handle *handle) {
    return call(handle, &ScanAdapter::Synchronize, std::uint32_t{12}, std::uint32_t{0});
}

// The code is the third of the values after the context, between fixed zeros: code 5 is sent as 0,
// 0, 5, 0, then word. The word pointer is required for each code.
std::int32_t Dot7Notify(Handle *handle, std::uint32_t code, std::uint16_t *word) {
    if (word == nullptr) return MRL_BAD_ARGUMENT;
    return call(handle, &ScanAdapter::Dot7Notify, std::uint32_t{0}, std::uint32_t{0}, code, std::uint32_t{0}, word);
}

}  // namespace morlo::adapter
