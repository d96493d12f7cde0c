// Board files: what [properties] and [target] turn into, and the message every
// mistake gets (file, line and key).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <string>

#ifndef _WIN32
#  include <sys/stat.h>
#endif

#include "host/board_file.h"
#include "host/board_file_limits.h"

namespace morlo::host {
namespace {

// The fixed path is what the origins and messages in these tests begin with. When the text is
// refused, the failure is recorded with the parser's message and the test goes on with whatever
// the board holds.
BoardFile parsed(const std::string &text) {
    BoardFile board;
    std::string error;
    EXPECT_TRUE(parseBoardFile(text, "boards/x.toml", &board, &error)) << error;
    return board;
}

// The counterpart of parsed: the text must be refused, and the message is handed back for the
// caller to compare. If the text is accepted, the failure shows the text itself.
std::string refusal(const std::string &text) {
    BoardFile board;
    std::string error;
    EXPECT_FALSE(parseBoardFile(text, "boards/x.toml", &board, &error)) << text;
    return error;
}

TEST(BoardFile, PropertiesBecomeTextsWithTheirOrigin) {
    const BoardFile board = parsed(
        "[properties]\n"
        "\"KOVIT.TCLK_PROGRAM\" = \"automatic\"\n"
        "\"KOVIT.TCLK_ADVANCE\" = 0x0C\n"
        "\"KOVIT.NOCHECK\" = true\n"
        "DOT7.TS_FORMAT = \"oscan1\"\n"  // a dotted key: nested tables joined again
        "[properties.DALN]\n"
        "POD_PORT = -3\n");
    EXPECT_TRUE(board.hasProperties);
    ASSERT_EQ(board.properties.size(), 5u);
    EXPECT_EQ(board.properties.at("KOVIT.TCLK_PROGRAM").text, "automatic");
    EXPECT_EQ(board.properties.at("KOVIT.TCLK_ADVANCE").text, "12");
    EXPECT_EQ(board.properties.at("KOVIT.NOCHECK").text, "true");
    EXPECT_EQ(board.properties.at("DOT7.TS_FORMAT").text, "oscan1");
    EXPECT_EQ(board.properties.at("DALN.POD_PORT").text, "-3");
    EXPECT_EQ(board.properties.at("KOVIT.TCLK_ADVANCE").origin, "boards/x.toml:3");
}

// An empty [properties] table still counts as one. The flag therefore cannot be derived from the
// number of properties, which is zero in both texts.
TEST(BoardFile, NoPropertiesTableMeansNoConfigurationNode) {
    EXPECT_FALSE(parsed("description = \"bare\"\n").hasProperties);
    EXPECT_TRUE(parsed("[properties]\n").hasProperties);
}

// Gives a value of each form the table takes: integers in decimal, in hexadecimal and with
// underscores, a boolean, a floating-point number, names that stand for enumerators, and arrays of
// tables. device_type is the exception in where it lands: it is stored on the board file itself
// and not in the target description.
TEST(BoardFile, TargetFillsTheBoardDescription) {
    const BoardFile board = parsed(
        "[target]\n"
        "controller_kind = 3\n"
        "extra_bits = 2\n"
        "can_measure = false\n"
        "max_working_hz = 12_000_000\n"
        "measure_factor = 1.25\n"
        "dts_kind = 7\n"
        "device_type = \"access_port\"\n"
        "[[target.devices]]\n"
        "ir_length = 6\n"
        "idcode = 0x4BA00477\n"
        "[[target.devices]]\n"
        "ir_length = 3\n"
        "[target.faults]\n"
        "not_ready = \"until_recovery\"\n"
        "[[target.faults.slots]]\n"
        "slot = 47\n"
        "call = 2\n"
        "code = -77\n"
        "[[target.faults.paths]]\n"
        "path = \"data\"\n"
        "kind = \"long\"\n"
        "extra_length = 5\n");
    const sim::BoardDescription &target = board.target;
    EXPECT_EQ(target.controllerKind, 3u);
    EXPECT_EQ(target.extraBits, 2u);
    EXPECT_FALSE(target.canMeasure);
    EXPECT_TRUE(target.canProgram);  // untouched keys keep the model's defaults
    EXPECT_EQ(target.maxWorkingHz, 12000000u);
    EXPECT_DOUBLE_EQ(target.measureFactor, 1.25);
    EXPECT_EQ(target.dtsKind, 7u);
    EXPECT_EQ(board.deviceType, "access_port");
    ASSERT_EQ(target.devices.size(), 2u);
    EXPECT_EQ(target.devices[0].irLength, 6u);
    // Giving the idcode key is what sets hasIdcode; the second device leaves the key out and must
    // report none.
    EXPECT_TRUE(target.devices[0].hasIdcode);
    EXPECT_EQ(target.devices[0].idcode, 0x4BA00477u);
    EXPECT_FALSE(target.devices[1].hasIdcode);
    EXPECT_EQ(target.faults.notReady, sim::FaultSpan::UntilRecovery);
    ASSERT_EQ(target.faults.slots.size(), 1u);
    EXPECT_EQ(target.faults.slots[0].slot, 47u);
    EXPECT_EQ(target.faults.slots[0].call, 2u);
    EXPECT_EQ(target.faults.slots[0].code, -77);
    ASSERT_EQ(target.faults.paths.size(), 1u);
    EXPECT_EQ(target.faults.paths[0].path, sim::ScanPath::Data);
    EXPECT_EQ(target.faults.paths[0].kind, sim::PathFaultKind::Long);
    EXPECT_EQ(target.faults.paths[0].extraLength, 5u);
}

// Each mistake, and the start of the message it must get.
struct Mistake {
    std::string text;
    std::string message;
};

// A key of parts dotted parts, and values nested depth deep.
std::string dottedKey(unsigned parts) {
    // The first part is already there, so the loop adds parts - 1 more: 3 gives "a.a.a". The rows
    // below use 16 and 17 parts to stand on both sides of the limit.
    std::string key = "a";
    for (unsigned i = 1; i < parts; ++i) key += ".a";
    return key;
}
// Arrays may be empty, but each level of an inline table needs a key and the innermost one a
// value. A depth of 2 gives "[[]]" for brackets and "{a = {a = 1}}" for braces.
std::string nested(unsigned depth, char open, char close) {
    std::string value;
    for (unsigned i = 0; i < depth; ++i) value += open == '{' ? "{a = " : std::string(1, open);
    value += open == '{' ? "1" : "";
    for (unsigned i = 0; i < depth; ++i) value += close;
    return value;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Mistake.
// Failures then show the expected message instead of the raw bytes of the struct.
void PrintTo(const Mistake &mistake, std::ostream *out) { *out << mistake.message; }

// The lengths the chain should have, nearest TDO first, with their line; the
// command line's replace them.
TEST(BoardFile, ChainTableStatesTheExpectedInstructionLengths) {
    BoardFile board;
    std::string error;
    ASSERT_TRUE(
        parseBoardFile("description = \"x\"\n[chain]\nir_lengths = [8, 5, 1]\n", "boards/x.toml", &board, &error))
        << error;
    EXPECT_EQ(board.irLengths, (std::vector<uint32_t>{8, 5, 1}));
    EXPECT_EQ(board.irLengthsOrigin, "boards/x.toml:3");
    // Parses into the board that was just filled, so the lengths of the first text must be gone
    // afterwards and not be carried over.
    ASSERT_TRUE(parseBoardFile("", "boards/y.toml", &board, &error)) << error;
    EXPECT_TRUE(board.irLengths.empty());
}

// The fixture holds no state; it only ties the Mistake parameter to the test below.
class BoardFileMistake : public testing::TestWithParam<Mistake> {};

// Searching backwards from position 0 can match only at the very start, so this checks that the
// error begins with the row's message. A row may therefore stop early: one that ends after
// "boards/x.toml:2: " fixes the file and line and leaves the wording open.
TEST_P(BoardFileMistake, IsRefusedWithFileLineAndKey) {
    const std::string error = refusal(GetParam().text);
    EXPECT_EQ(error.rfind(GetParam().message, 0), 0u) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Table, BoardFileMistake,
    testing::Values(
        Mistake{"[target]\n[[target.devices]]\nir_lenght = 4\n",
                "boards/x.toml:3: unknown target key 'ir_lenght' (in devices[1]); did you mean 'ir_length'?"},
        Mistake{"[target]\nmax_working = 5\n",
                "boards/x.toml:2: unknown target key 'max_working'; did you mean 'max_working_hz'?"},
        Mistake{"[target]\n[target.faults]\nnot_redy = \"always\"\n",
                "boards/x.toml:3: unknown target key 'not_redy' (in faults); did you mean 'not_ready'?"},
        Mistake{"[properties]\n\"KOVIT.TCLK_PROGRM\" = \"a\"\n",
                "boards/x.toml:2: unknown property 'KOVIT.TCLK_PROGRM'; did you mean 'KOVIT.TCLK_PROGRAM'?"},
        Mistake{"[properties]\nKOVIT.TCLK_RETRAET = 8\n",
                "boards/x.toml:2: unknown property 'KOVIT.TCLK_RETRAET'; did you mean 'KOVIT.TCLK_RETREAT'?"},
        Mistake{"[propertes]\n", "boards/x.toml:1: unknown key 'propertes'; did you mean 'properties'?"},
        Mistake{"[properties]\n\n\"KOVIT.TCLK_FREQUENCY\" = 10.375\n",
                "boards/x.toml:3: property 'KOVIT.TCLK_FREQUENCY' is a floating-point number"},
        Mistake{"[properties]\n\"KOVIT.TCLK_PROGRAM\" = [1]\n",
                "boards/x.toml:2: property 'KOVIT.TCLK_PROGRAM' must be"},
        Mistake{"[target]\nextra_bits = \"two\"\n", "boards/x.toml:2: target key 'extra_bits' must be an integer"},
        Mistake{"[target]\nextra_bits = -1\n", "boards/x.toml:2: target key 'extra_bits' must be an integer"},
        Mistake{"[target]\ncan_program = 1\n", "boards/x.toml:2: target key 'can_program' must be true or false"},
        Mistake{"[target]\n[target.faults]\nnot_ready = \"sometimes\"\n",
                "boards/x.toml:3: target key 'faults.not_ready' must be one of \"none\""},
        Mistake{"[target]\ndevices = 3\n", "boards/x.toml:2: target key 'devices' must be an array of tables"},
        // What the board model refuses points at the key it concerns, or at
        // the table that lacks it.
        Mistake{"[target]\n[[target.devices]]\nir_length = 4\nir_capture = 2\n",
                "boards/x.toml:4: target key 'devices[1].ir_capture': the instruction capture value must end in the "
                "bits 01"},
        Mistake{"[target]\n\nextra_bits = 2000\n",
                "boards/x.toml:3: target key 'extra_bits': the controller's extra bits must be at most 1024"},
        Mistake{"[target]\n[[target.devices]]\nir_length = 4\n[[target.devices]]\nir_length = 5\nidcode = 0x10\n",
                "boards/x.toml:6: target key 'devices[2].idcode': an IDCODE must have bit 0 set"},
        Mistake{"[target]\n[target.faults]\n[[target.faults.paths]]\nkind = \"long\"\n",
                "boards/x.toml:3: target key 'faults.paths[1].extra_length': a long path adds 1 to 1048576 bits"},
        Mistake{"speed = 3\n", "boards/x.toml:1: unknown key 'speed' (a board file has"},
        Mistake{"[chain]\nir_length = [4]\n",
                "boards/x.toml:2: unknown chain key 'ir_length'; did you mean 'ir_lengths'?"},
        Mistake{"[chain]\nir_lengths = 4\n", "boards/x.toml:2: chain key 'ir_lengths' must be an array"},
        Mistake{"[chain]\nir_lengths = []\n", "boards/x.toml:2: chain key 'ir_lengths' must be an array"},
        Mistake{"[chain]\nir_lengths = [4,\n  0]\n", "boards/x.toml:3: chain key 'ir_lengths' must be an array"},
        Mistake{"[chain]\nir_lengths = [4097]\n", "boards/x.toml:2: chain key 'ir_lengths' must be an array"},
        Mistake{"[chain]\nir_lengths = [\"4\"]\n", "boards/x.toml:2: chain key 'ir_lengths' must be an array"},
        Mistake{"chain = [4]\n", "boards/x.toml:1: 'chain' must be a table"},
        Mistake{"target = 3\n", "boards/x.toml:1: 'target' must be a table"},
        Mistake{"[properties]\n\"KOVIT.NOCHECK\" = \n", "boards/x.toml:2: "},
        Mistake{"[properties]\n\"KOVIT.NOCHECK\" = 1\n\"KOVIT.NOCHECK\" = 2\n", "boards/x.toml:3: "},
        // Characters that the TOML reader's white-space lookup once could not answer.
        Mistake{"[properties]\n\xd0\xa4 = 1\n", "boards/x.toml:2: "},
        Mistake{"[target]\n\xe3\x80\x81x = 1\n", "boards/x.toml:2: "},
        Mistake{"\xef\xb9\x90 = 1\n", "boards/x.toml:1: "},
        // Hostile shapes, refused before the TOML reader sees them: keys of
        // thousands of parts and values nested thousands deep would overflow
        // its stack and take hundreds of megabytes.
        Mistake{"[properties]\n" + dottedKey(20000) + " = 1\n", "boards/x.toml:2: a key of more than 16 dotted parts"},
        Mistake{"[" + dottedKey(17) + "]\n", "boards/x.toml:1: a key of more than 16 dotted parts"},
        Mistake{"[target]\nx = {" + dottedKey(17) + " = 1}\n", "boards/x.toml:2: a key of more than 16 dotted parts"},
        // A key of 16 parts is the reader's to judge; quoted dots and dots in
        // values are no parts.
        Mistake{"[properties]\n" + dottedKey(16) + " = 1\n", "boards/x.toml:2: unknown property 'a.a.a"},
        Mistake{"[properties]\n\"" + dottedKey(40) + "\" = 1\n", "boards/x.toml:2: unknown property 'a.a.a"},
        Mistake{
            "description = \"" + dottedKey(40) + "\"\n[target]\nmeasure_factor = [" + std::string(40, '1') + ".5]\n",
            "boards/x.toml:3: target key 'measure_factor' must be a number"},
        Mistake{"[target]\nx = " + nested(20000, '[', ']') + "\n",
                "boards/x.toml:2: arrays and inline tables nested more than 16 deep"},
        Mistake{"[target]\nx = " + nested(17, '{', '}') + "\n",
                "boards/x.toml:2: arrays and inline tables nested more than 16 deep"},
        Mistake{"[target]\nx = [\n" + nested(16, '[', ']') + "\n]\n",
                "boards/x.toml:3: arrays and inline tables nested more than 16 deep"},
        Mistake{"[target]\nx = " + nested(16, '[', ']') + "\n", "boards/x.toml:2: unknown target key 'x'"},
        // Lines are counted through multi-line texts and comments.
        Mistake{"description = \"\"\"\none\ntwo \\\nthree\"\"\"  # [[[\nx = '''a\nb'''\n" + dottedKey(17) + " = 1\n",
                "boards/x.toml:7: a key of more than 16 dotted parts"},
        Mistake{std::string(MaxBoardFileBytes + 1, '#'),
                "boards/x.toml: holds 262145 bytes; a board file may hold at most 262144 bytes (256 KiB)"}),
    [](const testing::TestParamInfo<Mistake> &info) { return "Row" + std::to_string(info.index); });

// Nothing was read, so the message names the file without a line number.
TEST(BoardFile, MissingFileIsNamed) {
    BoardFile board;
    std::string error;
    EXPECT_FALSE(readBoardFile("boards/not-there.toml", &board, &error));
    EXPECT_EQ(error, "boards/not-there.toml: cannot open the board file");
}

// What is no regular file, or is one larger than any board, is refused before
// it is opened: a FIFO would hang the open, /dev/zero would be read forever.
struct FileKind {
    // Appears at the start of the expected message as it was passed in, so the tests build both
    // from the same string.
    std::string path;
    std::string message;  // empty: read
};

// An empty message stands for success, and the error must then be left empty too. Each entry gets
// a fresh board and error, so nothing from one file can hide a missing message for the next.
void expectRead(const std::vector<FileKind> &kinds) {
    for (const FileKind &kind : kinds) {
        BoardFile board;
        std::string error;
        EXPECT_EQ(readBoardFile(kind.path, &board, &error), kind.message.empty()) << kind.path;
        EXPECT_EQ(error, kind.message);
    }
}

// The name is fixed, so a run that was cut short may have left files behind; they are removed
// before the folder is made again. Each test needs a name of its own, or one could delete the
// files another is using.
std::filesystem::path emptyFolder(const char *name) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

TEST(BoardFile, OnlyARegularFileWithinTheLimitIsRead) {
    const std::filesystem::path folder = emptyFolder("morlo-board-sizes");
    const std::string small = (folder / "small.toml").string(), large = (folder / "large.toml").string();
    // The stream is a temporary that is closed at the end of the statement, so the text is on disk
    // before it is read. Binary mode keeps the newline a single byte on Windows as well, which the
    // exact size below depends on.
    std::ofstream(small, std::ios::binary) << "description = \"fits\"\n";
    // 262144 characters and the newline make 262145 bytes, one more than allowed. The text is a
    // single TOML comment, so its size is the only reason to refuse it.
    std::ofstream(large, std::ios::binary) << std::string(MaxBoardFileBytes, '#') << "\n";
    // The folder must get its own message, which says what it is instead of giving a size.
    expectRead({{small, ""},
                {large, large + ": holds 262145 bytes; a board file may hold at most 262144 bytes (256 KiB)"},
                {folder.string(), folder.string() + ": is a folder, not a board file"}});
    std::filesystem::remove_all(folder);
}

TEST(BoardFile, FifosAndDevicesAreRefusedUnopened) {
#ifdef _WIN32
    // Reports the test as skipped, so that a Windows run does not count it as passed.
    GTEST_SKIP() << "not run: FIFOs and /dev/zero are not available in this build";
#else
    const std::filesystem::path folder = emptyFolder("morlo-board-kinds");
    const std::string fifo = (folder / "fifo.toml").string(), zero = (folder / "zero.toml").string();
    // Fatal on purpose: without the FIFO, the check below would only report a missing file.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The link shows that the kind is judged by what the path leads to, while the message names
    // the path that was given.
    std::filesystem::create_symlink("/dev/zero", zero);
    const std::string device = ": is a character device, not a board file (a board file is a regular file)";
    expectRead({{fifo, fifo + ": is a FIFO, not a board file (a board file is a regular file)"},
                {"/dev/zero", "/dev/zero" + device},
                {zero, zero + device}});
    // Removes the link itself and does not follow it, so the device is not touched.
    std::filesystem::remove_all(folder);
#endif
}

// A setting is split at its first equals sign: "KOVIT.TCLK_FREQUENCY=a=b" gives the text "a=b". An
// empty text after the sign is a value like any other and stays in the map. The property's origin
// becomes "--set", which replaces the file and line it had.
TEST(BoardFile, CommandLineSettingsOverrideOneProperty) {
    BoardFile board = parsed("[properties]\n\"KOVIT.TCLK_PROGRAM\" = \"automatic\"\n");
    std::string error;
    EXPECT_TRUE(applyPropertySetting("KOVIT.TCLK_PROGRAM=specific", &board, &error)) << error;
    EXPECT_TRUE(applyPropertySetting("KOVIT.TCLK_FREQUENCY=a=b", &board, &error)) << error;
    EXPECT_TRUE(applyPropertySetting("DOT7.TS_CID=", &board, &error)) << error;
    EXPECT_EQ(board.properties.at("KOVIT.TCLK_PROGRAM").text, "specific");
    EXPECT_EQ(board.properties.at("KOVIT.TCLK_PROGRAM").origin, "--set");
    EXPECT_EQ(board.properties.at("KOVIT.TCLK_FREQUENCY").text, "a=b");
    EXPECT_EQ(board.properties.at("DOT7.TS_CID").text, "");

    // Without an equals sign there is no telling a name from a text, so the setting is refused
    // even though the property exists.
    EXPECT_FALSE(applyPropertySetting("KOVIT.TCLK_PROGRAM", &board, &error));
    EXPECT_EQ(error, "--set 'KOVIT.TCLK_PROGRAM': expected NAME=TEXT");
    // An empty name is refused; only the refusal is checked here, not its wording.
    EXPECT_FALSE(applyPropertySetting("=x", &board, &error));
    // A name that is close to a known one gets a suggestion, and one that is not gets only the
    // pointer to the list: KOVIT.SPEED has none, KOVIT.TCLK_PROGAM does. Both messages repeat the
    // whole setting as it was typed.
    EXPECT_FALSE(applyPropertySetting("KOVIT.SPEED=1", &board, &error));
    EXPECT_EQ(error, "--set 'KOVIT.SPEED=1': unknown property 'KOVIT.SPEED' (morlo properties lists them all)");
    EXPECT_FALSE(applyPropertySetting("KOVIT.TCLK_PROGAM=auto", &board, &error));
    EXPECT_EQ(error,
              "--set 'KOVIT.TCLK_PROGAM=auto': unknown property 'KOVIT.TCLK_PROGAM'; did you mean "
              "'KOVIT.TCLK_PROGRAM'? (morlo properties lists them all)");
}

// The empty text has no [properties] table, so hasProperties starts out false and the setting must
// turn it on. Otherwise the board would hold a property and still report that it has no
// configuration.
TEST(BoardFile, SettingGivesABoardWithoutPropertiesItsNode) {
    BoardFile board = parsed("");
    std::string error;
    ASSERT_TRUE(applyPropertySetting("KOVIT.NOCHECK=1", &board, &error));
    EXPECT_TRUE(board.hasProperties);
}

// Mutated board files (bytes changed, dropped, repeated, the text cut short)
// are read or refused with a located message, never crash.
TEST(BoardFile, SeededRandomMutationsAreReadOrRefused) {
    // Holds quoted and bare keys, texts, a boolean, integers in both bases, a floating-point
    // number, tables and arrays of tables, so that the edits land in many kinds of syntax.
    const std::string seed =
        "description = \"seed\"\n[properties]\n\"DALN.POD_PORT\" = 1\n\"KOVIT.NOCHECK\" = true\n"
        "[target]\ncontroller_kind = 2\nmeasure_factor = 1.5\n[[target.devices]]\nir_length = 4\nidcode = 0x11\n"
        "[target.faults]\nnot_ready = \"always\"\n[[target.faults.slots]]\nslot = 47\ncode = -5\n";
    // Mostly characters that have a meaning in TOML, which break the structure more often than
    // letters would. The last one, 0xFF, cannot occur in valid UTF-8.
    const char alphabet[] = "[]{}=\"'.,#\n 0x1-_azAZ\t\\\xff";
    // The seed is fixed and the C++ standard defines the numbers mt19937 gives. Taking remainders,
    // where a library distribution may differ between implementations, keeps the 2000 texts the
    // same everywhere, so a failure can be repeated.
    std::mt19937 random(20261222);
    for (int round = 0; round < 2000; ++round) {
        std::string text = seed;
        const int edits = 1 + static_cast<int>(random() % 4);
        // An edit can leave the text empty, and the remainder by its size would then divide by
        // zero, so the loop stops there.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const std::size_t at = random() % text.size();
            switch (random() % 4) {
            // The size is reduced by one to leave out the terminating null of the literal.
            case 0: text[at] = alphabet[random() % (sizeof alphabet - 1)]; break;
            // Erases 1 to 8 bytes; near the end erase takes only what is left, and the substr in
            // the next case is cut short in the same way.
            case 1: text.erase(at, 1 + random() % 8); break;
            // Repeats 1 to 16 bytes in place. substr makes a copy first, so the text is not read
            // while it is being changed.
            case 2: text.insert(at, text.substr(at, 1 + random() % 16)); break;
            // Cuts the text off at the chosen place; position 0 leaves nothing and ends the edits
            // of this round.
            default: text.resize(at); break;
            }
        }
        BoardFile board;
        std::string error;
        // Many mutated texts are still valid, so acceptance is no failure and the resulting board
        // is not looked at. A refusal must at least start with the file name and a colon. The text
        // is printed with a failure because it exists nowhere else.
        if (!parseBoardFile(text, "boards/r.toml", &board, &error)) {
            ASSERT_EQ(error.rfind("boards/r.toml:", 0), 0u) << error << "\n--- text ---\n" << text;
        }
    }
}

}  // namespace
}  // namespace morlo::host
