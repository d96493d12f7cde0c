// Shared fixture of the frame tests: every test must give back every heap
// block it took and leave the process-wide registry empty, and no test leaves
// the allocation hook armed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include "frame/control_registry.h"
#include "frame/handle.h"
#include "platform/heap.h"
#include "support/fake_property_source.h"
#include "support/handle_params.h"

namespace morlo::test {

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(registryEntryCount(), 0u) << "an earlier test left the registry populated";
        startBlocks_ = liveBlocks();
    }
    void TearDown() override {
        refuseAllocationsFrom(0);
        EXPECT_EQ(registryEntryCount(), 0u);
        EXPECT_EQ(liveBlocks(), startBlocks_) << "heap blocks leaked";
    }
    std::int64_t startBlocks() const { return startBlocks_; }

    // What the pod block's choice of connection would leave in the handle:
    // a pod driver and port, designated by the active pointers.
    static void presetPod(Handle *handle, const char *driver, std::uint32_t port) {
        PodOptions &pod = handle->pod;
        std::snprintf(pod.podDriver, sizeof pod.podDriver, "%s", driver);
        pod.podDriverGiven = 1;
        pod.podPort = port;
        pod.podPortGiven = 1;
        pod.connectionKind = ConnectionPod;
        pod.activeDriver = pod.podDriver;
        pod.activePort = &pod.podPort;
    }

    // The open step with the pod block preset in place of the pod reader's
    // result: the real steps before and after reading, in their order.
    std::int32_t openPreset(Handle *handle, const char *driver, std::uint32_t port) {
        std::int32_t code = beginOpen(handle, 1, nullptr, nullptr, source.table(), source.context());
        if (code == MRL_SUCCESS) code = readOptions(handle);
        if (code != MRL_SUCCESS) return code;
        presetPod(handle, driver, port);
        return attachControlState(handle);
    }

    // Creates and opens a handle on the preset driver and port. On failure
    // the handle is closed and released, as the create entry does.
    std::int32_t openNew(Handle **out, const char *driver, std::uint32_t port) {
        Handle *handle = nullptr;
        std::int32_t code = createHandle(&handle);
        if (code != MRL_SUCCESS) return code;
        code = openPreset(handle, driver, port);
        if (code != MRL_SUCCESS) {
            closeHandle(handle);
            releaseHandle(&handle);
        }
        *out = handle;
        return code;
    }
    Handle *openedHandle(const char *driver, std::uint32_t port) {
        Handle *handle = nullptr;
        openNew(&handle, driver, port);
        return handle;
    }

    static void closeAndRelease(Handle **handle) {
        EXPECT_EQ(closeHandle(*handle), MRL_SUCCESS);
        EXPECT_EQ(releaseHandle(handle), MRL_SUCCESS);
    }

    // Makes allocation n fail for n = 1, 2, ... and checks that attempt()
    // returns expected[n - 1] with every block given back. The attempt after
    // the last refusal must run through with finalCode; undo() then gives
    // back what a successful attempt holds.
    void walkRefusals(const std::vector<std::int32_t> &expected, const std::function<std::int32_t()> &attempt,
                      std::int32_t finalCode, const std::function<void()> &undo) {
        for (std::size_t n = 1; n <= expected.size() + 1; ++n) {
            refuseAllocationsFrom(n);
            const std::int32_t code = attempt();
            refuseAllocationsFrom(0);
            if (n <= expected.size()) {
                EXPECT_EQ(code, expected[n - 1]) << "allocation " << n << " refused";
                EXPECT_EQ(liveBlocks(), startBlocks_) << "allocation " << n << " refused";
            } else {
                EXPECT_EQ(code, finalCode) << "no allocation refused";
                undo();
                EXPECT_EQ(liveBlocks(), startBlocks_);
            }
        }
    }

    FakePropertySource source;

private:
    std::int64_t startBlocks_ = 0;
};

}  // namespace morlo::test
