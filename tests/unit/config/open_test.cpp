// Opening a handle reads the four blocks in order general, pod, clock, dot7;
// a failing block leaves those before it parsed and itself and those after
// it at their initial values (a pod block whose connection choice failed is
// kept as parsed). Handles whose pod blocks name the same driver file and
// port share one ControlState.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "frame/control_registry.h"
#include "frame/handle.h"
#include "morlo/morlo.h"
#include "support/fake_property_source.h"
#include "support/handle_params.h"

namespace morlo {
namespace {

using test::FakePropertySource;

using Properties = std::vector<std::pair<std::string, std::string>>;

// A configuration that every block accepts, with a value in each block that
// differs from its initial value.
const Properties ValidConfiguration = {
    {"KOVIT.SLOWFRQ", "30000"},          {"DALN.POD_DRVR", "pod.dll"}, {"DALN.POD_PORT", "7"},
    {"KOVIT.TCLK_FREQUENCY", "12.5MHz"}, {"DOT7.TS_FORMAT", "oscan1"},
};

void configure(FakePropertySource &source, const Properties &properties) {
    for (const auto &p : properties) source.set(p.first, p.second);
}

TEST(OpenHandle, ReadsTheFourBlocksInOrder) {
    FakePropertySource source;
    configure(source, ValidConfiguration);
    const HandleParams params = handleParams(source);
    Handle *handle = nullptr;
    ASSERT_EQ(MRL_SUCCESS, MRL_CreateHandle(&handle, &params));
    ASSERT_NE(nullptr, handle);

    // Each block looks up the nodes, then its own first property.
    std::vector<std::string> blockStarts;
    for (std::size_t i = 0; i + 2 < source.calls.size(); ++i) {
        if (source.calls[i] == "GetRootNode" && source.calls[i + 1] == "GetOwnNode") {
            blockStarts.push_back(source.calls[i + 2]);
        }
    }
    const std::vector<std::string> expected = {"FindProperty KOVIT.NOAMBLE", "FindProperty KOVIT.ECOM_DRVR",
                                               "FindProperty KOVIT.TCLK_PROGRAM", "FindProperty DOT7.DTS_USAGE"};
    EXPECT_EQ(expected, blockStarts);

    EXPECT_EQ(30000u, handle->general.slowFrequency);
    EXPECT_STREQ("pod.dll", handle->pod.activeDriver);
    EXPECT_EQ(7u, *handle->pod.activePort);
    EXPECT_EQ(packClock(3, 36), handle->clock.frequency);
    EXPECT_EQ(7u, handle->dot7.tsFormat);
    // The chosen connection points into the handle's own block.
    EXPECT_EQ(handle->pod.podDriver, handle->pod.activeDriver);
    EXPECT_EQ(&handle->pod.podPort, handle->pod.activePort);
    EXPECT_EQ(MRL_SUCCESS, MRL_DeleteHandle(&handle));
}

TEST(OpenHandle, FailingBlockAndLaterBlocksKeepTheirInitialValues) {
    const struct {
        const char *name;
        const char *text;
        std::int32_t code;
        bool generalParsed, podParsed, clockParsed;
    } cases[] = {
        {"KOVIT.TDOEDGE", "up", MRL_BAD_VALUE, false, false, false},
        {"DALN.POD_SUPPLY", "Off", MRL_POD_VALUE, true, false, false},
        {"DALN.POD_SERIAL", "", MRL_POD_TEXT, true, false, false},
        // The connection choice fails on the handle's copy: the pod block stays.
        {"KOVIT.ECOM_DRVR", "probe_deltau.out", MRL_PORT_RANGE, true, true, false},
        {"KOVIT.TCLK_FREQUENCY", "65MHz", MRL_TCLK_FREQUENCY, true, true, false},
        {"DOT7.TS_CID", "16", MRL_BAD_VALUE, true, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakePropertySource source;
        configure(source, ValidConfiguration);
        source.set("KOVIT.ECOM_PORT_LEGACY", "5000");  // read only with a communication driver
        source.set(c.name, c.text);
        Handle *handle = nullptr;
        ASSERT_EQ(MRL_SUCCESS, createHandle(&handle));
        EXPECT_EQ(c.code, openHandle(handle, 1, nullptr, nullptr, source.table(), source.context()));

        EXPECT_EQ(c.generalParsed ? 1 : 0, handle->general.present);
        EXPECT_EQ(c.generalParsed ? 30000u : 20000u, handle->general.slowFrequency);
        EXPECT_EQ(c.podParsed ? 1 : 0, handle->pod.present);
        EXPECT_EQ(c.podParsed ? 1 : 0, handle->pod.podDriverGiven);
        EXPECT_EQ(c.clockParsed ? 1 : 0, handle->clock.present);
        EXPECT_EQ(c.clockParsed ? packClock(3, 36) : ClockLegacy, handle->clock.frequency);
        EXPECT_EQ(0, handle->dot7.present);
        EXPECT_EQ(NoClockSetting, handle->dot7.dtsFrequency);
        EXPECT_EQ(nullptr, handle->controlState);

        EXPECT_EQ(MRL_BAD_STATE, closeHandle(handle));
        EXPECT_EQ(MRL_SUCCESS, releaseHandle(&handle));
    }
}

TEST(OpenHandle, CreateHandleReportsTheBlockFailure) {
    const struct {
        const char *name;
        const char *text;
        std::int32_t code;
    } cases[] = {
        {"KOVIT.JTAGBOOT_VALUE", "2", MRL_JTAGBOOT_VALUE},
        {"DALN.POD_VOLTAGE", "", MRL_POD_TEXT},
        {"KOVIT.TCLK_SCAN_BITS", "255", MRL_SCAN_BITS_RANGE},
        {"DOT7.TS_FORMAT", "sscan2", MRL_BAD_VALUE},
    };
    for (const auto &c : cases) {
        FakePropertySource source;
        configure(source, ValidConfiguration);
        source.set(c.name, c.text);
        const HandleParams params = handleParams(source);
        Handle *handle = nullptr;
        EXPECT_EQ(c.code, MRL_CreateHandle(&handle, &params)) << c.name;
        EXPECT_EQ(nullptr, handle);
    }
    EXPECT_EQ(0u, registryEntryCount());

    // A configuration that names no driver gives the controller no name.
    FakePropertySource noDriver;
    const HandleParams params = handleParams(noDriver);
    Handle *handle = nullptr;
    EXPECT_EQ(MRL_ATTACH_FAILED, MRL_CreateHandle(&handle, &params));
}

// Opens one handle on a pod configuration.
Handle *openPod(FakePropertySource &source, const Properties &pod) {
    configure(source, pod);
    const HandleParams params = handleParams(source);
    Handle *handle = nullptr;
    EXPECT_EQ(MRL_SUCCESS, MRL_CreateHandle(&handle, &params));
    return handle;
}

TEST(OpenHandle, HandlesOnOneControllerShareItsControlState) {
    FakePropertySource first, second, otherPort;
    Handle *a = openPod(first, {{"DALN.POD_DRVR", "C:\\drivers\\pod.dll"}, {"DALN.POD_PORT", "3"}});
    Handle *b = openPod(second, {{"DALN.POD_DRVR", "pod.dll"}, {"DALN.POD_PORT", "3"}});
    Handle *c = openPod(otherPort, {{"DALN.POD_DRVR", "pod.dll"}, {"DALN.POD_PORT", "4"}});
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);

    EXPECT_EQ(a->controlState, b->controlState);
    EXPECT_EQ(2u, a->controlState->openCount);
    EXPECT_EQ(2u, registryRefCount(a->shared.key));
    EXPECT_NE(a->controlState, c->controlState);
    EXPECT_EQ(1u, c->controlState->openCount);

    EXPECT_EQ(MRL_SUCCESS, MRL_DeleteHandle(&a));
    EXPECT_EQ(MRL_SUCCESS, MRL_DeleteHandle(&b));
    EXPECT_EQ(MRL_SUCCESS, MRL_DeleteHandle(&c));
    EXPECT_EQ(0u, registryEntryCount());
}

TEST(OpenHandle, PodSerialNumberNamesTheController) {
    FakePropertySource first, second, otherSerial;
    Handle *a = openPod(first, {{"DALN.POD_DRVR", "pod.dll"}, {"DALN.POD_PORT", "1"}, {"DALN.POD_SERIAL", "SN-77"}});
    Handle *b = openPod(second, {{"DALN.POD_DRVR", "pod.dll"}, {"DALN.POD_PORT", "2"}, {"DALN.POD_SERIAL", "SN-77"}});
    Handle *c = openPod(otherSerial,
                        {{"DALN.POD_DRVR", "pod.dll"}, {"DALN.POD_PORT", "1"}, {"DALN.POD_SERIAL", "SN-78"}});
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);

    EXPECT_EQ(0x0DDC56B5u, *a->pod.activePort);   // the hash of "SN-77", worked out apart
    EXPECT_EQ(a->controlState, b->controlState);  // the ports differ, the serial decides
    EXPECT_NE(a->controlState, c->controlState);

    EXPECT_EQ(MRL_SUCCESS, MRL_DeleteHandle(&a));
    EXPECT_EQ(MRL_SUCCESS, MRL_DeleteHandle(&b));
    EXPECT_EQ(MRL_SUCCESS, MRL_DeleteHandle(&c));
    EXPECT_EQ(0u, registryEntryCount());
}

}  // namespace
}  // namespace morlo
