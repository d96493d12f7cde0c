// One run of the real library against the simulated board: the library
// loaded by its path, a handle opened with a property source built from a
// name-to-text map, and the board behind the handle's adapter.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "host/library_loader.h"
#include "morlo/morlo.h"
#include "sim/scan_controller.h"
#include "support/fake_property_source.h"
#include "support/handle_params.h"

namespace morlo::scenario {

using Properties = std::map<std::string, std::string>;

class Session {
public:
    Session(const sim::BoardDescription &description, const Properties &properties) : board(description) {
        std::string error;
        loaded_ = host::loadLibrary(MORLO_LIBRARY_PATH, &library_, &error);
        EXPECT_TRUE(loaded_) << error;
        if (!loaded_) return;
        // The probe driver and port name the controller whose shared state the handle attaches.
        source_.set("DALN.POD_DRVR", "simulated_pod.dll");
        source_.set("DALN.POD_PORT", "1");
        for (const auto &[name, text] : properties) source_.set(name, text);
        EXPECT_EQ(library_.CreateInterface(&table_), MRL_SUCCESS);
        const HandleParams params = test::handleParams(source_, board.adapter(), board.context());
        openResult = library_.CreateHandle(&handle_, &params);
    }
    ~Session() {
        if (handle_ != nullptr) {
            EXPECT_EQ(library_.DeleteHandle(&handle_), MRL_SUCCESS);
        }
        if (table_ != nullptr) {
            EXPECT_EQ(library_.DeleteInterface(&table_), MRL_SUCCESS);
        }
        if (loaded_) host::unloadLibrary(&library_);
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    bool ready() const { return loaded_ && table_ != nullptr && handle_ != nullptr && openResult == MRL_SUCCESS; }

    // Runs one InterfaceTable slot on the handle.
    int32_t run(int slot) { return table_->slots[slot](handle_); }

    // The value of the last record posted with tag, or -1 when there is none.
    int64_t lastValue(uint32_t tag) const {
        int64_t value = -1;
        for (const sim::PostedRecord &record : board.postedRecords())
            if (record.tag == tag) value = record.value;
        return value;
    }

    sim::ScanController board;
    int32_t openResult = MRL_SUCCESS;

private:
    test::FakePropertySource source_;
    host::LoadedLibrary library_;
    bool loaded_ = false;
    InterfaceTable *table_ = nullptr;
    Handle *handle_ = nullptr;
};

}  // namespace morlo::scenario
