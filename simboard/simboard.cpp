// The C interface of the simulated board: a board file read by the host side,
// its [properties] served by the board PropertySource and its [target] built
// into the simulated scan controller. Nothing is thrown through the interface:
// every entry catches at its edge and answers a result code.
#include "morlo/simboard.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "host/board_file.h"
#include "host/board_property_source.h"
#include "sim/board.h"
#include "sim/scan_controller.h"

// These checks stop the build when a number in the public header drifts from the one the simulator
// or property source really answers, which C callers could not notice.
static_assert(MRLSIM_REQUEST_REFUSED == morlo::sim::BoardRequestRefused, "board code");
static_assert(MRLSIM_SYNC_LOST == morlo::sim::SyncLostCode, "board code");
static_assert(MRLSIM_NOT_A_NUMBER == morlo::host::BoardSourceNotANumber, "property source code");
static_assert(MRLSIM_NOT_A_TRUTH == morlo::host::BoardSourceNotATruth, "property source code");
static_assert(MRLSIM_BAD_REFERENCE == morlo::host::BoardSourceBadReference, "property source code");
// Compares sizes only; MRLSIM_GetRecords copies by field name, so it does not depend on field
// order.
static_assert(sizeof(MRLSIM_Record) == sizeof(morlo::sim::PostedRecord), "record layout");

// The file passed in is a local of guardedOpen and is gone when the open returns, so neither part
// may keep a reference into it.
struct MRLSIM_Board {
    // The board file was checked when it was read, so both parts build.
    explicit MRLSIM_Board(const morlo::host::BoardFile &file)
        : source(file.properties, file.hasProperties, file.deviceType), controller(file.target) {}

    morlo::host::BoardPropertySource source;
    morlo::sim::ScanController controller;
};

namespace {

// Copies text into the caller's message buffer, cut to fit and terminated.
void setMessage(const std::string &text, char *message, std::size_t messageSize) {
    // The message is optional. The size test also keeps messageSize - 1 from wrapping round to a
    // huge length.
    if (message == nullptr || messageSize == 0) return;
    // One byte is kept for the terminator: with messageSize 8, "out of memory" becomes "out of "
    // plus the NUL. The cut counts bytes, so it can split a multibyte character.
    const std::size_t length = std::min(text.size(), messageSize - 1);
    std::memcpy(message, text.data(), length);
    message[length] = '\0';
}

// Builds a board from a board file that reading filled in (or failed to).
int32_t openBoard(bool read, const morlo::host::BoardFile &file, const std::string &error, MRLSIM_Board **board,
                  char *message, std::size_t messageSize) {
    // A failed read already carries its own sentence in error. If building the board throws
    // instead, the assignment to *board never happens and guardedOpen's catch picks the code.
    if (!read) {
        setMessage(error, message, messageSize);
        return MRLSIM_BAD_BOARD;
    }
    *board = new MRLSIM_Board(file);
    setMessage("", message, messageSize);
    return MRLSIM_SUCCESS;
}

// Runs an open entry with the argument checks and the catch every entry needs.
template <typename Read>
int32_t guardedOpen(MRLSIM_Board **board, char *message, std::size_t messageSize, Read read) {
    // Without a place for the board nothing is written, not even the message. Past this check
    // *board is cleared first, so every later failure leaves it null.
    if (board == nullptr) return MRLSIM_BAD_ARGUMENT;
    *board = nullptr;
    // The BoardFile and the error text are created inside the try because they may allocate too,
    // and no exception may cross into a C caller.
    try {
        morlo::host::BoardFile file;
        std::string error;
        const bool ok = read(&file, &error);
        return openBoard(ok, file, error, board, message, messageSize);
    } catch (const std::bad_alloc &) {
        // This handler must stay ahead of the next one: bad_alloc derives from std::exception, and
        // the general handler would report it as MRLSIM_BAD_BOARD.
        setMessage("out of memory", message, messageSize);
        return MRLSIM_NO_MEMORY;
    } catch (const std::exception &problem) {
        setMessage(problem.what(), message, messageSize);
        return MRLSIM_BAD_BOARD;
    }
}

// Rounds to nearest rather than truncating: the setting with exponent -14 and fraction 32 is about
// 91.55 Hz and reads as 92.
uint32_t wholeHz(double hz) { return static_cast<uint32_t>(std::lround(hz)); }

}  // namespace

extern "C" {

int32_t MRLSIM_OpenBoardFile(const char *path, MRLSIM_Board **board, char *message, size_t messageSize) {
    if (path == nullptr) return MRLSIM_BAD_ARGUMENT;
    // The lambda holds only the caller's pointer, which is enough because guardedOpen runs it
    // before returning.
    return guardedOpen(board, message, messageSize, [path](morlo::host::BoardFile *file, std::string *error) {
        return morlo::host::readBoardFile(path, file, error);
    });
}

int32_t MRLSIM_OpenBoardText(const char *text, const char *name, MRLSIM_Board **board, char *message,
                             size_t messageSize) {
    if (text == nullptr || name == nullptr) return MRLSIM_BAD_ARGUMENT;
    return guardedOpen(board, message, messageSize, [text, name](morlo::host::BoardFile *file, std::string *error) {
        return morlo::host::parseBoardFile(text, name, file, error);
    });
}

int32_t MRLSIM_CloseBoard(MRLSIM_Board **board) {
    if (board == nullptr || *board == nullptr) return MRLSIM_BAD_ARGUMENT;
    // The caller's pointer is cleared before the delete, so a second close through it gets
    // MRLSIM_BAD_ARGUMENT instead of freeing twice.
    MRLSIM_Board *closing = *board;
    *board = nullptr;
    delete closing;
    return MRLSIM_SUCCESS;
}

int32_t MRLSIM_GetScanAdapter(MRLSIM_Board *board, ScanAdapter **adapter, void **context) {
    // Every pointer is checked before the first write, so a refused call never leaves a table
    // without its context.
    if (board == nullptr || adapter == nullptr || context == nullptr) return MRLSIM_BAD_ARGUMENT;
    *adapter = board->controller.adapter();
    *context = board->controller.context();
    return MRLSIM_SUCCESS;
}

int32_t MRLSIM_GetPropertySource(MRLSIM_Board *board, PropertySource **source, void **context) {
    if (board == nullptr || source == nullptr || context == nullptr) return MRLSIM_BAD_ARGUMENT;
    *source = board->source.table();
    *context = board->source.context();
    return MRLSIM_SUCCESS;
}

int32_t MRLSIM_GetTapState(const MRLSIM_Board *board, uint32_t *state) {
    // The number handed out is the state's own code, so renumbering TapState would change what
    // callers see.
    if (board == nullptr || state == nullptr) return MRLSIM_BAD_ARGUMENT;
    *state = static_cast<uint32_t>(board->controller.tapState());
    return MRLSIM_SUCCESS;
}

int32_t MRLSIM_GetClock(const MRLSIM_Board *board, uint32_t *setting, uint32_t *hz, uint32_t *programCalls) {
    if (board == nullptr || setting == nullptr || hz == nullptr || programCalls == nullptr) return MRLSIM_BAD_ARGUMENT;
    const morlo::sim::ClockModel &clock = board->controller.clock();
    *setting = clock.setting();
    *hz = wholeHz(clock.hz());
    *programCalls = static_cast<uint32_t>(clock.programs().size());
    return MRLSIM_SUCCESS;
}

int32_t MRLSIM_GetRecords(const MRLSIM_Board *board, MRLSIM_Record *records, size_t capacity, size_t *count) {
    // Null records with capacity 0 is allowed, so a caller can ask for the count first and then
    // size its array.
    if (board == nullptr || count == nullptr || (records == nullptr && capacity != 0)) return MRLSIM_BAD_ARGUMENT;
    // The records arrive in a local vector, which may need memory. *count is written only after
    // that succeeds, so MRLSIM_NO_MEMORY leaves it untouched.
    try {
        const std::vector<morlo::sim::PostedRecord> posted = board->controller.postedRecords();
        *count = posted.size();
        // With 5 records and capacity 3, three are copied and *count is 5, which tells the caller
        // that the array was too small.
        const std::size_t copied = std::min(capacity, posted.size());
        for (std::size_t i = 0; i < copied; ++i) records[i] = {posted[i].tag, posted[i].value};
        return MRLSIM_SUCCESS;
    } catch (const std::bad_alloc &) {
        return MRLSIM_NO_MEMORY;
    }
}

const char *MRLSIM_ResultMeaning(int32_t code) {
    switch (code) {
    case MRLSIM_BAD_ARGUMENT: return "a required pointer is null";
    case MRLSIM_BAD_BOARD: return "the board file cannot be read or describes no sound board";
    case MRLSIM_NO_MEMORY: return "the heap refused the board";
    default: break;
    }
    // A null answer here means the code is not one of the board's, so the property source is asked
    // last and its null becomes the final answer.
    if (const char *meaning = morlo::sim::boardResultMeaning(code)) return meaning;
    return morlo::host::boardSourceResultMeaning(code);
}

}  // extern "C"
