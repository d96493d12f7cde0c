// The IdentityRecord: its header, its one buffer of 23 texts and their forms.
#include "frame_fixture.h"

#include <cstring>
#include <regex>
#include <string>

#include "frame/identity_record.h"

namespace morlo::test {
namespace {

// Gives each test a freshly created record, and lets a test delete it early as long as the
// variable ends up null.
class IdentityRecordTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        ASSERT_EQ(createIdentityRecord(&record), MRL_SUCCESS);
        ASSERT_NE(record, nullptr);
    }
    void TearDown() override {
        // Deleting through a null variable answers MRL_BAD_ARGUMENT, so a test that has already
        // deleted the record must be passed over here.
        if (record != nullptr) {
            EXPECT_EQ(deleteIdentityRecord(&record), MRL_SUCCESS);
        }
        FrameTest::TearDown();
    }
    // The std::string copy makes comparisons go by content, not by pointer.
    std::string text(unsigned n) const { return record->texts[n]; }

    IdentityRecord *record = nullptr;
};

TEST_F(IdentityRecordTest, HeaderAndBufferHoldTheTextsEndToEnd) {
    EXPECT_EQ(record->headerFirst, 2u);
    EXPECT_EQ(record->headerSecond, 18u);
    std::uint64_t sum = 0;
    for (const char *t : record->texts) sum += std::strlen(t);
    // Each text costs its length plus one terminator: "MRL" takes 4 bytes.
    EXPECT_EQ(record->bufferSize, sum + MRL_IDENTITY_TEXTS);

    EXPECT_EQ(record->texts[0], record->buffer);
    for (unsigned n = 0; n + 1 < MRL_IDENTITY_TEXTS; ++n) {
        // Each text starts one byte past the terminator before it, so "MRL" at offset 0 would put
        // its successor at offset 4.
        EXPECT_EQ(record->texts[n + 1], record->texts[n] + std::strlen(record->texts[n]) + 1) << n;
    }
    const char *last = record->texts[MRL_IDENTITY_TEXTS - 1];
    // The last terminator is also the last byte of the buffer, which rules out slack at the end.
    EXPECT_EQ(last + std::strlen(last) + 1, record->buffer + record->bufferSize);
}

TEST_F(IdentityRecordTest, TheLibrarysOwnTextsAreExact) {
    const char *const expected[] = {
        "the scan morlo library",
        "the KOVIT library for the scan morlo",
        "MRL",
        "scan morlo",
        "pxkmorlo.dll",
        "VRN",
        "scan manager",
        "pxkvarne.dll",
    };
    // The eight fixed texts fill indexes 15 to 22, so the loop stays inside the list only while
    // the record has 23 texts.
    for (unsigned n = 15; n < MRL_IDENTITY_TEXTS; ++n) EXPECT_EQ(text(n), expected[n - 15]) << n;
}

TEST_F(IdentityRecordTest, BuildTextsHaveTheirForms) {
    for (unsigned n : {0u, 1u, 2u, 3u, 8u}) EXPECT_FALSE(text(n).empty()) << n;
    // No leading zeros: "0" and "10" match, "07" does not.
    const std::regex number("0|[1-9][0-9]*");
    for (unsigned part = 0; part < 4; ++part) {
        EXPECT_TRUE(std::regex_match(text(4 + part), number)) << text(4 + part);
        EXPECT_EQ(text(4 + part), text(9 + part)) << "product and file versions agree, part " << part;
    }
    // As in __DATE__, a day below 10 is padded with a space, not a zero.
    const std::regex date("(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) ( [1-9]|[12][0-9]|3[01]) [0-9]{4}");
    EXPECT_TRUE(std::regex_match(text(13), date)) << text(13);
    const std::regex time("([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]");
    EXPECT_TRUE(std::regex_match(text(14), time)) << text(14);
}

TEST_F(IdentityRecordTest, TwoRecordsHaveDistinctBuffersWithEqualContents) {
    IdentityRecord *other = nullptr;
    ASSERT_EQ(createIdentityRecord(&other), MRL_SUCCESS);
    EXPECT_NE(other->buffer, record->buffer);
    // Must stop the test on a mismatch, because the memcmp below reads this many bytes from both
    // buffers.
    ASSERT_EQ(other->bufferSize, record->bufferSize);
    EXPECT_EQ(std::memcmp(other->buffer, record->buffer, record->bufferSize), 0);
    EXPECT_EQ(deleteIdentityRecord(&other), MRL_SUCCESS);
}

TEST_F(IdentityRecordTest, DeleteNullsTheVariableAndASecondDeleteIsRefused) {
    EXPECT_EQ(deleteIdentityRecord(&record), MRL_SUCCESS);
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(deleteIdentityRecord(&record), MRL_BAD_ARGUMENT);
    EXPECT_EQ(createIdentityRecord(nullptr), MRL_BAD_ARGUMENT);
    EXPECT_EQ(deleteIdentityRecord(nullptr), MRL_BAD_ARGUMENT);
}

TEST_F(IdentityRecordTest, FillAndEmptyRefuseNullAndEmptyClearsEveryWord) {
    EXPECT_EQ(fillIdentityRecord(nullptr), MRL_BAD_ARGUMENT);
    EXPECT_EQ(emptyIdentityRecord(nullptr), MRL_BAD_ARGUMENT);
    IdentityRecord local{};
    ASSERT_EQ(fillIdentityRecord(&local), MRL_SUCCESS);
    EXPECT_EQ(emptyIdentityRecord(&local), MRL_SUCCESS);
    // Comparing the whole struct also covers fields added later, without naming them here.
    const IdentityRecord cleared{};
    EXPECT_EQ(std::memcmp(&local, &cleared, sizeof local), 0);
}

}  // namespace
}  // namespace morlo::test
