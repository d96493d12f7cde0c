/*
 * Registers the options a command takes on its CLI11 subcommand, chosen by the bits of an option
 * set. Each option is bound to a field of the shared CommandLine, or to a callback that writes
 * one, so nothing is returned: the values appear when the parser runs. Checks attached here reject
 * bad text during that parse, before a board is read or a library loaded. Both the subcommand's
 * options and the callbacks keep the CommandLine pointer, so the object must live until the parse
 * is done.
 */
#include "tools/morlo/commands/options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace morlo::tool {
namespace {

// A number of seconds from least to most. NaN and the infinities are refused
// by name: they would pass a range check and then mean no limit at all.
CLI::Validator seconds(double least, double most) {
    char range[64];
    // %g keeps short bounds readable: 0.001 and 3600 give "from 0.001 to 3600".
    std::snprintf(range, sizeof range, "from %g to %g", least, most);
    const std::string expected = std::string("a number of seconds ") + range;
    // Captures by value, because the validator is kept by the option and runs long after this
    // function has returned. An empty string returned means the text is accepted.
    return CLI::Validator(
        [=](std::string &text) -> std::string {
            char *end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            // strtod stops at the first character it cannot use, so "5s" leaves end at the s and
            // is refused. Empty text needs its own test, since there end already points at the
            // terminator.
            if (text.empty() || *end != '\0') return "'" + text + "' is not " + expected;
            // Also catches a number too large for a double, such as 1e999, which strtod returns as
            // infinity.
            if (!std::isfinite(value)) return "'" + text + "' is not a finite number: expected " + expected;
            if (value < least || value > most) return "'" + text + "' is not " + expected;
            return std::string();
        },
        "SECONDS");
}

// Rounds instead of cutting off, so a product that falls just under a whole number is not one
// millisecond short: 1.5 gives 1500. The largest limit the callers admit, 86400 seconds, gives
// 86400000 and fits a 32-bit int.
int milliseconds(double seconds) { return static_cast<int>(std::lround(seconds * 1000)); }

constexpr const char *BoardHelp =
    "the board file (default: share/morlo/boards/default.toml when installed, else boards/default.toml)";

// Built from the scheme table, so a scheme added there shows up in --help without a change here.
std::string targetHelp() {
    std::string help;
    for (const TargetScheme &scheme : targetSchemes())
        help += std::string(help.empty() ? "" : "; ") + scheme.form + ": " + scheme.help;
    return help +
           ". The chain is driven there instead of the board file's simulated board (the board file then "
           "gives only its [properties])";
}

void addTargetOptions(CLI::App *command, CommandLine *line) {
    command->add_option("--target", line->target, targetHelp())->type_name("URL")->check([](const std::string &text) {
        std::string error;
        return checkTarget(text, &error) ? std::string() : error;
    });
    // The lower bound of these three is above 0, so 0 cannot be given to mean no limit, unlike the
    // two serve timeouts.
    command->add_option("--connect-timeout", line->wire.connectTimeout, "seconds to wait for the connect (default 5)")
        ->type_name("SECONDS")
        ->check(seconds(0.001, 3600));
    command
        ->add_option("--progress-timeout", line->wire.progressTimeout,
                     "seconds without a byte moved that end a request to the server (default 30)")
        ->type_name("SECONDS")
        ->check(seconds(0.001, 86400));
    command
        ->add_option("--deadline", line->wire.deadline,
                     "seconds for the whole run against the target, connect included (default: no limit)")
        ->type_name("SECONDS")
        ->check(seconds(0.001, 31536000));
}

void addServeOptions(CLI::App *command, CommandLine *line) {
    command->add_option("--protocol", line->protocol, "rbb (remote_bitbang, the default) or xvc")
        ->type_name("rbb|xvc")
        ->check(CLI::IsMember({"rbb", "xvc"}));
    // The callback notes that the option was used, because the value alone cannot tell an explicit
    // --port 0 from no --port; serveCommand picks the XVC default by it.
    command->add_option("--port", line->serve.port, "the TCP port (default 2542 for xvc, else 0: a free one, printed)")
        ->type_name("N")
        ->each([line](const std::string &) { line->portGiven = true; });
    command
        ->add_option("--listen", line->serve.address,
                     "the address to listen on (default 127.0.0.1; 0.0.0.0 or :: serves every network; an IPv6 "
                     "address may be in brackets)")
        ->type_name("ADDRESS")
        ->transform([](std::string text) {
            // Takes the brackets off before the value is stored: "[::1]" becomes "::1". "[]" holds
            // no address and stays as it is, to fail when listening.
            return text.size() > 2 && text.front() == '[' && text.back() == ']' ? text.substr(1, text.size() - 2)
                                                                                : text;
        });
    command->add_flag("--once", line->serve.once, "end after the first client has left");
    // A callback instead of a bound field, because the option is given in seconds and the field
    // holds milliseconds.
    command
        ->add_option_function<double>(
            "--first-byte-timeout",
            [line](const double &value) { line->serve.firstByteTimeoutMs = milliseconds(value); },
            "seconds a served client may send nothing after it connects before the next one is served (default "
            "5; 0: no limit)")
        ->type_name("SECONDS")
        ->check(seconds(0, 3600));
    command
        ->add_option_function<double>(
            "--idle-timeout", [line](const double &value) { line->serve.idleTimeoutMs = milliseconds(value); },
            "seconds a served client may send nothing more before the next one is served (default 60; 0: no limit)")
        ->type_name("SECONDS")
        ->check(seconds(0, 86400));
}

}  // namespace

void addOptions(CLI::App *command, unsigned set, CommandLine *line) {
    // Positionals are filled in the order they are added, so DIRECTION has to come before BOARD
    // for "dot7 down my.toml" to be read correctly.
    if (set & DirectionArgument)
        command->add_option("DIRECTION", line->direction, "up, or down (after up)")
            ->required()
            ->check(CLI::IsMember({"up", "down"}));
    if (set & BoardArgument) command->add_option("BOARD", line->board, BoardHelp);
    // Registers the same BOARD name and field as the line above, so a command's set should hold
    // only one of the two bits.
    if (set & BoardRequired) command->add_option("BOARD", line->board, "the board file")->required();
    if (set & PropertyArgument) command->add_option("NAME", line->property, "the property to show");
    if (set & LibraryOptions) {
        command
            ->add_option("--library", line->library,
                         "the library to load (default: the one beside morlo, else the installed one, else the one it "
                         "was built with)")
            ->type_name("PATH");
        command->add_flag("--json", line->json, "print the report as JSON");
    }
    if (set & PictureOption)
        command->add_option("--svg", line->svg, "draw the clock search into this SVG file")->type_name("FILE");
    // An option bound to a vector would take every value that follows it. Without extra arguments
    // each --fault takes one, so in "--fault MeasureClock=5 my.toml" the file is still BOARD.
    if (set & FaultOption)
        command
            ->add_option("--fault", line->faults,
                         "SLOT[:N]=CODE: the board's adapter slot SLOT (a number or a name such as MeasureClock) fails "
                         "with CODE, always or only at "
                         "call N (repeatable)")
            ->type_name("SLOT[:N]=CODE")
            ->allow_extra_args(false);
    if (set & TargetOptions) addTargetOptions(command, line);
    // One value per --set, for the same reason as --fault.
    if (set & SetOption)
        command->add_option("--set", line->settings, "NAME=TEXT: override one property of the board file (repeatable)")
            ->type_name("NAME=TEXT")
            ->allow_extra_args(false);
    // Kept as plain text here; the list is taken apart by applyIrLengths when the board is read.
    if (set & ChainOptions)
        command
            ->add_option("--ir-lengths", line->irLengths,
                         "N,N,...: the instruction lengths the chain should have, nearest TDO first (device 0 first); "
                         "checked against the chain read, in place of the board file's [chain] ir_lengths")
            ->type_name("N,N,...");
    if (set & QuietOption)
        command->add_flag("--quiet", line->quiet,
                          "no progress line on stderr (it is shown only when stderr is a terminal)");
    if (set & MarkdownOption) command->add_flag("--markdown", line->markdown, "print the reference document");
    if (set & ServeOptions) addServeOptions(command, line);
}

}  // namespace morlo::tool
