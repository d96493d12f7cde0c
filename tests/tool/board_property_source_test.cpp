// The board file's PropertySource, called through its table the way the
// library calls it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "host/board_property_source.h"

namespace morlo::host {
namespace {

// The tests build a BoardPropertySource from a small property map and call it through the function
// table it hands out, passing its context back with the call. A test calls make() first, because
// table() and context() dereference source_, which is null until then. The usual path runs from
// ownNode() to find() to a PropertyRef, which the typed reads then convert. The calls return a
// status and write their answer through pointers, so the tests check the two separately. Two
// derived fixtures run tables of texts through the same path, one for numbers and one for truth
// values.
class BoardSource : public testing::Test {
protected:
    // One source over one property "KOVIT.SLOWFRQ" with the given text.
    void make(const std::string &text, bool ownNode = true, const std::string &deviceType = "") {
        // An entry is the property's text and then its origin; the origin comes back in the
        // message about a failed conversion. The second property gives a test another text to
        // fetch while it still holds the first.
        PropertyMap properties;
        properties["KOVIT.SLOWFRQ"] = {text, "boards/x.toml:4"};
        properties["DOT7.TS_CID"] = {"7", "--set"};
        // A second make() in one test destroys the earlier source, so node, property and text
        // values obtained before it must be fetched again.
        source_.reset(new BoardPropertySource(properties, ownNode, deviceType));
    }
    PropertySource &table() { return *source_->table(); }
    void *context() { return source_->context(); }

    NodeId ownNode() {
        NodeId node = 0;
        uint8_t exists = 9;
        EXPECT_EQ(table().GetOwnNode(context(), &node, &exists), 0);
        return node;
    }
    // A missing name is not an error: the status stays 0 and the answer is in found, so callers
    // have to look at found before they use the reference.
    PropertyRef find(const char *name, uint8_t *found) {
        PropertyRef property = 0;
        EXPECT_EQ(table().FindProperty(context(), ownNode(), name, &property, found), 0);
        return property;
    }
    PropertyRef slowFrequency() {
        uint8_t found = 0;
        const PropertyRef property = find("KOVIT.SLOWFRQ", &found);
        // This is EXPECT rather than ASSERT because a fatal assertion needs a function that
        // returns void.
        EXPECT_EQ(found, 1);
        return property;
    }

    std::unique_ptr<BoardPropertySource> source_;
};

TEST_F(BoardSource, OwnNodeDiffersFromTheRootAndExistsWithAPropertiesTable) {
    make("1");
    NodeId root = 0, own = 0;
    uint8_t exists = 0;
    ASSERT_EQ(table().GetRootNode(context(), &root), 0);
    ASSERT_EQ(table().GetOwnNode(context(), &own, &exists), 0);
    EXPECT_NE(root, own);
    EXPECT_EQ(exists, 1);

    // With ownNode false the call still succeeds; the missing node shows in exists alone.
    make("1", false);
    ASSERT_EQ(table().GetOwnNode(context(), &own, &exists), 0);
    EXPECT_EQ(exists, 0);
}

TEST_F(BoardSource, FindsPropertiesByExactNameUnderTheOwnNodeOnly) {
    make("250");
    // Starting from 9, which is neither answer, shows that the call really writes found.
    uint8_t found = 9;
    find("KOVIT.SLOWFRQ", &found);
    EXPECT_EQ(found, 1);
    find("kovit.slowfrq", &found);
    EXPECT_EQ(found, 0);
    find("KOVIT.FASTCLK", &found);
    EXPECT_EQ(found, 0);

    NodeId root = 0;
    PropertyRef property = 0;
    table().GetRootNode(context(), &root);
    // The name was found under the own node above, so a 0 here comes from the node and not from
    // the name.
    ASSERT_EQ(table().FindProperty(context(), root, "KOVIT.SLOWFRQ", &property, &found), 0);
    EXPECT_EQ(found, 0);
}

TEST_F(BoardSource, TextsComeWithTheirLengthAndStayPut) {
    make("  250 Hz");
    uint8_t found = 0;
    const PropertyRef slow = slowFrequency();
    const PropertyRef cid = find("DOT7.TS_CID", &found);
    uint64_t length = 0;
    const char *text = nullptr;
    ASSERT_EQ(table().GetText(context(), slow, &length, &text), 0);
    // Two blanks, three digits, a blank and two letters make 8: the text is kept untrimmed and the
    // terminator is not counted.
    EXPECT_EQ(length, 8u);
    EXPECT_STREQ(text, "  250 Hz");
    // A second pointer keeps the first one untouched, so that the first text can be read again
    // after this call.
    const char *again = nullptr;
    ASSERT_EQ(table().GetText(context(), cid, &length, &again), 0);
    EXPECT_STREQ(again, "7");
    EXPECT_STREQ(text, "  250 Hz");  // the first text is still valid

    // An unknown reference gives an error code of its own, unlike an unknown name, which is a
    // success with found 0.
    EXPECT_EQ(table().GetText(context(), 99, &length, &text), BoardSourceBadReference);
}

// A text and what each typed read makes of it; failures give the source's code.
struct TypedRead {
    const char *text;
    // A result is 0 or the source's code. The value beside it is compared only when the result is
    // 0, so the zeros in failing rows are mere fillers.
    int32_t unsignedResult;
    uint32_t unsignedValue;
    int32_t signedResult;
    int32_t signedValue;
    int32_t byteResult;
    uint8_t byteValue;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TypedRead.
void PrintTo(const TypedRead &read, std::ostream *out) { *out << "'" << read.text << "'"; }

// BoardSource already brings in testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class BoardSourceTypedRead : public BoardSource, public testing::WithParamInterface<TypedRead> {};

TEST_P(BoardSourceTypedRead, ConvertsInCsAutomaticBase) {
    const TypedRead &read = GetParam();
    make(read.text);
    const PropertyRef property = slowFrequency();
    uint32_t u = 0;
    int32_t s = 0;
    uint8_t b = 0;
    // The three reads take the same property, so one row shows where their ranges part: 256 is
    // good as unsigned and signed but does not fit a byte.
    EXPECT_EQ(table().GetUnsigned(context(), property, &u), read.unsignedResult);
    if (read.unsignedResult == 0) {
        EXPECT_EQ(u, read.unsignedValue);
    }
    EXPECT_EQ(table().GetSigned(context(), property, &s), read.signedResult);
    if (read.signedResult == 0) {
        EXPECT_EQ(s, read.signedValue);
    }
    EXPECT_EQ(table().GetByte(context(), property, &b), read.byteResult);
    if (read.byteResult == 0) {
        EXPECT_EQ(b, read.byteValue);
    }
}

// This is an integer status code under a short name for the table below, not a floating-point
// value.
constexpr int32_t NaN = BoardSourceNotANumber;
// The prefix picks the base: "0x10" is 16 and "010" is 8, so "09" fails on a digit that octal
// lacks and "0x" fails for want of digits. Blanks around a number are accepted, letters after it
// are not. 4294967295 fits unsigned but not signed, and -2147483648 the other way round.
INSTANTIATE_TEST_SUITE_P(
    Table, BoardSourceTypedRead,
    testing::Values(TypedRead{"250", 0, 250, 0, 250, 0, 250}, TypedRead{"0x10", 0, 16, 0, 16, 0, 16},
                    TypedRead{"010", 0, 8, 0, 8, 0, 8}, TypedRead{" 12 ", 0, 12, 0, 12, 0, 12},
                    TypedRead{"+7", 0, 7, 0, 7, 0, 7}, TypedRead{"-3", NaN, 0, 0, -3, NaN, 0},
                    TypedRead{"256", 0, 256, 0, 256, NaN, 0}, TypedRead{"4294967295", 0, 4294967295u, NaN, 0, NaN, 0},
                    TypedRead{"4294967296", NaN, 0, NaN, 0, NaN, 0},
                    TypedRead{"-2147483648", NaN, 0, 0, INT32_MIN, NaN, 0}, TypedRead{"12abc", NaN, 0, NaN, 0, NaN, 0},
                    TypedRead{"09", NaN, 0, NaN, 0, NaN, 0}, TypedRead{"0x", NaN, 0, NaN, 0, NaN, 0},
                    TypedRead{"", NaN, 0, NaN, 0, NaN, 0}));

struct TruthRead {
    const char *text;
    int32_t result;
    uint8_t value;
};

void PrintTo(const TruthRead &read, std::ostream *out) { *out << "'" << read.text << "'"; }

class BoardSourceTruth : public BoardSource, public testing::WithParamInterface<TruthRead> {};

TEST_P(BoardSourceTruth, ReadsTruthWordsThenNumbers) {
    make(GetParam().text);
    uint8_t value = 9;
    EXPECT_EQ(table().GetBoolean(context(), slowFrequency(), &value), GetParam().result);
    if (GetParam().result == 0) {
        EXPECT_EQ(value, GetParam().value);
    }
}

// Words match in either case but must match whole: "on" is true, "onward" is refused. A number is
// true unless it is zero, and text may follow it here: "5 volts" gives 1, while the numeric reads
// refuse "12abc".
INSTANTIATE_TEST_SUITE_P(Table, BoardSourceTruth,
                         testing::Values(TruthRead{"yes", 0, 1}, TruthRead{"True", 0, 1}, TruthRead{"HIGH", 0, 1},
                                         TruthRead{"negate", 0, 0}, TruthRead{"false", 0, 0}, TruthRead{"0x10", 0, 1},
                                         TruthRead{"00", 0, 0}, TruthRead{"5 volts", 0, 1},
                                         TruthRead{"on", 0, 1}, TruthRead{"Off", 0, 0},
                                         TruthRead{"onward", BoardSourceNotATruth, 0},
                                         TruthRead{"", BoardSourceNotATruth, 0}));

TEST_F(BoardSource, FailedReadsAreRememberedWithTheirOrigin) {
    make("fast");
    uint32_t value = 0;
    // The status is ignored on purpose: the test is about the record that the failed read leaves
    // in the source.
    table().GetUnsigned(context(), slowFrequency(), &value);
    ASSERT_EQ(source_->conversionFailures().size(), 1u);
    // The message joins the name, the origin given in make(), the text as written and the type
    // that was asked for.
    EXPECT_EQ(source_->conversionFailures()[0],
              "KOVIT.SLOWFRQ (boards/x.toml:4): 'fast' is not an unsigned 32-bit number");
}

TEST_F(BoardSource, DeviceOneIsFoundOnlyWhenTheBoardNamesItsType) {
    make("1");
    uint32_t device = 0;
    uint8_t notFound = 0;
    // The flag has the opposite sense to the found of FindProperty: 1 means that there is no such
    // device, and the status is 0 in both cases.
    ASSERT_EQ(table().FindDevice(context(), 1, &device, &notFound), 0);
    EXPECT_EQ(notFound, 1);

    make("1", true, "access_port_ext");
    // Set to 1 so that the 0 expected below must have been written by the call.
    notFound = 1;
    ASSERT_EQ(table().FindDevice(context(), 1, &device, &notFound), 0);
    EXPECT_EQ(notFound, 0);
    // These variables only give the call places to write to; the type name is the one output
    // checked.
    uint64_t info0 = 0, info1 = 0, info4 = 0;
    uint32_t info2 = 9, info3 = 0, info6 = 0, info7 = 0;
    const char *typeName = nullptr;
    ASSERT_EQ(
        table().GetDeviceInfo(context(), device, &info0, &info1, &info2, &info3, &info4, &typeName, &info6, &info7), 0);
    EXPECT_STREQ(typeName, "access_port_ext");
}

}  // namespace
}  // namespace morlo::host
