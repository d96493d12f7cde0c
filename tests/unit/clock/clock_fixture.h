// A handle with its option blocks at their initial values, attached to a
// delay-line adapter: instruction path 10 bits, data path 3 bits.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/clock_setting.h"
#include "frame/handle.h"
#include "support/delay_line_adapter.h"

namespace morlo::test {

class ClockFixture : public ::testing::Test {
protected:
    ClockFixture() : adapter(10, 3) { adapter.attach(&handle); }

    // The posted records as (tag, value) pairs.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> records() const { return adapter.postedPairs(); }

    // The records with one of the given kinds (bits 0..3 of the tag).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> recordsOfKind(std::uint32_t kind) const {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> found;
        for (const auto &record : records()) {
            if ((record.first & 0xF) == kind) found.push_back(record);
        }
        return found;
    }

    // The setting of every ProgramClock call, with its program.
    std::vector<std::pair<std::uint32_t, ClockSetting>> programmed() const {
        std::vector<std::pair<std::uint32_t, ClockSetting>> found;
        for (const AdapterCall &call : adapter.calls) {
            if (call.slot == AdapterSlot::ProgramClock) {
                found.emplace_back(static_cast<std::uint32_t>(call.arguments.at(1)),
                                   static_cast<ClockSetting>(call.arguments.at(2)));
            }
        }
        return found;
    }

    Handle handle{};
    DelayLineAdapter adapter;
};

}  // namespace morlo::test
