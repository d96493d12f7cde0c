// The scan controller through its ScanAdapter table: the TAP routes of the
// library's requests, what the capture holds, the clock model, the other
// slots and the fault switches.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "board_requests.h"
#include "sim/scan_controller.h"

namespace morlo::sim {
namespace {

using S = TapState;
using test::BoardRequests;

constexpr uint32_t IR = MRL_REGISTER_INSTRUCTION;
constexpr uint32_t DR = MRL_REGISTER_DATA;
constexpr uint32_t Idle = MRL_TAP_RUN_TEST_IDLE;
constexpr uint32_t PauseDr = MRL_TAP_PAUSE_DR;
constexpr uint32_t PauseIr = MRL_TAP_PAUSE_IR;

// The instruction lengths add up to 4 + 6 + 3 = 13 bits, the path length that the tests below use
// as their basic delay. Changing a length here means changing each 13 with it. The last device
// sits nearest TDO, so its bits come out first.
BoardDescription threeDevices() {
    BoardDescription board;
    board.devices.resize(3);
    board.devices[0].irLength = 4;
    board.devices[1].irLength = 6;
    board.devices[1].hasIdcode = true;
    board.devices[1].idcode = 0x0BA00477;
    board.devices[2].irLength = 3;
    return board;
}

// Owns a board and the request helper bound to it. The board must be declared before req, since
// members are built in that order and req takes a reference to a finished board.
struct Bench {
    explicit Bench(const BoardDescription &description = threeDevices()) : board(description), req(board) {}
    std::vector<S> traceOf(void (*request)(BoardRequests &)) {
        // Tracing starts after any setup has run, so the trace holds just the states this request
        // enters, without the one it starts from.
        board.engine().setTracing(true);
        request(req);
        // Copied out before tracing is switched off, so the result does not depend on what the
        // engine then does with its own list.
        std::vector<S> trace = board.engine().trace();
        board.engine().setTracing(false);
        return trace;
    }
    ScanController board;
    BoardRequests req;
};

// ---- routes ----

struct RouteCase {
    // Plain function pointers are enough because the lambdas in the table capture nothing; a
    // lambda with captures would not convert.
    const char *name;
    void (*setup)(BoardRequests &);
    void (*request)(BoardRequests &);
    std::vector<S> route;
};

void toIdle(BoardRequests &r) { r.move(MRL_EXIT_SHORTEST, Idle); }
void toPauseDr(BoardRequests &r) { r.move(MRL_EXIT_SHORTEST, PauseDr); }
// Thirteen ones fill the instruction registers of threeDevices exactly, which puts the whole chain
// in bypass once Update-IR is passed.
void toPauseIr(BoardRequests &r) { r.fill(MRL_ENTRY_FROM_CURRENT, IR, MRL_EXIT_SHORTEST, PauseIr, 13, 1); }

TEST(ScanControllerRoutes, RequestsWalkTheRoutesTheLibraryReliesOn) {
    const std::vector<RouteCase> cases = {
        {"move idle to Pause-DR passes Capture-DR",
         toIdle,
         toPauseDr,
         {S::SelectDr, S::CaptureDr, S::Exit1Dr, S::PauseDr}},
        {"move Pause-DR to Pause-DR by exit path 2 recaptures",
         toPauseDr,
         [](BoardRequests &r) { r.move(MRL_EXIT_VIA_UPDATE_DR, PauseDr); },
         {S::Exit2Dr, S::UpdateDr, S::SelectDr, S::CaptureDr, S::Exit1Dr, S::PauseDr}},
        {"move Pause-DR to idle passes Update-DR", toPauseDr, toIdle, {S::Exit2Dr, S::UpdateDr, S::RunTestIdle}},
        {"move Pause-IR by exit path 2 updates the instruction",
         toPauseIr,
         [](BoardRequests &r) { r.move(MRL_EXIT_VIA_UPDATE_DR, PauseDr); },
         {S::Exit2Ir, S::UpdateIr, S::SelectDr, S::CaptureDr, S::Exit1Dr, S::PauseDr}},
        {"entry 1 from Pause-DR continues the same scan",
         toPauseDr,
         [](BoardRequests &r) { r.fill(MRL_ENTRY_FROM_CURRENT, DR, MRL_EXIT_SHORTEST, PauseDr, 8, 1); },
         {S::Exit2Dr, S::ShiftDr, S::Exit1Dr, S::PauseDr}},
        {"entry 2 from Pause-DR passes Update-DR and a new capture",
         toPauseDr,
         [](BoardRequests &r) { r.fill(MRL_ENTRY_VIA_UPDATE_DR, DR, MRL_EXIT_SHORTEST, Idle, 1, 1); },
         {S::Exit2Dr, S::UpdateDr, S::SelectDr, S::CaptureDr, S::ShiftDr, S::Exit1Dr, S::UpdateDr, S::RunTestIdle}},
        {"data scan from Pause-IR passes Update-IR, then Capture-DR",
         toPauseIr,
         [](BoardRequests &r) { r.fill(MRL_ENTRY_FROM_CURRENT, DR, MRL_EXIT_SHORTEST, PauseDr, 3, 1); },
         {S::Exit2Ir, S::UpdateIr, S::SelectDr, S::CaptureDr, S::ShiftDr, S::Exit1Dr, S::PauseDr}},
        {"instruction scan from Pause-DR passes Update-DR, then Capture-IR",
         toPauseDr,
         [](BoardRequests &r) { r.fill(MRL_ENTRY_FROM_CURRENT, IR, MRL_EXIT_SHORTEST, PauseIr, 13, 1); },
         {S::Exit2Dr, S::UpdateDr, S::SelectDr, S::SelectIr, S::CaptureIr, S::ShiftIr, S::Exit1Ir, S::PauseIr}},
        {"instruction fill ending in Pause-DR passes Update-IR and Capture-DR",
         toIdle,
         [](BoardRequests &r) { r.fill(MRL_ENTRY_FROM_CURRENT, IR, MRL_EXIT_SHORTEST, PauseDr, 13, 1); },
         {S::SelectDr, S::SelectIr, S::CaptureIr, S::ShiftIr, S::Exit1Ir, S::UpdateIr, S::SelectDr, S::CaptureDr,
          S::Exit1Dr, S::PauseDr}},
        {"exit path 2 of a data scan recaptures without shifting",
         toIdle,
         [](BoardRequests &r) { r.fill(MRL_ENTRY_FROM_CURRENT, DR, MRL_EXIT_VIA_UPDATE_DR, PauseDr, 5, 1); },
         {S::SelectDr, S::CaptureDr, S::ShiftDr, S::Exit1Dr, S::UpdateDr, S::SelectDr, S::CaptureDr, S::Exit1Dr,
          S::PauseDr}},
        {"end state Test-Logic-Reset",
         toIdle,
         [](BoardRequests &r) {
             // From Exit1-DR, TMS held high leads through Update-DR, Select-DR and Select-IR into
             // Test-Logic-Reset, so the route does not touch Run-Test/Idle.
             r.fill(MRL_ENTRY_FROM_CURRENT, DR, MRL_EXIT_SHORTEST, MRL_TAP_TEST_LOGIC_RESET, 2, 0);
         },
         {S::SelectDr, S::CaptureDr, S::ShiftDr, S::Exit1Dr, S::UpdateDr, S::SelectDr, S::SelectIr, S::TestLogicReset}},
    };
    for (const RouteCase &c : cases) {
        // A fresh bench per case keeps the setup as the sole influence on where the request
        // starts. The whole route is compared, so an extra state fails as surely as a missing one.
        Bench bench;
        c.setup(bench.req);
        EXPECT_EQ(bench.traceOf(c.request), c.route) << c.name;
    }
}

TEST(ScanControllerRoutes, ImpossibleRequestsAreRefusedAndLeaveTheTap) {
    Bench bench;
    // Puts the TAP in a known state first. The requests below must all be refused before any
    // clocking, which the state check at the end confirms.
    bench.req.move(MRL_EXIT_SHORTEST, Idle);
    EXPECT_EQ(bench.req.move(MRL_EXIT_VIA_UPDATE_DR, Idle), BoardRequestRefused);  // exit path 2 ends in Pause-DR only
    EXPECT_EQ(bench.req.move(MRL_EXIT_SHORTEST, 3), BoardRequestRefused);          // not a state the library names
    EXPECT_EQ(bench.req.fill(MRL_ENTRY_FROM_CURRENT, 3, MRL_EXIT_SHORTEST, Idle, 4, 1),
              BoardRequestRefused);  // no register 3
    EXPECT_EQ(bench.req.fill(3, DR, MRL_EXIT_SHORTEST, Idle, 4, 1), BoardRequestRefused);
    // A fill of zero bits is refused rather than treated as a scan that passes capture without
    // shifting.
    EXPECT_EQ(bench.req.fill(MRL_ENTRY_FROM_CURRENT, DR, MRL_EXIT_SHORTEST, Idle, 0, 1), BoardRequestRefused);
    EXPECT_EQ(bench.req.a.MoveTo(bench.req.c, nullptr, nullptr, 1), BoardRequestRefused);
    EXPECT_EQ(bench.req.a.ScanInOut(bench.req.c, nullptr, nullptr), BoardRequestRefused);
    EXPECT_EQ(bench.board.tapState(), S::RunTestIdle);
}

// ---- captured bits ----

std::vector<uint32_t> pattern(std::size_t words, uint32_t seed) {
    std::vector<uint32_t> bits(words);
    // Each word is also the seed for the next, with unsigned arithmetic wrapping at 32 bits. The
    // same seed therefore repeats the same words, and a shorter pattern is the beginning of a
    // longer one.
    for (uint32_t &w : bits) w = seed = seed * 1664525u + 1013904223u;
    return bits;
}

// Bit i of the second scan's capture is the bit shifted delay shifts earlier,
// across the two scans of one continued instruction scan.
void expectDelay(ScanController &board, uint32_t delay) {
    BoardRequests req(board);
    // Different seeds keep the two scans apart, so a bit taken from the wrong scan is likely to
    // show.
    const std::vector<uint32_t> first = pattern(4, 7), second = pattern(4, 99);
    std::vector<uint32_t> in(4, 0);
    // This scan fills the path with known bits and its capture is overwritten by the next. Ending
    // in Pause-IR matters: the second scan resumes shifting there, with no new capture to replace
    // the bits held in the path.
    ASSERT_EQ(req.shiftInOut(MRL_ENTRY_FROM_CURRENT, IR, PauseIr, 128, first.data(), in.data()), 0);
    ASSERT_EQ(req.shiftInOut(MRL_ENTRY_FROM_CURRENT, IR, PauseIr, 128, second.data(), in.data()), 0);
    for (uint32_t i = 0; i < 128; ++i) {
        // With delay 13, bits 0 to 12 are bits 115 to 127 of the first scan, and bit 13 is bit 0
        // of the second. The delay may not exceed 128, or the index into the first scan would wrap
        // below zero.
        const bool expected = i < delay ? bitAt(first.data(), 128 - delay + i) : bitAt(second.data(), i - delay);
        ASSERT_EQ(bitAt(in.data(), i), expected) << "bit " << i << " with delay " << delay;
    }
}

TEST(ScanControllerCapture, APathReturnsWhatWasShiftedItsLengthPlusExtraBitsEarlier) {
    // The delays tested are 13, 16 and 53 bits; the last is longer than one 32-bit word.
    for (uint32_t extra : {0u, 3u, 40u}) {
        BoardDescription description = threeDevices();
        description.extraBits = extra;
        ScanController board(description);
        expectDelay(board, 13 + extra);
    }
}

TEST(ScanControllerCapture, CaptureMayBeTheBufferShiftedOut) {
    ScanController board(threeDevices());
    BoardRequests req(board);
    std::vector<uint32_t> bits(2, 0xFFFFFFFFu), again(2, 0xFFFFFFFFu);
    // One buffer serves both directions, so each outgoing bit must be read before the capture
    // overwrites it. The low 13 bits become 0x209: each device captures a 1 in its lowest bit, at
    // bit 0 for the 3-bit register, bit 3 for the 6-bit one and bit 9 for the 4-bit one.
    req.shiftInOut(MRL_ENTRY_FROM_CURRENT, IR, PauseIr, 64, bits.data(), bits.data());
    // The capture values of the chain, nearest TDO first, then 51 of the ones.
    EXPECT_EQ(bits[0] & 0x1FFFu, 0x1u | 0x1u << 3 | 0x1u << 9);
    // Of the 51 ones that follow the capture, 19 fill the rest of this word and 32 fill the next.
    EXPECT_EQ(bits[0] >> 13, 0x7FFFFu);
    EXPECT_EQ(bits[1], 0xFFFFFFFFu);
}

// The controller's path (pipeline bits, a long path, late bits above the
// clock's limit) moves the bits through buffers of its own: what a scan
// captures must not depend on where the capture goes (apart from the bits
// shifted out, into them, or nowhere for a scan without capture), a capture
// keeps its buffer's bits beyond the scan, and the bits the path holds carry
// over to the next scan either way.
TEST(ScanControllerCapture, TheCaptureIsTheSameWhereverItGoes) {
    // One combination of the things that send a scan through the controller's own buffers; the
    // first case has none of them and serves as the plain baseline.
    struct Case {
        uint32_t extraBits;
        uint32_t longPath;  // extra bits of a long instruction path, 0 for none
        bool tooFast;
    };
    const Case cases[] = {{0, 0, false}, {3, 0, false}, {0, 21, false}, {3, 21, false},
                          {0, 0, true},  {40, 0, true}, {3, 21, true}};
    // The lengths mix scans shorter than the 13-bit path (5), a whole number of words (64), and
    // scans ending inside a word. They run one after another on the same boards, so leftovers of
    // one scan reach the next.
    const uint32_t lengths[] = {700, 37, 1000, 5, 333, 64, 2000};
    for (const Case &c : cases) {
        BoardDescription description = threeDevices();
        description.extraBits = c.extraBits;
        if (c.longPath != 0) description.faults.paths = {{ScanPath::Instruction, PathFaultKind::Long, c.longPath}};
        description.maxWorkingHz = 20000000;
        // Two boards from one description, hence with the same error seed. They must be given the
        // same scans in the same order, or above the clock limit their wrong bits would no longer
        // line up.
        ScanController apart(description), shared(description);
        for (ScanController *board : {&apart, &shared})
            board->adapter()->ProgramClock(board->context(), 1, 4, c.tooFast ? 0x0420 : 0x0400);
        BoardRequests toApart(apart), toShared(shared);
        uint32_t seed = 11;
        for (std::size_t k = 0; k < std::size(lengths); ++k) {
            const uint32_t bits = lengths[k];
            const std::size_t words = wordsFor(bits);
            const std::vector<uint32_t> out = pattern(words, seed++);
            // A filler pattern that makes any write beyond the end of the scan visible.
            std::vector<uint32_t> in(words, 0xA5A5A5A5u);
            ASSERT_EQ(toApart.shiftInOut(MRL_ENTRY_FROM_CURRENT, IR, PauseIr, bits, out.data(), in.data()), 0);
            // A 37-bit scan uses 5 bits of its second word, so the upper 27 must still hold the
            // filler. A scan of whole words has no spare bits to check, and the branch skips it.
            if (bits % 32 != 0) {
                EXPECT_EQ(in.back() >> (bits % 32), 0xA5A5A5A5u >> (bits % 32)) << bits;
            }
            std::vector<uint32_t> same = out;
            // Scans 1 and 4 (37 and 333 bits) go out without a capture on the shared board. There
            // is nothing to compare for them, but the scan after each one shows whether the path
            // and the error sequence moved on as they did on the other board.
            if (k % 3 == 1) {
                ASSERT_EQ(toShared.shiftOut(MRL_ENTRY_FROM_CURRENT, IR, PauseIr, bits, out.data()), 0);
                continue;
            }
            ASSERT_EQ(toShared.shiftInOut(MRL_ENTRY_FROM_CURRENT, IR, PauseIr, bits, same.data(), same.data()), 0);
            // Bits are compared only up to the scan length, because above it one buffer keeps the
            // shifted pattern and the other the filler.
            for (uint32_t i = 0; i < bits; ++i)
                ASSERT_EQ(bitAt(same.data(), i), bitAt(in.data(), i))
                    << "extra " << c.extraBits << " long " << c.longPath << " fast " << c.tooFast << " scan " << k
                    << " bit " << i;
        }
    }
}

TEST(ScanControllerCapture, BypassedDataPathHoldsOneBitPerDevice) {
    ScanController board(threeDevices());
    BoardRequests req(board);
    // Instructions take effect on leaving Pause-IR through Update-IR, which the data scan below
    // does on its way to Capture-DR. Thirteen ones select BYPASS in all three devices, including
    // the one with an ID code.
    req.fill(MRL_ENTRY_FROM_CURRENT, IR, MRL_EXIT_SHORTEST, PauseIr, 13, 1);
    const uint32_t out = 0xFFFFFFFFu;
    uint32_t in = 0;
    req.shiftInOut(MRL_ENTRY_FROM_CURRENT, DR, Idle, 32, &out, &in);
    EXPECT_EQ(in, 0xFFFFFFF8u);  // three captured zeros, then the ones
}

// ---- clock ----

// The bits of a 4096-bit instruction scan that differ from the path's bits
// delayed by delay shifts, after a first scan that fills the path.
uint32_t wrongBits(ScanController &board, uint32_t delay) {
    BoardRequests req(board);
    // 128 words are 4096 bits, enough for a share of wrong bits to be measured and not just
    // noticed.
    const std::vector<uint32_t> first = pattern(128, 7), second = pattern(128, 99);
    std::vector<uint32_t> in(128, 0);
    // As in expectDelay, the first scan only loads the path, and Pause-IR lets the second continue
    // it. The results differ in use: here mismatches are counted, since above the clock limit some
    // are expected.
    req.shiftInOut(MRL_ENTRY_FROM_CURRENT, IR, PauseIr, 4096, first.data(), in.data());
    req.shiftInOut(MRL_ENTRY_FROM_CURRENT, IR, PauseIr, 4096, second.data(), in.data());
    uint32_t wrong = 0;
    for (uint32_t i = 0; i < 4096; ++i)
        wrong += bitAt(in.data(), i) !=
                 (i < delay ? bitAt(first.data(), 4096 - delay + i) : bitAt(second.data(), i - delay));
    return wrong;
}

TEST(ScanControllerClock, ProgrammedSettingStaysInForceAndMeasuresWithTheFactor) {
    BoardDescription description = threeDevices();
    description.maxWorkingHz = 20000000;
    description.measureFactor = 1.5;
    ScanController board(description);
    ScanAdapter &a = *board.adapter();
    uint32_t hz = 0;
    // Measuring before anything is programmed shows that the power-up clock goes through the
    // factor as well.
    ASSERT_EQ(a.MeasureClock(board.context(), &hz), 0);
    EXPECT_EQ(hz, 750000u);  // 500 kHz at power-up, times 1.5

    ASSERT_EQ(a.ProgramClock(board.context(), 1, 7, 0x0400), 0);  // 16 MHz, whatever the program
    EXPECT_EQ(board.clock().setting(), 0x0400u);
    EXPECT_EQ(board.clock().programs().back().program, 7u);
    // The factor touches the measurement alone. A measurement at 16 MHz would report 24 MHz, above
    // the 20 MHz limit, yet the data still arrive exact and with no added delay.
    expectDelay(board, 13);

    // A different program number and setting replace the earlier ones; the measurement then gives
    // 24 MHz times 1.5.
    ASSERT_EQ(a.ProgramClock(board.context(), 1, 4, 0x0420), 0);  // 24 MHz
    ASSERT_EQ(a.MeasureClock(board.context(), &hz), 0);
    EXPECT_EQ(hz, 36000000u);
}

// Above the maximum the data arrive one bit late and some bits are wrong, more
// of them the further the clock is above it; the same seed gives the same bits.
TEST(ScanControllerClock, AboveTheMaximumDataArriveLateAndUnreliable) {
    struct Case {
        uint32_t setting;
        double rate;  // the expected share of wrong bits
    };
    // The settings here fit one pattern: two to the power of the high byte, in MHz, times one plus
    // the low byte over 64. So 0x0411 is 16 * (1 + 17/64) = 20.25 MHz, and one step at this range
    // is 0.25 MHz.
    const Case cases[] = {
        {0x0410, 0.0},                   // 20 MHz, the maximum itself
        {0x0411, (20.25 / 20 - 1) / 4},  // 20.25 MHz, one grid step above
        {0x0420, (24.0 / 20 - 1) / 4},   // 24 MHz
        {0x0600, MaxErrorRate},          // 64 MHz: the rate's ceiling
    };
    for (const Case &c : cases) {
        BoardDescription description = threeDevices();
        description.maxWorkingHz = 20000000;
        ScanController board(description);
        board.adapter()->ProgramClock(board.context(), 1, 4, c.setting);
        // The rate is a quarter of the relative excess, up to a ceiling. At 24 MHz it is 0.2 / 4 =
        // 0.05; at 64 MHz the same sum would give 0.55, so MaxErrorRate applies.
        EXPECT_DOUBLE_EQ(board.clock().errorRate(), c.rate) << std::hex << c.setting;
        // The late bit lengthens the path from 13 to 14. Comparing at 13 above the limit would
        // count nearly half the bits as wrong and hide the real rate.
        const uint32_t wrong = wrongBits(board, c.rate == 0.0 ? 13 : 14);
        // Binomial spread over 4096 bits: within five standard deviations.
        const double expected = 4096 * c.rate, spread = 5 * std::sqrt(4096 * c.rate * (1 - c.rate));
        // At 24 MHz about 205 wrong bits are expected, give or take 70. At exactly 20 MHz both
        // expected and spread are zero, so these two checks demand a perfect capture.
        EXPECT_GE(wrong, expected - spread) << std::hex << c.setting;
        EXPECT_LE(wrong, expected + spread) << std::hex << c.setting;
        if (c.rate > 0.0) {
            // Needed for 20.25 MHz: about 13 wrong bits are expected with a spread of 18, so the
            // lower bound is negative and would accept a capture without errors.
            EXPECT_GT(wrong, 0u) << std::hex << c.setting;
        }
    }

    // Builds a new board on each call, so that the error sequence starts from its seed again. The
    // clock and the shifted pattern are fixed, which leaves the seed as the one thing that can
    // change the result.
    const auto capture = [](uint32_t seed) {
        BoardDescription description = threeDevices();
        description.maxWorkingHz = 20000000;
        description.errorSeed = seed;
        ScanController board(description);
        board.adapter()->ProgramClock(board.context(), 1, 4, 0x0420);
        BoardRequests req(board);
        std::vector<uint32_t> out = pattern(128, 5), in(128, 0);
        req.shiftInOut(MRL_ENTRY_FROM_CURRENT, IR, PauseIr, 4096, out.data(), in.data());
        return in;
    };
    EXPECT_EQ(capture(7), capture(7));
    EXPECT_NE(capture(7), capture(8));
}

TEST(ScanControllerClock, CapabilitiesAndInfo) {
    BoardDescription description = threeDevices();
    description.canMeasure = false;
    description.controllerKind = 11;
    description.extraBits = 2;
    ScanController board(description);
    ScanAdapter &a = *board.adapter();
    // The starting value 9 is neither answer, so the checks can tell a byte that was written from
    // one left alone.
    uint8_t program = 9, measure = 9, flag = 0;
    uint32_t value = 0;
    ASSERT_EQ(a.GetClockCaps(board.context(), &program, &measure), 0);
    EXPECT_EQ(program, 1);
    EXPECT_EQ(measure, 0);
    // The capability byte and the slot have to agree: a board that reports no measuring also
    // refuses the call.
    EXPECT_EQ(a.MeasureClock(board.context(), &value), BoardRequestRefused);
    ASSERT_EQ(a.QueryInfo(board.context(), MRL_INFO_CONTROLLER_KIND, &flag, &value), 0);
    EXPECT_EQ(value, 11u);
    ASSERT_EQ(a.QueryInfo(board.context(), MRL_INFO_EXTRA_PATH_BITS, &flag, &value), 0);
    EXPECT_EQ(value, 2u);
    EXPECT_EQ(a.QueryInfo(board.context(), 4, &flag, &value), BoardRequestRefused);
    const RateRecord rate{1, {0, 0, 0}, 123456};
    ASSERT_EQ(a.SetClockRate(board.context(), &rate), 0);
    EXPECT_EQ(board.announcedHz(), 123456u);
}

// ---- other slots ----

TEST(ScanControllerSlots, LinkDelayStaysInItsRange) {
    BoardDescription description = threeDevices();
    description.linkDelayMinimum = 1;
    description.linkDelayMaximum = 6;
    description.linkDelayStart = 2;
    ScanController board(description);
    ScanAdapter &a = *board.adapter();
    uint32_t minimum = 0, maximum = 0, current = 0;
    ASSERT_EQ(a.GetLinkDelay(board.context(), &minimum, &maximum, &current), 0);
    EXPECT_EQ(minimum, 1u);
    EXPECT_EQ(maximum, 6u);
    EXPECT_EQ(current, 2u);
    // Adjustments are relative to the current delay. From 2, adding 4 reaches the maximum of 6;
    // one more would make 7, and taking off 6 would make 0, below the minimum of 1.
    EXPECT_EQ(a.AdjustLinkDelay(board.context(), 4), 0);
    EXPECT_EQ(a.AdjustLinkDelay(board.context(), 1), BoardRequestRefused);
    EXPECT_EQ(a.AdjustLinkDelay(board.context(), -6), BoardRequestRefused);
    EXPECT_EQ(board.linkDelay(), 6u);
    // Refused adjustments change neither the delay nor the log, so the log adds up to the distance
    // from the starting value.
    EXPECT_EQ(board.linkDelayChanges(), std::vector<int32_t>({4}));
}

TEST(ScanControllerSlots, EndDelaysFollowTheSelectorBytes) {
    BoardDescription description = threeDevices();
    description.endDelayOnce = 5;
    description.endDelayMany = 9;
    ScanController board(description);
    ScanAdapter &a = *board.adapter();
    EndDelayRecord saved{};
    // Without its selector byte set, a field takes no part in the call, so both are set here to
    // read both delays.
    saved.selectOnce = saved.selectMany = 1;
    ASSERT_EQ(a.GetEndDelays(board.context(), &saved), 0);
    EXPECT_EQ(saved.endOnce, 5u);
    EXPECT_EQ(saved.endMany, 9u);
    EndDelayRecord zero{};
    zero.selectOnce = zero.selectMany = 1;
    ASSERT_EQ(a.SetEndDelays(board.context(), &zero), 0);
    EXPECT_EQ(board.endDelayOnce(), 0u);
    EndDelayRecord onlyMany{};
    onlyMany.selectMany = 1;
    // This value must go nowhere because selectOnce is still zero; the delay stays at the 0
    // written before, not 77.
    onlyMany.endOnce = 77;
    onlyMany.endMany = 3;
    ASSERT_EQ(a.SetEndDelays(board.context(), &onlyMany), 0);
    EXPECT_EQ(board.endDelayOnce(), 0u);
    EXPECT_EQ(board.endDelayMany(), 3u);
}

TEST(ScanControllerSlots, ChannelTwoKeepsEveryPostedPairAndFailuresAreReturned) {
    ScanController board(threeDevices());
    ScanAdapter &a = *board.adapter();
    uint8_t accepted = 0;
    ASSERT_EQ(a.QueryOption(board.context(), 2, &accepted), 0);
    EXPECT_EQ(accepted, 1);
    ASSERT_EQ(a.SetOption(board.context(), 2, &accepted, 1), 0);
    // Words are posted singly and pair up in order of arrival, a tag and then its value: 0x601
    // with 2048, 0x701 with 13. A lost or repeated word would shift every later pair.
    for (uint32_t word : {0x601u, 2048u, 0x701u, 13u}) ASSERT_EQ(a.PostValue(board.context(), 2, &accepted, word), 0);
    const std::vector<PostedRecord> records = board.postedRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].tag, 0x701u);
    EXPECT_EQ(records[1].value, 13u);
    EXPECT_EQ(board.optionValues(), std::vector<uint8_t>({1}));
    EXPECT_EQ(a.PostValue(board.context(), 3, &accepted, 1), BoardRequestRefused);
    // The slot hands back the code it was given, so a caller can return its result directly, and
    // the board keeps a record of it.
    EXPECT_EQ(a.ReportFailure(board.context(), -620), -620);
    EXPECT_EQ(board.failureReports(), std::vector<int32_t>({-620}));
}

// ---- faults ----

TEST(ScanControllerFaults, SlotFailsOnItsNthCallOrAlways) {
    BoardDescription description = threeDevices();
    // The middle number selects the call that fails, counted from 1, and 0 stands for every call.
    // The last number is the code the caller gets.
    description.faults.slots = {{MRL_ADAPTER_MOVE_TO, 2, -350}, {MRL_ADAPTER_SYNCHRONIZE, 0, -77}};
    ScanController board(description);
    BoardRequests req(board);
    EXPECT_EQ(req.move(MRL_EXIT_SHORTEST, Idle), 0);
    EXPECT_EQ(req.move(MRL_EXIT_SHORTEST, PauseDr), -350);
    EXPECT_EQ(board.tapState(), S::RunTestIdle);  // the failed move did nothing
    EXPECT_EQ(req.move(MRL_EXIT_SHORTEST, PauseDr), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(req.a.Synchronize(req.c, 12, 0), -77);
    // The failed move is counted too: success, failure and success make three calls.
    EXPECT_EQ(board.callCount(MRL_ADAPTER_MOVE_TO), 3u);
}

TEST(ScanControllerFaults, ControllerFaultsLastUntilTheirRecoveryOrAlways) {
    for (FaultSpan span : {FaultSpan::UntilRecovery, FaultSpan::Always}) {
        BoardDescription description = threeDevices();
        description.faults.notReady = span;
        description.faults.lostSync = span;
        description.faults.tapAway = span;
        ScanController board(description);
        ScanAdapter &a = *board.adapter();
        void *c = board.context();
        const bool recovers = span == FaultSpan::UntilRecovery;
        // Starts at 1 so that the 0 expected from the faulty board has to be written by the call.
        uint8_t ready = 1;
        uint32_t state = 0;
        ASSERT_EQ(a.QueryReady(c, &ready), 0);
        EXPECT_EQ(ready, 0);
        EXPECT_EQ(a.Synchronize(c, 12, 0), SyncLostCode);
        ASSERT_EQ(a.GetTapState(c, &state), 0);
        EXPECT_EQ(state, static_cast<uint32_t>(S::Exit2Dr));

        // Both recovery calls report success under either span, so their return values do not
        // reveal whether a fault has gone. The queries afterwards have to be repeated to find out.
        ASSERT_EQ(a.MakeReady(c, 1, 1, 0), 0);
        ASSERT_EQ(a.ResetScan(c, 0, 1, 0, 0, 0, 0), 0);
        ASSERT_EQ(a.QueryReady(c, &ready), 0);
        EXPECT_EQ(ready, recovers ? 1 : 0);
        EXPECT_EQ(a.Synchronize(c, 12, 0), recovers ? 0 : SyncLostCode);
        ASSERT_EQ(a.GetTapState(c, &state), 0);
        EXPECT_EQ(state, recovers ? static_cast<uint32_t>(S::TestLogicReset) : static_cast<uint32_t>(S::Exit2Dr));
    }
}

TEST(ScanControllerFaults, WithheldAcceptedByteKeepsNothing) {
    BoardDescription description = threeDevices();
    description.faults.withholdAccepted = true;
    ScanController board(description);
    uint8_t accepted = 0;
    // The call itself returns 0 although the word is dropped. The accepted byte is what tells a
    // caller whether the word was kept.
    ASSERT_EQ(board.adapter()->PostValue(board.context(), 2, &accepted, 0x601), 0);
    EXPECT_EQ(accepted, 0);
    EXPECT_TRUE(board.postedWords().empty());
}

// One fault to put on the data path; extraLength has a meaning for Long and is 0 for the other
// kinds.
struct PathFaultCase {
    PathFaultKind kind;
    uint32_t extraLength;
};

TEST(ScanControllerFaults, PathFaultsChangeOnlyTheirPath) {
    for (const PathFaultCase &c :
         {PathFaultCase{PathFaultKind::StuckAtOne, 0}, PathFaultCase{PathFaultKind::StuckAtZero, 0},
          PathFaultCase{PathFaultKind::Broken, 0}, PathFaultCase{PathFaultKind::Long, 21}}) {
        BoardDescription description = threeDevices();
        description.faults.paths = {{ScanPath::Data, c.kind, c.extraLength}};
        ScanController board(description);
        // Leaves the TAP in Pause-IR with pattern bits in the instruction path, which is why the
        // bypass instruction has to be shifted in afterwards.
        expectDelay(board, 13);  // the instruction path is untouched
        BoardRequests req(board);
        const std::vector<uint32_t> out = pattern(8, 5);
        std::vector<uint32_t> in(8, 0);
        req.fill(MRL_ENTRY_FROM_CURRENT, IR, MRL_EXIT_SHORTEST, PauseIr, 13, 1);  // every device in bypass: 3 bits
        ASSERT_EQ(req.shiftInOut(MRL_ENTRY_FROM_CURRENT, DR, PauseDr, 256, out.data(), in.data()), 0);
        unsigned ones = 0, delayedMatches = 0;
        for (uint32_t i = 0; i < 256; ++i) {
            ones += bitAt(in.data(), i);
            // The comparison starts at bit 24 because earlier bits have no counterpart in this
            // scan: they were in the path before it began. That leaves 232 bits that can match.
            if (i >= 24 && bitAt(in.data(), i) == bitAt(out.data(), i - 24)) ++delayedMatches;
        }
        switch (c.kind) {
        case PathFaultKind::StuckAtOne: EXPECT_EQ(ones, 256u); break;
        case PathFaultKind::StuckAtZero: EXPECT_EQ(ones, 0u); break;
        case PathFaultKind::Broken:
            // A broken path must look neither stuck nor like a working long one: ones and zeros
            // both have to be plentiful, and fewer than 200 of the 232 bits may match at the
            // 24-bit delay.
            EXPECT_GT(ones, 64u);
            EXPECT_LT(ones, 192u);
            EXPECT_LT(delayedMatches, 200u);
            break;
        case PathFaultKind::Long: EXPECT_EQ(delayedMatches, 256u - 24u); break;  // 3 bypass + 21 bits
        }
    }
}

TEST(ScanControllerFaults, BadDescriptionIsRefusedWithEveryProblem) {
    BoardDescription description = threeDevices();
    // IEEE 1149.1 requires an instruction capture to end in binary 01, and 0x2 ends in 10. The
    // text looked for below is devices[1] although the index here is 0, as the message counts from
    // one.
    description.devices[0].irCapture = 0x2;
    description.linkDelayStart = 99;
    description.faults.slots = {{9, 0, -1}};
    try {
        ScanController board(description);
        // Reached only if the constructor accepts the description. FAIL returns from the test, and
        // the three searches in the handler need all problems in a single message.
        FAIL() << "a bad description was accepted";
    } catch (const std::invalid_argument &error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("devices[1]"), std::string::npos) << text;
        EXPECT_NE(text.find("starting link delay"), std::string::npos) << text;
        EXPECT_NE(text.find("slot 9"), std::string::npos) << text;
    }
}

// A wire with a clock of its own: whole megahertz only, the one at or below
// the request; a wire's failure to set it is the slot's answer.
struct MegahertzWire final : ScanWire {
    int32_t clockTms(const uint32_t *, uint32_t) override { return 0; }
    int32_t shift(const uint32_t *, uint64_t, uint32_t *) override { return 0; }
    bool hasClock() const override { return clocked; }
    // Logs the exact frequency asked for and reports the one it would really run at, even when
    // failure makes the call return an error.
    int32_t setClock(double hz, double *setHz) override {
        asked.push_back(hz);
        *setHz = std::floor(hz / 1e6) * 1e6;
        return failure;
    }
    bool clocked = true;
    int32_t failure = 0;
    std::vector<double> asked;
};

TEST(ScanController, ForwardsEachProgrammedSettingToAWireWithAClock) {
    // The controller works on this very object, as the log read below shows, so the wire is
    // declared first and outlives it.
    MegahertzWire wire;
    ScanController controller(wire);
    const ScanAdapter &a = *controller.adapter();
    ASSERT_EQ(a.ProgramClock(controller.context(), 1, 4, 0x0326), 0);  // 8 * (1 + 38/64) = 12.75 MHz
    EXPECT_EQ(wire.asked, std::vector<double>({12.75e6}));
    // The controller keeps what the wire reports, not what was asked: 12.75 MHz is rounded down to
    // 12 MHz.
    EXPECT_EQ(controller.wireClockHz(), 12e6);
    ASSERT_EQ(a.ProgramClock(controller.context(), 1, 4, NoClockSetting), 0);  // keeps the clock: nothing to set
    EXPECT_EQ(wire.asked.size(), 1u);
    wire.failure = -9400;
    EXPECT_EQ(a.ProgramClock(controller.context(), 1, 4, 0x0400), -9400);

    MegahertzWire unclocked;
    unclocked.clocked = false;
    ScanController plain(unclocked);
    // A wire without a clock is no error. The setting is accepted, the wire is not asked, and its
    // frequency reads as 0.
    ASSERT_EQ(plain.adapter()->ProgramClock(plain.context(), 1, 4, 0x0400), 0);
    EXPECT_TRUE(unclocked.asked.empty());
    EXPECT_EQ(plain.wireClockHz(), 0);
}

}  // namespace
}  // namespace morlo::sim
