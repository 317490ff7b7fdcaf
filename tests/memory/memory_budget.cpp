#include "memory_budget.h"

#include <cerrno>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

// One budget at a time, in the test's own thread.
bool s_counting = false;
long long s_budget = 0;
long long s_taken = 0; // below 0 when blocks from before the budget were given back

long long s_allocationsToFailure = 0; // 0: none is to fail
bool s_shortageLasts = false;
bool s_allocationFailed = false;

// A block is counted by its usable size when it is taken and again when it is given back.
long long sizeOf(void* block) {
    return static_cast<long long>(malloc_usable_size(block));
}

} // namespace

MemoryBudget::MemoryBudget(std::size_t bytes) {
    s_budget = static_cast<long long>(bytes);
    s_taken = 0;
    s_counting = true;
}

MemoryBudget::~MemoryBudget() {
    s_counting = false;
}

FailingAllocation::FailingAllocation(long long count, Shortage shortage) {
    s_allocationsToFailure = count;
    s_shortageLasts = shortage == kLasting;
    s_allocationFailed = false;
}

FailingAllocation::~FailingAllocation() {
    s_allocationsToFailure = 0;
}

bool FailingAllocation::failed() {
    return s_allocationFailed;
}

namespace {

// Whether the allocation of this size that comes now fails: the chosen one, or one past the
// budget.
bool refused(std::size_t size) {
    if (s_allocationsToFailure > 0 && --s_allocationsToFailure == 0) {
        s_allocationFailed = true;
        if (s_shortageLasts)
            s_allocationsToFailure = 1; // the next one fails too
        return true;
    }
    return s_counting && s_taken + static_cast<long long>(size) > s_budget;
}

} // namespace

// A request of 0 bytes still takes a block of its own, as operator new must give one.
void* operator new(std::size_t size) {
    if (refused(size))
        throw std::bad_alloc();
    void* block = std::malloc(size > 0 ? size : 1);
    if (block == nullptr)
        throw std::bad_alloc();
    if (s_counting)
        s_taken += sizeOf(block);
    return block;
}

void* operator new[](std::size_t size) {
    return operator new(size);
}

void operator delete(void* block) noexcept {
    if (block != nullptr && s_counting)
        s_taken -= sizeOf(block);
    std::free(block);
}

void operator delete[](void* block) noexcept {
    operator delete(block);
}

void operator delete(void* block, std::size_t) noexcept {
    operator delete(block);
}

void operator delete[](void* block, std::size_t) noexcept {
    operator delete(block);
}

// realpath takes the buffer of its result from malloc, which nothing here counts. This program
// links with --wrap=realpath, so such a call counts as an allocation of its own: where that one
// fails, realpath fails as it does when its malloc finds no memory.
extern "C" char* __real_realpath(const char* name, char* resolved);

extern "C" char* __wrap_realpath(const char* name, char* resolved) {
    if (resolved == nullptr && refused(1)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __real_realpath(name, resolved);
}
