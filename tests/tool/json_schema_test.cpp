// The schema validator the tool tests rely on, and the report schema in docs/
// against a small report: a valid one passes, and each way the report could
// drift from its contract is caught.
#include <gtest/gtest.h>

#include <fstream>

#include "json_schema.h"

namespace morlo::tool::testing {
namespace {

using nlohmann::json;

// The path is a macro that the build has to define. Parsing throws when the file is missing or
// malformed, so a test fails there rather than running against an empty schema.
json reportSchema() {
    std::ifstream file(MORLO_REPORT_SCHEMA, std::ios::binary);
    return json::parse(file);
}

// The frequency is passed in, not worked out from the other two, so callers must keep them in
// step: (-1,0) goes with 500000.
json setting(int exponent, int fraction, double hz) {
    return {{"exponent", exponent}, {"fraction", fraction}, {"hz", hz}};
}

// A connect report of one passing try: the fields a scripted user reads.
json smallReport() {
    // The JSON library turns a braced list into an object when all its elements are pairs that
    // start with a string. The slots and tries therefore carry one more pair of braces, which
    // makes them arrays of one object, and an empty array has to be written json::array().
    return {{"schema_version", 2},
            {"command", "connect"},
            {"board", "boards/default.toml"},
            {"description", ""},
            {"library", "libpxkmorlo.so"},
            {"slots", {{{"slot", 2}, {"operation", "ConnectScanPath"}, {"code", 0}, {"meaning", "success"}}}},
            {"instruction_path_bits", -2019},
            {"tries",
             {{{"try", 1},
               {"phase", "plain"},
               {"first_of_phase", true},
               {"setting", setting(-1, 0, 500000)},
               {"outcome", "pass"},
               {"outcome_text", "pass"},
               {"passed", true}}}},
            {"path_measurement", nullptr},
            {"final_clock", setting(-1, 0, 500000)},
            {"board_after",
             {{"connect",
               {{"clock_in_force", setting(-1, 0, 500000)},
                {"clock_programmed", 1},
                {"announced_rate_hz", 500000},
                {"tap_state", "Test-Logic-Reset"},
                {"link_delay", 0}}}}},
            {"notes", json::array()},
            {"result", {{"code", 0}, {"meaning", "success"}}},
            {"verdict",
             {{"status", "sound"},
              {"exit_status", 0},
              {"headline", "sound"},
              {"clock", nullptr},
              {"problems", json::array()}}}};
}

TEST(ReportSchema, ASmallReportValidates) {
    const std::vector<std::string> problems = schemaProblems(reportSchema(), smallReport());
    // The text after << is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(problems.empty()) << problems.front();
}

// Each case makes one change to a report that is otherwise valid, and only the first problem is
// compared, by its beginning. Rewording a message in the validator can therefore break these
// cases.
TEST(ReportSchema, EachDriftFromTheContractIsCaught) {
    struct Case {
        const char *what;
        json::json_pointer at;
        json value;  // null with erase: the member goes away
        bool erase;
        const char *problem;  // the start of the expected problem line
    };
    // The unsigned length is -2019 read as an unsigned 32-bit number: 4294967296 - 2019 =
    // 4294965277. The "chain_read" case spells out the start of the allowed list, so it also pins
    // down which list refused the word.
    const Case cases[] = {
        {"a frequency as text", json::json_pointer("/final_clock/hz"), "9.875 MHz", false, "/final_clock"},
        {"an unsigned path length", json::json_pointer("/instruction_path_bits"), 4294965277ll, false,
         "/instruction_path_bits: 4294965277 is above the maximum"},
        {"a setting as text", json::json_pointer("/board_after/connect/clock_in_force"), "500 kHz (-1,0)", false,
         "/board_after/connect/clock_in_force"},
        {"an outcome as free text", json::json_pointer("/tries/0/outcome"), "data mismatch", false,
         "/tries/0/outcome: \"data mismatch\" is not one of"},
        {"an unknown verdict", json::json_pointer("/verdict/status"), "ok", false, "/verdict/status"},
        {"a fraction off the grid", json::json_pointer("/tries/0/setting/fraction"), 64, false,
         "/tries/0/setting/fraction: 64 is above the maximum"},
        {"a new top-level member", json::json_pointer("/clock_in_force"), "x", false,
         "/clock_in_force: no value is allowed here"},
        {"no schema version", json::json_pointer("/schema_version"), nullptr, true,
         "/: lacks the required 'schema_version'"},
        {"another schema version", json::json_pointer("/schema_version"), 1, false, "/schema_version: is not 2"},
        {"another command's word", json::json_pointer("/verdict/status"), "chain_read", false,
         "/verdict/status: \"chain_read\" is not one of [\"sound\",\"not_sound\""},
        {"a count as text", json::json_pointer("/board_after/connect/link_delay"), "0", false,
         "/board_after/connect/link_delay: is string"},
    };
    for (const Case &c : cases) {
        json report = smallReport();
        // Erasing uses only the last part of the pointer and acts on the top level, so an erase
        // case must name a top-level member. Assigning through the pointer creates a member that
        // is missing, which is how "/clock_in_force" gets added.
        if (c.erase)
            report.erase(c.at.back());
        else
            report[c.at] = c.value;
        const std::vector<std::string> problems = schemaProblems(reportSchema(), report);
        // Stops the test before front() is called on an empty list.
        ASSERT_FALSE(problems.empty()) << c.what;
        EXPECT_EQ(problems.front().rfind(c.problem, 0), 0u) << c.what << ": " << problems.front();
    }
}

TEST(SchemaValidator, KeywordsOfTheSubset) {
    const json schema = json::parse(R"({
        "type": "object",
        "properties": {
            "n": {"type": "integer", "minimum": 1},
            "either": {"anyOf": [{"type": "null"}, {"$ref": "#/$defs/word"}]}
        },
        "additionalProperties": {"type": "boolean"},
        "$defs": {"word": {"enum": ["a", "b"]}}
    })");
    // One document covers three rules: 3.0 is an integer, null fits the first choice of "either",
    // and "x" is not a listed property and so falls to "additionalProperties".
    EXPECT_TRUE(schemaProblems(schema, json::parse(R"({"n": 3.0, "either": null, "x": true})")).empty());
    // Leaving out "n" is no problem, as the schema has no "required"; "b" is accepted through the
    // $ref.
    EXPECT_TRUE(schemaProblems(schema, json::parse(R"({"either": "b"})")).empty());
    EXPECT_EQ(schemaProblems(schema, json::parse(R"({"n": 2.5})")).size(), 1u);  // not an integer
    // Zero has the right type, so the bound alone accounts for the one line.
    EXPECT_EQ(schemaProblems(schema, json::parse(R"({"n": 0})")).size(), 1u);    // below the minimum
    // Both choices refuse "c" at once, yet only the line of the first is passed on, which makes
    // one problem and not two.
    EXPECT_EQ(schemaProblems(schema, json::parse(R"({"either": "c"})")).size(), 1u);
    EXPECT_EQ(schemaProblems(schema, json::parse(R"({"x": 1})")).size(), 1u);  // additional, not boolean
    // The member rules are skipped for an array, which leaves just the type mismatch.
    EXPECT_EQ(schemaProblems(schema, json::parse(R"([1])")).size(), 1u);       // not an object
}

TEST(SchemaValidator, ARuleItCannotCheckIsReportedNotIgnored) {
    // The value "b" satisfies the type, so the single line expected can come only from the
    // keyword.
    const std::vector<std::string> unsupported = schemaProblems(json::parse(R"({"type": "string", "pattern": "^a"})"),
                                                                "b");
    ASSERT_EQ(unsupported.size(), 1u);
    EXPECT_NE(unsupported[0].find("unsupported keyword 'pattern'"), std::string::npos);
    // The schema has no $defs at all, so the reference must be refused before anything is looked
    // up in it.
    const std::vector<std::string> dangling = schemaProblems(json::parse(R"({"$ref": "#/$defs/none"})"), 1);
    ASSERT_EQ(dangling.size(), 1u);
    EXPECT_NE(dangling[0].find("does not define"), std::string::npos);
}

}  // namespace
}  // namespace morlo::tool::testing
