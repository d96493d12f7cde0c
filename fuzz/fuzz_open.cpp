// Property texts into a full handle open, then one operation on the
// simulated board.
//
// Input: the first byte chooses the operation (its low three bits: slot 0 to
// 7) and the board's IEEE 1149.7 adapter (bits 3 and 4: kinds 3, 7, 2 or
// none; the digits '0' to '7' choose kind 2). The rest is lines of
// NAME=TEXT, each one property of the library's node; a line "@device=TEXT"
// names the type of device 1 for the pod block's device query. The probe
// driver and port are preset so that an open can succeed; lines may change
// them.
//
// Whatever the texts, the open must return a code and leave the handle
// variable as the entry promises, the operation must return, and deleting
// the handle and the table must give back every block and empty the registry.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "frame/control_registry.h"
#include "host/board_property_source.h"
#include "morlo/morlo.h"
#include "platform/heap.h"
#include "sim/scan_controller.h"
#include "support/handle_params.h"

namespace {

[[noreturn]] void finding(const char *what, std::int32_t code) {
    std::fprintf(stderr, "fuzz_open: %s (code %d)\n", what, code);
    std::abort();
}

morlo::sim::BoardDescription boardFor(std::uint8_t selector) {
    static constexpr std::uint32_t AdapterKinds[4] = {3, 7, 2, 0};
    morlo::sim::BoardDescription board;
    board.devices.resize(2);
    board.devices[0].irLength = 5;
    board.devices[1].irLength = 8;
    board.devices[1].hasIdcode = true;
    board.devices[1].idcode = 0x4BA00477;
    board.maxWorkingHz = 11000000;  // the clock search climbs, bisects and retreats
    board.linkDelayStart = 4;
    board.dtsKind = AdapterKinds[(selector >> 3) & 3];
    return board;
}

void readLines(std::string_view text, morlo::host::PropertyMap *properties, std::string *deviceType) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string name(line.substr(0, equals));
        const std::string value(line.substr(equals + 1));
        if (name == "@device") {
            *deviceType = value;
        } else {
            (*properties)[name] = morlo::host::PropertyValue{value, "fuzz"};
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return 0;
    const std::int64_t blocksBefore = morlo::liveBlocks();
    morlo::host::PropertyMap properties;
    properties["DALN.POD_DRVR"] = {"simulated_pod.dll", "preset"};
    properties["DALN.POD_PORT"] = {"1", "preset"};
    std::string deviceType;
    readLines(std::string_view(reinterpret_cast<const char *>(data) + 1, size - 1), &properties, &deviceType);

    morlo::sim::ScanController board(boardFor(data[0]));
    morlo::host::BoardPropertySource source(properties, true, deviceType);
    InterfaceTable *table = nullptr;
    if (MRL_CreateInterface(&table) != MRL_SUCCESS) finding("the interface table was refused", 0);

    const HandleParams params = morlo::test::handleParams(source, board.adapter(), board.context());
    Handle *handle = nullptr;
    const std::int32_t opened = MRL_CreateHandle(&handle, &params);
    if (opened > 0) finding("the open returned a positive code", opened);
    if ((opened == MRL_SUCCESS) != (handle != nullptr)) finding("the handle variable disagrees with the code", opened);
    if (handle != nullptr) {
        const std::int32_t result = table->slots[data[0] & 7](handle);
        if (result > 0) finding("the operation returned a positive code", result);
        const std::int32_t deleted = MRL_DeleteHandle(&handle);
        if (deleted != MRL_SUCCESS) finding("the handle could not be deleted", deleted);
    }
    if (MRL_DeleteInterface(&table) != MRL_SUCCESS) finding("the interface table could not be deleted", 0);
    if (morlo::registryEntryCount() != 0) finding("the registry kept an entry", 0);
    if (morlo::liveBlocks() != blocksBefore) finding("heap blocks were not given back", 0);
    return 0;
}
