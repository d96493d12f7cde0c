// The command line's options for outside wires and the server: a number of
// seconds is finite and in range (NaN and the infinities would pass a range
// check and then mean no limit), an IPv6 address to listen on may be in
// brackets, and a target's port is digits only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/morlo/commands/options.h"
#include "tools/morlo/run/target.h"

namespace morlo::tool {
namespace {

struct OptionCase {
    std::vector<std::string> args;
    const char *refusal;  // a part of the refusal, or null: accepted
};

// Parses args as the options of a command that takes both sets.
std::string parse(const std::vector<std::string> &args, CommandLine *line) {
    CLI::App app;
    addOptions(&app, TargetOptions | ServeOptions, line);
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError &error) {
        return error.what();
    }
    return std::string();
}

TEST(WireOptions, SecondsAreFiniteAndInRange) {
    const std::vector<OptionCase> cases = {
        {{"--connect-timeout", "nan"}, "'nan' is not a finite number"},
        {{"--connect-timeout", "inf"}, "'inf' is not a finite number"},
        {{"--progress-timeout", "-inf"}, "'-inf' is not a finite number"},
        {{"--progress-timeout", "1e999"}, "'1e999' is not a finite number"},
        {{"--deadline", "NaN"}, "'NaN' is not a finite number"},
        {{"--deadline", "0"}, "is not a number of seconds from 0.001 to 3.1536e+07"},
        {{"--first-byte-timeout", "nan"}, "'nan' is not a finite number"},
        {{"--idle-timeout", "-1"}, "is not a number of seconds from 0 to 86400"},
        {{"--connect-timeout", "5s"}, "'5s' is not a number of seconds"},
        {{"--connect-timeout", "0.5", "--progress-timeout", "2", "--deadline", "60"}, nullptr},
        {{"--first-byte-timeout", "0", "--idle-timeout", "2.5"}, nullptr},
    };
    for (const OptionCase &option : cases) {
        CommandLine line;
        const std::string refusal = parse(option.args, &line);
        if (option.refusal == nullptr)
            EXPECT_EQ(refusal, "") << option.args[0];
        else
            EXPECT_NE(refusal.find(option.refusal), std::string::npos) << option.args[0] << ": " << refusal;
    }
    CommandLine line;
    ASSERT_EQ(parse({"--deadline", "60", "--first-byte-timeout", "0", "--idle-timeout", "2.5"}, &line), "");
    EXPECT_EQ(line.wire.deadline, 60);
    EXPECT_EQ(line.serve.firstByteTimeoutMs, 0);
    EXPECT_EQ(line.serve.idleTimeoutMs, 2500);
}

TEST(WireOptions, AnIpv6AddressToListenOnMayBeInBrackets) {
    for (const char *address : {"[::1]", "::1"}) {
        CommandLine line;
        ASSERT_EQ(parse({"--listen", address}, &line), "") << address;
        EXPECT_EQ(line.serve.address, "::1") << address;
    }
}

TEST(WireOptions, ATargetsPortIsDigitsOnly) {
    const struct {
        const char *url;
        bool accepted;
    } cases[] = {{"rbb://127.0.0.1:5555", true}, {"rbb://[::1]:5555", true},  {"rbb://host:+5555", false},
                 {"rbb://host: 5555", false},    {"rbb://host:-1", false},    {"rbb://host:0x15b3", false},
                 {"rbb://host:005555", false},   {"rbb://host:65536", false}, {"rbb://host:", false}};
    for (const auto &target : cases) {
        std::string host, error;
        uint16_t port = 0;
        EXPECT_EQ(parseHostPort(target.url, RemoteScheme, 0, &host, &port, &error), target.accepted)
            << target.url << ": " << error;
        if (target.accepted) {
            EXPECT_EQ(port, 5555) << target.url;
        }
    }
}

}  // namespace
}  // namespace morlo::tool
