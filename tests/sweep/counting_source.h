// A PropertySource table around another one that counts every call across
// all slots and can make call number N (counted from 1) answer a given code
// without asking the source. Each call is logged with the name of the
// property looked up last, so that a failed typed read can be told apart by
// the block it belongs to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "morlo/morlo.h"

namespace morlo::sweep {

enum SourceSlot : std::uint32_t {
    SlotGetRootNode = 8,
    SlotGetOwnNode = 9,
    SlotFindProperty = 12,
    SlotGetText = 14,
    SlotGetUnsigned = 16,
    SlotGetSigned = 17,
    SlotFindDevice = 31,
    SlotGetDeviceInfo = 34,
    SlotGetBoolean = 81,
    SlotGetByte = 82,
};

struct SourceCall {
    std::uint32_t slot = 0;
    std::string property;  // the name FindProperty was asked for last
};

class CountingSource {
public:
    CountingSource(PropertySource *inner, void *innerContext);
    CountingSource(const CountingSource &) = delete;
    CountingSource &operator=(const CountingSource &) = delete;

    PropertySource *table() { return &table_; }
    void *context() { return this; }

    // From now on: count from 0 and fail call `failCall` (0: none) with `code`.
    void arm(std::uint64_t failCall, std::int32_t code);
    const std::vector<SourceCall> &calls() const { return calls_; }

    // For the forwarding functions: sees a call first and says whether it
    // answered it (with *answer); the table and context it wraps.
    template <std::uint32_t Slot, typename... Args>
    bool intercept(std::int32_t *answer, Args... args);
    PropertySource *inner() const { return inner_; }
    void *innerContext() const { return innerContext_; }

private:
    PropertySource *inner_;
    void *innerContext_;
    PropertySource table_{};
    std::vector<SourceCall> calls_;
    std::string lastProperty_;
    std::uint64_t failCall_ = 0;
    std::int32_t code_ = 0;
};

}  // namespace morlo::sweep
