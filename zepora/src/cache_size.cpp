// The largest cache, from the deterministic cache leaf, else from the C library.
#include "cpu_id.h"
#include "zepcore.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <unistd.h>

namespace {

constexpr unsigned int kCacheLeaf = 4;
// A sound processor lists a handful of caches; the cap ends the walk on one that never ends it.
constexpr unsigned int kMaxSubleaves = 64;

// Bytes of the largest cache the leaf lists, 0 when it lists none. 64-bit products: a large
// last-level cache times its ways overflows 32 bits on its way.
std::uint64_t largestFromCpuid() {
    std::uint64_t largest = 0;
    for (unsigned int i = 0; i < kMaxSubleaves; ++i) {
        const zep::CpuidResult r = zep::cpuidIfPresent(kCacheLeaf, i);
        // Cache type 0 in EAX bits 4-0 ends the list.
        if ((r.reg[zep::kEax] & 0x1F) == 0)
            break;
        // EBX holds ways (bits 31-22), partitions (21-12) and line size (11-0), each less one.
        const unsigned int ebx = r.reg[zep::kEbx];
        const std::uint64_t ways = (ebx >> 22) + 1;
        const std::uint64_t partitions = ((ebx >> 12) & 0x3FF) + 1;
        const std::uint64_t line = (ebx & 0xFFF) + 1;
        const std::uint64_t sets = static_cast<std::uint64_t>(r.reg[zep::kEcx]) + 1;
        largest = std::max(largest, ways * partitions * line * sets);
    }
    return largest;
}

std::uint64_t largestFromSysconf() {
    long largest = 0;
    for (int name : {_SC_LEVEL1_DCACHE_SIZE, _SC_LEVEL2_CACHE_SIZE, _SC_LEVEL3_CACHE_SIZE,
                     _SC_LEVEL4_CACHE_SIZE})
        largest = std::max(largest, sysconf(name));
    return static_cast<std::uint64_t>(largest);
}

} // namespace

extern "C" ZepStatus zepGetMaxCacheSizeB(int* bytes) {
    if (bytes == nullptr)
        return zepStsNullPtrErr;
    std::uint64_t size = largestFromCpuid();
    if (size == 0)
        size = largestFromSysconf();
    if (size == 0)
        return zepStsCacheInfoErr;
    *bytes = static_cast<int>(std::min<std::uint64_t>(size, INT_MAX));
    return zepStsNoErr;
}
