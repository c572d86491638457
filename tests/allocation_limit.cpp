#include "allocation_limit.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

// The replacements below pair malloc with free in every form, new and delete,
// plain and array, so that a sanitizer's own pairing checks still agree. The
// aligned forms keep the library's own pair.

namespace {

std::atomic<std::size_t> largestAllowed{std::numeric_limits<std::size_t>::max()};
// This thread's allocations still to succeed before one fails; -1: none fails.
thread_local int allocationsBeforeFailure = -1;

void* allocate(std::size_t bytes) noexcept {
    if (allocationsBeforeFailure == 0) {
        allocationsBeforeFailure = -1;
        return nullptr;
    }
    if (allocationsBeforeFailure > 0) --allocationsBeforeFailure;
    if (bytes > largestAllowed.load(std::memory_order_relaxed)) return nullptr;
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void* allocateOrThrow(std::size_t bytes) {
    if (void* memory = allocate(bytes)) return memory;
    throw std::bad_alloc();
}

}  // namespace

AllocationLimit::AllocationLimit(std::size_t largestBytes) { largestAllowed = largestBytes; }
AllocationLimit::~AllocationLimit() { largestAllowed = std::numeric_limits<std::size_t>::max(); }

FailingAllocation::FailingAllocation(int succeedingFirst) { allocationsBeforeFailure = succeedingFirst; }
FailingAllocation::~FailingAllocation() { allocationsBeforeFailure = -1; }

void* operator new(std::size_t bytes) { return allocateOrThrow(bytes); }
void* operator new[](std::size_t bytes) { return allocateOrThrow(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return allocate(bytes); }
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept { return allocate(bytes); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
