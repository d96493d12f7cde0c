// The pod and communication option block: reading, storing, the serial-line
// check and the choice of the active connection.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/value_parsing.h"
#include "config/pod_options.h"
#include "morlo/result_codes.h"
#include "support/fake_property_source.h"

namespace morlo {
namespace {

using host::BoardSourceNotANumber;
using test::FakePropertySource;

using Properties = std::vector<std::pair<std::string, std::string>>;

// Sets text properties on a fake source, runs the pod option reader over it, and compares the
// filled block, the recorded lookups and calls, and the result code with what is expected. Reading
// and choosing are two steps: readOptionBlock fills a PodOptions, then postProcessPodOptions sets
// its connection kind and its active pointers, so the second must follow a successful first. The
// fixture holds one source and one block for tests with a single configuration. Tests that loop
// over a table build a new source and block per row, so that no row sees the properties or results
// of another.
class PodOptionsTest : public testing::Test {
protected:
    // Adds the properties to the fixture's source and reads them into the fixture's block. The
    // order of the list has no bearing on the order of lookups, which the reader decides.
    std::int32_t parse(const Properties &properties) {
        for (const auto &p : properties) fake.set(p.first, p.second);
        return readOptionBlock(readPodOptions, fake.context(), fake.table(), &block);
    }
    // Reading, then the choice of connection on the same block (the handle's copy).
    std::int32_t parseAndChoose(const Properties &properties) {
        // A failed read returns its own code at once, so the choice never runs on a half-filled
        // block and cannot hide the reader's error.
        const std::int32_t result = parse(properties);
        return result != MRL_SUCCESS ? result : postProcessPodOptions(&block);
    }
    // Matches the start of a recorded call, so "FindDevice" also finds "FindDevice 1". rfind with
    // position 0 can match at the beginning of the string and nowhere else.
    bool called(const std::string &call) const {
        for (const std::string &c : fake.calls)
            if (c.rfind(call, 0) == 0) return true;
        return false;
    }

    FakePropertySource fake;
    // After the choice, activeDriver and activePort point into this same object, so the block has
    // to outlive their use and a copy of it would still point here.
    PodOptions block;
};

TEST_F(PodOptionsTest, MissingNodeKeepsInitialValues) {
    // The driver is set below all the same, which shows that a missing node stops the read before
    // the first property is looked up.
    fake.ownNodeExists = false;
    ASSERT_EQ(MRL_SUCCESS, parse({{"DALN.POD_DRVR", "pod.dll"}}));
    EXPECT_EQ(0, block.present);
    EXPECT_EQ(0, block.podDriverGiven);
    // The initial value here is 1, unlike the zero flags around it, so this line would notice a
    // block that was merely zeroed.
    EXPECT_EQ(1, block.dualUartForRadar);
    EXPECT_TRUE(fake.lookups.empty());
}

// One configuration that gives a value to each property the reader knows, to fix both the lookup
// order and the stored form of each value.
TEST_F(PodOptionsTest, FullConfigurationIsReadInOrder) {
    fake.deviceFound = true;
    fake.deviceTypeName = "ACCESS_PORT_EXT";
    ASSERT_EQ(MRL_SUCCESS, parse({
                               {"KOVIT.ECOM_DRVR", "C:\\drivers\\probe_deltau.out"},
                               {"KOVIT.ECOM_PORT", "192.168.1.20"},
                               {"KOVIT.ECOM_SERIAL", "QX71-1234"},
                               {"KOVIT.ECOM_PORT_LEGACY", "17"},
                               {"DALN.POD_DRVR", "/opt/pods/probe_epsilon.so"},
                               {"DALN.POD_PORT", "5000"},
                               {"DALN.POD_SERIAL", "SN42"},
                               {"DALN.POD_SUPPLY", "yes"},
                               {"DALN.POD_VOLTAGE_SELECTION", "LOW"},
                               {"DALN.POD_VOLTAGE", "1.8V"},
                               {"KOVIT.UART_BAUD_RATE_THRESHOLD", "115200"},
                               {"KOVIT.DUAL_UART_FOR_RADAR", "0"},
                           }));
    // The order matters because a driver decides whether its port and serial are looked up at all,
    // so each driver comes before the properties that depend on it.
    const std::vector<std::string> expected = {
        "KOVIT.ECOM_DRVR",
        "KOVIT.ECOM_PORT",
        "KOVIT.ECOM_SERIAL",
        "KOVIT.ECOM_PORT_LEGACY",
        "DALN.POD_DRVR",
        "DALN.POD_PORT",
        "DALN.POD_SERIAL",
        "DALN.POD_SUPPLY",
        "DALN.POD_VOLTAGE_SELECTION",
        "DALN.POD_VOLTAGE",
        "KOVIT.UART_BAUD_RATE_THRESHOLD",
        "KOVIT.DUAL_UART_FOR_RADAR",
    };
    EXPECT_EQ(expected, fake.lookups);
    // The serial-line check comes last.
    ASSERT_GE(fake.calls.size(), 2u);
    // The two device calls are the last ones recorded. The pod driver probe_epsilon.so is enough
    // to trigger them, as the serial-line tests below show.
    EXPECT_EQ("FindDevice 1", fake.calls[fake.calls.size() - 2]);
    EXPECT_EQ("GetDeviceInfo 1", fake.calls.back());

    EXPECT_EQ(1, block.present);
    // The directory is dropped and the bare file name kept, which is the form the later driver
    // name comparisons work on.
    EXPECT_STREQ("probe_deltau.out", block.ecomDriver);
    // The dotted address is packed with its first group in the highest byte: 192 is C0, 168 is A8,
    // 1 is 01 and 20 is 14.
    EXPECT_EQ(0xC0A80114u, block.ecomPort);
    // This serial is too short for the form that probe_deltau.out demands, yet the read succeeds:
    // the form is judged in postProcessPodOptions, not while reading.
    EXPECT_STREQ("QX71-1234", block.ecomSerial);
    EXPECT_EQ(17u, block.ecomPortLegacy);
    EXPECT_STREQ("probe_epsilon.so", block.podDriver);
    EXPECT_EQ(0x7C8A8D7Eu, block.podPort);  // the serial replaces the port: its hash
    EXPECT_EQ(1, block.podPortGiven);
    EXPECT_STREQ("SN42", block.podSerial);
    EXPECT_EQ(1, block.podSupply);
    // LOW is a truth word for 0, which is also what an absent property could leave behind. The
    // Given flag on the next line tells the two apart.
    EXPECT_EQ(0, block.voltageSelection);
    EXPECT_EQ(1, block.voltageSelectionGiven);
    // The voltage is stored in millivolts, so 1.8 becomes 1800 and the trailing V is ignored.
    EXPECT_EQ(1800u, block.podVoltage);
    EXPECT_EQ(115200u, block.uartThreshold);
    // The text "0" overrides the initial value of 1.
    EXPECT_EQ(0, block.dualUartForRadar);
    EXPECT_EQ(1, block.dualUartForRadarGiven);
    // This is the outcome of the device check, not a property: the type name ACCESS_PORT_EXT is
    // accepted in capitals too. It is independent of dualUartForRadar, which is 0 here.
    EXPECT_EQ(1, block.dualUart);
}

// Without a driver, the port and serial properties are not even looked up, so values set for them
// have no effect and cause no error.
TEST_F(PodOptionsTest, PortsAndSerialsNeedTheirDriver) {
    ASSERT_EQ(MRL_SUCCESS, parse({{"KOVIT.ECOM_PORT", "5"}, {"DALN.POD_PORT", "6"}, {"DALN.POD_SERIAL", "x"}}));
    // Seven names remain of the twelve: the two drivers and the five properties that do not depend
    // on a driver.
    const std::vector<std::string> expected = {
        "KOVIT.ECOM_DRVR",           "DALN.POD_DRVR",
        "DALN.POD_SUPPLY",           "DALN.POD_VOLTAGE_SELECTION",
        "DALN.POD_VOLTAGE",          "KOVIT.UART_BAUD_RATE_THRESHOLD",
        "KOVIT.DUAL_UART_FOR_RADAR",
    };
    EXPECT_EQ(expected, fake.lookups);
    EXPECT_EQ(0, block.ecomPortGiven);
    EXPECT_EQ(0u, block.podPort);
    // The device check hangs on the driver names, so with no driver the source is never asked for
    // a device.
    EXPECT_FALSE(called("FindDevice"));
}

TEST_F(PodOptionsTest, PortIsAnAddressOrASourceNumber) {
    // 0x1388 is 5000. It is no dotted address, so the reader leaves the conversion to the source's
    // GetUnsigned.
    ASSERT_EQ(MRL_SUCCESS, parse({{"DALN.POD_DRVR", "pod.dll"}, {"DALN.POD_PORT", "0x1388"}}));
    EXPECT_EQ(5000u, block.podPort);
    EXPECT_TRUE(called("GetUnsigned DALN.POD_PORT"));

    // Three groups do not make an address, so this text goes to the source as a number too. The
    // source refuses it, and its own code comes back instead of one of the MRL codes.
    FakePropertySource unreadable;
    unreadable.set("KOVIT.ECOM_DRVR", "e.dll");
    unreadable.set("KOVIT.ECOM_PORT", "1.2.3");
    PodOptions options;
    EXPECT_EQ(BoardSourceNotANumber,
              readOptionBlock(readPodOptions, unreadable.context(), unreadable.table(), &options));
}

// Text that yields no positive voltage, such as "V" or "-1.2", is stored as 0 and still counts as
// given. 0.0005 is half a millivolt and rounds up to 1, 0.0004 rounds down to 0, and a value
// beyond 32 bits stops at UINT32_MAX.
TEST_F(PodOptionsTest, VoltageIsRoundedToTheNearestMillivolt) {
    const struct {
        const char *text;
        std::uint32_t millivolts;
    } cases[] = {{"3.3", 3300},
                 {"1.8V", 1800},
                 {"1.001", 1001},
                 {"V", 0},
                 {"0.0004", 0},
                 {"0.0005", 1},
                 {"-1.2", 0},
                 {"1e30", UINT32_MAX},
                 // Only e or E starts an exponent: the number ends at any other letter or a comma.
                 {"1,5", 1000},
                 {"2E-3", 2},
                 {"2d3", 2000},
                 {"1.5f2", 1500}};
    for (const auto &c : cases) {
        FakePropertySource source;
        source.set("DALN.POD_VOLTAGE", c.text);
        PodOptions options;
        ASSERT_EQ(MRL_SUCCESS, readOptionBlock(readPodOptions, source.context(), source.table(), &options)) << c.text;
        EXPECT_EQ(c.millivolts, options.podVoltage) << c.text;
        EXPECT_EQ(1, options.podVoltageGiven);
    }
    // Every millivolt text from 0.000 to 5.000 gives its own millivolts.
    for (unsigned mv = 0; mv <= 5000; ++mv) {
        // The longest text, "5.000", takes six bytes with its terminator.
        char text[16];
        // The padding to three digits is essential: 1001 must become "1.001", while without it the
        // text would be "1.1", which is 1100 millivolts.
        std::snprintf(text, sizeof text, "%u.%03u", mv / 1000, mv % 1000);
        FakePropertySource source;
        source.set("DALN.POD_VOLTAGE", text);
        PodOptions options;
        ASSERT_EQ(MRL_SUCCESS, readOptionBlock(readPodOptions, source.context(), source.table(), &options));
        // An ASSERT ends the test at the first wrong value, so a systematic rounding error does
        // not report thousands of failures.
        ASSERT_EQ(mv, options.podVoltage) << text;
    }
}

// Truth values in hexadecimal, and the smallest serial-line threshold.
TEST_F(PodOptionsTest, StoredTruthsAndThreshold) {
    // Each row names the field to compare through one of two member pointers, number for 32-bit
    // fields and truth for byte fields. The other is null, and a null number selects truth.
    const struct {
        const char *property;
        const char *text;
        std::uint32_t PodOptions::*number;
        std::uint8_t PodOptions::*truth;
        std::uint32_t expected;
    } cases[] = {
        {"DALN.POD_SUPPLY", "0x1", nullptr, &PodOptions::podSupply, 1},
        {"DALN.POD_SUPPLY", "0x01", nullptr, &PodOptions::podSupply, 1},
        {"DALN.POD_VOLTAGE_SELECTION", "0x0A", nullptr, &PodOptions::voltageSelection, 1},
        {"DALN.POD_VOLTAGE_SELECTION", "0xa", nullptr, &PodOptions::voltageSelection, 1},
        {"DALN.POD_VOLTAGE_SELECTION", "0x0", nullptr, &PodOptions::voltageSelection, 0},
        {"KOVIT.DUAL_UART_FOR_RADAR", "0x00", nullptr, &PodOptions::dualUartForRadar, 0},
        {"KOVIT.UART_BAUD_RATE_THRESHOLD", "1", &PodOptions::uartThreshold, nullptr, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.property) + " " + c.text);
        FakePropertySource source;
        source.set(c.property, c.text);
        PodOptions options;
        ASSERT_EQ(MRL_SUCCESS, readOptionBlock(readPodOptions, source.context(), source.table(), &options));
        // A hexadecimal number other than 0 is stored as 1, not as itself: 0x0A gives 1. The
        // threshold keeps its value, and 1 is the smallest accepted, since 0 is refused in
        // FailureCodes.
        EXPECT_EQ(c.expected, c.number != nullptr ? options.*c.number : options.*c.truth);
    }
}

TEST_F(PodOptionsTest, FailureCodes) {
    // A text of exactly PodTextCapacity characters is accepted and one more is refused, so the two
    // strings sit on either side of the limit.
    const std::string longest(PodTextCapacity, 'a');
    const std::string tooLong(PodTextCapacity + 1, 'a');
    // MRL_POD_TEXT is for text that is empty or too long, MRL_POD_VALUE for text of a fitting
    // length that has no valid meaning. The threshold must be from 1 to 4294967295, so 4294967296
    // is refused, while leading blanks, a plus sign and trailing words are tolerated. The port in
    // the last row fails in the source, whose code is passed on.
    const struct {
        Properties properties;
        std::int32_t code;
    } cases[] = {
        {{{"KOVIT.ECOM_DRVR", ""}}, MRL_POD_TEXT},
        {{{"KOVIT.ECOM_DRVR", tooLong}}, MRL_POD_TEXT},
        {{{"KOVIT.ECOM_DRVR", longest}}, MRL_SUCCESS},
        {{{"KOVIT.ECOM_DRVR", "e.dll"}, {"KOVIT.ECOM_SERIAL", ""}}, MRL_POD_TEXT},
        {{{"DALN.POD_DRVR", tooLong}}, MRL_POD_TEXT},
        {{{"DALN.POD_DRVR", "p.dll"}, {"DALN.POD_SERIAL", tooLong}}, MRL_POD_TEXT},
        {{{"DALN.POD_SUPPLY", ""}}, MRL_POD_TEXT},
        {{{"DALN.POD_VOLTAGE", tooLong}}, MRL_POD_TEXT},
        {{{"DALN.POD_SUPPLY", "Off"}}, MRL_POD_VALUE},
        {{{"DALN.POD_VOLTAGE_SELECTION", "maybe"}}, MRL_POD_VALUE},
        {{{"KOVIT.UART_BAUD_RATE_THRESHOLD", "0"}}, MRL_POD_VALUE},
        {{{"KOVIT.UART_BAUD_RATE_THRESHOLD", "abc"}}, MRL_POD_VALUE},
        {{{"KOVIT.UART_BAUD_RATE_THRESHOLD", "-9600"}}, MRL_POD_VALUE},
        {{{"KOVIT.UART_BAUD_RATE_THRESHOLD", "4294967296"}}, MRL_POD_VALUE},
        {{{"KOVIT.UART_BAUD_RATE_THRESHOLD", " +9600 baud"}}, MRL_SUCCESS},
        {{{"KOVIT.DUAL_UART_FOR_RADAR", "sometimes"}}, MRL_POD_VALUE},
        {{{"KOVIT.ECOM_DRVR", "e.dll"}, {"KOVIT.ECOM_PORT_LEGACY", "x"}}, BoardSourceNotANumber},
    };
    for (const auto &c : cases) {
        FakePropertySource source;
        for (const auto &p : c.properties) source.set(p.first, p.second);
        PodOptions options;
        // The message names the last property of the row, which is the one under test; a driver
        // before it is there to make the reader reach it.
        EXPECT_EQ(c.code, readOptionBlock(readPodOptions, source.context(), source.table(), &options))
            << c.properties.back().first << " \"" << c.properties.back().second << "\"";
    }
}

// The flag is set when four things hold together: the driver name fits its property, a device is
// found, its information is read with result 0, and its type is access_port or access_port_ext.
// The driver name is compared with letter case and the type name without. A device that is absent
// or cannot be queried leaves the flag at 0 and does not fail the read, which is why each row
// expects success.
TEST_F(PodOptionsTest, SerialLineCheck) {
    const struct {
        const char *property;
        const char *driver;
        bool deviceFound;
        std::int32_t infoResult;
        const char *typeName;
        // Tells a check that was skipped from one that was made and came out negative, since both
        // leave dualUart at 0.
        bool asked;
        std::uint8_t dualUart;
    } cases[] = {
        {"DALN.POD_DRVR", "probe_epsilon.dll", true, 0, "access_port", true, 1},
        {"KOVIT.ECOM_DRVR", "x\\probe_delta.dll", true, 0, "Access_Port_Ext", true, 1},
        {"DALN.POD_DRVR", "probe_epsilon.dll", true, 0, "access_port_extra", true, 0},
        {"DALN.POD_DRVR", "probe_epsilon.dll", false, 0, "access_port", true, 0},
        {"DALN.POD_DRVR", "probe_epsilon.dll", true, -5, "access_port", true, 0},
        {"DALN.POD_DRVR", "PROBE_EPSILON.dll", true, 0, "access_port", false, 0},
        {"DALN.POD_DRVR", "probe_delta.dll", true, 0, "access_port", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.property) + " " + c.driver + " " + c.typeName);
        FakePropertySource source;
        source.set(c.property, c.driver);
        source.deviceFound = c.deviceFound;
        source.deviceInfoResult = c.infoResult;
        source.deviceTypeName = c.typeName;
        PodOptions options;
        ASSERT_EQ(MRL_SUCCESS, readOptionBlock(readPodOptions, source.context(), source.table(), &options));
        EXPECT_EQ(c.dualUart, options.dualUart);
        bool asked = false;
        // The loop goes on after a match, because |= keeps asked true once it has been set.
        for (const std::string &call : source.calls) asked |= call == "FindDevice 1";
        EXPECT_EQ(c.asked, asked);
    }
}

// The device query's own result is not consulted, only its found-nothing
// byte; the third output of GetDeviceInfo is preset to 9 before the call.
TEST_F(PodOptionsTest, TheDeviceQueryHearsOnlyTheFoundByte) {
    // Static because the lambdas below become plain function pointers. They cannot capture a local
    // variable, but they can use one with static storage.
    static std::uint32_t thirdOutput = 0;
    // A copy of the table lets two slots be replaced while the others still serve the fake through
    // its context.
    PropertySource table = *fake.table();
    table.FindDevice = [](void *, std::uint32_t, std::uint32_t *device, std::uint8_t *notFound) -> std::int32_t {
        *device = 7;
        *notFound = 0;
        // The failing result is paired with a cleared found-nothing byte, so the two disagree. The
        // device is used all the same.
        return -5;
    };
    table.GetDeviceInfo = [](void *, std::uint32_t, std::uint64_t *, std::uint64_t *, std::uint32_t *third,
                             std::uint32_t *, std::uint64_t *, const char **typeName, std::uint32_t *,
                             std::uint32_t *) -> std::int32_t {
        // Reads the value on entry, before anything is written, to capture what the reader put
        // there.
        thirdOutput = *third;
        *typeName = "access_port";
        return 0;
    };
    fake.set("DALN.POD_DRVR", "probe_epsilon.dll");
    ASSERT_EQ(MRL_SUCCESS, readOptionBlock(readPodOptions, fake.context(), &table, &block));
    EXPECT_EQ(9u, thirdOutput);
    EXPECT_EQ(1, block.dualUart);
}

// A pod named by its serial number alone is keyed by the serial's hash:
// 5381, then h * 33 ^ byte over "SN42", is 0x7C8A8D7E.
TEST_F(PodOptionsTest, ASerialWithoutAPortGivesThePortItsHash) {
    ASSERT_EQ(MRL_SUCCESS, parse({{"DALN.POD_DRVR", "pod.dll"}, {"DALN.POD_SERIAL", "SN42"}}));
    // Worked through in 32 bits: 5381 becomes 0x2B5F6 after 'S', 0x5974F8 after 'N' and 0xB8813CC
    // after '4'. The last multiplication gives 0x17C8A8D4C, which is cut to 0x7C8A8D4C, and XOR
    // with '2' (0x32) gives the result.
    EXPECT_EQ(0x7C8A8D7Eu, block.podPort);
    // The flag is set although no port property exists, so later code can treat the hash as an
    // ordinary port.
    EXPECT_EQ(1, block.podPortGiven);
    EXPECT_EQ(1, block.podSerialGiven);
}

TEST_F(PodOptionsTest, ConnectionChoice) {
    // Both drivers are complete here, so the outcome shows which one takes precedence.
    ASSERT_EQ(MRL_SUCCESS, parseAndChoose({{"KOVIT.ECOM_DRVR", "e.dll"},
                                           {"KOVIT.ECOM_PORT", "3"},
                                           {"DALN.POD_DRVR", "p.dll"},
                                           {"DALN.POD_PORT", "4"}}));
    EXPECT_EQ(2u, block.connectionKind);  // the communication driver
    // Compares addresses, not text: the active pointer must refer to the block's own array.
    EXPECT_EQ(block.ecomDriver, block.activeDriver);
    EXPECT_EQ(&block.ecomPort, block.activePort);

    PodOptions podOnly;
    // Filled by hand without a reader, which shows that the choice goes by the Given flag and the
    // fields of the block alone.
    podOnly.podDriverGiven = 1;
    std::strcpy(podOnly.podDriver, "p.dll");
    ASSERT_EQ(MRL_SUCCESS, postProcessPodOptions(&podOnly));
    EXPECT_EQ(1u, podOnly.connectionKind);  // the pod driver
    EXPECT_EQ(podOnly.podDriver, podOnly.activeDriver);
    // No port was given, yet the pointer is set and refers to the port's initial value.
    EXPECT_EQ(&podOnly.podPort, podOnly.activePort);

    PodOptions none;
    // Having no driver is a valid configuration: the choice succeeds with kind 0 and null
    // pointers, which users of the block must expect.
    ASSERT_EQ(MRL_SUCCESS, postProcessPodOptions(&none));
    EXPECT_EQ(0u, none.connectionKind);
    EXPECT_EQ(nullptr, none.activeDriver);
    EXPECT_EQ(nullptr, none.activePort);
}

// FindDevice gets an identifier of 0 and a found-nothing byte of 1, and
// GetDeviceInfo a third value of 9; a FindDevice that writes nothing has
// found nothing.
TEST_F(PodOptionsTest, SerialLineCheckPresetsItsOutputs) {
    fake.deviceFound = true;
    fake.deviceTypeName = "access_port";
    ASSERT_EQ(MRL_SUCCESS, parse({{"DALN.POD_DRVR", "probe_epsilon.so"}}));
    // One pair per call, each holding the identifier and the byte as they stood when FindDevice
    // was entered.
    EXPECT_EQ(fake.findDeviceOnEntry, (std::vector<std::pair<std::uint32_t, std::uint8_t>>{{0, 1}}));
    EXPECT_EQ(fake.deviceInfoThirdOnEntry, (std::vector<std::uint32_t>{9}));
    EXPECT_EQ(1, block.dualUart);

    // Apart from the silence, this source would give a positive answer: the device exists and its
    // type fits. So the 0 at the end can come only from the preset byte.
    FakePropertySource silent;
    silent.deviceFound = true;
    silent.deviceTypeName = "access_port";
    silent.silentFindDevice = true;
    silent.set("DALN.POD_DRVR", "probe_epsilon.so");
    PodOptions options;
    ASSERT_EQ(MRL_SUCCESS, readOptionBlock(readPodOptions, silent.context(), silent.table(), &options));
    EXPECT_TRUE(silent.deviceInfoThirdOnEntry.empty());  // no GetDeviceInfo
    EXPECT_EQ(0, options.dualUart);
}

// With the driver probe_deltau.out, a typed port may be at most 4095. A serial must start with
// "QX71-", and in the accepted rows four more characters and eight hexadecimal places follow. The
// number read from those places replaces the port and is not held to 4095: 0xABCD is 43981 and
// passes, even beside a port of 9999. Reading stops at the first character that is no hexadecimal
// digit, so 12G45678 gives 0x12.
TEST_F(PodOptionsTest, SerialPortDriverRules) {
    const struct {
        Properties properties;
        std::int32_t code;
        std::uint32_t port;  // the active port's value on success
        // The legacy port becomes active when it stands alone. Once KOVIT.ECOM_PORT is given as
        // well, an excessive legacy value no longer matters.
        bool legacyPortActive;
    } cases[] = {
        {{{"KOVIT.ECOM_PORT_LEGACY", "5000"}}, MRL_PORT_RANGE, 0, true},
        {{{"KOVIT.ECOM_PORT_LEGACY", "4095"}}, MRL_SUCCESS, 4095, true},
        {{{"KOVIT.ECOM_PORT_LEGACY", "5000"}, {"KOVIT.ECOM_PORT", "100"}}, MRL_SUCCESS, 100, false},
        {{{"KOVIT.ECOM_PORT", "4096"}}, MRL_PORT_RANGE, 0, false},
        {{{"KOVIT.ECOM_SERIAL", "QX71-zzzz0000ABCD"}}, MRL_SUCCESS, 0xABCD, false},
        {{{"KOVIT.ECOM_SERIAL", "QX71-zzzz0000ABCD"}, {"KOVIT.ECOM_PORT", "9999"}}, MRL_SUCCESS, 0xABCD, false},
        {{{"KOVIT.ECOM_SERIAL", "QX71-zzzz12G45678"}}, MRL_SUCCESS, 0x12, false},
        // Letter case does not matter in the hexadecimal part: both serials name port 0xABCD, so
        // their handles share one control state.
        {{{"KOVIT.ECOM_SERIAL", "QX71-zzzz0000abcd"}}, MRL_SUCCESS, 0xABCD, false},
        {{{"KOVIT.ECOM_SERIAL", "QX71-zzzz00fEdCbA"}}, MRL_SUCCESS, 0xFEDCBA, false},
        {{{"KOVIT.ECOM_SERIAL", "QX71-zzzz0000ABC"}}, MRL_SERIAL_FORM, 0, false},
        {{{"KOVIT.ECOM_SERIAL", "QX72-zzzz0000ABCD"}}, MRL_SERIAL_FORM, 0, false},
        {{{"KOVIT.ECOM_SERIAL", "QX71_zzzz0000ABCD"}}, MRL_SERIAL_FORM, 0, false},  // the whole prefix counts
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.properties.front().first + " " + c.properties.front().second);
        FakePropertySource source;
        source.set("KOVIT.ECOM_DRVR", "C:\\probe_deltau.out");
        for (const auto &p : c.properties) source.set(p.first, p.second);
        PodOptions options;
        // The read succeeds in each row, including those that fail later, because the port range
        // and the serial form belong to the choice.
        ASSERT_EQ(MRL_SUCCESS, readOptionBlock(readPodOptions, source.context(), source.table(), &options));
        ASSERT_EQ(c.code, postProcessPodOptions(&options));
        // After a refusal the active port is not examined, so the port and legacyPortActive of
        // such rows carry no expectation.
        if (c.code != MRL_SUCCESS) continue;
        // The address is compared first, since a correct value reached through the wrong field
        // would go unnoticed.
        EXPECT_EQ(c.legacyPortActive ? &options.ecomPortLegacy : &options.ecomPort, options.activePort);
        EXPECT_EQ(c.port, *options.activePort);
    }

    // Only that exact driver name has the rules.
    FakePropertySource other;
    // The extension differs only in letter case, and that is enough to lose the rules: the legacy
    // port of 5000 raises no range error and is not chosen either.
    other.set("KOVIT.ECOM_DRVR", "probe_deltau.OUT");
    other.set("KOVIT.ECOM_PORT_LEGACY", "5000");
    PodOptions options;
    ASSERT_EQ(MRL_SUCCESS, readOptionBlock(readPodOptions, other.context(), other.table(), &options));
    EXPECT_EQ(MRL_SUCCESS, postProcessPodOptions(&options));
    EXPECT_EQ(&options.ecomPort, options.activePort);
}

}  // namespace
}  // namespace morlo
