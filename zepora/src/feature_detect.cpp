#include "cpu_id.h"
#include "zepcore.h"

namespace zep {

namespace {

// Where the processor reports each feature bit: leaf (subleaf 0), register, bit.
struct FeatureSource {
    Zep64u feature;
    unsigned int leaf;
    CpuidRegister reg;
    int bit;
};

constexpr FeatureSource kFeatureSources[] = {
    {zepCPUID_MMX, 1, kEdx, 23},
    {zepCPUID_SSE, 1, kEdx, 25},
    {zepCPUID_SSE2, 1, kEdx, 26},
    {zepCPUID_SSE3, 1, kEcx, 0},
    {zepCPUID_SSSE3, 1, kEcx, 9},
    {zepCPUID_MOVBE, 1, kEcx, 22},
    {zepCPUID_SSE41, 1, kEcx, 19},
    {zepCPUID_SSE42, 1, kEcx, 20},
    {zepCPUID_AVX, 1, kEcx, 28},
    {zepCPUID_AES, 1, kEcx, 25},
    {zepCPUID_CLMUL, 1, kEcx, 1},
    {zepCPUID_RDRAND, 1, kEcx, 30},
    {zepCPUID_F16C, 1, kEcx, 29},
    {zepCPUID_AVX2, 7, kEbx, 5},
    {zepCPUID_ADCOX, 7, kEbx, 19},
    {zepCPUID_RDSEED, 7, kEbx, 18},
    {zepCPUID_PREFETCHW, 0x80000001u, kEcx, 8},
    {zepCPUID_SHA, 7, kEbx, 29},
    {zepCPUID_AVX512F, 7, kEbx, 16},
    {zepCPUID_AVX512CD, 7, kEbx, 28},
    {zepCPUID_AVX512ER, 7, kEbx, 27},
    {zepCPUID_AVX512PF, 7, kEbx, 26},
    {zepCPUID_AVX512BW, 7, kEbx, 30},
    {zepCPUID_AVX512DQ, 7, kEbx, 17},
    {zepCPUID_AVX512VL, 7, kEbx, 31},
    {zepCPUID_AVX512VBMI, 7, kEcx, 1},
    {zepCPUID_MPX, 7, kEbx, 14},
    {zepCPUID_AVX512_4FMADDPS, 7, kEdx, 3},
    {zepCPUID_AVX512_4VNNIW, 7, kEdx, 2},
    {zepCPUID_AVX512IFMA, 7, kEbx, 21},
    {zepCPUID_AVX512VPOPCNTDQ, 7, kEcx, 14},
    {zepCPUID_AVX512_BITALG, 7, kEcx, 12},
    {zepCPUID_AVX512_FP16, 7, kEdx, 23},
};

// XCR0 state bits the operating system saves: SSE and AVX registers (0x6), and in addition the
// AVX-512 mask and upper registers (0xE6).
constexpr Zep64u kAvxState = 0x6;
constexpr Zep64u kAvx512State = 0xE6;

// XGETBV faults unless the operating system has set OSXSAVE (leaf 1 ECX bit 27).
Zep64u osSavedState() {
    if (!cpuidIfPresent(1, 0).bit(kEcx, 27))
        return 0;
    unsigned int low = 0;
    unsigned int high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return static_cast<Zep64u>(high) << 32 | low;
}

Zep64u detect() {
    Zep64u mask = 0;
    for (const FeatureSource& source : kFeatureSources)
        if (cpuidIfPresent(source.leaf, 0).bit(source.reg, source.bit))
            mask |= source.feature;
    const Zep64u state = osSavedState();
    if ((state & kAvxState) == kAvxState)
        mask |= zepAVX_ENABLEDBYOS;
    if ((state & kAvx512State) == kAvx512State)
        mask |= zepAVX512_ENABLEDBYOS;
    return mask;
}

} // namespace

Zep64u detectedFeatures() {
    static const Zep64u mask = detect();
    return mask;
}

} // namespace zep
