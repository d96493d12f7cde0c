// The process-wide registry of blocks shared by all handles of one scan
// controller, handed out by a 12-character key built from a ShareName.
// Unguarded: the caller serialises every open and close.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morlo {

constexpr std::size_t ShareKeyLength = 12;  // "ZEB-" and eight hex digits
constexpr unsigned LinkDelayStackSize = 16;
constexpr unsigned LinkDelayStackUsed = 15;  // a push at this depth is dropped

struct ShareName {
    const char *purpose;
    const char *library;
    const char *device;
    std::uint32_t port;
};

// The requester's side of one attachment.
struct SharedBlock {
    std::uint32_t size;  // bytes to create when no block exists under the key
    void *data;
    char *key;  // the requester's own copy of the key
};

// The block that all handles on one controller share.
struct ControlState {
    std::uint32_t openCount;
    std::uint8_t linkDelayDepth;
    std::int32_t linkDelayStack[LinkDelayStackSize];
};

// Writes "ZEB-" and the hash of the ShareName into output; false when a text
// is missing or the capacity is too small.
bool buildShareKey(char *output, std::size_t capacity, const char *prefix, const char *purpose, const char *library,
                   const char *device, std::uint32_t port);

std::int32_t attachShared(const ShareName *name, SharedBlock *block, std::uint8_t *created);
std::int32_t detachShared(SharedBlock *block);

// Test view: the number of entries and the refCount of the entry with key
// (0 when there is none).
std::size_t registryEntryCount();
std::uint32_t registryRefCount(const char *key);

}  // namespace morlo
