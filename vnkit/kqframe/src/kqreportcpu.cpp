#include "kqreportcpu.h"

#include "kqcputick_gcc.h"
#include "zepcore.h"

namespace {

constexpr unsigned int kExtendedBase = 0x80000000u;
constexpr unsigned int kFirstBrandLeaf = 0x80000002u;
constexpr unsigned int kLastBrandLeaf = 0x80000004u;
constexpr int kBrandBytes = 48; // three leaves of four 4-byte words
constexpr int kMHzPerGHz = 1000;
constexpr int kBytesPerK = 1024;

// An address constant: usable from any unit's start-up.
CPUID::RawQuery brandQuery = zepGetCpuFeatures;

bool askBrandLeaf(unsigned int leaf, unsigned int regs[4]) {
    Zep64u mask = ZEP_CPUID_REQUEST;
    regs[0] = leaf;
    regs[1] = 0;
    regs[2] = 0;
    regs[3] = 0;
    return brandQuery(&mask, regs) == zepStsNoErr;
}

} // namespace

CPUID::RawQuery kqSetBrandQuery(CPUID::RawQuery query) {
    const CPUID::RawQuery replaced = brandQuery;
    brandQuery = query != nullptr ? query : zepGetCpuFeatures;
    return replaced;
}

// A highest extended leaf below the last brand leaf (bit 31 set or not) has no brand: a leaf
// above the highest answers with another leaf's words. A brand that fills all 48 bytes has no
// zero byte: the buffer has one more.
kqString kqGetCpuBrand() {
    unsigned int regs[4];
    if (!askBrandLeaf(kExtendedBase, regs) || regs[0] < kLastBrandLeaf)
        return "Unknown CPU";
    char brand[kBrandBytes + 1] = {};
    int n = 0;
    for (unsigned int leaf = kFirstBrandLeaf; leaf <= kLastBrandLeaf; ++leaf) {
        if (!askBrandLeaf(leaf, regs))
            return "Unknown CPU";
        for (const unsigned int word : regs)
            for (int byte = 0; byte < 4; ++byte) // little-endian: the lowest byte first
                brand[n++] = static_cast<char>(word >> (8 * byte));
    }
    return brand;
}

kqString kqFreqText(int mhz) {
    kqString text;
    if (mhz < kMHzPerGHz)
        text << mhz << " MHz";
    else
        text << mhz / static_cast<double>(kMHzPerGHz) << " GHz";
    return text;
}

kqString kqCpuText(const kqString& brand, int processors, int mhz, int cacheBytes) {
    kqString text;
    text << brand << ", ";
    if (processors > 1)
        text << processors << "x";
    text << kqFreqText(mhz);
    if (cacheBytes != 0)
        text << ", Max cache size " << cacheBytes / kBytesPerK << " K";
    return text;
}

kqString kqCpuText() {
    return kqCpuText(kqGetCpuBrand(), kqGetNumOfProcessors(), kqCpuTicker::getFreq(),
                     kqGetMaxCacheSizeB());
}
