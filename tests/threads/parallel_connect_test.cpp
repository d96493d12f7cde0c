// What docs/integration.md promises about threads, run as written: handles on
// different controllers connect at the same time from several threads, one
// interface table serving them all, while one thread makes and releases
// identity records and interface tables and another opens and deletes handles
// on a controller of its own. Handles are created and deleted by one thread at
// a time, as the caller must. Each thread's board must see exactly what a
// board sees when the same connect runs alone. The ThreadSanitizer leg of the
// test script runs this test to find any data race the library has.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "morlo/morlo.h"
#include "morlo/simboard.h"

namespace {

constexpr int Controllers = 4;
constexpr int IdentityRounds = 50;
constexpr int HandleRounds = 10;

// The default board on its own port: each port is a controller of its own.
std::string boardOnPort(int port) {
    std::ifstream file(std::string(MORLO_SOURCE_DIR) + "/boards/default.toml");
    std::stringstream text;
    text << file.rdbuf();
    std::string board = text.str();
    const std::string line = "\"DALN.POD_PORT\" = 1";
    const std::size_t at = board.find(line);
    EXPECT_NE(at, std::string::npos);
    return board.replace(at, line.size(), "\"DALN.POD_PORT\" = " + std::to_string(port));
}

struct Controller {
    MRLSIM_Board *board = nullptr;
    Handle *handle = nullptr;
    int32_t result = 1;
};

void openController(Controller *controller, int port) {
    char message[256];
    ASSERT_EQ(
        MRLSIM_OpenBoardText(boardOnPort(port).c_str(), "default.toml", &controller->board, message, sizeof message), 0)
        << message;
    HandleParams params{};
    params.index = 1;
    MRLSIM_GetScanAdapter(controller->board, &params.adapter, &params.adapterContext);
    MRLSIM_GetPropertySource(controller->board, &params.propertySource, &params.propertyContext);
    ASSERT_EQ(MRL_CreateHandle(&controller->handle, &params), 0);
}

void closeController(Controller *controller) {
    EXPECT_EQ(MRL_DeleteHandle(&controller->handle), 0);
    EXPECT_EQ(MRLSIM_CloseBoard(&controller->board), 0);
}

std::vector<MRLSIM_Record> recordsOf(const MRLSIM_Board *board) {
    size_t count = 0;
    MRLSIM_GetRecords(board, nullptr, 0, &count);
    std::vector<MRLSIM_Record> records(count);
    MRLSIM_GetRecords(board, records.data(), records.size(), &count);
    return records;
}

// The connect sequence, then both clock programming operations.
int32_t connectAndProgram(const InterfaceTable *table, Handle *handle) {
    int32_t result = table->slots[MRL_SLOT_CONNECT_SCAN_PATH](handle);
    if (result == 0) result = table->slots[MRL_SLOT_PROGRAM_CLOCK_FREQUENCY](handle);
    if (result == 0) result = table->slots[MRL_SLOT_PROGRAM_CLOCK_BEGINNING](handle);
    return result;
}

// Identity records and interface tables may be made and released at any time.
void makeAndReleaseObjects(std::atomic<int> *failures) {
    for (int round = 0; round < IdentityRounds; ++round) {
        IdentityRecord *identity = nullptr;
        InterfaceTable *table = nullptr;
        if (MRL_CreateProperty(&identity) != 0 || identity->texts[19] == nullptr) ++*failures;
        if (MRL_CreateInterface(&table) != 0) ++*failures;
        if (MRL_DeleteInterface(&table) != 0 || MRL_DeleteProperty(&identity) != 0) ++*failures;
    }
}

// Opening and deleting handles on a controller no other thread uses.
void openAndDeleteHandles(int port) {
    for (int round = 0; round < HandleRounds; ++round) {
        Controller controller;
        openController(&controller, port);
        closeController(&controller);
    }
}

TEST(Threads, HandlesOnDifferentControllersConnectAtTheSameTime) {
    InterfaceTable *table = nullptr;
    ASSERT_EQ(MRL_CreateInterface(&table), 0);

    // What one connect gives when it runs alone.
    Controller alone;
    openController(&alone, Controllers + 1);
    ASSERT_EQ(connectAndProgram(table, alone.handle), 0);
    const std::vector<MRLSIM_Record> expected = recordsOf(alone.board);
    ASSERT_FALSE(expected.empty());
    closeController(&alone);

    std::vector<Controller> controllers(Controllers);
    for (int i = 0; i < Controllers; ++i) openController(&controllers[i], i + 1);

    std::atomic<int> waiting{Controllers + 2};
    std::atomic<int> objectFailures{0};
    std::vector<std::thread> threads;
    for (Controller &controller : controllers) {
        threads.emplace_back([&waiting, &controller, table] {
            for (--waiting; waiting.load() > 0;) std::this_thread::yield();  // start together
            controller.result = connectAndProgram(table, controller.handle);
        });
    }
    threads.emplace_back([&waiting, &objectFailures] {
        for (--waiting; waiting.load() > 0;) std::this_thread::yield();
        makeAndReleaseObjects(&objectFailures);
    });
    threads.emplace_back([&waiting] {
        for (--waiting; waiting.load() > 0;) std::this_thread::yield();
        openAndDeleteHandles(Controllers + 2);
    });
    for (std::thread &thread : threads) thread.join();

    EXPECT_EQ(objectFailures.load(), 0);
    for (Controller &controller : controllers) {
        EXPECT_EQ(controller.result, 0);
        const std::vector<MRLSIM_Record> records = recordsOf(controller.board);
        ASSERT_EQ(records.size(), expected.size());
        for (std::size_t r = 0; r < records.size(); ++r) {
            EXPECT_EQ(records[r].tag, expected[r].tag) << "record " << r;
            EXPECT_EQ(records[r].value, expected[r].value) << "record " << r;
        }
        closeController(&controller);
    }
    EXPECT_EQ(MRL_DeleteInterface(&table), 0);
}

}  // namespace
