// morlo: runs the scan morlo library against a board file and reports what it
// found. Exit status 0 success, 1 the library returned a failure, 2 bad usage
// or a bad board file.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "host/board_file.h"
#include "host/library_loader.h"
#include "tools/morlo/clock_window.h"
#include "tools/morlo/identity.h"
#include "tools/morlo/locations.h"
#include "tools/morlo/options.h"
#include "tools/morlo/report.h"
#include "tools/morlo/session.h"
#include "tools/morlo/svg.h"

namespace {

using namespace morlo;

constexpr int ExitSuccess = 0, ExitLibraryFailure = 1, ExitUsage = 2;

struct CommandLine {
    std::string library;
    bool json = false;
    std::string svg;
    std::vector<std::string> faults;
    std::vector<std::string> settings;
    std::string board;
    std::string direction;  // dot7: "up" or "down"
};

int usageError(const std::string &message) {
    std::cerr << "morlo: " << message << "\n";
    return ExitUsage;
}

const std::string *propertyText(const host::BoardFile &board, const char *name) {
    const auto it = board.properties.find(name);
    return it == board.properties.end() ? nullptr : &it->second.text;
}

int runBoardCommand(const std::string &command, const std::vector<int> &slots, const CommandLine &line,
                    const host::LoadedLibrary &library, const std::string &libraryPath) {
    const std::string boardPath =
        std::filesystem::path(line.board.empty() ? tool::defaultBoard() : line.board).lexically_normal().string();
    host::BoardFile board;
    std::string error;
    if (!host::readBoardFile(boardPath, &board, &error) ||
        !tool::applyCommandLine(line.settings, line.faults, &board, &error))
        return usageError(error);

    tool::Report report;
    report.command = command;
    report.boardPath = boardPath;
    report.boardDescription = board.description;
    report.libraryPath = libraryPath;
    std::vector<tool::ClockRecord> records;
    tool::runOnBoard(library, board, slots, &report, &records);
    if (command == "connect") {
        report.connect = tool::decodeClockRecords(records);
        // The window of the clock search, for a search program on a board that has one.
        report.window = tool::searchWindow(propertyText(board, "KOVIT.TCLK_FREQUENCY"),
                                           propertyText(board, "KOVIT.TCLK_RETREAT"), board.target.controllerKind);
        for (const std::string &record : report.connect->undecoded) report.notes.push_back("undecoded record " + record);
    }

    if (line.json)
        std::cout << tool::reportJson(report).dump(2) << "\n";
    else
        tool::printReport(report, std::cout);

    if (!line.svg.empty()) {
        tool::SearchPicture picture;
        picture.title = "morlo connect " + boardPath + ": " + tool::describeCode(report.result);
        picture.tries = report.connect->tries;
        picture.window = report.window;
        if (report.result == 0) picture.finalClock = tool::finalClock(*report.connect);
        std::ofstream file(line.svg, std::ios::binary);
        file << tool::drawSearch(picture);
        if (!file.flush()) return usageError(line.svg + ": cannot write the picture");
    }
    return report.result == 0 ? ExitSuccess : ExitLibraryFailure;
}

}  // namespace

int main(int argc, char **argv) {
    CLI::App app{"morlo: runs the scan morlo library against a board file (a simulated board) and reports "
                 "what it found"};
    app.require_subcommand(1);
    app.fallthrough();
    CommandLine line;
    app.add_option("--library", line.library,
                   "the library to load (default: the one beside morlo, else the one it was built with)");
    app.add_flag("--json", line.json, "print the report as JSON");
    app.add_option("--svg", line.svg, "draw the clock search into FILE (connect only)");
    app.add_option("--fault", line.faults,
                   "SLOT[:N]=CODE: the board's adapter slot SLOT fails with CODE, always or at call N (repeatable)")
        ->allow_extra_args(false);
    app.add_option("--set", line.settings, "NAME=TEXT: override one property of the board file (repeatable)")
        ->allow_extra_args(false);

    const std::string boardHelp = "the board file (default boards/default.toml)";
    CLI::App *connect = app.add_subcommand("connect", "connect the scan path (slot 2) and report the clock search");
    connect->add_option("BOARD", line.board, boardHelp);
    CLI::App *clock = app.add_subcommand("clock", "program the configured and the beginning clock (slots 0 and 1)");
    clock->add_option("BOARD", line.board, boardHelp);
    CLI::App *dot7 = app.add_subcommand("dot7", "bring the IEEE 1149.7 adapter and target up (slots 4, 6) or "
                                                "up and then down again (slots 4, 6, then 7, 5)");
    dot7->add_option("DIRECTION", line.direction, "up or down")->required()->check(CLI::IsMember({"up", "down"}));
    dot7->add_option("BOARD", line.board, boardHelp);
    CLI::App *identity = app.add_subcommand("identity", "print the library's identity record");
    CLI::App *check = app.add_subcommand("check", "open a handle only: validate the board's configuration");
    check->add_option("BOARD", line.board, "the board file")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &failure) {
        return app.exit(failure) == 0 ? ExitSuccess : ExitUsage;
    }
    if (!line.svg.empty() && !connect->parsed()) return usageError("--svg draws the clock search of connect only");

    const std::string libraryPath = line.library.empty() ? tool::defaultLibrary() : line.library;
    host::LoadedLibrary library;
    std::string error;
    if (!host::loadLibrary(libraryPath, &library, &error)) return usageError(error);

    int status = ExitSuccess;
    if (identity->parsed()) {
        status = tool::printIdentity(library, libraryPath, line.json, std::cout) == 0 ? ExitSuccess
                                                                                       : ExitLibraryFailure;
    } else if (connect->parsed()) {
        status = runBoardCommand("connect", {MRL_SLOT_CONNECT_SCAN_PATH}, line, library, libraryPath);
    } else if (clock->parsed()) {
        status = runBoardCommand("clock", {MRL_SLOT_PROGRAM_CLOCK_FREQUENCY, MRL_SLOT_PROGRAM_CLOCK_BEGINNING}, line,
                                 library, libraryPath);
    } else if (dot7->parsed()) {
        std::vector<int> slots = {MRL_SLOT_CONNECT_DTS, MRL_SLOT_CONNECT_TS};
        if (line.direction == "down") slots.insert(slots.end(), {MRL_SLOT_DISCONNECT_TS, MRL_SLOT_DISCONNECT_DTS});
        status = runBoardCommand("dot7 " + line.direction, slots, line, library, libraryPath);
    } else if (check->parsed()) {
        status = runBoardCommand("check", {}, line, library, libraryPath);
    }
    host::unloadLibrary(&library);
    return status;
}
