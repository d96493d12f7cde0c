/*
 * Turns argv into one command run: a CLI11 subcommand is registered for each row of a static
 * table, and after the parse the same index leads from the parsed subcommand back to its row. The
 * options of all rows write into one CommandLine, which is handed to the row's routine. An unknown
 * first word is caught before CLI11 parses, so that the message can suggest the nearest command.
 * For a row that needs it, the library is loaded just before the routine and unloaded just after.
 * The routine's return value becomes the exit status.
 */
#include "tools/morlo/commands/command_table.h"

#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "host/nearest_name.h"
#include "tools/morlo/commands/board_command.h"
#include "tools/morlo/commands/identity.h"
#include "tools/morlo/commands/options.h"
#include "tools/morlo/commands/serve.h"
#include "tools/morlo/commands/vocabulary_commands.h"
#include "tools/morlo/judge/verdict.h"

namespace morlo::tool {
namespace {

// library: the library loaded for a command that needs one, else null.
using CommandRun = int (*)(const CommandLine &line, const LoadedTool *library);

// The lambdas in the table capture nothing, which is what lets them convert to the plain function
// pointer in run.
struct CommandRow {
    const char *name;
    const char *help;
    // Bits joined with |. addOptions turns them into parser options, so an option whose bit is
    // missing here is refused for this command.
    unsigned options;   // OptionSet
    // When false, run receives a null pointer, so a routine that dereferences its library needs
    // true here.
    bool needsLibrary;  // loaded before the command runs
    CommandRun run;
};

// The base set of the commands that drive a board. check does not use it: its BOARD is required
// and it takes no --fault.
constexpr unsigned RunOptions = LibraryOptions | BoardArgument | SetOption | FaultOption;

// Built on the first call and kept until the program ends, so references to rows stay valid. The
// order of the rows is also the order of the subcommands.
const std::vector<CommandRow> &commandTable() {
    static const std::vector<CommandRow> rows = {
        {"connect", "connect the scan path (slot 2) and report the clock search",
         RunOptions | PictureOption | TargetOptions | ChainOptions | QuietOption, true,
         [](const CommandLine &line, const LoadedTool *library) {
             return runBoardCommand(BoardCommand::Connect, line, *library);
         }},
        {"scan", "show the chain: device count, IDCODEs and instruction lengths (after a connect, slot 2)",
         RunOptions | TargetOptions | ChainOptions | QuietOption, true,
         [](const CommandLine &line, const LoadedTool *library) {
             return runBoardCommand(BoardCommand::Scan, line, *library);
         }},
        {"clock", "program the configured and the beginning clock (slots 0 and 1)",
         RunOptions | TargetOptions | QuietOption, true,
         [](const CommandLine &line, const LoadedTool *library) {
             return runBoardCommand(BoardCommand::Clock, line, *library);
         }},
        {"dot7",
         "bring the IEEE 1149.7 adapter and target up (slots 4, 6), or up and then down again (slots 4, 6, then 7, "
         "5)",
         DirectionArgument | RunOptions | TargetOptions, true,
         [](const CommandLine &line, const LoadedTool *library) {
             // The parser accepts only up and down for DIRECTION, so whatever is not down is up.
             return runBoardCommand(line.direction == "down" ? BoardCommand::Dot7Down : BoardCommand::Dot7Up, line,
                                    *library);
         }},
        {"identity", "print the library's identity record", LibraryOptions, true,
         [](const CommandLine &line, const LoadedTool *library) { return showIdentity(line, *library); }},
        {"check", "open a handle only: validate the board's configuration", LibraryOptions | BoardRequired | SetOption,
         true,
         [](const CommandLine &line, const LoadedTool *library) {
             return runBoardCommand(BoardCommand::Check, line, *library);
         }},
        {"properties", "list the properties the library reads, or one of them", PropertyArgument | MarkdownOption,
         false, [](const CommandLine &line, const LoadedTool *) { return showProperties(line); }},
        {"board-keys", "list the [target] keys of board files and the controller kinds", MarkdownOption, false,
         [](const CommandLine &line, const LoadedTool *) { return showBoardKeys(line); }},
        {"serve",
         "serve the board's simulated board to a remote_bitbang client (OpenOCD, morlo) or, with --protocol xvc, an "
         "XVC client (openFPGALoader, Vivado, morlo), its path faults and extra bits with it; neither protocol "
         "carries the IEEE 1149.7 adapter, and remote_bitbang carries no clock (an XVC client sets the board's "
         "TCK)",
         BoardArgument | ServeOptions, false,
         [](const CommandLine &line, const LoadedTool *) { return serveCommand(line); }},
    };
    return rows;
}

std::string commandList() {
    std::string list;
    for (const CommandRow &row : commandTable()) list += std::string(list.empty() ? "" : ", ") + row.name;
    return list;
}

// A first argument that names no command: the nearest command, if one is near.
bool unknownCommand(int argc, char **argv, std::string *message) {
    // No word at all, or an option such as --help in first place, is left to the parser.
    if (argc < 2 || argv[1][0] == '-') return false;
    const std::string word = argv[1];
    std::vector<std::string_view> names;
    for (const CommandRow &row : commandTable()) {
        if (word == row.name) return false;
        names.push_back(row.name);
    }
    *message = "unknown command '" + word + "'" + host::didYouMean(word, names) + " (commands: " + commandList() + ")";
    return true;
}

// Runs one row, with its library loaded around it if it asks for one. A load failure ends here
// with usageError's status, and the routine is not called.
int runRow(const CommandRow &row, const CommandLine &line) {
    if (!row.needsLibrary) return row.run(line, nullptr);
    LoadedTool library;
    library.path = line.library.empty() ? defaultLibrary() : line.library;
    std::string error;
    if (!host::loadLibrary(library.path, &library.library, &error)) return usageError(error);
    // The status is held while the library is unloaded, because the routine may call into the
    // library right up to its return.
    const int status = row.run(line, &library);
    host::unloadLibrary(&library.library);
    return status;
}

}  // namespace

int runCommandLine(int argc, char **argv) {
    CLI::App app{
        "morlo: runs the scan morlo library against a board file (a simulated board) and reports "
        "what it found"};
    // Zero subcommands are let through so that a bare morlo reaches the usageError at the end,
    // which lists the commands; two are refused.
    app.require_subcommand(0, 1);
    app.set_version_flag("--version", "morlo " MORLO_VERSION);
    // Paths such as /home/me/boards/x.toml are arguments, also on Windows; set
    // before the commands are added so that they inherit it.
    app.allow_windows_style_options(false);
    // The options keep pointers to the fields of this object and the parse writes through them, so
    // it must outlive app.parse.
    CommandLine line;
    std::vector<CLI::App *> commands;
    for (const CommandRow &row : commandTable()) {
        commands.push_back(app.add_subcommand(row.name, row.help));
        addOptions(commands.back(), row.options, &line);
    }

    std::string unknown;
    // Must come before the parse, which would report the word in its own way, without a
    // suggestion.
    if (unknownCommand(argc, argv, &unknown)) return usageError(unknown);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &failure) {
        // --help and --version end here too, with status 0.
        if (failure.get_exit_code() == 0) return app.exit(failure);
        // Puts the command into the hint when the first argument is one: "morlo scan --bad" points
        // to "morlo scan --help", while "morlo --bad" points to "morlo --help".
        const std::string command = argc >= 2 && argv[1][0] != '-' ? std::string(argv[1]) + " " : "";
        return usageError(std::string(failure.what()) + " (morlo " + command + "--help lists " +
                          (command.empty() ? "the commands" : "its arguments and options") + ")");
    }
    // commands[i] was added from row i, and at most one subcommand can have been parsed.
    for (std::size_t i = 0; i < commands.size(); ++i)
        if (commands[i]->parsed()) return runRow(commandTable()[i], line);
    return usageError("a command is needed: " + commandList() + " (morlo --help)");
}

}  // namespace morlo::tool
