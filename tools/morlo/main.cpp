// morlo: runs the scan morlo library against a board file and reports what it
// found. Exit status 0 sound, 1 the library returned a failure, 2 bad usage or
// a bad board file, 3 the library succeeded but the chain is not sound.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "host/board_file.h"
#include "host/library_loader.h"
#include "host/nearest_name.h"
#include "host/property_vocabulary.h"
#include "tools/morlo/board_fit.h"
#include "tools/morlo/clock_window.h"
#include "tools/morlo/command_line.h"
#include "tools/morlo/identity.h"
#include "tools/morlo/refused_value.h"
#include "tools/morlo/report.h"
#include "tools/morlo/serve.h"
#include "tools/morlo/session.h"
#include "tools/morlo/svg.h"
#include "tools/morlo/target.h"
#include "tools/morlo/verdict.h"
#include "tools/morlo/vocabulary_text.h"

namespace {

using namespace morlo;

struct CommandLine {
    std::string library;
    bool json = false;
    std::string svg;
    std::vector<std::string> faults;
    std::vector<std::string> settings;
    std::string board;
    std::string direction;  // dot7: "up" or "down"
    std::string property;   // properties: the one to show
    bool markdown = false;  // properties, board-keys: the reference document
    std::string target;     // empty: the board file's simulated board
    double connectTimeout = 5;
    double progressTimeout = 30;
    remote::ServerOptions serve;
};

int usageError(const std::string &message) {
    std::cerr << "morlo: " << message << "\n";
    return tool::ExitUsage;
}

const std::string *propertyText(const host::BoardFile &board, const char *name) {
    const auto it = board.properties.find(name);
    return it == board.properties.end() ? nullptr : &it->second.text;
}

remote::ClientOptions clientOptions(const CommandLine &line) {
    remote::ClientOptions options;
    options.connectTimeoutMs = static_cast<int>(line.connectTimeout * 1000);
    options.progressTimeoutMs = static_cast<int>(line.progressTimeout * 1000);
    return options;
}

// The board file the command line names (or the default one), with its
// --set and --fault values applied.
bool readBoard(const CommandLine &line, host::BoardFile *board, std::string *error) {
    const std::string boardPath =
        std::filesystem::path(line.board.empty() ? tool::defaultBoard() : line.board).lexically_normal().string();
    return host::readBoardFile(boardPath, board, error) &&
           tool::applyCommandLine(line.settings, line.faults, board, error);
}

int runBoardCommand(const std::string &command, const std::vector<tool::Stage> &stages, const CommandLine &line,
                    const host::LoadedLibrary &library, const std::string &libraryPath) {
    host::BoardFile board;
    std::string error;
    if (!readBoard(line, &board, &error)) return usageError(error);
    const std::string &boardPath = board.path;
    if (!line.target.empty() && !line.faults.empty())
        return usageError("--fault changes the simulated board, which a run with --target does not use");
    // The picture's file is opened before the run: a path that cannot be
    // written stops the command before anything runs.
    std::ofstream pictureFile;
    if (!line.svg.empty()) {
        pictureFile.open(line.svg, std::ios::binary);
        if (!pictureFile) return usageError(line.svg + ": cannot write the picture");
    }

    tool::Report report;
    report.command = command;
    report.boardPath = boardPath;
    report.boardDescription = board.description;
    report.libraryPath = libraryPath;
    std::vector<tool::ClockRecord> records;
    tool::Target target;
    report.result = target.open(line.target, board, clientOptions(line));
    report.target = target.describe();
    if (target.remote())
        report.notes.push_back("the board file gives only its [properties]; its [target] table is not used");
    if (report.result == 0)
        tool::runOnBoard(library, board, target.controller(), stages, command == "connect" || command == "scan",
                         &report, &records);
    if (!target.failure().empty()) report.notes.push_back(target.failure());
    tool::explainRefusedValue(library, board, &report);
    // A scan shows the chain; the connect under it is only the slot's result.
    if (command == "scan") report.board.clear();
    if (command == "connect") {
        report.connect = tool::decodeClockRecords(records);
        // The window the clock search aimed at, when there was a search.
        if (tool::searched(*report.connect))
            report.window = tool::searchWindow(propertyText(board, "KOVIT.TCLK_FREQUENCY"),
                                               propertyText(board, "KOVIT.TCLK_RETREAT"),
                                               target.controller().description().controllerKind);
        for (const std::string &record : report.connect->undecoded)
            report.notes.push_back("undecoded record " + record);
    }

    report.verdict = tool::judgeRun(report, board);
    // A broken wire explains what failed after it, so it is named first; the
    // chain was not judged to the end, so it cannot be sound.
    if (!target.failure().empty()) {
        report.verdict->problems.insert(
            report.verdict->problems.begin(),
            {"wire_failure",
             "the connection to " + target.describe() + " failed",
             {target.failure(), "what failed after this failed on the wire, not on the board"}});
        if (report.verdict->soundness == tool::Soundness::Sound) report.verdict->soundness = tool::Soundness::NotSound;
    }

    // What the library cannot tell from the board: a controller kind it does
    // not know, and (for check, which runs nothing) a board slower than every
    // clock it can set; a run on such a board shows that in its measurement.
    for (const tool::Problem &problem : tool::boardFitProblems(board.target)) {
        if (command != "check" && problem.kind != "unknown_controller_kind") continue;
        report.verdict->problems.push_back(problem);
        if (report.verdict->soundness == tool::Soundness::Sound) report.verdict->soundness = tool::Soundness::NotSound;
    }

    if (line.json)
        std::cout << tool::jsonText(tool::reportJson(report)) << "\n";
    else
        tool::printReport(report, std::cout);

    if (!line.svg.empty()) {
        tool::SearchPicture picture;
        picture.title = "morlo connect " + boardPath;
        picture.verdict = tool::verdictHeadline(*report.verdict);
        picture.tries = report.connect->tries;
        picture.clockInForce = report.clockInForce;
        picture.window = report.window;
        if (report.verdict->clock) {
            if (report.result == 0) picture.finalClock = report.verdict->clock->chosen;
            picture.fastestPass = report.verdict->clock->fastestPass;
            picture.lowestFailure = report.verdict->clock->lowestFailure;
        }
        // Only a simulated board's true limit is known.
        if (!target.remote()) picture.boardLimitHz = board.target.maxWorkingHz;
        pictureFile << tool::drawSearch(picture);
        if (!pictureFile.flush()) return usageError(line.svg + ": cannot write the picture");
    }
    return tool::exitStatus(*report.verdict);
}

// properties [NAME]: the table, or one property; --markdown the reference document.
int showProperties(const CommandLine &line) {
    if (line.markdown) {
        tool::writePropertiesMarkdown(std::cout);
        return tool::ExitSound;
    }
    if (line.property.empty()) {
        tool::printProperties(std::cout);
        return tool::ExitSound;
    }
    const host::PropertyEntry *entry = host::findProperty(line.property);
    if (entry == nullptr)
        return usageError("no property '" + line.property + "' is read by the library" +
                          host::didYouMean(line.property, host::propertyNames()) +
                          " (morlo properties lists them all)");
    tool::printProperty(*entry, std::cout);
    return tool::ExitSound;
}

// A first argument that names no command: the nearest command, if one is near.
bool unknownCommand(CLI::App &app, int argc, char **argv, std::string *message) {
    if (argc < 2 || argv[1][0] == '-') return false;
    const std::string word = argv[1];
    std::vector<std::string> names;
    for (const CLI::App *command : app.get_subcommands([](const CLI::App *) { return true; }))
        names.push_back(command->get_name());
    std::vector<std::string_view> candidates(names.begin(), names.end());
    for (const std::string &name : names)
        if (name == word) return false;
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) list += (i == 0 ? "" : ", ") + names[i];
    *message = "unknown command '" + word + "'" + host::didYouMean(word, candidates) + " (commands: " + list + ")";
    return true;
}

// The options a command takes beyond --library and --json, added to each
// command so that its --help lists them.
enum OptionSet : unsigned {
    NoMoreOptions = 0,
    BoardOptions = 1,
    FaultOptions = 2,
    PictureOption = 4,
    TargetOptions = 8,
};

void addOptions(CLI::App *command, unsigned set, CommandLine *line) {
    command
        ->add_option("--library", line->library,
                     "the library to load (default: the one beside morlo, else the installed one, else the one it was "
                     "built with)")
        ->type_name("PATH");
    command->add_flag("--json", line->json, "print the report as JSON");
    if (set & PictureOption)
        command->add_option("--svg", line->svg, "draw the clock search into this SVG file")->type_name("FILE");
    if (set & FaultOptions)
        command
            ->add_option("--fault", line->faults,
                         "SLOT[:N]=CODE: the board's adapter slot SLOT (a number or a name such as MeasureClock) fails "
                         "with CODE, always or only at "
                         "call N (repeatable)")
            ->type_name("SLOT[:N]=CODE")
            ->allow_extra_args(false);
    if (set & TargetOptions) {
        command
            ->add_option("--target", line->target,
                         "rbb://HOST:PORT: drive the chain of a remote_bitbang server instead of the board "
                         "file's simulated board (the board file then gives only its [properties])")
            ->type_name("URL")
            ->check([](const std::string &text) {
                std::string host, error;
                uint16_t port = 0;
                return tool::parseRemoteTarget(text, &host, &port, &error) ? std::string() : error;
            });
        command->add_option("--connect-timeout", line->connectTimeout, "seconds to wait for the connect (default 5)")
            ->type_name("SECONDS")
            ->check(CLI::Range(0.001, 3600.0));
        command
            ->add_option("--progress-timeout", line->progressTimeout,
                         "seconds without a byte moved that end a request to the server (default 30)")
            ->type_name("SECONDS")
            ->check(CLI::Range(0.001, 86400.0));
    }
    if (set & BoardOptions)
        command->add_option("--set", line->settings, "NAME=TEXT: override one property of the board file (repeatable)")
            ->type_name("NAME=TEXT")
            ->allow_extra_args(false);
}

int run(int argc, char **argv) {
    CLI::App app{
        "morlo: runs the scan morlo library against a board file (a simulated board) and reports "
        "what it found"};
    app.require_subcommand(0, 1);
    app.set_version_flag("--version", "morlo " MORLO_VERSION);
    // Paths such as /home/me/boards/x.toml are arguments, also on Windows; set
    // before the commands are added so that they inherit it.
    app.allow_windows_style_options(false);
    CommandLine line;
    const unsigned runOptions = BoardOptions | FaultOptions;
    const std::string boardHelp =
        "the board file (default: share/morlo/boards/default.toml when installed, else boards/default.toml)";

    CLI::App *connect = app.add_subcommand("connect", "connect the scan path (slot 2) and report the clock search");
    connect->add_option("BOARD", line.board, boardHelp);
    addOptions(connect, runOptions | PictureOption | TargetOptions, &line);
    CLI::App *scan = app.add_subcommand(
        "scan", "show the chain: device count, IDCODEs and instruction lengths (after a connect, slot 2)");
    scan->add_option("BOARD", line.board, boardHelp);
    addOptions(scan, runOptions | TargetOptions, &line);
    CLI::App *clock = app.add_subcommand("clock", "program the configured and the beginning clock (slots 0 and 1)");
    clock->add_option("BOARD", line.board, boardHelp);
    addOptions(clock, runOptions | TargetOptions, &line);
    CLI::App *dot7 = app.add_subcommand("dot7",
                                        "bring the IEEE 1149.7 adapter and target up (slots 4, 6), or up "
                                        "and then down again (slots 4, 6, then 7, 5)");
    dot7->add_option("DIRECTION", line.direction, "up, or down (after up)")
        ->required()
        ->check(CLI::IsMember({"up", "down"}));
    dot7->add_option("BOARD", line.board, boardHelp);
    addOptions(dot7, runOptions, &line);
    CLI::App *identity = app.add_subcommand("identity", "print the library's identity record");
    addOptions(identity, NoMoreOptions, &line);
    CLI::App *check = app.add_subcommand("check", "open a handle only: validate the board's configuration");
    check->add_option("BOARD", line.board, "the board file")->required();
    addOptions(check, BoardOptions, &line);
    CLI::App *properties = app.add_subcommand("properties", "list the properties the library reads, or one of them");
    properties->add_option("NAME", line.property, "the property to show");
    properties->add_flag("--markdown", line.markdown, "print the reference document docs/properties.md");
    CLI::App *boardKeys = app.add_subcommand("board-keys",
                                             "list the [target] keys of board files and the controller kinds");
    boardKeys->add_flag("--markdown", line.markdown, "print the reference document docs/board-files.md");

    CLI::App *serve = app.add_subcommand(
        "serve", "serve the board's simulated chain to a remote_bitbang client (OpenOCD, morlo)");
    serve->add_option("BOARD", line.board, boardHelp);
    serve->add_option("--port", line.serve.port, "the TCP port (default 0: a free one, printed)")->type_name("N");
    serve
        ->add_option("--listen", line.serve.address,
                     "the address to listen on (default 127.0.0.1; 0.0.0.0 or :: serves every network)")
        ->type_name("ADDRESS");
    serve->add_flag("--once", line.serve.once, "end after the first client has left");

    std::string unknown;
    if (unknownCommand(app, argc, argv, &unknown)) return usageError(unknown);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &failure) {
        return app.exit(failure) == 0 ? tool::ExitSound : tool::ExitUsage;
    }

    if (app.get_subcommands().empty())
        return usageError("a command is needed: connect, scan, clock, dot7, identity, check or serve (morlo --help)");
    if (properties->parsed()) return showProperties(line);
    if (boardKeys->parsed()) {
        if (line.markdown)
            tool::writeBoardKeysMarkdown(std::cout);
        else
            tool::printBoardKeys(std::cout);
        return tool::ExitSound;
    }
    if (serve->parsed()) {
        // The server needs the board alone, not the library.
        host::BoardFile board;
        std::string error;
        if (!readBoard(line, &board, &error)) return usageError(error);
        return tool::serveBoard(board, line.serve);
    }

    const std::string libraryPath = line.library.empty() ? tool::defaultLibrary() : line.library;
    host::LoadedLibrary library;
    std::string error;
    if (!host::loadLibrary(libraryPath, &library, &error)) return usageError(error);

    int status = tool::ExitSound;
    if (identity->parsed()) {
        status = tool::printIdentity(library, libraryPath, line.json, std::cout) == 0 ? tool::ExitSound
                                                                                      : tool::ExitLibraryFailure;
    } else if (connect->parsed()) {
        status = runBoardCommand("connect", {{"connect", {MRL_SLOT_CONNECT_SCAN_PATH}}}, line, library, libraryPath);
    } else if (scan->parsed()) {
        status = runBoardCommand("scan", {{"connect", {MRL_SLOT_CONNECT_SCAN_PATH}}}, line, library, libraryPath);
    } else if (clock->parsed()) {
        status = runBoardCommand(
            "clock", {{"programming", {MRL_SLOT_PROGRAM_CLOCK_FREQUENCY, MRL_SLOT_PROGRAM_CLOCK_BEGINNING}}}, line,
            library, libraryPath);
    } else if (dot7->parsed()) {
        // The board lives in this process: down brings it up first, and both are reported.
        std::vector<tool::Stage> stages = {{"up", {MRL_SLOT_CONNECT_DTS, MRL_SLOT_CONNECT_TS}}};
        if (line.direction == "down") stages.push_back({"down", {MRL_SLOT_DISCONNECT_TS, MRL_SLOT_DISCONNECT_DTS}});
        status = runBoardCommand("dot7 " + line.direction, stages, line, library, libraryPath);
    } else if (check->parsed()) {
        status = runBoardCommand("check", {{"open", {}}}, line, library, libraryPath);
    }
    host::unloadLibrary(&library);
    return status;
}

}  // namespace

int main(int argc, char **argv) {
    // Whatever goes wrong outside the library (memory, a file system error)
    // ends in a message, not in an abort.
    try {
        return run(argc, argv);
    } catch (const std::exception &failure) {
        return usageError(failure.what());
    }
}
