#pragma once
// Memory that runs out on cue. This test program replaces operator new and operator delete:
// while a MemoryBudget lives, an allocation that would bring what was taken since it began,
// less what was given back, past its budget fails with std::bad_alloc, as when a process meets
// its memory limit; while a FailingAllocation lives, one chosen allocation fails. Only the
// texts, lists and buffers allocated through new count, and the buffer that realpath allocates
// for its result; the C library's other allocations (a FILE's buffer) do not.
#include <cstddef>

class MemoryBudget {
public:
    explicit MemoryBudget(std::size_t bytes);
    ~MemoryBudget();
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;
};

// The allocation made count allocations after this one began (1: the next one) fails with
// std::bad_alloc. A passing shortage fails it alone, so that what handles the failure finds
// memory again; a lasting one fails every allocation from it on, as a process that meets its
// memory limit with nothing to free.
class FailingAllocation {
public:
    enum Shortage { kPassing, kLasting };

    explicit FailingAllocation(long long count, Shortage shortage = kPassing);
    ~FailingAllocation();
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;

    // Whether the chosen allocation came and failed.
    static bool failed();
};
