// The caller's table is called only through slots that exist, and its
// results are passed on unchanged.
#include <gtest/gtest.h>

#include <vector>

#include "config/clock_options.h"
#include "config/dot7_options.h"
#include "config/general_options.h"
#include "config/pod_options.h"
#include "morlo/result_codes.h"
#include "support/fake_property_source.h"

namespace morlo {
namespace {

using test::FakePropertySource;

// Runs each block's reader on the same source; the first non-zero result of
// each is collected.
struct BlockResults {
    // One result code per option block, in the order in which the blocks are read.
    std::int32_t general, pod, clock, dot7;
};

// Reads the four blocks one after another from the same source and context. A failure in one does
// not stop the rest, so a test can see which blocks a broken slot affects. The braces guarantee
// evaluation from left to right, which keeps the order of calls on the source fixed. The blocks
// themselves are dropped, so a test that needs stored values calls readOptionBlock directly.
BlockResults parseAll(void *context, const PropertySource *source) {
    GeneralOptions general;
    PodOptions pod;
    ClockOptions clock;
    Dot7Options dot7;
    return {readOptionBlock(readGeneralOptions, context, source, &general),
            readOptionBlock(readPodOptions, context, source, &pod),
            readOptionBlock(readClockOptions, context, source, &clock),
            readOptionBlock(readDot7Options, context, source, &dot7)};
}

TEST(PropertyAccess, NullTableIsRefused) {
    FakePropertySource fake;
    // The context is valid here, so the refusal is due to the missing table alone, and the four
    // readers share it.
    const BlockResults results = parseAll(fake.context(), nullptr);
    EXPECT_EQ(MRL_BAD_ARGUMENT, results.general);
    EXPECT_EQ(MRL_BAD_ARGUMENT, results.pod);
    EXPECT_EQ(MRL_BAD_ARGUMENT, results.clock);
    EXPECT_EQ(MRL_BAD_ARGUMENT, results.dot7);
}

TEST(PropertyAccess, NodeLookupResultsArePassedOn) {
    FakePropertySource fake;
    PropertySource table = *fake.table();
    // The number is an arbitrary failure that the test can recognise. Getting exactly this value
    // back shows that the reader does not translate it into a code of its own.
    table.GetRootNode = [](void *, NodeId *) -> std::int32_t { return -7101; };
    EXPECT_EQ(-7101, parseAll(fake.context(), &table).clock);

    // Taking a new copy restores GetRootNode, so the next failure comes from GetOwnNode alone.
    table = *fake.table();
    table.GetOwnNode = [](void *, NodeId *, std::uint8_t *) -> std::int32_t { return -7102; };
    EXPECT_EQ(-7102, parseAll(fake.context(), &table).dot7);

    // An own node that does not exist is judged before its identifier: the
    // blocks keep their initial values even when it names the root.
    table = *fake.table();
    table.GetOwnNode = [](void *context, NodeId *node, std::uint8_t *exists) -> std::int32_t {
        *exists = 0;
        // Fills the own node with the root's identifier through the fake's real slot. The fake is
        // reached through the context because a lambda used as a function pointer cannot capture
        // it.
        return static_cast<FakePropertySource *>(context)->table()->GetRootNode(context, node);
    };
    const BlockResults absent = parseAll(fake.context(), &table);
    EXPECT_EQ(MRL_SUCCESS, absent.general);
    EXPECT_EQ(MRL_SUCCESS, absent.pod);
    EXPECT_EQ(MRL_SUCCESS, absent.clock);
    EXPECT_EQ(MRL_SUCCESS, absent.dot7);

    // The counterpart to the case above: the node now exists and is the root, and that combination
    // is refused. With the exists byte at 0 the same identifier was harmless.
    fake.ownNodeIsRoot = true;
    const BlockResults root = parseAll(fake.context(), fake.table());
    EXPECT_EQ(MRL_BAD_ARGUMENT, root.general);
    EXPECT_EQ(MRL_BAD_ARGUMENT, root.pod);
    EXPECT_EQ(MRL_BAD_ARGUMENT, root.clock);
    EXPECT_EQ(MRL_BAD_ARGUMENT, root.dot7);
}

// A slot is checked when it is about to be used, so each row pairs a property with the slot that
// its reading needs. The two device slots need the driver name probe_epsilon.dll, since other pod
// drivers may never lead to a device query.
TEST(PropertyAccess, MissingSlotsAreRefusedWhenNeeded) {
    struct Case {
        const char *name;
        const char *text;
        // Takes a slot out of the row's private copy of the table, leaving the fake's own table
        // whole.
        void (*clear)(PropertySource *);
    };
    const Case cases[] = {
        {"KOVIT.NOAMBLE", "1", [](PropertySource *t) { t->GetRootNode = nullptr; }},
        {"KOVIT.NOAMBLE", "1", [](PropertySource *t) { t->GetOwnNode = nullptr; }},
        {"KOVIT.NOAMBLE", "1", [](PropertySource *t) { t->FindProperty = nullptr; }},
        {"KOVIT.NOAMBLE", "1", [](PropertySource *t) { t->GetBoolean = nullptr; }},
        {"KOVIT.SLOWFRQ", "1", [](PropertySource *t) { t->GetUnsigned = nullptr; }},
        {"KOVIT.TDOEDGE", "fall", [](PropertySource *t) { t->GetText = nullptr; }},
        // A refused number would be MRL_BAD_VALUE; a missing slot is not a refusal.
        {"KOVIT.END_DELAY_ONCE", "3", [](PropertySource *t) { t->GetUnsigned = nullptr; }},
        {"KOVIT.LINKDLY", "-3", [](PropertySource *t) { t->GetSigned = nullptr; }},
        {"DOT7.TS_CID", "3", [](PropertySource *t) { t->GetByte = nullptr; }},
        {"DALN.POD_DRVR", "probe_epsilon.dll", [](PropertySource *t) { t->FindDevice = nullptr; }},
        {"DALN.POD_DRVR", "probe_epsilon.dll", [](PropertySource *t) { t->GetDeviceInfo = nullptr; }},
    };
    for (const Case &c : cases) {
        FakePropertySource fake;
        fake.set(c.name, c.text);
        PropertySource table = *fake.table();
        c.clear(&table);
        const BlockResults results = parseAll(fake.context(), &table);
        // Picks the first non-zero code in reading order, because the block that fails varies by
        // row: a missing GetByte shows up in dot7, a missing GetRootNode in each block.
        const std::int32_t worst = results.general != 0 ? results.general
                                   : results.pod != 0   ? results.pod
                                   : results.clock != 0 ? results.clock
                                                        : results.dot7;
        EXPECT_EQ(MRL_BAD_ARGUMENT, worst) << c.name;
    }

    // Slots the configuration does not need may be missing.
    FakePropertySource fake;
    // A text property keeps GetText in use while none of the three slots removed below is called
    // for: no boolean, no byte value and no driver.
    fake.set("KOVIT.TDOEDGE", "fall");
    PropertySource table = *fake.table();
    table.GetBoolean = nullptr;
    table.GetByte = nullptr;
    table.FindDevice = nullptr;
    const BlockResults results = parseAll(fake.context(), &table);
    EXPECT_EQ(MRL_SUCCESS, results.general);
    EXPECT_EQ(MRL_SUCCESS, results.pod);
}

// The node's exists byte and each property's found byte are preset to 0, so
// a source that succeeds without writing them has no node or no property.
TEST(PropertyAccess, ExistsAndFoundArePresetToNo) {
    FakePropertySource source;
    source.set("KOVIT.SLOWFRQ", "300");
    GeneralOptions general;
    ASSERT_EQ(MRL_SUCCESS, readOptionBlock(readGeneralOptions, source.context(), source.table(), &general));
    // The single entry also shows that the own node is requested once per read.
    EXPECT_EQ(source.ownNodeExistsOnEntry, (std::vector<std::uint8_t>{0}));
    // Without this check an empty list would let the following loop pass without testing anything.
    ASSERT_FALSE(source.foundOnEntry.empty());
    for (std::uint8_t found : source.foundOnEntry) EXPECT_EQ(found, 0);
    // The normal source does deliver 300, so the defaults further down are due to the unwritten
    // bytes and not to a property that cannot be read.
    EXPECT_EQ(300u, general.slowFrequency);

    FakePropertySource unwrittenFound;
    unwrittenFound.set("KOVIT.SLOWFRQ", "300");
    unwrittenFound.silentFindProperty = true;
    GeneralOptions absent;
    ASSERT_EQ(MRL_SUCCESS,
              readOptionBlock(readGeneralOptions, unwrittenFound.context(), unwrittenFound.table(), &absent));
    // The node was found, so the block counts as present, while the property counts as absent and
    // keeps its initial value of 20000.
    EXPECT_EQ(1, absent.present);
    EXPECT_EQ(20000u, absent.slowFrequency);
    EXPECT_EQ(0, absent.slowFrequencyGiven);

    FakePropertySource unwrittenNode;
    unwrittenNode.set("KOVIT.SLOWFRQ", "300");
    unwrittenNode.silentOwnNode = true;
    GeneralOptions noNode;
    ASSERT_EQ(MRL_SUCCESS,
              readOptionBlock(readGeneralOptions, unwrittenNode.context(), unwrittenNode.table(), &noNode));
    EXPECT_EQ(0, noNode.present);
    // With no node the reader stops before looking up a property, so present stays 0 as well.
    EXPECT_TRUE(unwrittenNode.lookups.empty());

    // A text whose length is left unwritten is empty: a pod driver must not be.
    FakePropertySource unwrittenLength;
    unwrittenLength.set("DALN.POD_DRVR", "pod.so");
    unwrittenLength.silentTextLength = true;
    PodOptions pod;
    // The text pointer is not at issue here: the length alone makes the driver name empty, which
    // gives the same code as an empty text in the pod tests.
    EXPECT_EQ(MRL_POD_TEXT, readOptionBlock(readPodOptions, unwrittenLength.context(), unwrittenLength.table(), &pod));
}

TEST(PropertyAccess, TextWithoutPointerIsRefused) {
    FakePropertySource fake;
    fake.set("KOVIT.TDOEDGE", "fall");
    PropertySource table = *fake.table();
    // Reports success and a length of 4 with a null pointer. The length must not be 0, or the text
    // could pass for an empty one and the pointer would not be put to the test.
    table.GetText = [](void *, PropertyRef, std::uint64_t *length, const char **text) -> std::int32_t {
        *length = 4;
        *text = nullptr;
        return 0;
    };
    EXPECT_EQ(MRL_BAD_ARGUMENT, parseAll(fake.context(), &table).general);
}

}  // namespace
}  // namespace morlo
