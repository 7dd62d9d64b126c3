/*
 * Hands out page-aligned buffers and recycles one block between them. A buffer's deleter parks its
 * block in a mutex-guarded slot; TryAllocate takes it from there, or frees it and allocates anew.
 * ReleaseKeptBuffer empties the slot.
 */
#include "platform/Memory.h"

#include <cstdint>
#include <mutex>
#include <new>
#include <utility>

namespace platform {

namespace {

AllocationFailure& Failure() {
    static AllocationFailure fails;
    return fails;
}

// The one block given back last, kept for the next request.
struct KeptBlock {
    std::mutex lock;
    char* block = nullptr;
    char* start = nullptr;
    std::size_t size = 0;
};

KeptBlock& Kept() {
    static KeptBlock kept;
    return kept;
}

} // namespace

void AlignedDelete::operator()(char* p) const {
    KeptBlock& kept = Kept();
    char* previous;
    {
        std::lock_guard<std::mutex> guard(kept.lock);
        previous = std::exchange(kept.block, block);
        kept.start = p;
        kept.size = size;
    }
    // The displaced block is freed after the lock is released, so other threads don't wait on the
    // heap.
    delete[] previous;
}

Buffer TryAllocate(std::size_t n) {
    if (Failure() && Failure()(n)) {
        return nullptr;
    }
    KeptBlock& kept = Kept();
    char* unfit = nullptr;
    {
        std::lock_guard<std::mutex> guard(kept.lock);
        // A kept size of 1000 serves requests from 500 to 1000.
        if (kept.block != nullptr && kept.size >= n && kept.size / 2 <= n) {
            Buffer buffer(kept.start, AlignedDelete{kept.block, kept.size});
            kept.block = nullptr;
            return buffer;
        }
        unfit = std::exchange(kept.block, nullptr);
    }
    // Freed before the new allocation, so the two are never held together.
    delete[] unfit;
    char* block = new (std::nothrow) char[n + kBufferAlignment - 1];
    if (block == nullptr) {
        return nullptr;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    // At 16 bytes past a boundary skip is 4080, leaving n + 15 usable; the outer modulo turns 4096
    // into 0 for an aligned address.
    const std::size_t skip = (kBufferAlignment - address % kBufferAlignment) % kBufferAlignment;
    return Buffer(block + skip, AlignedDelete{block, n + kBufferAlignment - 1 - skip});
}

void ReleaseKeptBuffer() {
    KeptBlock& kept = Kept();
    char* block;
    {
        std::lock_guard<std::mutex> guard(kept.lock);
        block = std::exchange(kept.block, nullptr);
    }
    delete[] block;
}

AllocationFailure SetAllocationFailure(AllocationFailure fails) {
    return std::exchange(Failure(), std::move(fails));
}

} // namespace platform
