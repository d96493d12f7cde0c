// The FTDI wire against a small MPSSE chip over a TapChain: the TDO of every
// scan length, batching, the clock, the run's watch and every failure.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "fake_mpsse_chip.h"
#include "ftdi/ftdi_result.h"
#include "ftdi/ftdi_wire.h"
#include "sim/bit_register.h"

namespace morlo::ftdi {
namespace {

// Drives an FtdiWire through FakeMpsseChip, which clocks the wire's commands on a simulated chain
// and logs each exchange. A test builds a Rig, calls start, moves to Shift-DR and scans, then
// compares the outcome with a second chain clocked bit by bit, with the log of writes or with the
// watch's counters. The start takes exchange 1, so a fault set for exchange 2 meets the first scan
// that reads. Moves and unread scans only queue, which is why many checks compare the number of
// writes before and after a call.
std::vector<sim::DeviceDescription> threeDevices() {
    std::vector<sim::DeviceDescription> devices(3);
    devices[0].hasIdcode = true;
    devices[0].idcode = 0x4BA00477;
    devices[1].irLength = 5;
    devices[2].irLength = 6;
    devices[2].hasIdcode = true;
    devices[2].idcode = 0x0362D093;
    return devices;
}

// TMS from any state to Shift-DR: five 1s to Test-Logic-Reset, then 0 1 0 0.
constexpr uint32_t ToShiftDr = 0x5F;
// The highest 1 of 0x5F is bit 6, so the count must be 9 for bits 7 and 8 to go out as the last
// two zeros. Seven cycles would stop in Select-DR and eight in Capture-DR.
constexpr uint32_t ToShiftDrCycles = 9;

// The order of the members matters: they are destroyed in reverse, and the wire's end may still
// clock queued moves through the chip into chain and log. The wire must therefore stay declared
// after them and after watch.
struct Rig {
    sim::TapChain chain{threeDevices()};
    FakeChipLog log;
    FakeMpsseChip *chip = nullptr;
    sim::WireWatch watch;
    std::unique_ptr<FtdiWire> wire;

    // The raw pointer is taken before the move, which leaves fake empty. The wire owns the chip
    // from then on, so chip must not be used once wire is reset.
    Rig() {
        auto fake = std::make_unique<FakeMpsseChip>(chain, log);
        chip = fake.get();
        wire = std::make_unique<FtdiWire>(std::move(fake), "ftdi://0403:6010/A", &watch);
    }
};

// Gives the same bits for the same seed, so a failing scan can be repeated, and one word more than
// count needs.
std::vector<uint32_t> randomBits(uint64_t count, uint32_t seed) {
    std::mt19937 generator(seed);
    std::vector<uint32_t> bits(sim::wordsFor(count) + 1);
    for (uint32_t &word : bits) word = generator();
    return bits;
}

// Scans random data through the wire and clocks the same TMS and TDI into a reference chain of the
// same devices. A fresh Rig and reference for each length let both chains begin in the same state.
TEST(FtdiWire, ScansReadWhatTheChainGivesAtEveryLength) {
    // Byte and bit parts, a part longer than one command, one longer than a
    // part of the wire.
    for (uint64_t count : {1ull, 2ull, 7ull, 8ull, 9ull, 33ull, 8ull * 65536 + 5, (4ull << 20) + 3}) {
        Rig rig;
        ASSERT_EQ(rig.wire->start({}), 0) << rig.wire->failure();
        sim::TapChain reference(threeDevices());
        ASSERT_EQ(rig.wire->clockTms(&ToShiftDr, ToShiftDrCycles), 0);
        // The reference takes the same nine TMS bits, lowest first, so that both chains capture
        // before the first data bit.
        for (uint32_t i = 0; i < ToShiftDrCycles; ++i) reference.clock((ToShiftDr >> i) & 1, false);

        const std::vector<uint32_t> tdi = randomBits(count, static_cast<uint32_t>(count));
        // The extra last word is a marker that must survive the scan. Unused high bits of the
        // scan's own last word are not compared.
        std::vector<uint32_t> tdo(sim::wordsFor(count) + 1, 0xDEADBEEF), expected(tdo.size(), 0xDEADBEEF);
        ASSERT_EQ(rig.wire->shift(tdi.data(), count, tdo.data()), 0) << rig.wire->failure();
        // TMS is 1 only with the last bit, as the wire must do by itself, which takes both chains
        // to Exit1-DR.
        for (uint64_t i = 0; i < count; ++i)
            sim::setBitAt(expected.data(), i, reference.clock(i + 1 == count, sim::bitAt(tdi.data(), i)));
        EXPECT_EQ(rig.chain.state(), sim::TapState::Exit1Dr) << count;
        // Stops at the first wrong bit, as a shifted reply could otherwise report millions of
        // them.
        for (uint64_t i = 0; i < count; ++i)
            if (sim::bitAt(tdo.data(), i) != sim::bitAt(expected.data(), i)) {
                ADD_FAILURE() << "bit " << i << " of a " << count << "-bit scan";
                break;
            }
        // Capture-DR loads 32 IDCODE bits in devices[2] and a single 0 in devices[1], which has no
        // IDCODE. Bits 0 to 31 are thus the IDCODE and bit 32, the lowest of tdo[1], is 0.
        if (count >= 64) {
            EXPECT_EQ(tdo[0], 0x0362D093u) << "the IDCODE of the device nearest TDO leaves first";
            EXPECT_EQ(tdo[1] & 1u, 0u) << "then the bypassed device's capture";
        }
        EXPECT_EQ(tdo.back(), 0xDEADBEEFu) << "nothing written past the scan's words";
    }
}

TEST(FtdiWire, MovesAndUnreadScansRideWithTheNextReadingScan) {
    Rig rig;
    ASSERT_EQ(rig.wire->start({}), 0);
    EXPECT_FALSE(rig.log.loopback);
    // The start writes too, so later counts are taken relative to this one.
    const std::size_t afterStart = rig.log.writes.size();
    const uint64_t scanBits = 1u << 20;
    const std::vector<uint32_t> tdi = randomBits(scanBits, 7);
    std::vector<uint32_t> tdo(sim::wordsFor(scanBits));
    // Lowest bit first, four cycles of 0x3 give TMS 1, 1, 0, 0.
    const uint32_t toUpdateThenShift = 0x3;  // from Exit1: Update, Select-DR, Capture, Shift
    ASSERT_EQ(rig.wire->clockTms(&ToShiftDr, ToShiftDrCycles), 0);
    ASSERT_EQ(rig.wire->shift(tdi.data(), 100, nullptr), 0);
    ASSERT_EQ(rig.wire->clockTms(&toUpdateThenShift, 4), 0);
    EXPECT_EQ(rig.log.writes.size(), afterStart) << "nothing that reads nothing goes out alone";
    ASSERT_EQ(rig.wire->shift(tdi.data(), scanBits, tdo.data()), 0);
    ASSERT_EQ(rig.log.writes.size(), afterStart + 1);
    // The one write holds the 131072 TDI bytes of the long scan as well as the queued moves and
    // the unread scan.
    EXPECT_GT(rig.log.writes.back().size(), scanBits / 8);
    // Passing Capture-DR again reloads the IDCODE, so the 100 bits shifted before do not show
    // here.
    EXPECT_EQ(tdo[0], 0x0362D093u);
    // Cycles that read nothing count as well: 9 + 100 + 4 + 1048576 = 1048689.
    EXPECT_EQ(rig.watch.cyclesMoved, ToShiftDrCycles + 100 + 4 + scanBits);
    EXPECT_EQ(rig.wire->exchanges(), 2u);

    // Moves left at the end still reach the chain when the wire goes.
    ASSERT_EQ(rig.wire->clockTms(&ToShiftDr, 5), 0);
    // Five cycles of TMS 1 reach Test-Logic-Reset from any state. The chain and the log belong to
    // the Rig, so they can be read after the wire is gone.
    rig.wire.reset();
    EXPECT_EQ(rig.log.writes.size(), afterStart + 2);
    EXPECT_EQ(rig.chain.state(), sim::TapState::TestLogicReset);
}

TEST(FtdiWire, ProgramsTheDivisorOfTheHighestClockNotAboveTheRequest) {
    Rig rig;
    WireSetup setup;
    setup.adaptive = true;
    ASSERT_EQ(rig.wire->start(setup), 0);
    EXPECT_TRUE(rig.log.adaptive);
    EXPECT_EQ(rig.log.divisor, 29) << "1 MHz until the first programmed clock";
    struct Case {
        double requestHz;
        uint16_t divisor;
        bool divideBy5;
        double setHz;
    };
    // TCK is half the base clock divided by the divisor plus one. For 11 MHz, 30 MHz / 3 gives 10
    // MHz; 300 Hz lies below 30 MHz / 65536, about 458 Hz, so the 12 MHz base is needed: 6 MHz /
    // 20000. The third case follows it to show that divide-by-5 is turned off again.
    for (const Case &c : {Case{11e6, 2, false, 10e6}, Case{300, 19999, true, 300}, Case{16e6, 1, false, 15e6}}) {
        double setHz = 0;
        const std::size_t writes = rig.log.writes.size();
        ASSERT_EQ(rig.wire->setClock(c.requestHz, &setHz), 0);
        EXPECT_EQ(rig.log.writes.size(), writes + 1) << "a new clock goes out at once";
        EXPECT_EQ(rig.log.divisor, c.divisor) << c.requestHz;
        EXPECT_EQ(rig.log.divideBy5, c.divideBy5) << c.requestHz;
        EXPECT_DOUBLE_EQ(setHz, c.setHz) << c.requestHz;
        EXPECT_DOUBLE_EQ(rig.wire->tck().hz, c.setHz);
    }
}

TEST(FtdiWire, EveryFailureNamesTheProbeAndSticks) {
    struct Case {
        const char *what;
        ReplyFault fault;
        int32_t failCode;
        int32_t code;
        const char *says;
    };
    // A 96-bit reading scan asks for 15 bytes: 11 whole bytes, one for the next 7 bits, one for
    // the last bit sent with TMS, and 2 for the closing echo. One lost gives 14, one too many 16.
    const Case cases[] = {
        {"a reply byte lost", ReplyFault::DropLastData, 0, FtdiBadReply, "answered 14 bytes where"},
        {"a stray reply byte", ReplyFault::StrayByte, 0, FtdiBadReply, "answered 16 bytes where"},
        {"the link's own failure", ReplyFault::None, FtdiUnplugged, FtdiUnplugged, "the fake chip failed exchange 2"},
    };
    for (const Case &c : cases) {
        Rig rig;
        ASSERT_EQ(rig.wire->start({}), 0);
        if (c.failCode != 0)
            rig.chip->failAt(2, c.failCode);
        else
            rig.chip->spoil(2, c.fault);
        const std::vector<uint32_t> tdi = randomBits(96, 1);
        std::vector<uint32_t> tdo(3, 0x11111111u);
        ASSERT_EQ(rig.wire->clockTms(&ToShiftDr, ToShiftDrCycles), 0);
        EXPECT_EQ(rig.wire->shift(tdi.data(), 96, tdo.data()), c.code) << c.what;
        EXPECT_NE(rig.wire->failure().find("ftdi://0403:6010/A: "), std::string::npos) << rig.wire->failure();
        EXPECT_NE(rig.wire->failure().find(c.says), std::string::npos) << rig.wire->failure();
        EXPECT_EQ(tdo[0], 0x11111111u) << c.what << ": a failed reply places nothing";
        // From here each request must answer the first failure's code without another exchange,
        // and so must the wire's end.
        const std::size_t writes = rig.log.writes.size();
        double setHz = 0;
        EXPECT_EQ(rig.wire->clockTms(&ToShiftDr, 5), c.code) << c.what;
        EXPECT_EQ(rig.wire->setClock(1e6, &setHz), c.code) << c.what;
        EXPECT_EQ(rig.wire->shift(tdi.data(), 96, tdo.data()), c.code) << c.what;
        rig.wire.reset();
        EXPECT_EQ(rig.log.writes.size(), writes) << c.what << ": a failed wire sends nothing more";
    }

    // A probe that could not be opened gives a wire that answers its code.
    FtdiWire unopened("ftdi://0403:6010/A", FtdiBusy, "the device is busy");
    double setHz = 0;
    EXPECT_EQ(unopened.setClock(1e6, &setHz), FtdiBusy);
    EXPECT_EQ(unopened.clockTms(&ToShiftDr, 5), FtdiBusy);
    EXPECT_EQ(unopened.failure(), "ftdi://0403:6010/A: the device is busy");

    // A chip that does not answer the set-up's echo is not an MPSSE engine.
    Rig silent;
    // The fault must be set before start, whose set-up is exchange 1.
    silent.chip->spoil(1, ReplyFault::ShortByTwo);
    EXPECT_EQ(silent.wire->start({}), FtdiBadReply);
    EXPECT_NE(silent.wire->failure().find("does not answer as an MPSSE engine"), std::string::npos)
        << silent.wire->failure();
}

// Checks that an interrupt or a passed deadline stops the scan before it is sent. The queued move
// still answers 0; the code appears at the request that needs an exchange.
TEST(FtdiWire, TheRunsWatchEndsTheNextRequest) {
    for (bool interrupt : {true, false}) {
        Rig rig;
        ASSERT_EQ(rig.wire->start({}), 0);
        if (interrupt)
            rig.watch.interrupted = true;
        else
            rig.watch.deadline = std::chrono::steady_clock::now() - std::chrono::seconds(1);
        const std::size_t writes = rig.log.writes.size();
        std::vector<uint32_t> tdo(1);
        ASSERT_EQ(rig.wire->clockTms(&ToShiftDr, ToShiftDrCycles), 0);
        // The constant only serves as eight bits of TDI here; its value does not matter.
        EXPECT_EQ(rig.wire->shift(&ToShiftDr, 8, tdo.data()), interrupt ? FtdiInterrupted : FtdiDeadlinePassed);
        EXPECT_NE(rig.wire->failure().find(interrupt ? "interrupted" : "deadline"), std::string::npos);
        EXPECT_EQ(rig.log.writes.size(), writes);
        // The nine queued cycles are not counted either, since they never reached the chip.
        EXPECT_EQ(rig.watch.cyclesMoved, 0u);
    }
}

}  // namespace
}  // namespace morlo::ftdi
