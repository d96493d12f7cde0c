// The simulated chip's rules, case by case: the clock a divisor gives at both
// bases, where a bit-mode read puts its bits, TMS runs with TDI in bit 7, the
// bad-command echo, loopback, the pins, the board's limit and the status
// bytes at every packet boundary.
#include <gtest/gtest.h>
#include <libusb-1.0/libusb.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ftdi_chip.h"
#include "mpsse_processor.h"

namespace morlo::ftdisim {
namespace {

constexpr uint32_t Idcode = 0x4BA00477;

sim::BoardDescription oneDevice() {
    sim::BoardDescription board;
    sim::DeviceDescription device;
    device.irLength = 4;
    device.hasIdcode = true;
    device.idcode = Idcode;
    board.devices = {device};
    board.maxWorkingHz = 11000000;
    return board;
}

std::vector<uint8_t> take(MpsseProcessor &mpsse, std::vector<uint8_t> commands) {
    mpsse.write(commands.data(), commands.size());
    std::vector<uint8_t> replies(mpsse.replies().begin(), mpsse.replies().end());
    mpsse.replies().clear();
    return replies;
}

// TCK, TDI and TMS out, TMS high.
const std::vector<uint8_t> JtagPins = {0x80, 0x08, 0x0B};

// Test-Logic-Reset, then the 32 bits of Shift-DR: three bytes, seven bits
// and the last with the TMS run that leaves, then back to Run-Test/Idle.
uint32_t readIdcode(MpsseProcessor &mpsse) {
    const std::vector<uint8_t> r = take(
        mpsse, {0x4B, 0x04, 0x1F, 0x4B, 0x03, 0x02, 0x28, 0x02, 0x00, 0x2A, 0x06, 0x6B, 0x00, 0x01, 0x4B, 0x01, 0x01});
    EXPECT_EQ(r.size(), 5u);
    if (r.size() != 5) return 0;
    return r[0] | (r[1] << 8) | (r[2] << 16) | (uint32_t(r[3] >> 1) << 24) | (uint32_t(r[4] >> 7) << 31);
}

TEST(MpsseClock, DivisorGivesTckAtBothBases) {
    struct Case {
        std::vector<uint8_t> commands;
        double tckHz;
    } cases[] = {
        {{0x8A, 0x86, 0x00, 0x00}, 30e6},
        {{0x8A, 0x86, 0x01, 0x00}, 15e6},
        {{0x8A, 0x86, 0x02, 0x00}, 10e6},
        {{0x8A, 0x86, 0xFF, 0xFF}, 60e6 / (65536.0 * 2)},  // about 458 Hz
        {{0x8B, 0x86, 0x00, 0x00}, 6e6},
        {{0x8B, 0x86, 0x05, 0x00}, 1e6},
        {{0x86, 0x00, 0x01}, 12e6 / (257.0 * 2)},  // divide-by-5 is the power-up state
        {{0x8A, 0x8C, 0x86, 0x00, 0x00}, 20e6},    // three-phase: three half periods a cycle
        {{0x8A, 0x8C, 0x8D, 0x86, 0x00, 0x00}, 30e6},
    };
    for (const Case &c : cases) {
        MpsseProcessor mpsse(oneDevice(), false);
        EXPECT_TRUE(take(mpsse, c.commands).empty());
        EXPECT_DOUBLE_EQ(mpsse.tckHz(), c.tckHz) << "case " << &c - cases;
        EXPECT_DOUBLE_EQ(mpsse.clock().hz(), c.tckHz) << "case " << &c - cases;
    }
}

TEST(MpsseClock, BoardKeepsItsLimitAndAdaptiveClockingFollowsIt) {
    struct Case {
        std::vector<uint8_t> clock;
        bool idcodeRight;
        double boardHz;
    } cases[] = {
        {{0x8A, 0x86, 0x02, 0x00}, true, 10e6},   // below the board's 11 MHz
        {{0x8A, 0x86, 0x01, 0x00}, false, 15e6},  // above: late and flipped bits
        {{0x8A, 0x86, 0x00, 0x00}, false, 30e6},
        {{0x8A, 0x86, 0x00, 0x00, 0x96}, true, 11e6},  // RTCK holds the clock to the board's pace
        {{0x8A, 0x86, 0x00, 0x00, 0x96, 0x97}, false, 30e6},
    };
    for (const Case &c : cases) {
        MpsseProcessor mpsse(oneDevice(), false);
        take(mpsse, JtagPins);
        take(mpsse, c.clock);
        EXPECT_DOUBLE_EQ(mpsse.clock().hz(), c.boardHz) << "case " << &c - cases;
        EXPECT_EQ(readIdcode(mpsse) == Idcode, c.idcodeRight) << "case " << &c - cases;
    }
}

TEST(MpsseClock, ControllerPathFaultsOfTheBoardApply) {
    struct Case {
        sim::PathFaultKind kind;
        uint32_t idcode;
    } cases[] = {
        {sim::PathFaultKind::StuckAtOne, 0xFFFFFFFF},
        {sim::PathFaultKind::StuckAtZero, 0x00000000},
        {sim::PathFaultKind::Long, Idcode << 1},  // one bit more on the path: the capture's 0 first
    };
    for (const Case &c : cases) {
        sim::BoardDescription board = oneDevice();
        board.faults.paths = {{sim::ScanPath::Data, c.kind, 1}};
        MpsseProcessor mpsse(board, false);
        take(mpsse, JtagPins);
        EXPECT_EQ(readIdcode(mpsse), c.idcode) << "case " << &c - cases;
    }
}

TEST(MpsseShift, BitModeReadsPlaceTheirBits) {
    // In loopback the bits read are the bits written, so the placement shows alone.
    for (uint8_t count = 1; count <= 8; ++count) {
        const uint8_t pattern = 0xB5;
        const uint8_t mask = static_cast<uint8_t>((1u << count) - 1);
        MpsseProcessor mpsse(oneDevice(), false);
        take(mpsse, {0x80, 0x00, 0x0B, 0x84});
        const std::vector<uint8_t> lsb = take(mpsse, {0x3B, static_cast<uint8_t>(count - 1), pattern});
        ASSERT_EQ(lsb.size(), 1u);
        EXPECT_EQ(lsb[0] >> (8 - count), pattern & mask) << count << " bits LSB first: first bit at " << 8 - count;
        const std::vector<uint8_t> msb = take(mpsse, {0x33, static_cast<uint8_t>(count - 1), pattern});
        ASSERT_EQ(msb.size(), 1u);
        EXPECT_EQ(msb[0] & mask, pattern >> (8 - count)) << count << " bits MSB first: last bit at 0";
    }
}

TEST(MpsseShift, ByteModeReadsInBothOrders) {
    MpsseProcessor mpsse(oneDevice(), false);
    take(mpsse, {0x80, 0x00, 0x0B, 0x84});
    EXPECT_EQ(take(mpsse, {0x39, 0x02, 0x00, 0x12, 0x34, 0x56}), (std::vector<uint8_t>{0x12, 0x34, 0x56}));
    EXPECT_EQ(take(mpsse, {0x31, 0x01, 0x00, 0x80, 0x01}), (std::vector<uint8_t>{0x80, 0x01}));
    // Out of loopback, the board's TDO in Test-Logic-Reset is not driven.
    EXPECT_EQ(take(mpsse, {0x85, 0x39, 0x01, 0x00, 0xFF, 0xFF}), (std::vector<uint8_t>{0x00, 0x00}));
}

TEST(MpsseShift, TmsRunsDriveBit7OnTdi) {
    // In loopback a TMS read sees TDI: bit 7 of the data byte, on every cycle.
    struct Case {
        uint8_t length, data, reply;
    } cases[] = {
        {0x00, 0x81, 0x80},  // one cycle, TDI 1: the bit at the top
        {0x02, 0x83, 0xE0},  // three cycles, TDI 1, TMS left at 0
        {0x06, 0x7F, 0x00},  // seven cycles, TDI 0
    };
    for (const Case &c : cases) {
        MpsseProcessor mpsse(oneDevice(), false);
        take(mpsse, {0x80, 0x00, 0x0B, 0x84});
        const std::vector<uint8_t> reply = take(mpsse, {0x6B, c.length, c.data});
        ASSERT_EQ(reply.size(), 1u);
        EXPECT_EQ(reply[0] & (0xFF << (7 - c.length)), c.reply) << "case " << &c - cases;
        // TDI keeps bit 7, TMS the last TMS bit.
        const uint8_t pins = take(mpsse, {0x81})[0];
        EXPECT_EQ((pins >> 1) & 1, c.data >> 7);
        EXPECT_EQ((pins >> 3) & 1, (c.data >> c.length) & 1);
    }
    // On the board: an instruction whose last bit goes with the TMS run. All
    // ones selects BYPASS (one bit of 0), anything else the IDCODE.
    for (const bool lastBitOne : {true, false}) {
        MpsseProcessor mpsse(oneDevice(), false);
        take(mpsse, JtagPins);
        take(mpsse, {0x4B, 0x04, 0x1F, 0x4B, 0x04, 0x06, 0x1B, 0x02, 0x07, 0x4B, 0x01,
                     static_cast<uint8_t>(lastBitOne ? 0x83 : 0x03)});  // to Shift-IR, 3 bits, last, Update-IR
        const std::vector<uint8_t> dr = take(mpsse, {0x4B, 0x02, 0x01, 0x39, 0x00, 0x00, 0xFF});
        ASSERT_EQ(dr.size(), 1u);
        EXPECT_EQ(dr[0], lastBitOne ? 0xFE : (Idcode & 0xFF)) << "last instruction bit " << lastBitOne;
    }
}

TEST(MpsseCommands, BadCommandsAreEchoedAfter0xFA) {
    struct Case {
        bool ft232h;
        std::vector<uint8_t> commands;
        std::vector<uint8_t> replies;
    } cases[] = {
        {false, {0xAA}, {0xFA, 0xAA}},
        {false, {0xAB, 0x87}, {0xFA, 0xAB}},
        {false, {0x90, 0x00}, {0xFA, 0x90, 0xFA, 0x00}},                    // host bus commands are not MPSSE
        {false, {0x9E, 0x00, 0x00}, {0xFA, 0x9E, 0xFA, 0x00, 0xFA, 0x00}},  // drive-zero: FT232H only
        {true, {0x9E, 0x00, 0x00}, {}},
        {false, {0x4C, 0x00, 0x00}, {0xFA, 0x4C, 0xFA, 0x00, 0xFA, 0x00}},  // TMS in byte mode
        {false, {0xAA, 0x80, 0x08, 0x0B, 0x81}, {0xFA, 0xAA, 0xF8}},        // the stream goes on in step
    };
    for (const Case &c : cases) {
        MpsseProcessor mpsse(oneDevice(), c.ft232h);
        EXPECT_EQ(take(mpsse, c.commands), c.replies) << "case " << &c - cases;
    }
}

TEST(MpsseCommands, CommandsSplitAcrossWritesWaitForTheirBytes) {
    MpsseProcessor mpsse(oneDevice(), false);
    take(mpsse, {0x80, 0x00, 0x0B, 0x84});
    EXPECT_TRUE(take(mpsse, {0x39, 0x01}).empty());
    EXPECT_TRUE(take(mpsse, {0x00, 0x5A}).empty());
    EXPECT_EQ(take(mpsse, {0xC3, 0x8A, 0x86}), (std::vector<uint8_t>{0x5A, 0xC3}));
    take(mpsse, {0x01});
    EXPECT_EQ(mpsse.divisor(), 0x0000);  // 0x86 completes only with its high byte
    take(mpsse, {0x00});
    EXPECT_EQ(mpsse.divisor(), 0x0001);
    EXPECT_DOUBLE_EQ(mpsse.tckHz(), 15e6);
}

TEST(MpsseCommands, AFullReplyBufferHoldsTheCommandsBack) {
    MpsseProcessor mpsse(oneDevice(), false);
    take(mpsse, {0x80, 0x00, 0x0B, 0x84});
    // A command that starts with room runs whole, past the buffer's size.
    std::vector<uint8_t> scan = {0x39, 0x87, 0x13};  // 5000 bytes
    scan.resize(3 + 5000, 0x5A);
    EXPECT_EQ(mpsse.write(scan.data(), scan.size()), scan.size());
    EXPECT_EQ(mpsse.replies().size(), 5000u);
    // Then the commands wait, and the chip takes no more than its command buffer.
    const std::vector<uint8_t> pins(5000, 0x81);
    EXPECT_EQ(mpsse.write(pins.data(), pins.size()), CommandBufferSize);
    EXPECT_EQ(mpsse.replies().size(), 5000u);
    // Reading 1000 replies lets 96 commands run, which fill the buffer again.
    mpsse.replies().erase(mpsse.replies().begin(), mpsse.replies().begin() + 1000);
    mpsse.resume();
    EXPECT_EQ(mpsse.replies().size(), ReplyBufferSize);
    EXPECT_EQ(mpsse.write(pins.data(), 200), 96u);
    mpsse.replies().clear();
    mpsse.resume();
    EXPECT_EQ(mpsse.replies().size(), CommandBufferSize);  // every waiting command answered
}

// Seeded random streams, cut at random places and read at random moments,
// answer exactly as the same stream written whole.
TEST(MpsseCommands, RandomStreamsAnswerAlikeHoweverTheyAreCut) {
    struct Run {
        std::vector<uint8_t> replies;
        uint64_t cycles;
        sim::TapState state;
        uint8_t pins;
    };
    // Feeds the stream in pieces of at most cut bytes (0: whole), reading the
    // replies after every write so that a held write can go on.
    auto feed = [](const std::vector<uint8_t> &stream, std::size_t cut, uint32_t seed) {
        MpsseProcessor mpsse(oneDevice(), false);
        Run run{{}, 0, sim::TapState::TestLogicReset, 0};
        std::size_t at = 0;
        while (at < stream.size()) {
            seed = seed * 1103515245u + 12345u;
            const std::size_t piece = cut == 0 ? stream.size() - at : std::min(stream.size() - at, 1 + seed % cut);
            at += mpsse.write(stream.data() + at, piece);
            run.replies.insert(run.replies.end(), mpsse.replies().begin(), mpsse.replies().end());
            mpsse.replies().clear();
            mpsse.resume();
        }
        run.replies.insert(run.replies.end(), mpsse.replies().begin(), mpsse.replies().end());
        run.cycles = mpsse.cycles();
        run.state = mpsse.chain().state();
        run.pins = mpsse.lowLevels();
        return run;
    };
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        // JTAG pins, then commands of every kind with random arguments, short
        // lengths mostly so that the stream stays quick to clock.
        std::vector<uint8_t> stream = {0x80, 0x08, 0x0B};
        uint32_t state = seed;
        auto next = [&state] { return (state = state * 1664525u + 1013904223u) >> 24; };
        const uint8_t ops[] = {0x19, 0x1B, 0x28, 0x2A, 0x39, 0x3B, 0x31, 0x33, 0x4B, 0x6B, 0x80,
                               0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E,
                               0x8F, 0x87, 0x88, 0x96, 0x97, 0x9C, 0x9D, 0xAA, 0x00, 0x9E};
        while (stream.size() < 16000) {
            const uint8_t op = ops[next() % sizeof ops];
            stream.push_back(op);
            const uint8_t length = static_cast<uint8_t>(next() % 40);
            switch (op) {
            case 0x19:
            case 0x39:
            case 0x31:
                stream.insert(stream.end(), {length, 0});
                for (int i = 0; i <= length; ++i) stream.push_back(static_cast<uint8_t>(next()));
                break;
            case 0x28: stream.insert(stream.end(), {length, 0}); break;
            case 0x1B:
            case 0x3B:
            case 0x33:
            case 0x4B:
            case 0x6B:
                stream.insert(stream.end(), {static_cast<uint8_t>(length % 8), static_cast<uint8_t>(next())});
                break;
            case 0x2A:
            case 0x8E: stream.push_back(static_cast<uint8_t>(length % 8)); break;
            case 0x80: stream.insert(stream.end(), {static_cast<uint8_t>(next()), 0x0B}); break;
            case 0x82: stream.insert(stream.end(), {static_cast<uint8_t>(next()), static_cast<uint8_t>(next())}); break;
            case 0x8F:
            case 0x9C:
            case 0x9D: stream.insert(stream.end(), {static_cast<uint8_t>(length % 4), 0}); break;
            case 0x86: stream.insert(stream.end(), {static_cast<uint8_t>(next()), 0}); break;
            default: break;
            }
        }
        const Run whole = feed(stream, 0, seed);
        ASSERT_GT(whole.replies.size(), ReplyBufferSize);  // the whole stream finds the buffer full
        for (const std::size_t cut : {std::size_t{1}, std::size_t{7}, std::size_t{600}}) {
            const Run pieces = feed(stream, cut, seed);
            ASSERT_EQ(pieces.replies, whole.replies) << "seed " << seed << ", pieces up to " << cut;
            EXPECT_EQ(pieces.cycles, whole.cycles) << "seed " << seed;
            EXPECT_EQ(pieces.state, whole.state) << "seed " << seed;
            EXPECT_EQ(pieces.pins, whole.pins) << "seed " << seed;
        }
    }
}

TEST(MpssePins, ValuesDirectionsAndTheUndrivenBoard) {
    MpsseProcessor mpsse(oneDevice(), false);
    // TMS, TDI, TCK outputs: inputs read their pull-ups, TDO the chain (not driven: 0).
    EXPECT_EQ(take(mpsse, {0x80, 0x08, 0x0B, 0x81}), (std::vector<uint8_t>{0xF8}));
    EXPECT_EQ(take(mpsse, {0x82, 0x05, 0x0F, 0x83}), (std::vector<uint8_t>{0xF5}));
    // With TCK an input no cycle reaches the board: its TAP stays in Test-Logic-Reset.
    take(mpsse, {0x80, 0x00, 0x0A, 0x4B, 0x03, 0x02});
    EXPECT_EQ(mpsse.chain().state(), sim::TapState::TestLogicReset);
    take(mpsse, {0x80, 0x00, 0x0B, 0x4B, 0x03, 0x02});
    EXPECT_EQ(mpsse.chain().state(), sim::TapState::ShiftDr);
    // In Shift-DR TDO drives the IDCODE's first bit (1).
    EXPECT_EQ(take(mpsse, {0x81})[0] & 0x04, 0x04);
    // Waiting for GPIOL1 low never ends: later commands wait for a mode reset.
    EXPECT_TRUE(take(mpsse, {0x89, 0x81}).empty());
    mpsse.resetMode();
    EXPECT_EQ(take(mpsse, {0x88, 0x81}).size(), 1u);  // high: the pull-up, at once
}

TEST(ChipPackets, StatusBytesStartEveryPacket) {
    struct Case {
        int waiting;               // reply bytes queued
        int room;                  // the IN transfer's length
        std::vector<int> packets;  // the sizes of the packets that come
    } cases[] = {
        {0, 4096, {2}},
        {1, 4096, {3}},
        {510, 4096, {512, 2}},  // a full packet does not end the transfer
        {1500, 4096, {512, 512, 482}},
        {1500, 512, {512}},
        {1500, 1024, {512, 512}},
        {1020, 4096, {512, 512, 2}},
        {3, 100, {5}},
    };
    for (const Case &c : cases) {
        FtdiChip chip(factoryIdentity(ChipKind::Ft2232h, "S"), oneDevice());
        ASSERT_EQ(chip.control(0x40, 0x0B, 0x020B, 1, nullptr, 0), 0);
        std::vector<uint8_t> commands = {0x80, 0x00, 0x0B, 0x84};
        if (c.waiting > 0) {
            commands.insert(commands.end(), {0x39, static_cast<uint8_t>((c.waiting - 1) & 0xFF),
                                             static_cast<uint8_t>((c.waiting - 1) >> 8)});
            for (int i = 0; i < c.waiting; ++i) commands.push_back(static_cast<uint8_t>(i * 7));
        }
        ASSERT_EQ(chip.bulk(0x02, commands.data(), static_cast<int>(commands.size())),
                  static_cast<int>(commands.size()));
        std::vector<uint8_t> in(static_cast<std::size_t>(c.room));
        const int moved = chip.bulk(0x81, in.data(), c.room);
        int expected = 0, data = 0;
        for (const int size : c.packets) {
            ASSERT_LE(expected + size, moved) << "case " << &c - cases;
            EXPECT_EQ(in[static_cast<std::size_t>(expected)], 0x32) << "case " << &c - cases << " at " << expected;
            EXPECT_EQ(in[static_cast<std::size_t>(expected) + 1], 0x60) << "case " << &c - cases;
            for (int i = 2; i < size; ++i, ++data)
                ASSERT_EQ(in[static_cast<std::size_t>(expected + i)], static_cast<uint8_t>(data * 7))
                    << "case " << &c - cases;
            expected += size;
        }
        EXPECT_EQ(moved, expected) << "case " << &c - cases;
    }
}

TEST(ChipPackets, RequestsAndEndpoints) {
    FtdiChip chip(factoryIdentity(ChipKind::Ft2232h, "S"), oneDevice());
    uint8_t byte = 0;
    std::vector<uint8_t> in(16);
    // An IN without room for the status bytes is an overflow.
    EXPECT_EQ(chip.bulk(0x81, in.data(), 1), LIBUSB_ERROR_OVERFLOW);
    // Out of MPSSE mode the bytes go to the serial engine: no replies.
    uint8_t bad[] = {0xAA};
    EXPECT_EQ(chip.bulk(0x02, bad, 1), 1);
    EXPECT_EQ(chip.bulk(0x81, in.data(), 16), 2);
    // Interface B has its own engine, mode and latency.
    EXPECT_EQ(chip.control(0x40, 0x0B, 0x020B, 2, nullptr, 0), 0);
    EXPECT_EQ(chip.control(0x40, 0x09, 2, 2, nullptr, 0), 0);
    EXPECT_EQ(chip.control(0xC0, 0x0A, 0, 2, &byte, 1), 1);
    EXPECT_EQ(byte, 2);
    EXPECT_EQ(chip.control(0xC0, 0x0A, 0, 1, &byte, 1), 1);
    EXPECT_EQ(byte, 16);
    EXPECT_EQ(chip.bulk(0x04, bad, 1), 1);
    EXPECT_EQ(chip.bulk(0x83, in.data(), 16), 4);
    EXPECT_EQ(in[2], 0xFA);
    // Purging the replies drops what waits.
    EXPECT_EQ(chip.bulk(0x04, bad, 1), 1);
    EXPECT_EQ(chip.control(0x40, 0x00, 1, 2, nullptr, 0), 0);
    EXPECT_EQ(chip.bulk(0x83, in.data(), 16), 2);
    // No interface C, no endpoint 0x85, no EEPROM writes.
    EXPECT_EQ(chip.control(0x40, 0x09, 2, 3, nullptr, 0), LIBUSB_ERROR_PIPE);
    EXPECT_EQ(chip.bulk(0x85, in.data(), 16), LIBUSB_ERROR_INVALID_PARAM);
    EXPECT_EQ(chip.control(0x40, 0x91, 0, 0, nullptr, 0), LIBUSB_ERROR_PIPE);
    // The FT232H has one interface.
    FtdiChip single(factoryIdentity(ChipKind::Ft232h, "S"), oneDevice());
    EXPECT_EQ(single.bcdDevice(), 0x0900);
    EXPECT_EQ(single.bulk(0x83, in.data(), 16), LIBUSB_ERROR_INVALID_PARAM);
    // The FT4232H has four, MPSSE on A and B alone.
    FtdiChip quad(factoryIdentity(ChipKind::Ft4232h, "S"), oneDevice());
    EXPECT_EQ(quad.bcdDevice(), 0x0800);
    EXPECT_EQ(quad.interfaceCount(), 4u);
    EXPECT_EQ(quad.control(0x40, 0x0B, 0x020B, 2, nullptr, 0), 0);
    EXPECT_EQ(quad.control(0x40, 0x0B, 0x020B, 3, nullptr, 0), LIBUSB_ERROR_PIPE);
    EXPECT_EQ(quad.control(0x40, 0x0B, 0x010B, 4, nullptr, 0), 0);  // bit-bang is there
    EXPECT_EQ(quad.bulk(0x87, in.data(), 16), 2);
    EXPECT_EQ(quad.bulk(0x89, in.data(), 16), LIBUSB_ERROR_INVALID_PARAM);
}

}  // namespace
}  // namespace morlo::ftdisim
