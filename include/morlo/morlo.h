/*
 * The scan morlo library: its whole outer surface.
 *
 * The library exports six functions that create and delete three objects:
 * an IdentityRecord, an InterfaceTable of 14 operations and a Handle for one
 * scan controller. The caller supplies two function tables with opaque
 * contexts: a PropertySource for configuration and a ScanAdapter that drives
 * the scan controller. Every function returns a signed 32-bit result code
 * (see result_codes.h): 0 success, negative failure.
 *
 * Every record here crosses the library boundary: little-endian, natural
 * alignment, 8-byte pointers. The static assertions beside each type pin the
 * layout so that a slip fails the build.
 */
#ifndef MORLO_MORLO_H
#define MORLO_MORLO_H

#include <stddef.h>
#include <stdint.h>

#include "morlo/result_codes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- export macro and layout checks --------------------------------- */

#if defined(_WIN32)
#  if defined(MORLO_BUILDING_LIBRARY)
#    define MRL_EXPORT __declspec(dllexport)
#  else
#    define MRL_EXPORT
#  endif
#else
#  if defined(MORLO_BUILDING_LIBRARY)
#    define MRL_EXPORT __attribute__((visibility("default")))
#  else
#    define MRL_EXPORT
#  endif
#endif

/* The formatter would put a space into the stringising #name. */
/* clang-format off */
#if defined(__cplusplus)
#  define MRL_LAYOUT_CHECK(cond, name) static_assert(cond, #name)
#else
#  define MRL_LAYOUT_CHECK(cond, name) typedef char mrl_layout_##name[(cond) ? 1 : -1]
#endif
/* clang-format on */
#define MRL_SLOT(type, member, slot) MRL_LAYOUT_CHECK(offsetof(type, member) == 8 * (slot), type##_##member##_slot)

MRL_LAYOUT_CHECK(sizeof(void *) == 8, pointers_are_8_bytes);

/* ---- version ----------------------------------------------------------
 * The library's version, most significant part first. The build takes its
 * version from these lines, so identity texts 4 to 7 (product version) and
 * 9 to 12 (file version) read the same numbers as decimal text. */

#define MORLO_VERSION_MAJOR 1
#define MORLO_VERSION_MINOR 0
#define MORLO_VERSION_PATCH 0
#define MORLO_VERSION_TWEAK 0

/* ---- sizes and limits ------------------------------------------------ */

#define MRL_INTERFACE_SLOTS 14
#define MRL_IDENTITY_TEXTS 23
#define MRL_HANDLE_INDEX_MIN 1u
#define MRL_HANDLE_INDEX_MAX 23u

/* TAP state codes used by the library. */
#define MRL_TAP_TEST_LOGIC_RESET 1u
#define MRL_TAP_RUN_TEST_IDLE 2u
#define MRL_TAP_PAUSE_DR 5u
#define MRL_TAP_PAUSE_IR 6u

/* Register codes of a scan. */
#define MRL_REGISTER_INSTRUCTION 1u
#define MRL_REGISTER_DATA 2u

/* Entry codes of a scan (ScanRecord.entry; a move has 0). */
#define MRL_ENTRY_FROM_CURRENT 1u  /* from the state the TAP is in */
#define MRL_ENTRY_VIA_UPDATE_DR 2u /* from Pause-DR through Update-DR and a new Capture-DR */

/* Exit paths of a move or scan (ScanRecord.exitPath). */
#define MRL_EXIT_SHORTEST 1u      /* the shortest path to the end state */
#define MRL_EXIT_VIA_UPDATE_DR 2u /* through Update-DR to a freshly captured Pause-DR */

/* Data formats of a buffer scan (DataDescriptor.format). */
#define MRL_DATA_SINGLE_WORD 1u /* one 32-bit word */
#define MRL_DATA_WORD_ARRAY 2u  /* an array of 32-bit words */

/* QueryInfo selectors. */
#define MRL_INFO_EXTRA_PATH_BITS 2u /* the controller's extra bits on the path */
#define MRL_INFO_CONTROLLER_KIND 3u /* the kind of scan controller */

/* Dot7Notify codes. */
#define MRL_NOTIFY_TWO_PART_COMMAND 0x1000u /* the word is part one << 8 | part two */
#define MRL_NOTIFY_PIN_COUNT 0x1002u        /* the word is the target's pin count */

/* The channel on which clock test records are posted. */
#define MRL_RECORD_CHANNEL 2u

/* Slot indexes of the ScanAdapter table (byte offset 8 * index). */
#define MRL_ADAPTER_SLOTS 54
#define MRL_ADAPTER_QUERY_READY 2
#define MRL_ADAPTER_MAKE_READY 3
#define MRL_ADAPTER_GET_END_DELAYS 4
#define MRL_ADAPTER_SET_END_DELAYS 5
#define MRL_ADAPTER_GET_LINK_DELAY 6
#define MRL_ADAPTER_ADJUST_LINK_DELAY 7
#define MRL_ADAPTER_SETTLE 8
#define MRL_ADAPTER_GET_TAP_STATE 11
#define MRL_ADAPTER_MOVE_TO 12
#define MRL_ADAPTER_SCAN_FILL 13
#define MRL_ADAPTER_SCAN_OUT 15
#define MRL_ADAPTER_SCAN_IN_OUT 19
#define MRL_ADAPTER_QUERY_OPTION 30
#define MRL_ADAPTER_SET_OPTION 31
#define MRL_ADAPTER_POST_VALUE 33
#define MRL_ADAPTER_RESET_SCAN 34
#define MRL_ADAPTER_REPORT_FAILURE 35
#define MRL_ADAPTER_SET_CLOCK_RATE 36
#define MRL_ADAPTER_QUERY_INFO 41
#define MRL_ADAPTER_GET_CLOCK_CAPS 46
#define MRL_ADAPTER_PROGRAM_CLOCK 47
#define MRL_ADAPTER_MEASURE_CLOCK 48
#define MRL_ADAPTER_SET_CLOCK_MODE 49
#define MRL_ADAPTER_SYNCHRONIZE 51
#define MRL_ADAPTER_DOT7_NOTIFY 53

/* ---- opaque objects -------------------------------------------------- */

typedef struct Handle Handle;

/* ---- adapter request records ----------------------------------------- */

/* One move or scan: ten 32-bit words. */
typedef struct ScanRecord {
    uint32_t entry;      /* 0 move, else an MRL_ENTRY_ code */
    uint32_t registerId; /* 0 move, else an MRL_REGISTER_ code */
    uint32_t exitPath;   /* an MRL_EXIT_ code */
    uint32_t endState;   /* an MRL_TAP_ state */
    uint32_t word4;      /* constants whose meaning is the adapter's */
    uint32_t word5;
    uint32_t word6;
    uint32_t word7;
    uint32_t bitCount;
    uint32_t word9;
} ScanRecord;
MRL_LAYOUT_CHECK(sizeof(ScanRecord) == 40, ScanRecord_size);
MRL_LAYOUT_CHECK(offsetof(ScanRecord, endState) == 12, ScanRecord_endState);
MRL_LAYOUT_CHECK(offsetof(ScanRecord, bitCount) == 32, ScanRecord_bitCount);

/* The bits of a fill scan: one segment of bitCount copies of fillBit. */
typedef struct FillDescriptor {
    uint64_t segments; /* always 1 */
    uint32_t bitCount;
    uint8_t fillBit; /* 0 or 1 */
    uint8_t reserved[3];
} FillDescriptor;
MRL_LAYOUT_CHECK(sizeof(FillDescriptor) == 16, FillDescriptor_size);
MRL_LAYOUT_CHECK(offsetof(FillDescriptor, bitCount) == 8, FillDescriptor_bitCount);
MRL_LAYOUT_CHECK(offsetof(FillDescriptor, fillBit) == 12, FillDescriptor_fillBit);

/* The bits of a buffer scan: words to shift out, words that receive the capture. */
typedef struct DataDescriptor {
    uint64_t segments;       /* always 1 */
    uint32_t format;         /* MRL_DATA_SINGLE_WORD or MRL_DATA_WORD_ARRAY */
    uint32_t reserved;       /* 0 */
    const uint32_t *outBits; /* bit i is bit (i mod 32) of word i / 32 */
    uint32_t *inBits;        /* null for ScanOut */
} DataDescriptor;
MRL_LAYOUT_CHECK(sizeof(DataDescriptor) == 32, DataDescriptor_size);
MRL_LAYOUT_CHECK(offsetof(DataDescriptor, format) == 8, DataDescriptor_format);
MRL_LAYOUT_CHECK(offsetof(DataDescriptor, outBits) == 16, DataDescriptor_outBits);
MRL_LAYOUT_CHECK(offsetof(DataDescriptor, inBits) == 24, DataDescriptor_inBits);

/* The scan end delays; the library stores a filled record unchanged. */
typedef struct EndDelayRecord {
    uint8_t reserved0[12];
    uint8_t selectOnce; /* byte 12: set to 1 by the library */
    uint8_t reserved13[19];
    uint8_t selectMany; /* byte 32: set to 1 by the library */
    uint8_t reserved33[3];
    uint32_t endOnce; /* offset 36 */
    uint32_t endMany; /* offset 40 */
    uint8_t reserved44[8];
} EndDelayRecord;
MRL_LAYOUT_CHECK(sizeof(EndDelayRecord) == 52, EndDelayRecord_size);
MRL_LAYOUT_CHECK(offsetof(EndDelayRecord, selectOnce) == 12, EndDelayRecord_selectOnce);
MRL_LAYOUT_CHECK(offsetof(EndDelayRecord, selectMany) == 32, EndDelayRecord_selectMany);
MRL_LAYOUT_CHECK(offsetof(EndDelayRecord, endOnce) == 36, EndDelayRecord_endOnce);
MRL_LAYOUT_CHECK(offsetof(EndDelayRecord, endMany) == 40, EndDelayRecord_endMany);

/* The test-clock rate announced to the controller. */
typedef struct RateRecord {
    uint8_t valid; /* always 1 */
    uint8_t reserved[3];
    uint32_t hz;
} RateRecord;
MRL_LAYOUT_CHECK(sizeof(RateRecord) == 8, RateRecord_size);
MRL_LAYOUT_CHECK(offsetof(RateRecord, hz) == 4, RateRecord_hz);

/* ---- the caller's PropertySource --------------------------------------
 * An array of 8-byte function pointers; only the named slots are called,
 * always with the caller's context first, and only while a handle opens. */

typedef uint32_t NodeId;
typedef uint64_t PropertyRef;
typedef void (*MRL_UnusedSlot)(void);

typedef struct PropertySource {
    MRL_UnusedSlot unused0[8];
    /* 8: the root node of the configuration. */
    int32_t (*GetRootNode)(void *context, NodeId *node);
    /* 9: the node holding this library's properties; exists is 0 when there is none. */
    int32_t (*GetOwnNode)(void *context, NodeId *node, uint8_t *exists);
    MRL_UnusedSlot unused10[2];
    /* 12: look a property up by name; found is 1 or 0, the result 0 in both cases. */
    int32_t (*FindProperty)(void *context, NodeId node, const char *name, PropertyRef *property, uint8_t *found);
    MRL_UnusedSlot unused13;
    /* 14: the NUL-terminated text; length excludes the NUL; valid until the block is read. */
    int32_t (*GetText)(void *context, PropertyRef property, uint64_t *length, const char **text);
    MRL_UnusedSlot unused15;
    /* 16, 17: the text converted to a number by the source. */
    int32_t (*GetUnsigned)(void *context, PropertyRef property, uint32_t *value);
    int32_t (*GetSigned)(void *context, PropertyRef property, int32_t *value);
    MRL_UnusedSlot unused18[13];
    /* 31: the device for a number; notFound is 0 when one was found. */
    int32_t (*FindDevice)(void *context, uint32_t number, uint32_t *device, uint8_t *notFound);
    MRL_UnusedSlot unused32[2];
    /* 34: facts about a device; typeName receives its device-type name. */
    int32_t (*GetDeviceInfo)(void *context, uint32_t device, uint64_t *info0, uint64_t *info1,
                             uint32_t *info2 /* preset 9 */, uint32_t *info3, uint64_t *info4, const char **typeName,
                             uint32_t *info6, uint32_t *info7);
    MRL_UnusedSlot unused35[46];
    /* 81, 82: the text converted to a truth value (0 or 1) or a byte. */
    int32_t (*GetBoolean)(void *context, PropertyRef property, uint8_t *value);
    int32_t (*GetByte)(void *context, PropertyRef property, uint8_t *value);
} PropertySource;
MRL_SLOT(PropertySource, GetRootNode, 8);
MRL_SLOT(PropertySource, GetOwnNode, 9);
MRL_SLOT(PropertySource, FindProperty, 12);
MRL_SLOT(PropertySource, GetText, 14);
MRL_SLOT(PropertySource, GetUnsigned, 16);
MRL_SLOT(PropertySource, GetSigned, 17);
MRL_SLOT(PropertySource, FindDevice, 31);
MRL_SLOT(PropertySource, GetDeviceInfo, 34);
MRL_SLOT(PropertySource, GetBoolean, 81);
MRL_SLOT(PropertySource, GetByte, 82);
MRL_LAYOUT_CHECK(sizeof(PropertySource) == 8 * 83, PropertySource_size);

/* ---- the caller's ScanAdapter -----------------------------------------
 * The scan manager's table that drives one probe's scan controller. Every
 * call passes the adapter context first; results are passed on unchanged. */

typedef struct ScanAdapter {
    MRL_UnusedSlot unused0[2];
    /* 2: ready is preset 1; 0 means not ready. */
    int32_t (*QueryReady)(void *context, uint8_t *ready);
    /* 3: called with 1, 1, 0 to make the controller ready. */
    int32_t (*MakeReady)(void *context, uint8_t a, uint8_t b, uint8_t c);
    /* 4, 5: the scan end delays (selector bytes 12 and 32 set). */
    int32_t (*GetEndDelays)(void *context, EndDelayRecord *record);
    int32_t (*SetEndDelays)(void *context, const EndDelayRecord *record);
    /* 6: link-delay range and the delay in force. */
    int32_t (*GetLinkDelay)(void *context, uint32_t *minimum, uint32_t *maximum, uint32_t *current);
    /* 7: delay = current + change. */
    int32_t (*AdjustLinkDelay)(void *context, int32_t change);
    /* 8: called with 8 after each adapter register write. */
    int32_t (*Settle)(void *context, uint32_t units);
    MRL_UnusedSlot unused9[2];
    /* 11: the TAP state code. */
    int32_t (*GetTapState)(void *context, uint32_t *state);
    /* 12: move the TAP; called with a null pointer and 1. */
    int32_t (*MoveTo)(void *context, const ScanRecord *record, const void *unused, uint32_t one);
    /* 13: shift fill bits. */
    int32_t (*ScanFill)(void *context, const ScanRecord *record, const FillDescriptor *fill);
    MRL_UnusedSlot unused14;
    /* 15: shift bits out. */
    int32_t (*ScanOut)(void *context, const ScanRecord *record, const DataDescriptor *data);
    MRL_UnusedSlot unused16[3];
    /* 19: shift bits out and store the captured bits. */
    int32_t (*ScanInOut)(void *context, const ScanRecord *record, const DataDescriptor *data);
    MRL_UnusedSlot unused20[10];
    /* 30, 31, 33: record channel; accepted must become non-zero. */
    int32_t (*QueryOption)(void *context, uint32_t channel, uint8_t *accepted);
    int32_t (*SetOption)(void *context, uint32_t channel, uint8_t *accepted, uint8_t value);
    MRL_UnusedSlot unused32;
    int32_t (*PostValue)(void *context, uint32_t channel, uint8_t *accepted, uint32_t value);
    /* 34: recover the scan path; flags 0,1,0,0,0,0 or 1,0,1,0,0,0. */
    int32_t (*ResetScan)(void *context, uint8_t f0, uint8_t f1, uint8_t f2, uint8_t f3, uint8_t f4, uint8_t f5);
    /* 35: a failure of an IEEE 1149.7 operation; its result is what the operation returns. */
    int32_t (*ReportFailure)(void *context, int32_t code);
    /* 36: announce the test-clock rate. */
    int32_t (*SetClockRate)(void *context, const RateRecord *rate);
    MRL_UnusedSlot unused37[4];
    /* 41: facts about the controller, by an MRL_INFO_ selector. */
    int32_t (*QueryInfo)(void *context, uint32_t selector, uint8_t *flag, uint32_t *value);
    MRL_UnusedSlot unused42[4];
    /* 46: whether the clock can be programmed and measured. */
    int32_t (*GetClockCaps)(void *context, uint8_t *canProgram, uint8_t *canMeasure);
    /* 47: program the clock: byte 1, the clock program, the ClockSetting. */
    int32_t (*ProgramClock)(void *context, uint8_t one, uint32_t program, uint32_t setting);
    /* 48: the measured clock in Hz. */
    int32_t (*MeasureClock)(void *context, uint32_t *hz);
    /* 49: a non-zero clock mode. */
    int32_t (*SetClockMode)(void *context, uint8_t mode);
    MRL_UnusedSlot unused50;
    /* 51: called with 12, 0: all earlier requests are done. */
    int32_t (*Synchronize)(void *context, uint32_t a, uint32_t b);
    MRL_UnusedSlot unused52;
    /* 53: IEEE 1149.7 notification, by an MRL_NOTIFY_ code. */
    int32_t (*Dot7Notify)(void *context, uint32_t a, uint32_t b, uint32_t code, uint32_t d, uint16_t *word);
} ScanAdapter;
MRL_SLOT(ScanAdapter, QueryReady, MRL_ADAPTER_QUERY_READY);
MRL_SLOT(ScanAdapter, MakeReady, MRL_ADAPTER_MAKE_READY);
MRL_SLOT(ScanAdapter, GetEndDelays, MRL_ADAPTER_GET_END_DELAYS);
MRL_SLOT(ScanAdapter, SetEndDelays, MRL_ADAPTER_SET_END_DELAYS);
MRL_SLOT(ScanAdapter, GetLinkDelay, MRL_ADAPTER_GET_LINK_DELAY);
MRL_SLOT(ScanAdapter, AdjustLinkDelay, MRL_ADAPTER_ADJUST_LINK_DELAY);
MRL_SLOT(ScanAdapter, Settle, MRL_ADAPTER_SETTLE);
MRL_SLOT(ScanAdapter, GetTapState, MRL_ADAPTER_GET_TAP_STATE);
MRL_SLOT(ScanAdapter, MoveTo, MRL_ADAPTER_MOVE_TO);
MRL_SLOT(ScanAdapter, ScanFill, MRL_ADAPTER_SCAN_FILL);
MRL_SLOT(ScanAdapter, ScanOut, MRL_ADAPTER_SCAN_OUT);
MRL_SLOT(ScanAdapter, ScanInOut, MRL_ADAPTER_SCAN_IN_OUT);
MRL_SLOT(ScanAdapter, QueryOption, MRL_ADAPTER_QUERY_OPTION);
MRL_SLOT(ScanAdapter, SetOption, MRL_ADAPTER_SET_OPTION);
MRL_SLOT(ScanAdapter, PostValue, MRL_ADAPTER_POST_VALUE);
MRL_SLOT(ScanAdapter, ResetScan, MRL_ADAPTER_RESET_SCAN);
MRL_SLOT(ScanAdapter, ReportFailure, MRL_ADAPTER_REPORT_FAILURE);
MRL_SLOT(ScanAdapter, SetClockRate, MRL_ADAPTER_SET_CLOCK_RATE);
MRL_SLOT(ScanAdapter, QueryInfo, MRL_ADAPTER_QUERY_INFO);
MRL_SLOT(ScanAdapter, GetClockCaps, MRL_ADAPTER_GET_CLOCK_CAPS);
MRL_SLOT(ScanAdapter, ProgramClock, MRL_ADAPTER_PROGRAM_CLOCK);
MRL_SLOT(ScanAdapter, MeasureClock, MRL_ADAPTER_MEASURE_CLOCK);
MRL_SLOT(ScanAdapter, SetClockMode, MRL_ADAPTER_SET_CLOCK_MODE);
MRL_SLOT(ScanAdapter, Synchronize, MRL_ADAPTER_SYNCHRONIZE);
MRL_SLOT(ScanAdapter, Dot7Notify, MRL_ADAPTER_DOT7_NOTIFY);
MRL_LAYOUT_CHECK(sizeof(ScanAdapter) == 8 * MRL_ADAPTER_SLOTS, ScanAdapter_size);

/* ---- the three objects ------------------------------------------------ */

/* The parameter record of MRL_CreateHandle. */
typedef struct HandleParams {
    uint32_t unused;                /* neither read nor checked */
    uint32_t index;                 /* 1 to 23 */
    ScanAdapter *adapter;           /* may be null */
    void *adapterContext;           /* may be null */
    PropertySource *propertySource; /* must not be null */
    void *propertyContext;          /* must not be null */
} HandleParams;
MRL_LAYOUT_CHECK(sizeof(HandleParams) == 40, HandleParams_size);
MRL_LAYOUT_CHECK(offsetof(HandleParams, index) == 4, HandleParams_index);
MRL_LAYOUT_CHECK(offsetof(HandleParams, adapter) == 8, HandleParams_adapter);
MRL_LAYOUT_CHECK(offsetof(HandleParams, adapterContext) == 16, HandleParams_adapterContext);
MRL_LAYOUT_CHECK(offsetof(HandleParams, propertySource) == 24, HandleParams_propertySource);
MRL_LAYOUT_CHECK(offsetof(HandleParams, propertyContext) == 32, HandleParams_propertyContext);

/* One operation of the InterfaceTable: the handle is the only argument read. */
typedef int32_t (*MRL_Operation)(Handle *handle);

/* The library's operations, slot n at byte offset 8n:
 *  0 ProgramClockFrequency  1 ProgramClockBeginning  2 ConnectScanPath
 *  3 AcceptHandle           4 ConnectDts             5 DisconnectDts
 *  6 ConnectTs              7 DisconnectTs           8..13 AcceptHandle */
typedef struct InterfaceTable {
    MRL_Operation slots[MRL_INTERFACE_SLOTS];
} InterfaceTable;
MRL_LAYOUT_CHECK(sizeof(InterfaceTable) == 8 * MRL_INTERFACE_SLOTS, InterfaceTable_size);

#define MRL_SLOT_PROGRAM_CLOCK_FREQUENCY 0
#define MRL_SLOT_PROGRAM_CLOCK_BEGINNING 1
#define MRL_SLOT_CONNECT_SCAN_PATH 2
#define MRL_SLOT_ACCEPT_HANDLE 3
#define MRL_SLOT_CONNECT_DTS 4
#define MRL_SLOT_DISCONNECT_DTS 5
#define MRL_SLOT_CONNECT_TS 6
#define MRL_SLOT_DISCONNECT_TS 7

/* What the library is: a header and 23 texts held in one buffer. */
typedef struct IdentityRecord {
    uint32_t headerFirst;  /* always 2 */
    uint32_t headerSecond; /* always 18 */
    uint64_t bufferSize;   /* sum of the text lengths + 23 */
    char *buffer;
    const char *texts[MRL_IDENTITY_TEXTS];
} IdentityRecord;
MRL_LAYOUT_CHECK(sizeof(IdentityRecord) == 208, IdentityRecord_size);
MRL_LAYOUT_CHECK(offsetof(IdentityRecord, bufferSize) == 8, IdentityRecord_bufferSize);
MRL_LAYOUT_CHECK(offsetof(IdentityRecord, buffer) == 16, IdentityRecord_buffer);
MRL_LAYOUT_CHECK(offsetof(IdentityRecord, texts) == 24, IdentityRecord_texts);

/* ---- the six entries --------------------------------------------------
 * Each takes the address of the caller's pointer variable. A create entry
 * sets the variable to null first and writes the object only on success; a
 * delete entry refuses a null variable with MRL_BAD_ARGUMENT. */

MRL_EXPORT int32_t MRL_CreateProperty(IdentityRecord **record);
MRL_EXPORT int32_t MRL_DeleteProperty(IdentityRecord **record);
MRL_EXPORT int32_t MRL_CreateInterface(InterfaceTable **table);
MRL_EXPORT int32_t MRL_DeleteInterface(InterfaceTable **table);
MRL_EXPORT int32_t MRL_CreateHandle(Handle **handle, const HandleParams *params);
MRL_EXPORT int32_t MRL_DeleteHandle(Handle **handle);

/* Function types of the six entries, for callers that resolve them by name. */
typedef int32_t (*MRL_CreatePropertyFn)(IdentityRecord **record);
typedef int32_t (*MRL_DeletePropertyFn)(IdentityRecord **record);
typedef int32_t (*MRL_CreateInterfaceFn)(InterfaceTable **table);
typedef int32_t (*MRL_DeleteInterfaceFn)(InterfaceTable **table);
typedef int32_t (*MRL_CreateHandleFn)(Handle **handle, const HandleParams *params);
typedef int32_t (*MRL_DeleteHandleFn)(Handle **handle);

#ifdef __cplusplus
}
#endif

#endif
