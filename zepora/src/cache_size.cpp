// The largest cache, from the vendor's cache leaves, else from the C library.
#include "cpu_id.h"
#include "zepcacheleaf.h"
#include "zepcore.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <unistd.h>

namespace {

// Adapts cpuidIfPresent to ZepLeafReader, so a leaf above its range's highest reads as all zeros,
// which the decoders take as no cache.
void readLeaf(unsigned int leaf, unsigned int subleaf, unsigned int regs[4]) {
    const zep::CpuidResult r = zep::cpuidIfPresent(leaf, subleaf);
    std::copy(std::begin(r.reg), std::end(r.reg), regs);
}

// sysconf answers -1 or 0 for a level it does not know; starting from 0 keeps those out, so this
// gives 0 when no level is known.
Zep64u largestFromSysconf() {
    long largest = 0;
    for (int name : {_SC_LEVEL1_DCACHE_SIZE, _SC_LEVEL2_CACHE_SIZE, _SC_LEVEL3_CACHE_SIZE,
                     _SC_LEVEL4_CACHE_SIZE})
        largest = std::max(largest, sysconf(name));
    return static_cast<Zep64u>(largest);
}

} // namespace

extern "C" ZepStatus zepGetMaxCacheSizeB(int* bytes) {
    if (bytes == nullptr)
        return zepStsNullPtrErr;
    Zep64u size = zepLargestCache(readLeaf, zep::isAmdDesign());
    if (size == 0)
        size = largestFromSysconf();
    // Past this point size is non-zero; the write below clamps it, so a saturated 2^64 - 1 from
    // zepCacheBytes is reported as INT_MAX.
    if (size == 0)
        return zepStsCacheInfoErr;
    *bytes = static_cast<int>(std::min<Zep64u>(size, INT_MAX));
    return zepStsNoErr;
}
