// The library's only way to the C heap: one allocation routine and the two
// release routines. Long-lived blocks are released with their recorded size;
// short-lived ones by pointer alone. Nothing is overwritten before release.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morlo {

// A block of `size` bytes from the C heap, or null when the heap refuses
// (or when a test has told the next allocations to fail).
void *allocateBlock(std::size_t size);

// Releases *block when both addresses are non-null, the pointer is non-null
// and the size is non-zero; then sets both to zero.
void releaseSizedBlock(void **block, std::uint64_t *size);

// Releases a non-null *block and sets the pointer to null.
void releaseBlock(void **block);

template <typename T>
inline T *allocateRecord() {
    return static_cast<T *>(allocateBlock(sizeof(T)));
}

template <typename T>
inline void releaseSized(T **block, std::uint64_t *size) {
    void *raw = *block;
    releaseSizedBlock(&raw, size);
    *block = static_cast<T *>(raw);
}

template <typename T>
inline void release(T **block) {
    void *raw = *block;
    releaseBlock(&raw);
    *block = static_cast<T *>(raw);
}

// Test hook: the allocation numbered `n` from now (1 = the next one) and every
// allocation after it are refused, until the hook is cleared with 0.
void refuseAllocationsFrom(std::uint64_t n);

// Test hook: only the allocation numbered `n` from now (1 = the next one) is
// refused; 0 clears the hook.
void refuseOneAllocation(std::uint64_t n);

// Test hook: blocks allocated and not yet released.
std::int64_t liveBlocks();

// Test hook: every allocation asked for so far, granted or refused.
std::uint64_t allocationCalls();

}  // namespace morlo
