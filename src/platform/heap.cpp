#include "platform/heap.h"

#include <atomic>
#include <cstdlib>

namespace morlo {
namespace {

// The allocation test hook: 0 means off; otherwise the number of
// allocations still granted plus one. The counters are atomic because
// operations on handles of different controllers may run on several threads
// at once and each of them allocates.
std::atomic<std::uint64_t> refuseCountdown{0};
// The single-refusal hook: 0 means off; otherwise the number of the
// allocation to refuse, counted down.
std::atomic<std::uint64_t> refuseOneCountdown{0};
std::atomic<std::int64_t> blocksLive{0};
std::atomic<std::uint64_t> allocationsAsked{0};

}  // namespace

void *allocateBlock(std::size_t size) {
    ++allocationsAsked;
    if (refuseOneCountdown != 0 && --refuseOneCountdown == 0) return nullptr;
    if (refuseCountdown != 0) {
        if (refuseCountdown == 1) return nullptr;
        --refuseCountdown;
    }
    void *block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr) ++blocksLive;
    return block;
}

void releaseSizedBlock(void **block, std::uint64_t *size) {
    if (block == nullptr || size == nullptr || *block == nullptr || *size == 0) return;
    std::free(*block);
    --blocksLive;
    *block = nullptr;
    *size = 0;
}

void releaseBlock(void **block) {
    if (block == nullptr || *block == nullptr) return;
    std::free(*block);
    --blocksLive;
    *block = nullptr;
}

void refuseAllocationsFrom(std::uint64_t n) { refuseCountdown = n; }

void refuseOneAllocation(std::uint64_t n) { refuseOneCountdown = n; }

std::int64_t liveBlocks() { return blocksLive; }

std::uint64_t allocationCalls() { return allocationsAsked; }

}  // namespace morlo
