// The ftdi:// target text: every part, its defaults, and what is refused.
#include <gtest/gtest.h>

#include "ftdi/ftdi_result.h"
#include "ftdi/probe_address.h"

namespace morlo::ftdi {
namespace {

// Feeds tables of target texts to parseProbeAddress, comparing the parsed fields of good ones and
// the error text of bad ones. The parts left out of a text must come back as defaults, so each row
// lists the full result. The last test walks the result codes and checks that each has a meaning.
TEST(ProbeAddress, ReadsEveryPartWithItsDefaults) {
    struct Case {
        const char *text;
        uint16_t vendor, product;
        char interfaceLetter;
        const char *serial;
        uint32_t index;
        uint16_t value, direction;
        bool adaptive;
    };
    // Vendor and product are hexadecimal without a prefix, while layout numbers are decimal unless
    // they begin with 0x: 8,11 gives 0x0008 and 0x000B. An interface letter in lower case comes
    // back in upper case.
    const Case cases[] = {
        {"ftdi://", 0x0403, 0x6010, 'A', "", 0, 0x0008, 0x000B, false},
        {"ftdi://0403:6014", 0x0403, 0x6014, 'A', "", 0, 0x0008, 0x000B, false},
        {"ftdi:///b", 0x0403, 0x6010, 'B', "", 0, 0x0008, 0x000B, false},
        {"ftdi://15ba:002a/A?serial=FT5X&index=1", 0x15BA, 0x002A, 'A', "FT5X", 1, 0x0008, 0x000B, false},
        {"ftdi://?layout=0x0c08,0x0f1b&adaptive=on", 0x0403, 0x6010, 'A', "", 0, 0x0C08, 0x0F1B, true},
        {"ftdi://0403:6011/B?layout=8,11&adaptive=off", 0x0403, 0x6011, 'B', "", 0, 0x0008, 0x000B, false},
    };
    for (const Case &c : cases) {
        ProbeAddress address;
        std::string error;
        ASSERT_TRUE(parseProbeAddress(c.text, &address, &error)) << c.text << ": " << error;
        EXPECT_EQ(address.vendor, c.vendor) << c.text;
        EXPECT_EQ(address.product, c.product) << c.text;
        EXPECT_EQ(address.interfaceLetter, c.interfaceLetter) << c.text;
        EXPECT_EQ(address.serial, c.serial) << c.text;
        EXPECT_EQ(address.index, c.index) << c.text;
        EXPECT_EQ(address.layoutValue, c.value) << c.text;
        EXPECT_EQ(address.layoutDirection, c.direction) << c.text;
        EXPECT_EQ(address.adaptive, c.adaptive) << c.text;
    }
    // The description writes serial and index as plain words after the address, not as the query
    // it was parsed from.
    ProbeAddress named;
    std::string error;
    ASSERT_TRUE(parseProbeAddress("ftdi://0403:6014/A?serial=X1&index=2", &named, &error));
    EXPECT_EQ(describeProbe(named), "ftdi://0403:6014/A serial X1 index 2");
}

TEST(ProbeAddress, RefusesWhatItCannotRead) {
    struct Case {
        const char *text;
        const char *says;
    };
    // Several rows sit just past a limit: 0x10000 needs 17 bits, and 60100 has a fifth digit. In
    // the direction, a 1 is an output: 0x0009 lacks bit 1, one of the three lines that must be
    // driven, and 0x000f also drives bit 2, TDO. A trailing & leaves an empty option, which is
    // refused like a key without a value.
    const Case cases[] = {
        {"rbb://127.0.0.1:5555", "not an ftdi:// target"},
        {"ftdi://0403", "is not VID:PID"},
        {"ftdi://0403:60100", "is not VID:PID"},
        {"ftdi://xyz:6010", "is not VID:PID"},
        {"ftdi:///E", "interface 'E' is not one of A, B, C, D"},
        {"ftdi:///AB", "interface 'AB'"},
        {"ftdi://?index=-1", "index '-1'"},
        {"ftdi://?index=256", "index '256'"},
        {"ftdi://?serial=", "expected KEY=VALUE"},
        {"ftdi://?speed=1", "unknown key 'speed' (keys: serial, index, layout, adaptive)"},
        {"ftdi://?layout=0x0008", "expected VALUE,DIRECTION"},
        {"ftdi://?layout=0x0008,0x10000", "expected VALUE,DIRECTION"},
        {"ftdi://?layout=0x0008,0x0009", "must drive TCK, TDI and TMS"},
        {"ftdi://?layout=0x0008,0x000f", "leave TDO (bit 2) an input"},
        {"ftdi://?adaptive=maybe", "expected on or off"},
        {"ftdi://?serial=a&", "expected KEY=VALUE"},
    };
    for (const Case &c : cases) {
        ProbeAddress address;
        std::string error;
        EXPECT_FALSE(parseProbeAddress(c.text, &address, &error)) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << ": " << error;
        // Whatever the specific complaint, the message must also show the expected form of the
        // target.
        EXPECT_NE(error.find("expected ftdi://[VID:PID]"), std::string::npos) << error;
    }
}

TEST(FtdiResult, EveryCodeHasAMeaning) {
    // The codes count downwards without gaps, so the loop steps by one from the first to the last.
    // A code added below FtdiNotAvailable is not covered until this bound moves.
    for (int32_t code = FtdiNoDevice; code >= FtdiNotAvailable; --code)
        EXPECT_NE(ftdiResultMeaning(code), nullptr) << code;
    // An unknown code gives null rather than a general text, so a caller must check before
    // printing it.
    EXPECT_EQ(ftdiResultMeaning(-9300), nullptr);
}

}  // namespace
}  // namespace morlo::ftdi
