#include "kqhost.h"

#include "zepcore.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <iterator>
#include <sys/resource.h>
#include <unistd.h>

namespace {

bool prioritySaved = false;   // a kqSetPriority other than 0 since the last reset
bool priorityChanged = false; // and it changed the nice value from savedPriority
int savedPriority = 0;

// The nice value of each priority level: 1 high, 2 normal, 3 low.
bool niceValue(int p, int& value) {
    switch (p) {
    case 1:
        value = -20;
        return true;
    case 2:
        value = 0;
        return true;
    case 3:
        value = 10;
        return true;
    default:
        return false;
    }
}

// -1 is a real nice value: only errno tells a failure.
bool readPriority(int& value) {
    errno = 0;
    value = getpriority(PRIO_PROCESS, 0);
    return value != -1 || errno == 0;
}

bool isRoot() {
    return getuid() == 0;
}

} // namespace

void kqSetPriority(int p) {
    prioritySaved = p != 0;
    priorityChanged = false;
    int value = 0;
    if (!prioritySaved || !isRoot() || !niceValue(p, value) || !readPriority(savedPriority))
        return;
    priorityChanged = setpriority(PRIO_PROCESS, 0, value) == 0;
}

void kqResetPriority() {
    if (!prioritySaved)
        return;
    prioritySaved = false;
    if (priorityChanged && isRoot())
        setpriority(PRIO_PROCESS, 0, savedPriority);
    priorityChanged = false;
}

int kqGetNumOfProcessors() {
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

// gethostname leaves a cut name without its terminating zero.
kqHost::kqHost() {
    if (gethostname(text, sizeof text) != 0)
        text[0] = '\0';
    text[sizeof text - 1] = '\0';
}

kqOS::kqOS() {
    text[0] = '\0';
    utsname names;
    if (uname(&names) == 0)
        *this = kqOS(names);
}

// Each name is read no further than its field, terminated or not.
kqOS::kqOS(const utsname& names) {
    std::snprintf(text, sizeof text, "%.*s (%.*s, %.*s)", static_cast<int>(sizeof names.sysname),
                  names.sysname, static_cast<int>(sizeof names.release), names.release,
                  static_cast<int>(sizeof names.machine), names.machine);
}

namespace {

// An address constant: usable from any unit's start-up.
CPUID::RawQuery rawQuery = zepGetCpuFeatures;

constexpr unsigned int EXTENDED_BASE = 0x80000000u;

// The query's status is not examined: the words it leaves stand.
void ask(unsigned int leaf, unsigned int subleaf, unsigned int regs[4]) {
    Zep64u mask = ZEP_CPUID_REQUEST;
    regs[0] = leaf;
    regs[1] = 0;
    regs[2] = subleaf;
    regs[3] = 0;
    rawQuery(&mask, regs);
}

unsigned int highestLeaf(unsigned int base) {
    unsigned int regs[4];
    ask(base, 0, regs);
    return regs[0];
}

} // namespace

CPUID::CPUID(unsigned int leaf, unsigned int subleaf) {
    if (leaf != 0 && leaf != EXTENDED_BASE) {
        const unsigned int base = leaf > EXTENDED_BASE ? EXTENDED_BASE : 0;
        if (leaf > highestLeaf(base)) {
            std::fill(std::begin(regs), std::end(regs), 0u);
            return;
        }
    }
    ask(leaf, subleaf, regs);
}

unsigned int CPUID::getBits(int i, int hi, int lo) const {
    return (regs[i] << (31 - hi)) >> (31 - hi + lo);
}

CPUID::RawQuery CPUID::setRawQuery(RawQuery query) {
    const RawQuery replaced = rawQuery;
    rawQuery = query;
    return replaced;
}

namespace {

constexpr unsigned int CACHE_LEAF = 4;
// A sound processor lists a handful of caches; the cap ends the walk on one that never ends it.
constexpr unsigned int MAX_SUBLEAVES = 64;

// The bytes of the cache a subleaf of the cache leaf describes: sets, line size, partitions
// and ways, each stored as one less; -1 when the product leaves the int range. 64-bit
// arithmetic, checked after each factor, cannot overflow on its way.
long long cacheBytes(const CPUID& r) {
    const long long factors[] = {static_cast<long long>(r.regs[2]) + 1, r.getBits(1, 11, 0) + 1LL,
                                 r.getBits(1, 21, 12) + 1LL, r.getBits(1, 31, 22) + 1LL};
    long long product = 1;
    for (long long factor : factors) {
        product *= factor;
        if (product > INT_MAX)
            return -1;
    }
    return product;
}

} // namespace

int kqGetMaxCacheSizeB() {
    return kqGetMaxCacheSizeB(zepGetMaxCacheSizeB);
}

int kqGetMaxCacheSizeB(ZepStatus (*libraryQuery)(int* size)) {
    int size = 0;
    if (libraryQuery(&size) == zepStsNoErr && size > 0)
        return size;
    if (CPUID(0, 0).regs[0] < CACHE_LEAF)
        return 0;
    long long largest = 0;
    for (unsigned int i = 0; i < MAX_SUBLEAVES; ++i) {
        const CPUID r(CACHE_LEAF, i);
        if (r.getBits(0, 4, 0) == 0)
            break;
        const long long bytes = cacheBytes(r);
        if (bytes < 0)
            break;
        largest = std::max(largest, bytes);
    }
    return static_cast<int>(largest);
}
