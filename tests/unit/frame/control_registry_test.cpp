// The process-wide registry: keys, attach and detach, and the list's order.
#include "frame_fixture.h"

#include <cstring>
#include <string>

namespace morlo::test {
namespace {

using RegistryTest = FrameTest;

// Checks how a device and port become a key and how that key finds a counted entry in the
// process-wide registry. Attaching a name either creates a zero-based entry with its block or adds
// a reference to the existing one, and reports which through the created flag. Detaching drops one
// reference, clears the caller's SharedBlock and removes the entry with the last reference. The
// registry outlives a single test, so each test has to detach what it attached, or the fixture's
// closing checks fail.
std::string keyOf(const char *device, std::uint32_t port) {
    // The array is one longer than the capacity passed on, because the twelve key characters may
    // fill that capacity completely. The zeroed last element then ends the string.
    char key[ShareKeyLength + 1] = {};
    if (!buildShareKey(key, ShareKeyLength, "share", "control", "pxkmorlo.dll", device, port)) return "";
    return key;
}

// Expected keys worked out apart from the library, from the hash as
// documented: h = 5381, then h = (h * 33) ^ byte over "share", "control",
// "pxkmorlo.dll", the device and the port as "%08x", every byte widened as a
// signed 8-bit value, modulo 2^32.
TEST_F(RegistryTest, KeysFollowTheDocumentedHash) {
    // The last port digit is folded in by the final XOR, so small ports change only the low bits
    // of the hash: the keys for ports 0 and 1 end in a6 and a7.
    struct Case {
        const char *device;
        std::uint32_t port;
        const char *key;
    };
    const Case cases[] = {
        {"probe_alpha.so", 0, "ZEB-b905f7a6"},  // port 0 enters as "00000000"
        {"probe_alpha.so", 1, "ZEB-b905f7a7"},
        {"probe_alpha.so", 0xffffffffu, "ZEB-95cbcca6"},
        {"sonde_\xc3\xa9.so", 0x1234, "ZEB-2ea0e825"},  // bytes from 0x80 up are sign-widened
    };
    for (const Case &c : cases) EXPECT_EQ(keyOf(c.device, c.port), c.key) << c.device << " " << c.port;
}

// Each row has a single fault, so no refusal can hide behind another. Capacity 11 is one short of
// the twelve characters of a key, while the rows with a null text use 12, which is enough.
TEST_F(RegistryTest, KeyBuildingRefusesMissingTextsAndSmallCapacities) {
    char out[16];
    struct Case {
        const char *what;
        char *output;
        std::size_t capacity;
        const char *prefix, *purpose, *library, *device;
    };
    const Case cases[] = {
        {"null output", nullptr, 12, "share", "control", "lib", "dev"},
        {"capacity 0", out, 0, "share", "control", "lib", "dev"},
        {"capacity 11", out, 11, "share", "control", "lib", "dev"},
        {"null prefix", out, 12, nullptr, "control", "lib", "dev"},
        {"null purpose", out, 12, "share", nullptr, "lib", "dev"},
        {"null library", out, 12, "share", "control", nullptr, "dev"},
        {"null device", out, 12, "share", "control", "lib", nullptr},
    };
    for (const Case &c : cases) {
        EXPECT_FALSE(buildShareKey(c.output, c.capacity, c.prefix, c.purpose, c.library, c.device, 0)) << c.what;
    }
}

TEST_F(RegistryTest, AKeyClearsTheWholeCapacityBehindItsTwelveCharacters) {
    char out[16];
    // The filler makes untouched bytes visible. With a capacity of 16, positions 12 to 15 must
    // turn from 'x' to zero, which is more than a single terminator.
    std::memset(out, 'x', sizeof out);
    ASSERT_TRUE(buildShareKey(out, sizeof out, "share", "control", "pxkmorlo.dll", "probe_alpha.so", 0));
    EXPECT_EQ(std::string(out), "ZEB-b905f7a6");
    for (std::size_t i = ShareKeyLength; i < sizeof out; ++i) EXPECT_EQ(out[i], '\0') << i;
}

// Null pointers are refused as bad arguments, whereas a zero size or a name without a device
// counts as a failed attach. A failed attach must leave key and data null, so the caller has
// nothing to detach.
TEST_F(RegistryTest, AttachRefusesNullArgumentsAndAnEmptySize) {
    ShareName name{"control", "pxkmorlo.dll", "probe_alpha.so", 0};
    SharedBlock block{sizeof(ControlState), nullptr, nullptr};
    std::uint8_t created = 9;
    EXPECT_EQ(attachShared(nullptr, &block, &created), MRL_BAD_ARGUMENT);
    EXPECT_EQ(attachShared(&name, nullptr, &created), MRL_BAD_ARGUMENT);
    EXPECT_EQ(attachShared(&name, &block, nullptr), MRL_BAD_ARGUMENT);
    EXPECT_EQ(detachShared(nullptr), MRL_BAD_ARGUMENT);

    block.size = 0;
    EXPECT_EQ(attachShared(&name, &block, &created), MRL_ATTACH_FAILED);
    ShareName nameless{"control", "pxkmorlo.dll", nullptr, 0};
    // The size is made valid again so that the missing device is the only reason left for the
    // second failure.
    block.size = 8;
    EXPECT_EQ(attachShared(&nameless, &block, &created), MRL_ATTACH_FAILED);
    EXPECT_EQ(block.key, nullptr);
    EXPECT_EQ(block.data, nullptr);
    EXPECT_EQ(registryEntryCount(), 0u);
}

TEST_F(RegistryTest, EqualNamesShareOneBlockUntilTheLastDetach) {
    const ShareName name{"control", "pxkmorlo.dll", "probe_alpha.so", 0};
    SharedBlock first{16, nullptr, nullptr}, second{16, nullptr, nullptr}, third{16, nullptr, nullptr};
    // The start value 9 is neither of the flag's results, so a call that left the flag unwritten
    // would show up.
    std::uint8_t created = 9;

    ASSERT_EQ(attachShared(&name, &first, &created), MRL_SUCCESS);
    EXPECT_EQ(created, 1);
    ASSERT_EQ(attachShared(&name, &second, &created), MRL_SUCCESS);
    EXPECT_EQ(created, 0);
    EXPECT_EQ(first.data, second.data);
    EXPECT_STREQ(first.key, "ZEB-b905f7a6");
    EXPECT_STREQ(second.key, first.key);
    EXPECT_EQ(registryRefCount(first.key), 2u);

    ASSERT_EQ(detachShared(&first), MRL_SUCCESS);
    EXPECT_EQ(first.data, nullptr);
    EXPECT_EQ(first.key, nullptr);
    EXPECT_EQ(first.size, 0u);
    // The key is written out here because the detach has just nulled first.key. The count of 1 is
    // the second block's reference, which keeps the shared data alive.
    EXPECT_EQ(registryRefCount("ZEB-b905f7a6"), 1u);
    EXPECT_EQ(registryEntryCount(), 1u);

    ASSERT_EQ(detachShared(&second), MRL_SUCCESS);
    EXPECT_EQ(registryEntryCount(), 0u);

    ASSERT_EQ(attachShared(&name, &third, &created), MRL_SUCCESS);
    EXPECT_EQ(created, 1) << "an attach after the last detach creates a fresh block";
    EXPECT_EQ(registryRefCount(third.key), 1u);
    EXPECT_EQ(detachShared(&third), MRL_SUCCESS);
}

// Lookup has to survive the gap that a removal leaves. Attaching the outer two names again must
// find the old entries, shown by created being 0 and by the same data pointer, and not build new
// ones.
TEST_F(RegistryTest, RemovingAMiddleEntryKeepsTheOthersFindable) {
    const char *devices[] = {"first.so", "middle.so", "last.so"};
    SharedBlock blocks[3] = {};
    std::uint8_t created = 0;
    for (int i = 0; i < 3; ++i) {
        const ShareName name{"control", "pxkmorlo.dll", devices[i], 0};
        blocks[i].size = 4;
        ASSERT_EQ(attachShared(&name, &blocks[i], &created), MRL_SUCCESS);
    }
    ASSERT_EQ(detachShared(&blocks[1]), MRL_SUCCESS);
    EXPECT_EQ(registryEntryCount(), 2u);

    for (int i : {0, 2}) {
        const ShareName name{"control", "pxkmorlo.dll", devices[i], 0};
        SharedBlock again{4, nullptr, nullptr};
        ASSERT_EQ(attachShared(&name, &again, &created), MRL_SUCCESS) << devices[i];
        EXPECT_EQ(created, 0) << devices[i];
        EXPECT_EQ(again.data, blocks[i].data) << devices[i];
        // Gives back only the extra reference of this round. The reference held by blocks[i] stays
        // until the end of the test.
        EXPECT_EQ(detachShared(&again), MRL_SUCCESS);
    }
    EXPECT_EQ(detachShared(&blocks[0]), MRL_SUCCESS);
    EXPECT_EQ(detachShared(&blocks[2]), MRL_SUCCESS);
}

// Attaches one block each to ports 0, 1, ... of one probe driver; each
// creates an entry of its own.
template <int Count>
void attachPorts(SharedBlock (&blocks)[Count]) {
    // The port is the only part of the name that changes, so created must be 1 each time. A 0
    // would mean that two ports had met in one entry.
    std::uint8_t created = 0;
    for (int i = 0; i < Count; ++i) {
        const ShareName name{"control", "pxkmorlo.dll", "probe_alpha.so", static_cast<std::uint32_t>(i)};
        blocks[i].size = 4;
        ASSERT_EQ(attachShared(&name, &blocks[i], &created), MRL_SUCCESS);
        EXPECT_EQ(created, 1);
    }
}

// With room for 8 after the first growth, the ninth attach needs a second one. Looking up all
// eleven ports afterwards shows that both moves kept the entries and their counts.
TEST_F(RegistryTest, TheListGrowsAndKeepsEveryEntry) {
    constexpr int Count = 11;  // more than one growth of the list
    SharedBlock blocks[Count] = {};
    attachPorts(blocks);
    EXPECT_EQ(registryEntryCount(), static_cast<std::size_t>(Count));
    for (int i = 0; i < Count; ++i) {
        EXPECT_EQ(registryRefCount(keyOf("probe_alpha.so", static_cast<std::uint32_t>(i)).c_str()), 1u) << i;
    }
    for (SharedBlock &block : blocks) EXPECT_EQ(detachShared(&block), MRL_SUCCESS);
}

// A list filled to its capacity: each removal moves only the entries after
// the one removed, and the others stay findable.
TEST_F(RegistryTest, RemovalsFromAFullListStayWithinIt) {
    constexpr int Count = 8;  // exactly the capacity after the first growth
    SharedBlock blocks[Count] = {};
    attachPorts(blocks);
    // Detaching port 0 leaves 7 entries, port 1 leaves 6, and so on to none. After each step the
    // remaining ports are looked up by freshly built keys, so an entry lost or overwritten by the
    // move is noticed at once.
    for (int i = 0; i < Count; ++i) {
        ASSERT_EQ(detachShared(&blocks[i]), MRL_SUCCESS);
        EXPECT_EQ(registryEntryCount(), static_cast<std::size_t>(Count - 1 - i));
        for (int j = i + 1; j < Count; ++j)
            EXPECT_EQ(registryRefCount(keyOf("probe_alpha.so", static_cast<std::uint32_t>(j)).c_str()), 1u) << j;
    }
}

TEST_F(RegistryTest, DetachWithoutAKeyTouchesNoEntry) {
    const ShareName name{"control", "pxkmorlo.dll", "probe_alpha.so", 0};
    SharedBlock attached{4, nullptr, nullptr};
    std::uint8_t created = 0;
    ASSERT_EQ(attachShared(&name, &attached, &created), MRL_SUCCESS);

    // The data pointer is the address of a local variable, which must not be freed. Without a key,
    // detach only clears the fields of the block and succeeds.
    int payload = 0;
    SharedBlock keyless{4, &payload, nullptr};
    EXPECT_EQ(detachShared(&keyless), MRL_SUCCESS);
    EXPECT_EQ(keyless.data, nullptr);
    EXPECT_EQ(keyless.size, 0u);
    EXPECT_EQ(registryEntryCount(), 1u);
    EXPECT_EQ(registryRefCount(attached.key), 1u);
    EXPECT_EQ(detachShared(&attached), MRL_SUCCESS);
}

TEST_F(RegistryTest, DetachReleasesAKeyThatMatchesNoEntry) {
    // The key has to come from allocateBlock, since detach gives it back to that heap. The extra
    // byte holds the terminator that strcpy writes after the twelve characters.
    SharedBlock stray{4, nullptr, static_cast<char *>(allocateBlock(ShareKeyLength + 1))};
    ASSERT_NE(stray.key, nullptr);
    std::strcpy(stray.key, "ZEB-00000000");
    EXPECT_EQ(detachShared(&stray), MRL_SUCCESS);
    EXPECT_EQ(stray.key, nullptr);
    // The fixture's heap check shows the key was released.
}

}  // namespace
}  // namespace morlo::test
