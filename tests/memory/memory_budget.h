#pragma once
// Memory that runs out on cue. This test program replaces operator new and operator delete:
// while a MemoryBudget lives, an allocation that would bring what was taken since it began,
// less what was given back, past its budget fails with std::bad_alloc, as when a process meets
// its memory limit. Only the texts, lists and buffers allocated through new count; the C
// library's own allocations (a FILE's buffer) do not.
#include <cstddef>

class MemoryBudget {
public:
    explicit MemoryBudget(std::size_t bytes);
    ~MemoryBudget();
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;
};
