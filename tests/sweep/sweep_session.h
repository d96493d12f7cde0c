// One fresh run for a sweep: the simulated board behind a counting adapter,
// a property source behind a counting source, the interface table, and a
// handle opened on them through the entries. Every refused or failed run of
// a sweep starts from a new session, so each sees the board and the registry
// as the clean run did.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "counting_adapter.h"
#include "counting_source.h"
#include "morlo/morlo.h"
#include "sim/scan_controller.h"
#include "support/fake_property_source.h"

namespace morlo::sweep {

using Properties = std::map<std::string, std::string>;

// One operation to sweep: a board, the configuration, the slots run cleanly
// first (the connects before a disconnect), and the slot itself.
struct OperationCase {
    std::string name;
    sim::BoardDescription board;
    Properties properties;
    std::vector<int> before;
    int slot;
};

// A configuration with every property of the four blocks given, on a
// connection whose name asks the pod block for the serial-line check.
Properties fullConfiguration();

class SweepSession {
public:
    SweepSession(const sim::BoardDescription &board, const Properties &properties);
    ~SweepSession();
    SweepSession(const SweepSession &) = delete;
    SweepSession &operator=(const SweepSession &) = delete;

    // MRL_CreateHandle through the counting tables; the handle is kept.
    std::int32_t open();
    bool opened() const { return handle_ != nullptr; }
    Handle *handle() const { return handle_; }
    std::int32_t run(int slot) { return table_->slots[slot](handle_); }

    sim::ScanController board;
    test::FakePropertySource properties;
    CountingAdapter adapter;
    CountingSource source;

private:
    InterfaceTable *table_ = nullptr;
    Handle *handle_ = nullptr;
};

// A session for the case, opened and with the case's earlier slots run; the
// test fails when any of that does not succeed.
struct PreparedRun {
    explicit PreparedRun(const OperationCase &c);
    SweepSession session;
    bool ready = false;
};

}  // namespace morlo::sweep
