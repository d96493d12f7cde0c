/*
 * The simulated board for integrators: a board file's configuration and the
 * simulated scan controller it describes, behind a plain C interface.
 *
 * A scan manager under test opens a board (a board file, or board-file text),
 * takes the two tables the library wants from it, runs the library, then reads
 * what the board saw and closes it:
 *
 *     MRLSIM_Board *board = NULL;
 *     char message[256];
 *     if (MRLSIM_OpenBoardFile("boards/default.toml", &board, message, sizeof message) != 0)
 *         puts(message);                      // "boards/default.toml:12: ..."
 *     MRLSIM_GetPropertySource(board, &params.propertySource, &params.propertyContext);
 *     MRLSIM_GetScanAdapter(board, &params.adapter, &params.adapterContext);
 *     ... MRL_CreateHandle(&handle, &params); table->slots[2](handle); ...
 *     MRLSIM_GetRecords(board, records, capacity, &count);
 *     MRL_DeleteHandle(&handle);
 *     MRLSIM_CloseBoard(&board);
 *
 * The board file format is the morlo tool's: a [properties] table (the
 * configuration exactly as the library reads it) and a [target] table (the
 * chain, the controller's clock and the faults to inject).
 *
 * Lifetimes: the board owns both tables and both contexts. They stay valid
 * until MRLSIM_CloseBoard; close a board only after every handle that uses it
 * has been deleted. Texts the property source hands out live as long as the
 * board.
 *
 * Threads: a board is one controller and belongs to one thread at a time.
 * Different boards share nothing and may be used from different threads at
 * the same time.
 *
 * Every function returns a signed 32-bit result: 0 success, or one of the
 * MRLSIM_ codes below. The adapter answers the library with the board's own
 * codes (MRLSIM_ResultMeaning names them) or with the codes a board file's
 * faults give it.
 */
#ifndef MORLO_SIMBOARD_H
#define MORLO_SIMBOARD_H

#include <stddef.h>
#include <stdint.h>

#include "morlo/morlo.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#  if defined(MORLO_BUILDING_SIMBOARD)
#    define MRLSIM_EXPORT __declspec(dllexport)
#  else
#    define MRLSIM_EXPORT
#  endif
#else
#  if defined(MORLO_BUILDING_SIMBOARD)
#    define MRLSIM_EXPORT __attribute__((visibility("default")))
#  else
#    define MRLSIM_EXPORT
#  endif
#endif

/* ---- result codes ----------------------------------------------------- */

enum MRLSIM_Result {
    MRLSIM_SUCCESS = 0,
    MRLSIM_BAD_ARGUMENT = -9200, /* a required pointer is null */
    MRLSIM_BAD_BOARD = -9201,    /* the board file cannot be read or describes no sound board */
    MRLSIM_NO_MEMORY = -9202     /* the heap refused the board */
};

/* The board's own codes, answered through the ScanAdapter table. */
#define MRLSIM_REQUEST_REFUSED (-9100) /* a request the simulated controller cannot carry out */
#define MRLSIM_SYNC_LOST (-9101)       /* Synchronize while synchronisation is lost */
/* The property source's own codes, answered through the PropertySource table. */
#define MRLSIM_NOT_A_NUMBER (-901)  /* a typed read of a text that is not such a number */
#define MRLSIM_NOT_A_TRUTH (-902)   /* a truth read of a text that is neither a truth word nor a number */
#define MRLSIM_BAD_REFERENCE (-903) /* a property reference or node the source never handed out */

/* ---- the board -------------------------------------------------------- */

typedef struct MRLSIM_Board MRLSIM_Board;

/* One clock test record as posted on channel 2: the tag word, then the value word. */
typedef struct MRLSIM_Record {
    uint32_t tag;
    uint32_t value;
} MRLSIM_Record;

/* Opens the board file at path. On failure *board stays null and, when
 * message is not null, message receives a NUL-terminated sentence naming the
 * file, the line and the key ("boards/x.toml:12: unknown target key 'ir_lenght'"),
 * cut to messageSize bytes. */
MRLSIM_EXPORT int32_t MRLSIM_OpenBoardFile(const char *path, MRLSIM_Board **board, char *message, size_t messageSize);

/* The same for board-file text in memory; name stands for the file in messages. */
MRLSIM_EXPORT int32_t MRLSIM_OpenBoardText(const char *text, const char *name, MRLSIM_Board **board, char *message,
                                           size_t messageSize);

/* Closes the board and sets *board to null. A null *board gives MRLSIM_BAD_ARGUMENT. */
MRLSIM_EXPORT int32_t MRLSIM_CloseBoard(MRLSIM_Board **board);

/* The two tables for HandleParams, with their contexts. */
MRLSIM_EXPORT int32_t MRLSIM_GetScanAdapter(MRLSIM_Board *board, ScanAdapter **adapter, void **context);
MRLSIM_EXPORT int32_t MRLSIM_GetPropertySource(MRLSIM_Board *board, PropertySource **source, void **context);

/* ---- what the board saw ---------------------------------------------- */

/* The TAP state code the controller is in (1 Test-Logic-Reset, 2 Run-Test/Idle,
 * 5 Pause-DR, 6 Pause-IR; the other states have the board's codes 3 to 16). */
MRLSIM_EXPORT int32_t MRLSIM_GetTapState(const MRLSIM_Board *board, uint32_t *state);

/* The ClockSetting in force, its frequency in Hz, and how many ProgramClock
 * calls the board has seen. */
MRLSIM_EXPORT int32_t MRLSIM_GetClock(const MRLSIM_Board *board, uint32_t *setting, uint32_t *hz,
                                      uint32_t *programCalls);

/* The clock test records posted so far, oldest first. *count receives the
 * number of records the board holds; the first min(capacity, *count) of them
 * are copied to records (which may be null when capacity is 0). */
MRLSIM_EXPORT int32_t MRLSIM_GetRecords(const MRLSIM_Board *board, MRLSIM_Record *records, size_t capacity,
                                        size_t *count);

/* The meaning of one of the codes above (this library's, the board's, the
 * property source's), or a null pointer for any other code. */
MRLSIM_EXPORT const char *MRLSIM_ResultMeaning(int32_t code);

#ifdef __cplusplus
}
#endif

#endif
