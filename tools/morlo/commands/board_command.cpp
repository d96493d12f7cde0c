#include "tools/morlo/commands/board_command.h"

#include <fstream>
#include <iostream>

#include "tools/morlo/facts/clock_window.h"
#include "tools/morlo/judge/board_fit.h"
#include "tools/morlo/judge/verdict.h"
#include "tools/morlo/report/picture.h"
#include "tools/morlo/report/report.h"
#include "tools/morlo/run/interrupt.h"
#include "tools/morlo/run/progress.h"
#include "tools/morlo/run/refused_value.h"
#include "tools/morlo/run/session.h"
#include "tools/morlo/run/target.h"
#include "tools/morlo/text/text_format.h"

namespace morlo::tool {
namespace {

// The stages each board command runs, and whether the tool then reads the
// chain itself.
struct BoardRun {
    BoardCommand command;
    std::vector<Stage> stages;
    bool chainView;
};

const BoardRun &boardRun(BoardCommand command) {
    static const std::vector<BoardRun> runs = {
        {BoardCommand::Connect, {{"connect", {MRL_SLOT_CONNECT_SCAN_PATH}}}, true},
        {BoardCommand::Scan, {{"connect", {MRL_SLOT_CONNECT_SCAN_PATH}}}, true},
        {BoardCommand::Clock,
         {{"programming", {MRL_SLOT_PROGRAM_CLOCK_FREQUENCY, MRL_SLOT_PROGRAM_CLOCK_BEGINNING}}},
         false},
        {BoardCommand::Dot7Up, {{"up", {MRL_SLOT_CONNECT_DTS, MRL_SLOT_CONNECT_TS}}}, false},
        // The board lives in this process: down brings it up first, and both are reported.
        {BoardCommand::Dot7Down,
         {{"up", {MRL_SLOT_CONNECT_DTS, MRL_SLOT_CONNECT_TS}},
          {"down", {MRL_SLOT_DISCONNECT_TS, MRL_SLOT_DISCONNECT_DTS}}},
         false},
        {BoardCommand::Check, {{"open", {}}}, false},
    };
    for (const BoardRun &run : runs)
        if (run.command == command) return run;
    return runs.front();
}

const std::string *propertyText(const host::BoardFile &board, const char *name) {
    const auto it = board.properties.find(name);
    return it == board.properties.end() ? nullptr : &it->second.text;
}

// A connect's decoded records, and the window its clock search aimed at.
void addConnectFacts(const std::vector<ClockRecord> &records, const host::BoardFile &board, Target &target,
                     RunFacts *facts) {
    facts->connect = decodeClockRecords(records);
    if (searched(*facts->connect))
        facts->window = searchWindow(propertyText(board, "KOVIT.TCLK_FREQUENCY"),
                                     propertyText(board, "KOVIT.TCLK_RETREAT"),
                                     target.controller().description().controllerKind);
    for (const std::string &record : facts->connect->undecoded) facts->notes.push_back("undecoded record " + record);
    for (ScanTry &test : facts->connect->tries)
        if (test.setting != NoClockSetting && target.clockFor(settingMHz(test.setting) * 1e6) > 0)
            test.wireHz = target.clockFor(settingMHz(test.setting) * 1e6);
}

// Runs the command on the board's target and gathers what it found.
RunFacts gatherFacts(BoardCommand command, const CommandLine &line, const LoadedTool &library,
                     const host::BoardFile &board) {
    RunFacts facts;
    facts.command = command;
    facts.boardPath = board.path;
    facts.boardDescription = board.description;
    facts.libraryPath = library.path;
    const BoardRun &run = boardRun(command);
    std::vector<ClockRecord> records;
    // Ctrl-C and SIGTERM end the run through the target's watch; the
    // progress line follows it on a terminal.
    Target target;
    InterruptRouting interrupts(target.watch());
    Progress progress(!line.quiet && stderrIsTerminal(), commandName(command),
                      line.target.empty() ? "opening the board" : "connecting to " + line.target, target.watch());
    facts.result = target.open(line.target, board, line.wire);
    facts.wire = {target.describe(), target.remote(), facts.result == 0, target.carriesClock(), ""};
    if (target.remote())
        facts.notes.push_back("the board file gives only its [properties]; its [target] table is not used");
    if (facts.wire.reached) {
        target.controller().setPostObserver([&progress](std::uint32_t word) { progress.posted(word); });
        runOnBoard(library.library, board, target.controller(), run.stages, run.chainView, target.watch(), progress,
                   &facts, &records);
        target.controller().setPostObserver(nullptr);
        // Bytes the target sent after the last reply asked for put the
        // replies out of step: the wire then failed, and the run is not sound.
        target.finish();
    } else if (target.watch().interrupted) {
        facts.interruptedAt = progress.where();
    }
    progress.finish();
    facts.wire.failure = target.failure();
    if (facts.result == 0) facts.wire.clockHz = target.controller().wireClockHz();
    // A wire that broke during the run is one of its facts; an unreachable
    // target is the whole verdict.
    if (facts.wire.reached && !facts.wire.failure.empty()) facts.notes.push_back(facts.wire.failure);
    explainRefusedValue(library.library, board, &facts);
    // A scan shows the chain; the connect under it is only the slot's result.
    if (command == BoardCommand::Scan) facts.board.clear();
    if (command == BoardCommand::Connect) addConnectFacts(records, board, target, &facts);
    return facts;
}

}  // namespace

int runBoardCommand(BoardCommand command, const CommandLine &line, const LoadedTool &library) {
    host::BoardFile board;
    std::string error;
    if (!readBoard(line, &board, &error)) return usageError(error);
    if (!line.target.empty() && !line.faults.empty())
        return usageError("--fault changes the simulated board, which a run with --target does not use");
    // The picture's file is opened before the run: a path that cannot be
    // written stops the command before anything runs.
    std::ofstream pictureFile;
    if (!line.svg.empty()) {
        pictureFile.open(line.svg, std::ios::binary);
        if (!pictureFile) return usageError(line.svg + ": cannot write the picture");
    }

    const RunFacts facts = gatherFacts(command, line, library, board);
    const Verdict verdict = judgeRun(facts, boardFitProblems(board.target), board);
    if (line.json)
        std::cout << jsonText(reportJson(facts, verdict)) << "\n";
    else
        printReport(facts, verdict, std::cout);

    if (!line.svg.empty()) {
        // Only a simulated board's true limit is known.
        const std::optional<std::uint64_t> limit = facts.wire.outside
                                                       ? std::nullopt
                                                       : std::optional<std::uint64_t>(board.target.maxWorkingHz);
        pictureFile << drawSearch(searchPicture(facts, verdict, limit));
        if (!pictureFile.flush()) return usageError(line.svg + ": cannot write the picture");
    }
    return exitStatus(verdict);
}

}  // namespace morlo::tool
