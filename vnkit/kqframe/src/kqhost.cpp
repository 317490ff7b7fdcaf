#include "kqhost.h"

#include "zepcacheleaf.h"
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

namespace {

long onlineProcessors() {
    return sysconf(_SC_NPROCESSORS_ONLN);
}

// Address constants: the host and system names are read from any unit's start-up.
kqProcessorCountQuery processorCountQuery = onlineProcessors;
kqHostNameQuery hostNameQuery = gethostname;
kqSystemNamesQuery systemNamesQuery = uname;

// Installs a replacement, or the default for null; the one in force before.
template <typename Query>
Query replaceQuery(Query& current, Query replacement, Query fallback) {
    const Query replaced = current;
    current = replacement != nullptr ? replacement : fallback;
    return replaced;
}

} // namespace

kqProcessorCountQuery kqSetProcessorCountQuery(kqProcessorCountQuery query) {
    return replaceQuery<kqProcessorCountQuery>(processorCountQuery, query, onlineProcessors);
}

kqHostNameQuery kqSetHostNameQuery(kqHostNameQuery query) {
    return replaceQuery<kqHostNameQuery>(hostNameQuery, query, gethostname);
}

kqSystemNamesQuery kqSetSystemNamesQuery(kqSystemNamesQuery query) {
    return replaceQuery<kqSystemNamesQuery>(systemNamesQuery, query, uname);
}

int kqGetNumOfProcessors() {
    const long n = processorCountQuery();
    return n > 0 ? static_cast<int>(n) : 1;
}

// gethostname leaves a cut name without its terminating zero.
kqHost::kqHost() {
    if (hostNameQuery(text, sizeof text) != 0)
        text[0] = '\0';
    text[sizeof text - 1] = '\0';
}

kqOS::kqOS() {
    text[0] = '\0';
    utsname names;
    if (systemNamesQuery(&names) == 0)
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

constexpr unsigned int kExtendedBase = 0x80000000u;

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
    if (leaf != 0 && leaf != kExtendedBase) {
        const unsigned int base = leaf > kExtendedBase ? kExtendedBase : 0;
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

CPUID::RawQuery kqSetCpuidQuery(CPUID::RawQuery query) {
    const CPUID::RawQuery replaced = rawQuery;
    rawQuery = query ? query : zepGetCpuFeatures;
    return replaced;
}

namespace {

kqMaxCacheQuery maxCacheQuery = zepGetMaxCacheSizeB;

} // namespace

kqMaxCacheQuery kqSetMaxCacheQuery(kqMaxCacheQuery query) {
    return replaceQuery<kqMaxCacheQuery>(maxCacheQuery, query, zepGetMaxCacheSizeB);
}

int kqGetMaxCacheSizeB() {
    return kqGetMaxCacheSizeB(maxCacheQuery);
}

// Without the library's answer the harness reads leaf 4 itself; AMD leaves it empty: 0 there.
int kqGetMaxCacheSizeB(ZepStatus (*libraryQuery)(int* size)) {
    int size = 0;
    if (libraryQuery(&size) == zepStsNoErr && size > 0)
        return size;
    if (CPUID(0, 0).regs[zepLeafEax] < ZEP_CACHE_LEAF_INTEL)
        return 0;
    Zep64u largest = 0;
    for (unsigned int i = 0; i < ZEP_CACHE_MAX_SUBLEAVES; ++i) {
        const CPUID r(ZEP_CACHE_LEAF_INTEL, i);
        if (zepCacheType(r.regs[zepLeafEax]) == 0)
            break;
        // A size beyond the int range ends the walk: it cannot be answered.
        const Zep64u bytes = zepCacheBytes(r.regs[zepLeafEbx], r.regs[zepLeafEcx]);
        if (bytes > INT_MAX)
            break;
        largest = std::max(largest, bytes);
    }
    return static_cast<int>(largest);
}
