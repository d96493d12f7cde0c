// The simulated-board library through its C interface: a board file becomes
// the two tables a handle needs, the library runs against them, and the board
// tells what it saw; bad boards and bad arguments get their codes and say why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morlo/morlo.h"
#include "morlo/simboard.h"

extern "C" {
#include "clock_records.h"
}

namespace {

// Built from the source directory given at compile time, so the test does not depend on the
// directory it runs in.
const std::string DefaultBoard = std::string(MORLO_SOURCE_DIR) + "/boards/default.toml";

// A small board: one device, the specific clock program (a fixed clock) and no data test.
constexpr const char *SmallBoard = R"(
[properties]
"DALN.POD_DRVR" = "simulated_pod.dll"
"DALN.POD_PORT" = 7
"KOVIT.TCLK_PROGRAM" = "specific"
"KOVIT.TCLK_FREQUENCY" = "2"
"KOVIT.TCLK_TESTMODE" = "nothing"
[target]
[[target.devices]]
ir_length = 6
)";

// Asks twice: a null buffer with room for 0 yields the count, then the vector of that size is
// filled. The checks are EXPECT because gtest's ASSERT cannot be used in a function that returns a
// value.
std::vector<MRLSIM_Record> recordsOf(const MRLSIM_Board *board) {
    size_t count = 0;
    EXPECT_EQ(MRLSIM_GetRecords(board, nullptr, 0, &count), 0);
    std::vector<MRLSIM_Record> records(count);
    EXPECT_EQ(MRLSIM_GetRecords(board, records.data(), records.size(), &count), 0);
    return records;
}

// Opens a handle on the board, runs one interface slot, deletes the handle.
int32_t runSlot(MRLSIM_Board *board, int slot) {
    HandleParams params{};
    params.index = 1;
    // The board supplies both tables and their contexts, so it must stay open for as long as the
    // handle exists. The handle is gone when this function returns, and the caller may close the
    // board.
    EXPECT_EQ(MRLSIM_GetScanAdapter(board, &params.adapter, &params.adapterContext), 0);
    EXPECT_EQ(MRLSIM_GetPropertySource(board, &params.propertySource, &params.propertyContext), 0);
    InterfaceTable *table = nullptr;
    Handle *handle = nullptr;
    EXPECT_EQ(MRL_CreateInterface(&table), 0);
    // If the handle cannot be created, its code is returned in place of the slot's and no slot
    // runs. The interface table is deleted either way.
    int32_t result = MRL_CreateHandle(&handle, &params);
    if (result == 0) {
        result = table->slots[slot](handle);
        EXPECT_EQ(MRL_DeleteHandle(&handle), 0);
    }
    EXPECT_EQ(MRL_DeleteInterface(&table), 0);
    return result;
}

TEST(SimulatedBoard, ConnectsOnTheDefaultBoardAndTellsWhatItSaw) {
    MRLSIM_Board *board = nullptr;
    // Starts with text so that the empty string checked after the open shows that success clears
    // the message.
    char message[256] = "untouched";
    ASSERT_EQ(MRLSIM_OpenBoardFile(DefaultBoard.c_str(), &board, message, sizeof message), 0) << message;
    EXPECT_STREQ(message, "");
    // Opening a board posts nothing by itself, so the records checked further down come from the
    // connect.
    EXPECT_TRUE(recordsOf(board).empty());

    EXPECT_EQ(runSlot(board, MRL_SLOT_CONNECT_SCAN_PATH), 0);

    const std::vector<MRLSIM_Record> records = recordsOf(board);
    ASSERT_FALSE(records.empty());
    // Every record decodes, and the clock in force is the one the last try ran at.
    for (const MRLSIM_Record &record : records) {
        char text[160];
        // The decoder returns 0 for a tag it does not know, and its line then names that tag in
        // the failure output.
        EXPECT_NE(mrl_decode_record(record.tag, record.value, text, sizeof text), 0u) << text;
    }
    uint32_t setting = 0, hz = 0, programs = 0, state = 0;
    EXPECT_EQ(MRLSIM_GetClock(board, &setting, &hz, &programs), 0);
    EXPECT_EQ(setting, records.back().value);
    EXPECT_EQ(hz, 9875000u);  // (3,15): 8 * (1 + 15/64) MHz
    EXPECT_GT(programs, 1u);
    EXPECT_EQ(MRLSIM_GetTapState(board, &state), 0);
    EXPECT_EQ(state, MRL_TAP_TEST_LOGIC_RESET);

    EXPECT_EQ(MRLSIM_CloseBoard(&board), 0);
    EXPECT_EQ(board, nullptr);
    // The first close has set the pointer to null, so a second one is refused as a bad argument
    // and does not free the board twice.
    EXPECT_EQ(MRLSIM_CloseBoard(&board), MRLSIM_BAD_ARGUMENT);
}

TEST(SimulatedBoard, OpensBoardTextAndServesItsProperties) {
    MRLSIM_Board *board = nullptr;
    // A null message buffer of size 0 is accepted, so a caller can do without the text.
    ASSERT_EQ(MRLSIM_OpenBoardText(SmallBoard, "small.toml", &board, nullptr, 0), 0);
    EXPECT_EQ(runSlot(board, MRL_SLOT_CONNECT_SCAN_PATH), 0);
    // The fixed branch without a data test: lengths measured, then the skipped test at 2 MHz.
    const std::vector<MRLSIM_Record> records = recordsOf(board);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().tag, 0x7006u);
    EXPECT_EQ(records.back().value, 0x0100u);  // (1,0): 2 MHz
    bool sawLength = false;
    // The value 6 is ir_length from SmallBoard. One matching record anywhere in the list is
    // enough.
    for (const MRLSIM_Record &record : records) sawLength |= record.tag == 0x701 && record.value == 6;
    EXPECT_TRUE(sawLength);
    EXPECT_EQ(MRLSIM_CloseBoard(&board), 0);
}

TEST(SimulatedBoard, CopiesNoMoreRecordsThanAsked) {
    MRLSIM_Board *board = nullptr;
    ASSERT_EQ(MRLSIM_OpenBoardText(SmallBoard, "small.toml", &board, nullptr, 0), 0);
    EXPECT_EQ(runSlot(board, MRL_SLOT_CONNECT_SCAN_PATH), 0);
    const std::vector<MRLSIM_Record> all = recordsOf(board);
    // At least three records are needed, or a limit of two would cut nothing off.
    ASSERT_GT(all.size(), 2u);
    // The third element lies outside the room of two given to the call, so its marker values show
    // a write past the limit. The count still reports all records, not the two copied.
    MRLSIM_Record two[3] = {{1, 1}, {1, 1}, {0xDEAD, 0xBEEF}};
    size_t count = 0;
    EXPECT_EQ(MRLSIM_GetRecords(board, two, 2, &count), 0);
    EXPECT_EQ(count, all.size());
    EXPECT_EQ(two[0].tag, all[0].tag);
    EXPECT_EQ(two[1].value, all[1].value);
    EXPECT_EQ(two[2].tag, 0xDEADu);
    // A null buffer is allowed only with room for 0, the form recordsOf() uses to ask for the
    // count.
    EXPECT_EQ(MRLSIM_GetRecords(board, nullptr, 1, &count), MRLSIM_BAD_ARGUMENT);
    EXPECT_EQ(MRLSIM_CloseBoard(&board), 0);
}

TEST(SimulatedBoard, BadBoardsAreRefusedWithWhereAndWhy) {
    struct Case {
        const char *text;
        const char *wanted;
    } const cases[] = {
        {"[target]\nir_lenght = 4\n", "inline.toml:2: unknown target key 'ir_lenght'"},
        {"[target\n", "inline.toml:1:"},
        {"[properties]\n\"KOVIT.TCLK_PROGAM\" = \"fixed\"\n", "KOVIT.TCLK_PROGAM"},
    };
    for (const Case &c : cases) {
        // Points at itself just to be non-null: the check for nullptr then proves that a refused
        // board clears the caller's pointer. It is never followed here.
        MRLSIM_Board *board = reinterpret_cast<MRLSIM_Board *>(&board);
        char message[256] = "";
        EXPECT_EQ(MRLSIM_OpenBoardText(c.text, "inline.toml", &board, message, sizeof message), MRLSIM_BAD_BOARD);
        EXPECT_EQ(board, nullptr);
        EXPECT_NE(std::string(message).find(c.wanted), std::string::npos) << message;
    }
    MRLSIM_Board *board = nullptr;
    // Twelve bytes hold eleven characters and the terminator, which cuts the message inside the
    // path, after "no/such/boa".
    char shortMessage[12];
    EXPECT_EQ(MRLSIM_OpenBoardFile("no/such/board.toml", &board, shortMessage, sizeof shortMessage), MRLSIM_BAD_BOARD);
    EXPECT_EQ(std::string(shortMessage), std::string("no/such/boa"));
}

TEST(SimulatedBoard, NullArgumentsAreRefused) {
    MRLSIM_Board *board = nullptr;
    ASSERT_EQ(MRLSIM_OpenBoardText(SmallBoard, "small.toml", &board, nullptr, 0), 0);
    ScanAdapter *adapter = nullptr;
    PropertySource *source = nullptr;
    void *context = nullptr;
    uint32_t word = 0;
    size_t count = 0;
    // Each call has a null where one is not allowed. The null message with size 0 and the null
    // record buffer with room for 0 are allowed and are not what gets these calls refused.
    const int32_t results[] = {
        MRLSIM_OpenBoardFile(nullptr, &board, nullptr, 0),
        MRLSIM_OpenBoardFile(DefaultBoard.c_str(), nullptr, nullptr, 0),
        MRLSIM_OpenBoardText(nullptr, "x", &board, nullptr, 0),
        MRLSIM_OpenBoardText(SmallBoard, nullptr, &board, nullptr, 0),
        MRLSIM_CloseBoard(nullptr),
        MRLSIM_GetScanAdapter(nullptr, &adapter, &context),
        MRLSIM_GetScanAdapter(board, nullptr, &context),
        MRLSIM_GetScanAdapter(board, &adapter, nullptr),
        MRLSIM_GetPropertySource(nullptr, &source, &context),
        MRLSIM_GetPropertySource(board, &source, nullptr),
        MRLSIM_GetTapState(nullptr, &word),
        MRLSIM_GetTapState(board, nullptr),
        MRLSIM_GetClock(board, &word, &word, nullptr),
        MRLSIM_GetClock(nullptr, &word, &word, &word),
        MRLSIM_GetRecords(nullptr, nullptr, 0, &count),
        MRLSIM_GetRecords(board, nullptr, 0, nullptr),
    };
    for (std::size_t i = 0; i < sizeof results / sizeof results[0]; ++i)
        EXPECT_EQ(results[i], MRLSIM_BAD_ARGUMENT) << "call " << i;
    // Two of the refused calls were given &board while it held an open board. Bad arguments must
    // leave it alone, unlike a bad board, which sets it to null; otherwise the close below would
    // have nothing to close.
    EXPECT_NE(board, nullptr);
    EXPECT_EQ(MRLSIM_CloseBoard(&board), 0);
}

TEST(SimulatedBoard, NamesItsOwnCodesAndTheBoardsOnly) {
    // A braced list in a range-for needs one common type, which is why the enumerator-like names
    // are wrapped in int32_t.
    for (int32_t code :
         {int32_t{MRLSIM_BAD_ARGUMENT}, int32_t{MRLSIM_BAD_BOARD}, int32_t{MRLSIM_NO_MEMORY}, MRLSIM_REQUEST_REFUSED,
          MRLSIM_SYNC_LOST, MRLSIM_NOT_A_NUMBER, MRLSIM_NOT_A_TRUTH, MRLSIM_BAD_REFERENCE})
        EXPECT_NE(MRLSIM_ResultMeaning(code), nullptr) << code;
    // Success, an unrelated number and the main library's own MRL_BAD_ARGUMENT get null, so a
    // caller must test the pointer before printing it.
    for (int32_t code : {0, -1, int32_t{MRL_BAD_ARGUMENT}, -9203})
        EXPECT_EQ(MRLSIM_ResultMeaning(code), nullptr) << code;
}

}  // namespace
