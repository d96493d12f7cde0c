/*
 * A scan manager written from docs/caller-contract.md and docs/integration.md
 * alone: a PropertySource with one property and a ScanAdapter over a chain
 * held in memory (two devices, instruction registers of 4 and 5 bits, no
 * IDCODE, so the data path is two BYPASS bits). It connects and checks the
 * code and the path lengths the library recorded.
 */
#include <stdio.h>
#include <string.h>

#include "morlo/clock_records.h"
#include "morlo/morlo.h"

/* ---- the chain ---------------------------------------------------------- */

#define IR_BITS 9 /* 4 + 5 */
#define DR_BITS 2 /* one BYPASS bit each */

/* Index 0 is next to TDI, the last index next to TDO. */
struct Chain {
    /* One byte holds one bit, so a shift by one place is a memmove by one byte. */
    unsigned char ir[IR_BITS];
    unsigned char dr[DR_BITS];
    /* Besides answering getTapState(), this tells scan() and leave() whether the register still
       holds its earlier bits or has to be captured again. */
    uint32_t state; /* an MRL_TAP_ state */
};

/* The lengths must add up to IR_BITS, since capture() uses them to find each device's last cell in
   ir. */
static const unsigned IrLengths[2] = {4, 5};

/* For lengths 4 and 5 the ones land at index 3 and index 8. Index 8 leaves first, so an
   instruction scan reads 1, four zeros, 1, three zeros. Any id other than the instruction register
   is treated as data. */
static void capture(struct Chain *chain, uint32_t registerId) {
    if (registerId == MRL_REGISTER_INSTRUCTION) {
        /* Each device captures 01 in its two low bits; the low bit is next to TDO. */
        unsigned start = 0, i;
        memset(chain->ir, 0, sizeof chain->ir);
        for (i = 0; i < 2; ++i) {
            chain->ir[start + IrLengths[i] - 1] = 1;
            start += IrLengths[i];
        }
    } else {
        memset(chain->dr, 0, sizeof chain->dr); /* BYPASS captures 0 */
    }
}

static uint32_t pauseOf(uint32_t registerId) {
    return registerId == MRL_REGISTER_INSTRUCTION ? MRL_TAP_PAUSE_IR : MRL_TAP_PAUSE_DR;
}

/* From a Pause (or the Exit1 after a shift) of `from` (0: a state outside a
 * register) to `endState` along the path the record names. Updates have no
 * effect on this chain (its data path is BYPASS whatever the instruction);
 * captures do. */
static void leave(struct Chain *chain, uint32_t from, uint32_t exitPath, uint32_t endState) {
    /* This path passes through a capture even when it starts in the data register's own Pause, and
       it ends in Pause-DR whatever endState says. */
    if (exitPath == MRL_EXIT_VIA_UPDATE_DR) {
        capture(chain, MRL_REGISTER_DATA);
        chain->state = MRL_TAP_PAUSE_DR;
        return;
    }
    if (endState == MRL_TAP_PAUSE_IR || endState == MRL_TAP_PAUSE_DR) {
        const uint32_t target = endState == MRL_TAP_PAUSE_IR ? MRL_REGISTER_INSTRUCTION : MRL_REGISTER_DATA;
        /* Reaching the Pause of the other register means passing its Capture state, while staying
           with the same register keeps the bits just shifted. Going from Pause-IR to Pause-DR
           clears dr; ending a data scan in Pause-DR does not. */
        if (from != target) capture(chain, target);
    }
    chain->state = endState;
}

/* The 0 must differ from both register ids, so that leave() captures when a move starts outside
   the two Pause states. */
static uint32_t registerAt(uint32_t state) {
    if (state == MRL_TAP_PAUSE_IR) return MRL_REGISTER_INSTRUCTION;
    if (state == MRL_TAP_PAUSE_DR) return MRL_REGISTER_DATA;
    return 0;
}

/* The count comes in separately because a fill carries its own. inBits may be null; otherwise it
   needs room for bits rounded up to whole 32-bit words. With zero bits nothing shifts, but the
   capture and the final move still happen. */
static int32_t scan(struct Chain *chain, const ScanRecord *record, uint32_t bits, const uint32_t *outBits,
                    int everyWord, uint32_t *inBits) {
    unsigned char *path = record->registerId == MRL_REGISTER_INSTRUCTION ? chain->ir : chain->dr;
    const unsigned length = record->registerId == MRL_REGISTER_INSTRUCTION ? IR_BITS : DR_BITS;
    uint32_t i;
    /* A scan that starts in its own register's Pause goes on with the bits already there.
       Capturing in that case too would wipe what an earlier scan shifted in, and a path sent in
       several pieces would not come back. */
    if (record->entry == MRL_ENTRY_VIA_UPDATE_DR || chain->state != pauseOf(record->registerId))
        capture(chain, record->registerId);
    for (i = 0; i < bits; ++i) {
        /* With everyWord set, bit 40 is bit 8 of outBits[1]. Without it the first word repeats
           every 32 bits, and no second word is read. */
        const uint32_t word = everyWord ? outBits[i / 32] : outBits[0];
        const unsigned char tdi = (unsigned char)((word >> (i % 32)) & 1u);
        /* Taken before the memmove, which overwrites the last cell. */
        const unsigned char tdo = path[length - 1];
        memmove(path + 1, path, length - 1);
        path[0] = tdi;
        if (inBits != NULL) {
            /* Zeros are written as well as ones, so the caller's buffer need not be cleared first.
               Bits past the count in the last word keep their old value. */
            if (tdo)
                inBits[i / 32] |= 1u << (i % 32);
            else
                inBits[i / 32] &= ~(1u << (i % 32));
        }
    }
    leave(chain, record->registerId, record->exitPath, record->endState);
    return 0;
}

/* ---- the adapter --------------------------------------------------------- */

struct Adapter {
    struct Chain chain;
    /* Tags and values alternate, so 512 words hold 256 records. */
    uint32_t words[512];
    unsigned wordCount;
    uint32_t setting;
    EndDelayRecord delays;
};

static int32_t queryReady(void *context, uint8_t *ready) {
    (void)context;
    *ready = 1;
    return 0;
}
static int32_t makeReady(void *context, uint8_t a, uint8_t b, uint8_t c) {
    (void)context, (void)a, (void)b, (void)c;
    return 0;
}
/* The select fields are not looked at: both delays are returned, as setEndDelays() last stored
   them, or zero before that. */
static int32_t getEndDelays(void *context, EndDelayRecord *record) {
    const struct Adapter *adapter = context;
    record->endOnce = adapter->delays.endOnce;
    record->endMany = adapter->delays.endMany;
    return 0;
}
static int32_t setEndDelays(void *context, const EndDelayRecord *record) {
    struct Adapter *adapter = context;
    adapter->delays = *record;
    return 0;
}
static int32_t getTapState(void *context, uint32_t *state) {
    *state = ((struct Adapter *)context)->chain.state;
    return 0;
}
/* Shifts nothing. The starting register comes from the current state, because a move, unlike a
   scan, does not begin in the register its record names. */
static int32_t moveTo(void *context, const ScanRecord *record, const void *unused, uint32_t one) {
    struct Chain *chain = &((struct Adapter *)context)->chain;
    (void)unused, (void)one;
    leave(chain, registerAt(chain->state), record->exitPath, record->endState);
    return 0;
}
static int32_t scanFill(void *context, const ScanRecord *record, const FillDescriptor *fill) {
    /* One word is enough for a fill of any length, since scan() is called with everyWord 0 and
       repeats it. */
    const uint32_t ones = fill->fillBit ? 0xFFFFFFFFu : 0u;
    return scan(&((struct Adapter *)context)->chain, record, fill->bitCount, &ones, 0, NULL);
}
static int32_t scanOut(void *context, const ScanRecord *record, const DataDescriptor *data) {
    return scan(&((struct Adapter *)context)->chain, record, record->bitCount, data->outBits,
                data->format == MRL_DATA_WORD_ARRAY, NULL);
}
static int32_t scanInOut(void *context, const ScanRecord *record, const DataDescriptor *data) {
    return scan(&((struct Adapter *)context)->chain, record, record->bitCount, data->outBits,
                data->format == MRL_DATA_WORD_ARRAY, data->inBits);
}
/* Serves as QueryOption itself and gives the answer for setOption() and postValue(), so the three
   agree on the one channel they accept. */
static int32_t accept(void *context, uint32_t channel, uint8_t *accepted) {
    (void)context;
    *accepted = channel == MRL_RECORD_CHANNEL;
    return 0;
}
static int32_t setOption(void *context, uint32_t channel, uint8_t *accepted, uint8_t value) {
    (void)value;
    return accept(context, channel, accepted);
}
static int32_t postValue(void *context, uint32_t channel, uint8_t *accepted, uint32_t value) {
    struct Adapter *adapter = context;
    /* Once the array is full, further values are dropped, yet the caller gets the same answer as
       before. */
    if (adapter->wordCount < sizeof adapter->words / sizeof adapter->words[0])
        adapter->words[adapter->wordCount++] = value;
    return accept(context, channel, accepted);
}
static int32_t resetScan(void *context, uint8_t f0, uint8_t f1, uint8_t f2, uint8_t f3, uint8_t f4, uint8_t f5) {
    (void)context, (void)f0, (void)f1, (void)f2, (void)f3, (void)f4, (void)f5;
    return 0;
}
static int32_t setClockRate(void *context, const RateRecord *rate) {
    (void)context, (void)rate;
    return 0;
}
static int32_t queryInfo(void *context, uint32_t selector, uint8_t *flag, uint32_t *value) {
    (void)context;
    *flag = 1;
    *value = selector == MRL_INFO_CONTROLLER_KIND ? 2u : 0u; /* kind 2; no extra path bits */
    return 0;
}
static int32_t getClockCaps(void *context, uint8_t *canProgram, uint8_t *canMeasure) {
    (void)context;
    *canProgram = 1;
    *canMeasure = 0;
    return 0;
}
/* The chain has no notion of time, so the setting is only kept for the line main() prints. */
static int32_t programClock(void *context, uint8_t one, uint32_t program, uint32_t setting) {
    (void)one, (void)program;
    ((struct Adapter *)context)->setting = setting;
    return 0;
}
static int32_t synchronize(void *context, uint32_t a, uint32_t b) {
    (void)context, (void)a, (void)b;
    return 0;
}

/* ---- the property source -------------------------------------------------- */

#define ROOT_NODE 1u
#define OWN_NODE 2u
/* getText() hands out this address and not a copy, so the text needs static lifetime. */
static const char DriverName[] = "minimal.out";

static int32_t getRootNode(void *context, NodeId *node) {
    (void)context;
    *node = ROOT_NODE;
    return 0;
}
static int32_t getOwnNode(void *context, NodeId *node, uint8_t *exists) {
    (void)context;
    *node = OWN_NODE;
    *exists = 1;
    return 0;
}
/* The property reference is 1 even when nothing is found, so found must be checked first. With a
   single property, getText() can ignore the reference. */
static int32_t findProperty(void *context, NodeId node, const char *name, PropertyRef *property, uint8_t *found) {
    (void)context;
    *found = node == OWN_NODE && strcmp(name, "KOVIT.ECOM_DRVR") == 0;
    *property = 1;
    return 0;
}
static int32_t getText(void *context, PropertyRef property, uint64_t *length, const char **text) {
    (void)context, (void)property;
    *text = DriverName;
    *length = sizeof DriverName - 1;
    return 0;
}

/* Returns 0 when the connect succeeds with the expected lengths, 1 when opening, connecting or a
   length fails, and 2 when there is no interface table. */
int main(void) {
    /* Static storage starts at zero, which gives an empty word list and zero delays. */
    static struct Adapter adapter;
    ScanAdapter table;
    PropertySource source;
    HandleParams params;
    InterfaceTable *operations = NULL;
    Handle *handle = NULL;
    int32_t code;
    uint32_t irLength = 0, drLength = 0;
    unsigned i;
    int dummy = 0;

    /* Slots not assigned below, such as MeasureClock and Settle, stay null. getClockCaps() fits
       this by reporting that the clock cannot be measured. */
    memset(&table, 0, sizeof table);
    table.QueryReady = queryReady;
    table.MakeReady = makeReady;
    table.GetEndDelays = getEndDelays;
    table.SetEndDelays = setEndDelays;
    table.GetTapState = getTapState;
    table.MoveTo = moveTo;
    table.ScanFill = scanFill;
    table.ScanOut = scanOut;
    table.ScanInOut = scanInOut;
    table.QueryOption = accept;
    table.SetOption = setOption;
    table.PostValue = postValue;
    table.ResetScan = resetScan;
    table.SetClockRate = setClockRate;
    table.QueryInfo = queryInfo;
    table.GetClockCaps = getClockCaps;
    table.ProgramClock = programClock;
    table.Synchronize = synchronize;

    memset(&source, 0, sizeof source);
    source.GetRootNode = getRootNode;
    source.GetOwnNode = getOwnNode;
    source.FindProperty = findProperty;
    source.GetText = getText;

    /* These two do not start at zero, so they are set by hand before the handle can call into the
       adapter. */
    adapter.chain.state = MRL_TAP_TEST_LOGIC_RESET;
    adapter.setting = MRL_NO_CLOCK_SETTING;
    memset(&params, 0, sizeof params);
    params.index = 1;
    params.adapter = &table;
    params.adapterContext = &adapter;
    params.propertySource = &source;
    params.propertyContext = &dummy;

    if (MRL_CreateInterface(&operations) != 0) return 2;
    code = MRL_CreateHandle(&handle, &params);
    if (code != 0) {
        printf("open: code %d\n", (int)code);
        return 1;
    }
    /* The code is kept and judged at the end, so that handle and table are deleted after a failed
       connect too. */
    code = operations->slots[MRL_SLOT_CONNECT_SCAN_PATH](handle);
    MRL_DeleteHandle(&handle);
    MRL_DeleteInterface(&operations);

    /* Written as i + 1 < wordCount because wordCount - 1 would wrap round at zero words. A lone
       last word is skipped, and if a length was posted more than once the last one counts. */
    for (i = 0; i + 1 < adapter.wordCount; i += 2) {
        if (adapter.words[i] == MRL_VALUE_TAG(MRL_VALUE_IR_LENGTH)) irLength = adapter.words[i + 1];
        if (adapter.words[i] == MRL_VALUE_TAG(MRL_VALUE_DR_LENGTH)) drLength = adapter.words[i + 1];
    }
    printf("connect: code %d; instruction path %u bits, data path %u bits; clock left at %.6g MHz\n", (int)code,
           (unsigned)irLength, (unsigned)drLength, mrl_clock_setting_mhz(adapter.setting));
    return code == 0 && irLength == IR_BITS && drLength == DR_BITS ? 0 : 1;
}
