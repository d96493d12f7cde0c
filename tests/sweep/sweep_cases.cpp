/*
 * Builds the list of operations the sweeps run and reads the clock test records back out of a
 * run's call log. The cases combine a few board builders with property maps, and operationCases
 * builds the list once and hands out the same one afterwards. On the reading side, scanTestRecords
 * picks the records out of the posted words, and the step it stores is the value strictFailureOf
 * turns into a code.
 */
#include "sweep_cases.h"

#include <cctype>

namespace morlo::sweep {
namespace {

// Three devices; the board keeps up to 11 MHz, between the 10.375 MHz target
// and the top of the search window, so the search meets mismatches.
sim::BoardDescription chainBoard() {
    // The lengths add up to 4 + 5 + 8 = 17 instruction bits, and three devices in bypass give 3
    // data bits. The external program case states these two numbers as its path lengths, so a
    // change to the chain must be carried over there.
    sim::BoardDescription board;
    board.devices.resize(3);
    board.devices[0].irLength = 4;
    board.devices[1].irLength = 5;
    board.devices[2].irLength = 8;
    board.devices[2].hasIdcode = true;
    board.devices[2].idcode = 0x4BA00477;
    board.maxWorkingHz = 11000000;
    return board;
}

// The controller measures its clock a tenth slow: the calibration finds it
// off and the connect sequence takes the plain branch.
sim::BoardDescription slowClockBoard() {
    sim::BoardDescription board = chainBoard();
    board.measureFactor = 0.9;
    return board;
}

// A controller that is not ready, out of step and with its TAP away from rest
// until the readiness check's recoveries.
sim::BoardDescription recoveringBoard() {
    sim::BoardDescription board = chainBoard();
    board.faults.notReady = sim::FaultSpan::UntilRecovery;
    board.faults.lostSync = sim::FaultSpan::UntilRecovery;
    board.faults.tapAway = sim::FaultSpan::UntilRecovery;
    return board;
}

sim::BoardDescription dot7Board(std::uint32_t kind) {
    sim::BoardDescription board;
    board.devices.resize(2);
    board.devices[0].irLength = 5;
    board.devices[1].irLength = 8;
    board.dtsKind = kind;
    board.linkDelayStart = 4;
    board.endDelayOnce = 2;
    board.endDelayMany = 6;
    return board;
}

// Works on its own copy of the map and hands it back, so a case can be written in one expression.
// A driver or port the case had already given is replaced.
Properties withConnection(Properties properties) {
    properties["DALN.POD_DRVR"] = "simulated_pod.dll";
    properties["DALN.POD_PORT"] = "1";
    return properties;
}

// An adapter kind with the property texts that go with it: kind is set on the simulated board,
// type and program go into the configuration.
struct Dot7Kind {
    std::uint32_t kind;
    const char *type;
    const char *program;
};

std::vector<OperationCase> buildCases() {
    // Eight cases are listed here and the loop below adds four for each of three kinds, 20 in all.
    // The fields follow the order of OperationCase: name, board, properties, slots to run first,
    // slot to sweep.
    std::vector<OperationCase> cases = {
        {"slot 0, specific program",
         chainBoard(),
         withConnection({{"KOVIT.TCLK_PROGRAM", "specific"}, {"KOVIT.TCLK_FREQUENCY", "8MHz"}}),
         {},
         0},
        {"slot 1, adaptive program",
         chainBoard(),
         withConnection({{"KOVIT.TCLK_PROGRAM", "adaptive"}, {"KOVIT.TCLK_BEGINNING", "2.0"}}),
         {},
         1},
        {"slot 2, automatic program", chainBoard(), withConnection({{"KOVIT.TCLK_PROGRAM", "automatic"}}), {}, 2},
        {"slot 2, fixed program",
         chainBoard(),
         withConnection({{"KOVIT.TCLK_PROGRAM", "specific"}, {"KOVIT.TCLK_FREQUENCY", "8MHz"}}),
         {},
         2},
        {"slot 2, external program, path lengths given",
         chainBoard(),
         withConnection(
             {{"KOVIT.TCLK_PROGRAM", "external"}, {"KOVIT.TCLK_PATH_IRSIZE", "17"}, {"KOVIT.TCLK_PATH_DRSIZE", "3"}}),
         {},
         2},
        {"slot 2, clock measured off", slowClockBoard(), withConnection({{"KOVIT.TCLK_PROGRAM", "automatic"}}), {}, 2},
        {"slot 2, controller recovered",
         recoveringBoard(),
         withConnection({{"KOVIT.TCLK_PROGRAM", "specific"}, {"KOVIT.TCLK_FREQUENCY", "8MHz"}}),
         {},
         2},
        {"slot 3", chainBoard(), withConnection({}), {}, 3},
    };
    const Dot7Kind kinds[] = {
        {2, "double_decker", "dts_specific"}, {3, "automatic", "dts_adaptive"}, {7, "probe_delta", "ts_tclko"}};
    for (const Dot7Kind &k : kinds) {
        const Properties properties = withConnection({{"DOT7.DTS_USAGE", "enable"},
                                                      {"DOT7.DTS_TYPE", k.type},
                                                      {"DOT7.DTS_PROGRAM", k.program},
                                                      {"DOT7.DTS_FREQUENCY", "12.5MHz"},
                                                      {"DOT7.TS_FORMAT", "oscan1"}});
        const std::string kind = ", kind " + std::to_string(k.kind);
        // The slots run first grow from case to case and their order counts: slot 5 is swept after
        // 4, 6 and 7 have run in that order on the same handle.
        cases.push_back({"slot 4" + kind, dot7Board(k.kind), properties, {}, 4});
        cases.push_back({"slot 6" + kind, dot7Board(k.kind), properties, {4}, 6});
        cases.push_back({"slot 7" + kind, dot7Board(k.kind), properties, {4, 6}, 7});
        cases.push_back({"slot 5" + kind, dot7Board(k.kind), properties, {4, 6, 7}, 5});
    }
    return cases;
}

}  // namespace

const std::vector<OperationCase> &operationCases() {
    // Built at the first call and kept until the program ends, so references to the list and its
    // cases stay valid for every sweep.
    static const std::vector<OperationCase> cases = buildCases();
    return cases;
}

void PrintTo(const OperationCase &c, std::ostream *out) { *out << c.name; }

// A run of other characters becomes one underscore, and none is put at the front: "slot 2, fixed
// program" becomes slot_2_fixed_program. Case names must still differ after this, because
// GoogleTest needs distinct test names.
std::string testNameOf(const OperationCase &c) {
    std::string name;
    for (char ch : c.name) {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // can hold.
        if (std::isalnum(static_cast<unsigned char>(ch))) {
            name += ch;
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    return name;
}

// Kind 2 goes with the type double_decker, which is what fullConfiguration gives.
sim::BoardDescription openBoard() { return dot7Board(2); }

// A tag word holds the record kind in bits 0 to 3, the step in bits 12 to 15 and the outcome in
// bits 16 to 19. For example 0x0005400E is kind 14 with step 0x4000 and outcome 5.
std::vector<ScanTestRecord> scanTestRecords(const std::vector<AdapterCall> &calls) {
    std::vector<ScanTestRecord> records;
    bool isTag = true;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].slot != MRL_ADAPTER_POST_VALUE) continue;
        const std::uint32_t word = calls[i].value;
        // Without the isTag test, a value word that happens to end in 14 would be taken for a
        // record.
        if (isTag && (word & 0xF) == 14) {
            records.push_back({word & 0xF000, (word >> 16) & 0xF, i, calls[i].allocationsBefore});
        }
        // Flips for every posted word, including tags of other kinds; calls to other slots were
        // skipped above and do not disturb the alternation.
        isTag = !isTag;
    }
    return records;
}

// The step is the masked field as stored in ScanTestRecord, not shifted down. A step without a
// code here, such as 0x6000, gives 0.
std::int32_t strictFailureOf(std::uint32_t step) {
    switch (step) {
    case 0x4000: return -501;  // path measurement
    case 0x5000: return -500;  // plain branch
    case 0x7000: return -516;  // fixed branch, a program other than adaptive and inverter
    case 0x8000:
    case 0x9000: return -503;  // climb
    case 0xA000:
    case 0xB000: return -504;  // bisection
    case 0xC000:
    case 0xD000: return -505;  // retreat
    default: return 0;
    }
}

}  // namespace morlo::sweep
