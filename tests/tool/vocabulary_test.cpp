// The property table against the library's own option blocks: every name the
// blocks look up is in the table and nothing else is, the keywords the table
// lists are accepted, and a refused value or a number just outside a listed
// range gives the code the table names. The board-key table against the
// board-file reader, and the nearest-name hints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "config/clock_options.h"
#include "config/dot7_options.h"
#include "config/general_options.h"
#include "config/pod_options.h"
#include "config/property_access.h"
#include "host/board_file.h"
#include "host/board_target.h"
#include "host/nearest_name.h"
#include "host/property_vocabulary.h"
#include "support/fake_property_source.h"

namespace morlo {
namespace {

using host::PropertyEntry;
using test::FakePropertySource;

using Bytes = std::vector<unsigned char>;

// Reads one block from the source into zeroed storage, so that two reads can
// be compared byte for byte.
template <typename Block>
std::int32_t readBlock(std::int32_t (*read)(const PropertyReader &, Block *), void (*init)(Block *),
                       FakePropertySource &source, Bytes *bytes) {
    alignas(Block) unsigned char storage[sizeof(Block)];
    std::memset(storage, 0, sizeof storage);
    Block *block = reinterpret_cast<Block *>(storage);
    init(block);
    const std::int32_t result = readOptionBlock(read, source.context(), source.table(), block);
    if (bytes != nullptr) bytes->assign(storage, storage + sizeof storage);
    block->~Block();
    return result;
}

// Reads the block the entry belongs to from the source.
std::int32_t parseBlockOf(const PropertyEntry &entry, FakePropertySource &source, Bytes *bytes = nullptr) {
    const std::string block = entry.block;
    if (block == "general") return readBlock(&readGeneralOptions, &initGeneralOptions, source, bytes);
    if (block == "pod and communication") return readBlock(&readPodOptions, &initPodOptions, source, bytes);
    if (block == "test clock") return readBlock(&readClockOptions, &initClockOptions, source, bytes);
    EXPECT_EQ(block, "IEEE 1149.7");
    return readBlock(&readDot7Options, &initDot7Options, source, bytes);
}

// The block's result with one property given as `text`, or absent (and with
// what it needs beside it in either case).
std::int32_t parseOne(const PropertyEntry &entry, const std::optional<std::string> &text, Bytes *bytes = nullptr) {
    FakePropertySource source;
    if (text) source.set(entry.name, *text);
    // Properties read only beside another, or checked against another.
    const std::string name = entry.name;
    if (name.rfind("KOVIT.ECOM_", 0) == 0 && name != "KOVIT.ECOM_DRVR") source.set("KOVIT.ECOM_DRVR", "comm.dll");
    if (name.rfind("DALN.POD_", 0) == 0 && name != "DALN.POD_DRVR") source.set("DALN.POD_DRVR", "pod.dll");
    if (name == "KOVIT.LINKDELAY_VALUE") source.set("KOVIT.LINKDELAY_MODE", "enable");
    if (name == "DOT7.TS_PIN_WIDTH") source.set("DOT7.TS_FORMAT", "oscan1");
    return parseBlockOf(entry, source, bytes);
}

TEST(PropertyVocabulary, NamesEveryPropertyTheBlocksLookUpAndNoOther) {
    // Block by block, what it looks up with every gate open: both drivers,
    // and the link delay read both ways.
    std::map<std::string, std::set<std::string>> lookedUp;
    for (const char *linkDelayMode : {"", "enable"}) {
        for (const char *block : {"general", "pod and communication", "test clock", "IEEE 1149.7"}) {
            FakePropertySource source;
            source.set("KOVIT.ECOM_DRVR", "comm.dll");
            source.set("DALN.POD_DRVR", "pod.dll");
            if (*linkDelayMode != '\0') source.set("KOVIT.LINKDELAY_MODE", linkDelayMode);
            PropertyEntry entry{};
            entry.block = block;
            EXPECT_EQ(parseBlockOf(entry, source), 0) << block;
            lookedUp[block].insert(source.lookups.begin(), source.lookups.end());
        }
    }
    std::map<std::string, std::set<std::string>> documented;
    for (const PropertyEntry &entry : host::propertyVocabulary())
        EXPECT_TRUE(documented[entry.block].insert(entry.name).second) << entry.name << " is listed twice";
    EXPECT_EQ(documented, lookedUp);
}

// Keywords the list holds but a later check of the block refuses, as the
// table's meaning says.
bool listedButRefused(const std::string &name, const std::string &word) {
    return name == "DOT7.TS_FORMAT" &&
           (word.rfind("sscan", 0) == 0 || word == "jscan1" || word == "jscan2" || word == "jscan3");
}

TEST(PropertyVocabulary, ListedKeywordsAreAcceptedAndOtherWordsRefusedWithTheListedCode) {
    for (const PropertyEntry &entry : host::propertyVocabulary()) {
        if (entry.keywords == nullptr) continue;
        for (std::size_t i = 0; i < entry.keywords->count; ++i) {
            const std::string word = entry.keywords->entries[i].word;
            const std::int32_t wanted = listedButRefused(entry.name, word) ? entry.refusal : 0;
            EXPECT_EQ(parseOne(entry, word), wanted) << entry.name << " = " << word;
        }
        if (entry.refusal != 0 && entry.range == nullptr) {
            EXPECT_EQ(parseOne(entry, "zzzz"), entry.refusal) << entry.name << " = zzzz";
        }
    }
}

TEST(PropertyVocabulary, ListedRangesAreTheRangesTheBlocksCheck) {
    int ranges = 0;
    for (const PropertyEntry &entry : host::propertyVocabulary()) {
        if (entry.range == nullptr) continue;
        ++ranges;
        const auto text = [](std::uint64_t number) { return std::to_string(number); };
        EXPECT_EQ(parseOne(entry, text(entry.range->lowest)), 0) << entry.name;
        EXPECT_EQ(parseOne(entry, text(entry.range->highest)), 0) << entry.name;
        EXPECT_EQ(parseOne(entry, text(entry.range->highest + 1ull)), entry.refusal) << entry.name;
        if (entry.range->lowest > 0) {
            EXPECT_EQ(parseOne(entry, text(entry.range->lowest - 1ull)), entry.refusal) << entry.name;
        }
    }
    EXPECT_GT(ranges, 0);
}

TEST(PropertyVocabulary, FrequencyKeywordsShowTheirSettingsAndTheWholeWordRule) {
    const PropertyEntry *target = host::findProperty("KOVIT.TCLK_FREQUENCY");
    const PropertyEntry *adapter = host::findProperty("DOT7.DTS_FREQUENCY");
    ASSERT_NE(target, nullptr);
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(parseOne(*target, "max"), 0);
    EXPECT_FALSE(target->wholeKeywords);
    // "max" abbreviates no whole keyword, and is no frequency either.
    EXPECT_EQ(parseOne(*adapter, "max"), adapter->refusal);
    EXPECT_TRUE(adapter->wholeKeywords);
    EXPECT_NE(target->settings, nullptr);
}

// The offsets at which two reads of a block differ.
std::set<std::size_t> differences(const Bytes &a, const Bytes &b) {
    std::set<std::size_t> offsets;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) offsets.insert(i);
    return offsets;
}

// Other values a property could be given beside `value`: the other keywords of
// its list, the other truth word, nearby numbers.
std::vector<std::string> otherValues(const PropertyEntry &entry, const std::string &value) {
    std::vector<std::string> others;
    if (entry.keywords != nullptr)
        for (std::size_t i = 0; i < entry.keywords->count; ++i) others.push_back(entry.keywords->entries[i].word);
    if (value == "true" || value == "false") others.push_back(value == "true" ? "false" : "true");
    if (!value.empty() && value.find_first_not_of("0123456789") == std::string::npos) {
        const unsigned long long number = std::stoull(value);
        for (unsigned long long other : {number + 1, number + 32, number * 2 + 1, 0ull, 1ull})
            others.push_back(std::to_string(other));
    }
    return others;
}

TEST(PropertyVocabulary, TheValueWhenAbsentIsWhatTheBlockStores) {
    // A block read without the property (A) and with it given as the value
    // the table names for its absence (B) may differ only where giving a
    // property leaves a mark (its Given byte), never where the value lives,
    // which is where B and a read with another value (C) differ.
    int checked = 0;
    for (const PropertyEntry &entry : host::propertyVocabulary()) {
        const std::string absent = entry.absent;
        const std::string value = absent.substr(0, absent.find_first_of(" ,("));
        Bytes a, b;
        ASSERT_EQ(parseOne(entry, std::nullopt, &a), 0) << entry.name;
        if (parseOne(entry, value, &b) != 0) continue;  // the absence is described in words
        const std::set<std::size_t> marks = differences(a, b);
        for (const std::string &other : otherValues(entry, value)) {
            Bytes c;
            if (other == value || parseOne(entry, other, &c) != 0) continue;
            for (std::size_t offset : differences(b, c))
                EXPECT_EQ(marks.count(offset), 0u) << entry.name << ": absent is not '" << value << "' (compared with '"
                                                   << other << "' at byte " << offset << ")";
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

TEST(BoardKeys, EveryKeyTheReaderKnowsIsDescribedAndAccepted) {
    // One board file that gives every plain key of every table its own
    // initial value, so the reader must accept each one as described.
    std::string text = "[target]\n";
    std::string devices = "[[target.devices]]\n", faults = "[target.faults]\n", slots = "[[target.faults.slots]]\n",
                paths = "[[target.faults.paths]]\n";
    std::set<std::string> seen;
    for (const host::TargetKeyInfo &key : host::targetKeys()) {
        EXPECT_FALSE(key.meaning.empty()) << key.table << "." << key.key;
        EXPECT_TRUE(seen.insert(key.table + "." + key.key).second) << key.key << " is listed twice";
        const bool plain = key.accepted.rfind("an integer", 0) == 0 || key.accepted.rfind("a signed", 0) == 0 ||
                           key.accepted == "true or false" || key.accepted == "a number" ||
                           key.accepted == "a non-negative integer";
        const bool literal = key.initial.find_first_not_of("-0123456789.") == std::string::npos ||
                             key.initial == "true" || key.initial == "false";
        if (!plain || !literal) continue;
        std::string line = key.key + " = " + key.initial + "\n";
        if (key.table == "target") text += line;
        if (key.table == "target.devices") devices += line;
        if (key.table == "target.faults") faults += line;
        if (key.table == "target.faults.slots" && key.key != "slot") slots += line;
        if (key.table == "target.faults.paths") paths += line;
    }
    slots += "slot = 47\n";  // an answered slot
    host::BoardFile board;
    std::string error;
    EXPECT_TRUE(host::parseBoardFile(text + devices + faults + slots + paths, "all.toml", &board, &error)) << error;
}

TEST(NearestName, SuggestsTheKnownNameOneSlipAway) {
    const std::vector<std::string_view> commands = {"connect", "clock", "dot7", "identity", "check", "properties"};
    const std::vector<std::string_view> keys = {"ir_length", "ir_capture", "idcode"};
    const std::vector<std::string_view> properties = host::propertyNames();
    struct Case {
        const char *word;
        const std::vector<std::string_view> &candidates;
        const char *nearest;
    };
    const Case cases[] = {
        {"conect", commands, "connect"},
        {"chekc", commands, "check"},
        {"ir_lenght", keys, "ir_length"},
        {"IR_LENGTH", keys, "ir_length"},
        {"KOVIT.TCLK_PROGAM", properties, "KOVIT.TCLK_PROGRAM"},
        {"KOVIT.TCLK_FREQUENZ", properties, "KOVIT.TCLK_FREQUENCY"},
        {"kovit.tclk_retreat", properties, "KOVIT.TCLK_RETREAT"},
        {"calibrate", commands, ""},
        {"xyz", keys, ""},
        {"KOVIT.SPEED", properties, ""},
        {"", commands, ""},
    };
    for (const Case &c : cases) EXPECT_EQ(host::nearestName(c.word, c.candidates), c.nearest) << c.word;
    EXPECT_EQ(host::didYouMean("conect", commands), "; did you mean 'connect'?");
    EXPECT_EQ(host::didYouMean("calibrate", commands), "");
}

}  // namespace
}  // namespace morlo
