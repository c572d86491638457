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
