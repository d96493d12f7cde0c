// A Handle wired to a RecordingAdapter and to a ControlState of its own, with
// the option blocks at their initial values, for the dot7 unit tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/handle.h"
#include "support/recording_adapter.h"

namespace morlo::test {

using Calls = std::vector<std::string>;

class Dot7Test : public ::testing::Test {
protected:
    Dot7Test() {
        fake.attach(&handle);
        handle.controlState = &state;
        handle.dtsType = DtsDoubleDecker;
        handle.tsFormat = FormatJscan0;
        handle.dot7.dtsType = DtsDoubleDecker;
        handle.dot7.dtsUsage = DtsUsageEnable;
        handle.dot7.dtsProgram = 1;
        handle.dot7.dtsFrequency = DtsDefaultFrequency;
    }

    RecordingAdapter fake;
    ControlState state{};
    Handle handle{};
};

}  // namespace morlo::test
