/*
 * Keeps a growable array of reference-counted blocks, so that requesters naming the same
 * controller reach the same memory. attachShared turns a ShareName into a key, then either counts
 * the requester into the matching entry or creates a block and an entry for it. The entry owns the
 * data; the requester holds a borrowed data pointer and its own key, by which detachShared finds
 * the entry again. The last detach releases the data. An entry pointer holds only until the array
 * next grows or loses an entry.
 */
#include "frame/control_registry.h"

#include <cstdio>
#include <cstring>

#include "base/value_parsing.h"
#include "morlo/result_codes.h"
#include "platform/heap.h"

namespace morlo {
namespace {

constexpr char KeyPrefix[] = "ZEB-";
constexpr std::size_t KeyPrefixLength = sizeof(KeyPrefix) - 1;
constexpr std::size_t HashTextLength = 8;  // "%08x"
constexpr char SharePrefixWord[] = "share";
constexpr std::size_t FirstCapacity = 4;

struct RegistryEntry {
    // Sized for the terminator as well, because findEntry compares with strcmp.
    char key[ShareKeyLength + 1];
    void *data;
    std::uint32_t refCount;
};

// The process-wide list, in the order the entries were created. The array
// comes from the heap routine and is given back when the last entry goes, so
// an empty registry holds no memory.
struct ControlRegistry {
    RegistryEntry *entries = nullptr;
    std::size_t count = 0;
    std::size_t capacity = 0;

    // Unloading empties the list; blocks still attached are not released.
    ~ControlRegistry() { releaseList(); }

    // An empty list has capacity 0 and so 0 bytes, which releaseSizedBlock ignores; releasing it
    // again is harmless.
    void releaseList() {
        std::uint64_t bytes = capacity * sizeof(RegistryEntry);
        releaseSized(&entries, &bytes);
        count = 0;
        capacity = 0;
    }
};

ControlRegistry registry;

RegistryEntry *findEntry(const char *key) {
    for (std::size_t i = 0; i < registry.count; ++i) {
        if (std::strcmp(registry.entries[i].key, key) == 0) return &registry.entries[i];
    }
    return nullptr;
}

// Room for one more entry: the array doubles when it is full.
bool reserveEntry() {
    if (registry.count < registry.capacity) return true;
    const std::size_t capacity = registry.capacity == 0 ? FirstCapacity : registry.capacity * 2;
    // The old array stays in place until the new one is granted, so a refusal leaves the list
    // unchanged. Capacity runs 0, 4, 8, 16.
    RegistryEntry *grown = static_cast<RegistryEntry *>(allocateBlock(capacity * sizeof(RegistryEntry)));
    if (grown == nullptr) return false;
    if (registry.count != 0) std::memcpy(grown, registry.entries, registry.count * sizeof(RegistryEntry));
    // releaseList sets count to 0, so the value is kept here and put back afterwards.
    const std::size_t count = registry.count;
    registry.releaseList();
    registry.entries = grown;
    registry.count = count;
    registry.capacity = capacity;
    return true;
}

// Moves the later entries down one place, which keeps creation order: of 5 entries, removing index
// 1 moves 3 entries. The data must be released first, since its pointer is overwritten here.
void removeEntry(RegistryEntry *entry) {
    const std::size_t index = static_cast<std::size_t>(entry - registry.entries);
    const std::size_t after = registry.count - index - 1;
    if (after != 0) std::memmove(entry, entry + 1, after * sizeof(RegistryEntry));
    --registry.count;
    if (registry.count == 0) registry.releaseList();
}

}  // namespace

bool buildShareKey(char *output, std::size_t capacity, const char *prefix, const char *purpose, const char *library,
                   const char *device, std::uint32_t port) {
    if (output == nullptr || capacity == 0 || prefix == nullptr || purpose == nullptr || library == nullptr ||
        device == nullptr) {
        return false;
    }
    char portText[HashTextLength + 1];
    // The width is fixed: port 888 gives "00000378", eight digits that with the terminator fill
    // portText.
    std::snprintf(portText, sizeof portText, "%08x", static_cast<unsigned>(port));

    // The serial-number hash run over the texts in order, without separators
    // or terminators.
    const char *const hashed[] = {prefix, purpose, library, device, portText};
    std::uint32_t hash = HashSeed;
    for (const char *text : hashed) hash = HashSerialContinue(hash, text, std::strlen(text));
    char hashText[HashTextLength + 1];
    std::snprintf(hashText, sizeof hashText, "%08x", static_cast<unsigned>(hash));

    // The key needs 4 + 8 = 12 bytes. Capacity 11 is refused, 12 is filled without a terminator,
    // and from 13 on the memset below supplies one.
    if (capacity < KeyPrefixLength + HashTextLength) return false;
    std::memset(output, 0, capacity);
    std::memcpy(output, KeyPrefix, KeyPrefixLength);
    std::memcpy(output + KeyPrefixLength, hashText, HashTextLength);
    return true;
}

// The requester sets block->size beforehand; key and data are overwritten without being released,
// so the block must not still be attached. On failure both stay null and created is not written.
std::int32_t attachShared(const ShareName *name, SharedBlock *block, std::uint8_t *created) {
    if (name == nullptr || block == nullptr || created == nullptr) return MRL_BAD_ARGUMENT;
    block->key = nullptr;
    block->data = nullptr;
    if (block->size == 0) return MRL_ATTACH_FAILED;

    char *key = static_cast<char *>(allocateBlock(ShareKeyLength + 1));
    if (key == nullptr) return MRL_ATTACH_FAILED;
    key[ShareKeyLength] = '\0';  // the key is built with capacity 12; this is its terminator
    if (!buildShareKey(key, ShareKeyLength, SharePrefixWord, name->purpose, name->library, name->device, name->port)) {
        release(&key);
        return MRL_ATTACH_FAILED;
    }

    // The key just built passes to the requester here too, so each attachment has its own copy to
    // release.
    if (RegistryEntry *entry = findEntry(key)) {
        ++entry->refCount;
        block->key = key;
        block->data = entry->data;
        *created = 0;
        return MRL_SUCCESS;
    }

    // The block's contents are the requester's to initialise.
    void *data = allocateBlock(block->size);
    if (data == nullptr) {
        release(&key);
        return MRL_ATTACH_FAILED;
    }
    // The slot is reserved last, before anything is recorded, so a failure only has to undo the
    // two allocations.
    if (!reserveEntry()) {
        release(&data);
        release(&key);
        return MRL_ATTACH_FAILED;
    }
    RegistryEntry &entry = registry.entries[registry.count++];
    std::memcpy(entry.key, key, ShareKeyLength + 1);
    entry.data = data;
    entry.refCount = 1;

    block->key = key;
    block->data = data;
    *created = 1;
    return MRL_SUCCESS;
}

std::int32_t detachShared(SharedBlock *block) {
    if (block == nullptr) return MRL_BAD_ARGUMENT;
    // Only the requester's view is cleared; the entry keeps its own data pointer for the remaining
    // holders.
    if (block->data != nullptr) {
        block->data = nullptr;
        block->size = 0;
    }
    // A block that was never attached, or was already detached, has no key and succeeds without
    // touching a count.
    if (block->key == nullptr) return MRL_SUCCESS;

    if (RegistryEntry *entry = findEntry(block->key)) {
        // The data goes before the entry, because removeEntry shifts or frees the memory that
        // entry points to.
        if (entry->refCount <= 1) {
            release(&entry->data);
            removeEntry(entry);
        } else {
            --entry->refCount;
        }
    }
    // A key that matches no entry is released all the same.
    release(&block->key);
    return MRL_SUCCESS;
}

std::size_t registryEntryCount() { return registry.count; }

std::uint32_t registryRefCount(const char *key) {
    if (key == nullptr) return 0;
    const RegistryEntry *entry = findEntry(key);
    return entry == nullptr ? 0 : entry->refCount;
}

}  // namespace morlo
