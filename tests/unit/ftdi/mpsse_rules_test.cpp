// The chip's rules as the wire must keep them: the TCK of a divisor at both
// bases, the bytes of scans and TMS runs, and the status bytes of IN packets.
#include <gtest/gtest.h>

#include <vector>

#include "ftdi/in_packets.h"
#include "ftdi/mpsse_commands.h"

namespace morlo::ftdi {
namespace {

TEST(TckChoice, HighestClockNotAboveTheRequest) {
    struct Case {
        double requestHz;
        bool highSpeed;
        uint16_t divisor;
        bool divideBy5;
        double hz;
    };
    const Case cases[] = {
        {60e6, true, 0, false, 30e6},                     // above the fastest: the fastest
        {30e6, true, 0, false, 30e6},                     //
        {29.9e6, true, 1, false, 15e6},                   // just below a step: the next one down
        {15e6, true, 1, false, 15e6},                     //
        {14.99e6, true, 2, false, 10e6},                  //
        {11e6, true, 2, false, 10e6},                     // the default board's limit
        {10e6, true, 2, false, 10e6},                     // exact: no step lost to rounding
        {1e6, true, 29, false, 1e6},                      //
        {458, true, 65502, false, 60e6 / (65503.0 * 2)},  // near the slowest of the 60 MHz base
        {457, true, 13129, true, 12e6 / (13130.0 * 2)},   // below it: divide-by-5 on
        {400, true, 14999, true, 400},                    //
        {50, true, 65535, true, 12e6 / (65536.0 * 2)},    // below everything: the slowest
        {30e6, false, 0, true, 6e6},                      // an older chip: 12 MHz only
        {1e6, false, 5, true, 1e6},                       //
    };
    for (const Case &c : cases) {
        const TckChoice choice = chooseTck(c.requestHz, c.highSpeed);
        EXPECT_EQ(choice.divisor, c.divisor) << c.requestHz;
        EXPECT_EQ(choice.divideBy5, c.divideBy5) << c.requestHz;
        EXPECT_DOUBLE_EQ(choice.hz, c.hz) << c.requestHz;
        EXPECT_DOUBLE_EQ(tckHz(choice.divisor, choice.divideBy5), choice.hz) << c.requestHz;
        if (c.requestHz >= c.hz) {
            EXPECT_LE(choice.hz, c.requestHz);
        }
    }
}

// The bytes the chip receives for one part of a scan, TDI 0b1'0110'1001 and on.
TEST(CommandBatch, ScansAndTmsRunsAsTheChipTakesThem) {
    const uint32_t tdi[] = {0x00000169u, 0xFFFFFFFFu};
    std::vector<uint32_t> tdo(2);
    struct Case {
        const char *what;
        uint64_t count;
        bool endsScan;
        bool reads;
        std::vector<uint8_t> bytes;
        std::size_t replySize;
    };
    const Case cases[] = {
        {"one bit ending the scan: TMS 1 with TDI 1 in bit 7", 1, true, true, {0x6B, 0x00, 0x81}, 1},
        {"one bit, written only", 1, true, false, {0x4B, 0x00, 0x81}, 0},
        {"four bits: three in bit mode, the last with TMS; TDI bit 3 is 1",
         4,
         true,
         true,
         {0x3B, 0x02, 0x01, 0x6B, 0x00, 0x81},
         2},
        {"nine bits: a byte, then the last with TMS", 9, true, true, {0x39, 0x00, 0x00, 0x69, 0x6B, 0x00, 0x81}, 2},
        {"eight bits that stay in Shift: one byte", 8, false, false, {0x19, 0x00, 0x00, 0x69}, 0},
        {"twelve bits read that stay in Shift", 12, false, true, {0x39, 0x00, 0x00, 0x69, 0x3B, 0x03, 0x01}, 2},
    };
    for (const Case &c : cases) {
        CommandBatch batch;
        batch.shift(tdi, 0, c.count, c.endsScan, c.reads ? tdo.data() : nullptr);
        EXPECT_EQ(batch.bytes(), c.bytes) << c.what;
        EXPECT_EQ(batch.replySize(), c.replySize) << c.what;
        EXPECT_EQ(batch.cycles(), c.count) << c.what;
        EXPECT_LE(batch.bytes().size(), CommandBatch::shiftSize(c.count)) << c.what;
    }

    // TMS runs of at most seven bits, TDI low in bit 7.
    const uint32_t tms[] = {0x1FFu};
    CommandBatch moves;
    moves.clockTms(tms, 0, 9);
    EXPECT_EQ(moves.bytes(), (std::vector<uint8_t>{0x4B, 0x06, 0x7F, 0x4B, 0x01, 0x03}));
    EXPECT_EQ(moves.replySize(), 0u);

    // A byte run longer than one command takes: 65536 bytes, then the rest.
    std::vector<uint32_t> ones(4 * 65536 / 4 + 8, 0xFFFFFFFFu);
    CommandBatch longScan;
    longScan.shift(ones.data(), 0, 8ull * 65537, false, nullptr);
    ASSERT_EQ(longScan.bytes().size(), 3 + 65536 + 3 + 1u);
    EXPECT_EQ(longScan.bytes()[1], 0xFF);
    EXPECT_EQ(longScan.bytes()[2], 0xFF);
    EXPECT_EQ(longScan.bytes()[3 + 65536], 0x19);
    EXPECT_EQ(longScan.bytes()[3 + 65536 + 1], 0x00);
}

// Replies in bit mode come at the top of their byte; the end echo must close
// the reply, and a reply that does not match places nothing.
TEST(CommandBatch, PlacesTheReplyOnlyWhenItMatches) {
    const uint32_t tdi[] = {0};
    std::vector<uint32_t> tdo(1, 0);
    CommandBatch batch;
    batch.shift(tdi, 0, 12, true, tdo.data());  // a byte, three bits, the last bit
    batch.close();
    ASSERT_EQ(batch.replySize(), 1 + 1 + 1 + 2u);
    EXPECT_EQ(std::vector<uint8_t>(batch.bytes().end() - 2, batch.bytes().end()), (std::vector<uint8_t>{0xAA, 0x87}));

    // TDO 0xA5, then 1, 0, 1 at the top of a byte (first at bit 5), then 1 at bit 7.
    const uint8_t good[] = {0xA5, 0xA0, 0x80, 0xFA, 0xAA};
    std::string mismatch;
    ASSERT_TRUE(batch.placeReply(good, sizeof good, &mismatch)) << mismatch;
    EXPECT_EQ(tdo[0], 0xA5u | 0x5u << 8 | 1u << 11);

    struct Bad {
        std::vector<uint8_t> reply;
        const char *says;
    };
    const Bad bad[] = {
        {{0xA5, 0xA0, 0x80, 0xFA}, "answered 4 bytes where the commands sent ask for 5"},
        {{0xA5, 0xA0, 0x80, 0xFA, 0xAA, 0x00}, "answered 6 bytes"},
        {{0x00, 0xA5, 0xA0, 0x80, 0xFA}, "out of step"},
    };
    for (const Bad &b : bad) {
        tdo[0] = 0x12345678u;
        EXPECT_FALSE(batch.placeReply(b.reply.data(), b.reply.size(), &mismatch));
        EXPECT_NE(mismatch.find(b.says), std::string::npos) << mismatch;
        EXPECT_EQ(tdo[0], 0x12345678u) << "a mismatched reply must place nothing";
    }
}

TEST(CommandBatch, BytesAtAnyBitOffset) {
    std::vector<uint32_t> bits(3, 0);
    for (uint64_t start : {0u, 5u, 24u, 25u, 31u, 33u}) {
        std::fill(bits.begin(), bits.end(), 0xFFFFFFFFu);
        putByte(bits.data(), start, 0x5A);
        EXPECT_EQ(byteAt(bits.data(), start), 0x5A) << start;
        EXPECT_EQ(byteAt(bits.data(), start + 8), 0xFF) << "the bits after the byte are kept, at " << start;
        if (start >= 8) {
            EXPECT_EQ(byteAt(bits.data(), start - 8), 0xFF) << "the bits before, at " << start;
        }
    }
}

// Two status bytes open every packet, also a short last one and one that
// carries nothing else.
TEST(InPackets, StatusBytesAtEveryPacketBoundary) {
    struct Case {
        std::vector<uint8_t> in;
        std::size_t packetSize;
        std::vector<uint8_t> data;
    };
    const Case cases[] = {
        {{}, 8, {}},
        {{0x32, 0x60}, 8, {}},
        {{0x32, 0x60, 1, 2, 3, 4, 5, 6}, 8, {1, 2, 3, 4, 5, 6}},
        {{0x32, 0x60, 1, 2, 3, 4, 5, 6, 0x32, 0x60, 7}, 8, {1, 2, 3, 4, 5, 6, 7}},
        {{0x32, 0x60, 1, 2, 3, 4, 5, 6, 0x32, 0x60}, 8, {1, 2, 3, 4, 5, 6}},
        {{0x32, 0x60, 9, 0x32, 0x60}, 3, {9}},
    };
    for (const Case &c : cases) {
        // Appended after what is there.
        std::vector<uint8_t> data = {0xEE}, expected = {0xEE};
        expected.insert(expected.end(), c.data.begin(), c.data.end());
        appendPacketData(c.in.data(), c.in.size(), c.packetSize, &data);
        EXPECT_EQ(data, expected) << c.in.size() << " bytes in packets of " << c.packetSize;
    }
    EXPECT_EQ(packetBytesFor(0, 512), 512u);
    EXPECT_EQ(packetBytesFor(510, 512), 512u);
    EXPECT_EQ(packetBytesFor(511, 512), 1024u);
}

}  // namespace
}  // namespace morlo::ftdi
