#pragma once

// Makes the program's memory run out on demand: while an AllocationLimit
// lives, every operator new larger than its limit throws std::bad_alloc, as
// on a machine short of memory, without taking any memory to show it.

#include <cstddef>

class AllocationLimit {
public:
    explicit AllocationLimit(std::size_t largestBytes);
    ~AllocationLimit();
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;
};

// While a FailingAllocation lives, the given number of this thread's
// allocations succeed and the one after them throws std::bad_alloc; later
// ones succeed again. For a failure at one chosen point inside a call.
class FailingAllocation {
public:
    explicit FailingAllocation(int succeedingFirst);
    ~FailingAllocation();
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;
};
