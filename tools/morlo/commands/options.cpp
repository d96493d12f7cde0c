#include "tools/morlo/commands/options.h"

namespace morlo::tool {
namespace {

constexpr const char *BoardHelp =
    "the board file (default: share/morlo/boards/default.toml when installed, else boards/default.toml)";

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
    command->add_option("--connect-timeout", line->wire.connectTimeout, "seconds to wait for the connect (default 5)")
        ->type_name("SECONDS")
        ->check(CLI::Range(0.001, 3600.0));
    command
        ->add_option("--progress-timeout", line->wire.progressTimeout,
                     "seconds without a byte moved that end a request to the server (default 30)")
        ->type_name("SECONDS")
        ->check(CLI::Range(0.001, 86400.0));
}

void addServeOptions(CLI::App *command, CommandLine *line) {
    command->add_option("--protocol", line->protocol, "rbb (remote_bitbang, the default) or xvc")
        ->type_name("rbb|xvc")
        ->check(CLI::IsMember({"rbb", "xvc"}));
    command->add_option("--port", line->serve.port, "the TCP port (default 2542 for xvc, else 0: a free one, printed)")
        ->type_name("N")
        ->each([line](const std::string &) { line->portGiven = true; });
    command
        ->add_option("--listen", line->serve.address,
                     "the address to listen on (default 127.0.0.1; 0.0.0.0 or :: serves every network)")
        ->type_name("ADDRESS");
    command->add_flag("--once", line->serve.once, "end after the first client has left");
}

}  // namespace

void addOptions(CLI::App *command, unsigned set, CommandLine *line) {
    if (set & DirectionArgument)
        command->add_option("DIRECTION", line->direction, "up, or down (after up)")
            ->required()
            ->check(CLI::IsMember({"up", "down"}));
    if (set & BoardArgument) command->add_option("BOARD", line->board, BoardHelp);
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
    if (set & FaultOption)
        command
            ->add_option("--fault", line->faults,
                         "SLOT[:N]=CODE: the board's adapter slot SLOT (a number or a name such as MeasureClock) fails "
                         "with CODE, always or only at "
                         "call N (repeatable)")
            ->type_name("SLOT[:N]=CODE")
            ->allow_extra_args(false);
    if (set & TargetOptions) addTargetOptions(command, line);
    if (set & SetOption)
        command->add_option("--set", line->settings, "NAME=TEXT: override one property of the board file (repeatable)")
            ->type_name("NAME=TEXT")
            ->allow_extra_args(false);
    if (set & MarkdownOption) command->add_flag("--markdown", line->markdown, "print the reference document");
    if (set & ServeOptions) addServeOptions(command, line);
}

}  // namespace morlo::tool
