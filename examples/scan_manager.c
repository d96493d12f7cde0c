/*
 * An example scan manager in C. It loads the scan morlo library by path, takes
 * its configuration and its board from the simulated-board library, connects
 * the scan path (interface slot 2), and prints the result, what the board saw
 * and the decoded clock test records.
 *
 *     scan_manager LIBRARY BOARD_FILE
 *
 * Exit status: 0 connected, 1 a failure of the library or of the board,
 * 2 bad usage or a board file that cannot be read.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "clock_records.h"
#include "load_library.h"
#include "morlo/morlo.h"
#include "morlo/simboard.h"
#include "version_check.h"

/* The meaning of any code a run can end with: the library's, then the board's. */
static const char *meaning(int32_t code) {
    const char *text = MRL_ResultMeaning(code);
    if (text == NULL) text = MRLSIM_ResultMeaning(code);
    return text != NULL ? text : "a code of neither the library nor the board";
}

static void print_result(const char *step, int32_t code) {
    printf("%s: code %ld (%s)\n", step, (long)code, meaning(code));
}

/* Prints the library's identity and checks its version against the header's. */
static int check_identity(const mrl_library *library) {
    IdentityRecord *identity = NULL;
    int agree;
    const int32_t code = library->CreateProperty(&identity);
    if (code != 0) {
        print_result("identity", code);
        return 0;
    }
    printf("library: %s %s.%s.%s.%s\n", identity->texts[3], identity->texts[4], identity->texts[5], identity->texts[6],
           identity->texts[7]);
    agree = mrl_versions_agree(identity);
    library->DeleteProperty(&identity);
    return agree;
}

static void print_board(const MRLSIM_Board *board) {
    uint32_t state = 0, setting = 0, hz = 0, programs = 0;
    char text[48];
    MRLSIM_GetTapState(board, &state);
    MRLSIM_GetClock(board, &setting, &hz, &programs);
    mrl_describe_setting(setting, text, sizeof text);
    printf("board: TAP state %lu, clock in force %s = %lu Hz, %lu ProgramClock calls\n", (unsigned long)state, text,
           (unsigned long)hz, (unsigned long)programs);
}

static int print_records(const MRLSIM_Board *board) {
    size_t count = 0, i;
    MRLSIM_Record *records;
    char text[160];
    MRLSIM_GetRecords(board, NULL, 0, &count);
    records = (MRLSIM_Record *)malloc((count > 0 ? count : 1) * sizeof *records);
    if (records == NULL) return 0;
    MRLSIM_GetRecords(board, records, count, &count);
    printf("clock test records: %lu\n", (unsigned long)count);
    for (i = 0; i < count; ++i) {
        mrl_decode_record(records[i].tag, records[i].value, text, sizeof text);
        printf("  %2lu  0x%08lX 0x%08lX  %s\n", (unsigned long)(i + 1), (unsigned long)records[i].tag,
               (unsigned long)records[i].value, text);
    }
    free(records);
    return 1;
}

/* Opens a handle on the board, connects, and closes again; returns the first failure. */
static int32_t connect_board(const mrl_library *library, MRLSIM_Board *board) {
    InterfaceTable *table = NULL;
    Handle *handle = NULL;
    HandleParams params;
    int32_t result, closed;
    memset(&params, 0, sizeof params);
    params.index = 1;
    MRLSIM_GetScanAdapter(board, &params.adapter, &params.adapterContext);
    MRLSIM_GetPropertySource(board, &params.propertySource, &params.propertyContext);

    result = library->CreateInterface(&table);
    if (result != 0) {
        print_result("interface table", result);
        return result;
    }
    result = library->CreateHandle(&handle, &params);
    print_result("open", result);
    if (result == 0) {
        result = table->slots[MRL_SLOT_CONNECT_SCAN_PATH](handle);
        print_result("connect", result);
        closed = library->DeleteHandle(&handle);
        if (closed != 0) print_result("close", closed);
        if (result == 0) result = closed;
    }
    /* A failed open has already closed and released the handle it made and left
     * `handle` null: there is nothing to delete. */
    library->DeleteInterface(&table);
    return result;
}

int main(int argc, char **argv) {
    mrl_library library;
    MRLSIM_Board *board = NULL;
    char message[512];
    int32_t result;

    if (argc != 3) {
        fprintf(stderr, "usage: %s LIBRARY BOARD_FILE\n", argv[0]);
        return 2;
    }
    if (mrl_load_library(argv[1], &library, message, sizeof message) != 0) {
        fprintf(stderr, "%s\n", message);
        return 2;
    }
    if (MRLSIM_OpenBoardFile(argv[2], &board, message, sizeof message) != 0) {
        fprintf(stderr, "%s\n", message);
        mrl_unload_library(&library);
        return 2;
    }
    if (!check_identity(&library)) {
        MRLSIM_CloseBoard(&board);
        mrl_unload_library(&library);
        return 1;
    }

    result = connect_board(&library, board);
    print_board(board);
    if (!print_records(board)) result = MRLSIM_NO_MEMORY;

    MRLSIM_CloseBoard(&board);
    mrl_unload_library(&library);
    return result == 0 ? 0 : 1;
}
