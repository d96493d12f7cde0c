// The stand-in through libftdi1, the way an FTDI driver reaches it: the chips
// it lists, open and set-up, synchronous and asynchronous MPSSE traffic on
// both interfaces, and each planted fault. ctest runs each suite in a process
// of its own with the variables it needs (CMakeLists.txt); a suite whose
// variable is not set is skipped, not passed.
#include <ftdi.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// fpga_board.toml, from TDO: the debug port's IDCODE, then the FPGA's.
constexpr uint32_t TdoIdcode = 0x4BA00477, TdiIdcode = 0x0362D093;

bool variableIs(const char *name, const char *value) {
    const char *set = std::getenv(name);
    return set != nullptr && std::strcmp(set, value) == 0;
}

struct Ftdi {
    Ftdi() : context(ftdi_new()) {}
    ~Ftdi() {
        ftdi_usb_close(context);
        ftdi_free(context);
    }
    ftdi_context *context;
};

// Pins for JTAG, 6 MHz, Test-Logic-Reset, to Shift-DR, 64 bits read, back to Run-Test/Idle.
const std::vector<uint8_t> ReadTwoIdcodes = {0x80, 0x08, 0x0B, 0x8A, 0x86, 0x04, 0x00, 0x4B, 0x04, 0x1F,
                                             0x4B, 0x03, 0x02, 0x28, 0x07, 0x00, 0x4B, 0x02, 0x03, 0x87};

int openMpsse(Ftdi &ftdi, ftdi_interface interface) {
    if (int code = ftdi_set_interface(ftdi.context, interface); code != 0) return code;
    if (int code = ftdi_usb_open(ftdi.context, 0x0403, 0x6010); code != 0) return code;
    if (int code = ftdi_set_latency_timer(ftdi.context, 2); code != 0) return code;
    return ftdi_set_bitmode(ftdi.context, 0x0B, BITMODE_MPSSE);
}

// Reads until size bytes came or a read brings nothing three times running.
std::vector<uint8_t> readReplies(Ftdi &ftdi, int size) {
    std::vector<uint8_t> replies(static_cast<std::size_t>(size));
    int got = 0, empty = 0;
    while (got < size && empty < 3) {
        const int n = ftdi_read_data(ftdi.context, replies.data() + got, size - got);
        if (n < 0) break;
        empty = n == 0 ? empty + 1 : 0;
        got += n;
    }
    replies.resize(static_cast<std::size_t>(got));
    return replies;
}

uint32_t word(const std::vector<uint8_t> &bytes, std::size_t at) {
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (uint32_t{bytes[at + 3]} << 24);
}

TEST(StandinChips, ListsTheChipsWithTheirStrings) {
    if (!variableIs("MORLO_FTDI_SIM_CHIPS", "ft2232h,ft232h#B2,ft2232h@1234:5678,ft4232h"))
        GTEST_SKIP() << "run by ctest with MORLO_FTDI_SIM_CHIPS set";
    struct Case {
        int vendor, product, count;
        const char *product_name, *serial;
    } cases[] = {
        {0x0403, 0x6010, 1, "Dual RS232-HS", "SIM0001"}, {0x0403, 0x6014, 1, "Single RS232-HS", "B2"},
        {0x1234, 0x5678, 1, "Dual RS232-HS", "SIM0003"}, {0x0403, 0x6011, 1, "Quad RS232-HS", "SIM0004"},
        {0x0403, 0x6015, 0, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        Ftdi ftdi;
        ftdi_device_list *list = nullptr;
        ASSERT_EQ(ftdi_usb_find_all(ftdi.context, &list, c.vendor, c.product), c.count) << c.product;
        if (c.count != 0) {
            char manufacturer[64], product[64], serial[64];
            ASSERT_EQ(ftdi_usb_get_strings(ftdi.context, list->dev, manufacturer, sizeof manufacturer, product,
                                           sizeof product, serial, sizeof serial),
                      0);
            EXPECT_STREQ(manufacturer, "FTDI");
            EXPECT_STREQ(product, c.product_name);
            EXPECT_STREQ(serial, c.serial);
        }
        ftdi_list_free(&list);
    }
    Ftdi single;
    ASSERT_EQ(ftdi_usb_open(single.context, 0x0403, 0x6014), 0) << ftdi_get_error_string(single.context);
    EXPECT_EQ(single.context->type, TYPE_232H);
    ASSERT_EQ(ftdi_usb_close(single.context), 0);
    EXPECT_EQ(ftdi_usb_open_desc(single.context, 0x0403, 0x6010, nullptr, "SIM0001"), 0);
    EXPECT_EQ(single.context->type, TYPE_2232H);
    EXPECT_EQ(single.context->max_packet_size, 512u);
}

TEST(StandinTraffic, SynchronousReadsOfBothInterfaces) {
    if (std::getenv("MORLO_FTDI_SIM_BOARD") == nullptr) GTEST_SKIP() << "run by ctest with MORLO_FTDI_SIM_BOARD set";
    for (const ftdi_interface interface : {INTERFACE_A, INTERFACE_B}) {
        Ftdi ftdi;
        ASSERT_EQ(openMpsse(ftdi, interface), 0) << ftdi_get_error_string(ftdi.context);
        unsigned char latency = 0;
        ASSERT_EQ(ftdi_get_latency_timer(ftdi.context, &latency), 0);
        EXPECT_EQ(latency, 2);
        std::vector<uint8_t> commands = ReadTwoIdcodes;
        ASSERT_EQ(ftdi_write_data(ftdi.context, commands.data(), static_cast<int>(commands.size())),
                  static_cast<int>(commands.size()));
        const std::vector<uint8_t> replies = readReplies(ftdi, 8);
        ASSERT_EQ(replies.size(), 8u);
        EXPECT_EQ(word(replies, 0), TdoIdcode);
        EXPECT_EQ(word(replies, 4), TdiIdcode);
        // The resynchronising bad command.
        uint8_t bad[] = {0xAA};
        ASSERT_EQ(ftdi_write_data(ftdi.context, bad, 1), 1);
        EXPECT_EQ(readReplies(ftdi, 2), (std::vector<uint8_t>{0xFA, 0xAA}));
    }
}

TEST(StandinTraffic, AsynchronousWritesAndReads) {
    if (std::getenv("MORLO_FTDI_SIM_BOARD") == nullptr) GTEST_SKIP() << "run by ctest with MORLO_FTDI_SIM_BOARD set";
    Ftdi ftdi;
    ASSERT_EQ(openMpsse(ftdi, INTERFACE_A), 0) << ftdi_get_error_string(ftdi.context);
    // A long scan in loopback, more than the chip's buffers hold: the write
    // moves only as the read beside it takes the replies.
    constexpr int Size = 20000;
    std::vector<uint8_t> commands = {0x80, 0x08, 0x0B, 0x84, 0x39, (Size - 1) & 0xFF, (Size - 1) >> 8};
    for (int i = 0; i < Size; ++i) commands.push_back(static_cast<uint8_t>(i * 13 + 1));
    const std::vector<uint8_t> pins(6000, 0x81);
    commands.insert(commands.end(), pins.begin(), pins.end());
    std::vector<uint8_t> replies(Size + pins.size());
    ftdi_transfer_control *read = ftdi_read_data_submit(ftdi.context, replies.data(), static_cast<int>(replies.size()));
    ftdi_transfer_control *write = ftdi_write_data_submit(ftdi.context, commands.data(),
                                                          static_cast<int>(commands.size()));
    ASSERT_NE(read, nullptr);
    ASSERT_NE(write, nullptr);
    EXPECT_EQ(ftdi_transfer_data_done(write), static_cast<int>(commands.size()));
    EXPECT_EQ(ftdi_transfer_data_done(read), static_cast<int>(replies.size()));
    for (int i = 0; i < Size; ++i) ASSERT_EQ(replies[static_cast<std::size_t>(i)], static_cast<uint8_t>(i * 13 + 1));
    for (std::size_t i = Size; i < replies.size(); ++i)
        ASSERT_EQ(replies[i], 0xFE);  // TDI kept the last bit, 1, seen on TDO

    // The same write without a read beside it finds the chip full and times out.
    ftdi.context->usb_write_timeout = 100;
    EXPECT_LT(ftdi_write_data(ftdi.context, commands.data(), static_cast<int>(commands.size())), 0);
}

TEST(StandinFaults, ClaimFailsWhenBusy) {
    if (!variableIs("MORLO_FTDI_SIM_BUSY", "1")) GTEST_SKIP() << "run by ctest with MORLO_FTDI_SIM_BUSY=1";
    Ftdi ftdi;
    EXPECT_EQ(ftdi_usb_open(ftdi.context, 0x0403, 0x6010), -5) << ftdi_get_error_string(ftdi.context);
}

TEST(StandinFaults, OpenFailsWithoutPermission) {
    if (!variableIs("MORLO_FTDI_SIM_DENY", "1")) GTEST_SKIP() << "run by ctest with MORLO_FTDI_SIM_DENY=1";
    Ftdi ftdi;
    // libftdi1 reports a refused libusb_open as -4; the device node's EACCES is left in errno.
    errno = 0;
    EXPECT_EQ(ftdi_usb_open(ftdi.context, 0x0403, 0x6010), -4) << ftdi_get_error_string(ftdi.context);
    EXPECT_EQ(errno, EACCES);
}

TEST(StandinFaults, UnpluggedAfterTransfers) {
    if (!variableIs("MORLO_FTDI_SIM_UNPLUG_AFTER", "3"))
        GTEST_SKIP() << "run by ctest with MORLO_FTDI_SIM_UNPLUG_AFTER=3";
    Ftdi ftdi;
    ASSERT_EQ(openMpsse(ftdi, INTERFACE_A), 0) << ftdi_get_error_string(ftdi.context);
    uint8_t pins[] = {0x81};
    uint8_t in[8];
    EXPECT_EQ(ftdi_write_data(ftdi.context, pins, 1), 1);  // transfer 1
    EXPECT_EQ(ftdi_read_data(ftdi.context, in, 1), 1);     // 2
    EXPECT_EQ(ftdi_write_data(ftdi.context, pins, 1), 1);  // 3: the last
    EXPECT_LT(ftdi_read_data(ftdi.context, in, 1), 0);
    EXPECT_LT(ftdi_write_data(ftdi.context, pins, 1), 0);
    ftdi_device_list *list = nullptr;
    EXPECT_EQ(ftdi_usb_find_all(ftdi.context, &list, 0x0403, 0x6010), 0);
    ftdi_list_free(&list);
}

TEST(StandinFaults, RepliesLoseOrGainAByte) {
    const bool shortRead = variableIs("MORLO_FTDI_SIM_SHORT_READ", "1");
    const bool stray = variableIs("MORLO_FTDI_SIM_STRAY_BYTE", "1");
    if (!shortRead && !stray) GTEST_SKIP() << "run by ctest with MORLO_FTDI_SIM_SHORT_READ=1 or _STRAY_BYTE=1";
    Ftdi ftdi;
    ASSERT_EQ(openMpsse(ftdi, INTERFACE_A), 0) << ftdi_get_error_string(ftdi.context);
    std::vector<uint8_t> commands = ReadTwoIdcodes;
    ASSERT_EQ(ftdi_write_data(ftdi.context, commands.data(), static_cast<int>(commands.size())),
              static_cast<int>(commands.size()));
    const std::vector<uint8_t> replies = readReplies(ftdi, 9);
    if (shortRead) {
        ASSERT_EQ(replies.size(), 7u);  // the last of the eight never comes
        EXPECT_EQ(word(replies, 0), TdoIdcode);
    } else {
        ASSERT_EQ(replies.size(), 9u);
        EXPECT_EQ(replies[0], 0xA5);
        EXPECT_EQ(word(replies, 1), TdoIdcode);
    }
}

}  // namespace
