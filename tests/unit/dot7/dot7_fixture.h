// A Handle wired to a RecordingAdapter and to a ControlState of its own, with
// the option blocks at their initial values except for an enabled
// double-decker DTS (kind 2) and the emulator's clock source, for the dot7
// unit tests.
#pragma once

#include <gtest/gtest.h>

#include "dot7_sequences.h"
#include "frame/handle.h"
#include "support/recording_adapter.h"

namespace morlo::test {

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
        handle.dot7.tsFlush = 2048;
        fake.endDelays.endOnce = 7;  // the settings in force, restored at the end
        fake.endDelays.endMany = 9;
    }

    RecordingAdapter fake;
    ControlState state{};
    Handle handle{};
};

}  // namespace morlo::test
