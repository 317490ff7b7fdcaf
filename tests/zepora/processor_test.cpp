#include "zepcore.h"
#include "zepecrcvariants.h"

#include <gtest/gtest.h>

#include "processor.h"

#include <cstring>
#include <string>

namespace {

// What the library answered while the program's static objects were built, before main: the
// harness asks it at that time.
struct StartupAnswers {
    ZepStatus featureStatus;
    Zep64u features;
    Zep64u enabled;
    unsigned int x87Control;
    int numThreads;
};

StartupAnswers askAtStartup() {
    StartupAnswers answers{};
    answers.featureStatus = zepGetCpuFeatures(&answers.features, nullptr);
    answers.enabled = zepGetEnabledCpuFeatures();
    answers.x87Control = zepFpuSsx4VN(zepFpuGetControl, 0, 0);
    zepGetNumThreads(&answers.numThreads);
    return answers;
}

const StartupAnswers g_startup = askAtStartup();

using processor::kEax;
using processor::kEbx;
using processor::kEcx;
using processor::kEdx;

// A leaf as the library's raw identification answers it; EBX and EDX go in with values the
// answer must replace.
processor::Words raw(unsigned int leaf, unsigned int subleaf = 0) {
    Zep64u request = ZEP_CPUID_REQUEST;
    processor::Words r = {leaf, 0xDEAD, subleaf, 0xBEEF};
    EXPECT_EQ(zepGetCpuFeatures(&request, r.data()), zepStsNoErr);
    EXPECT_EQ(request, ZEP_CPUID_REQUEST);
    return r;
}

Zep64u detectedFeatures() {
    Zep64u mask = 0;
    EXPECT_EQ(zepGetCpuFeatures(&mask, nullptr), zepStsNoErr);
    return mask;
}

TEST(RawIdentification, RequestWordIsTheEightLettersLittleEndian) {
    Zep64u fromLetters = 0;
    std::memcpy(&fromLetters, "ZEPCPUID", 8);
    EXPECT_EQ(Zep64u{ZEP_CPUID_REQUEST}, fromLetters);
}

// Both sides read the processor itself; the kernel's vendor and model name may differ from them.
TEST(RawIdentification, VendorAndBrandAreTheProcessorsOwn) {
    SCOPED_TRACE("vendor " + processor::vendor() + ", brand " + processor::brand());
    for (unsigned int leaf : {0u, 0x80000000u})
        EXPECT_EQ(raw(leaf), processor::leaf(leaf, 0)) << std::hex << "leaf 0x" << leaf;
    if (!processor::hasLeaf(0x80000004u))
        GTEST_SKIP() << "the processor states no brand";
    for (unsigned int leaf : {0x80000002u, 0x80000003u, 0x80000004u})
        EXPECT_EQ(raw(leaf), processor::leaf(leaf, 0)) << std::hex << "leaf 0x" << leaf;
}

// Leaves whose subleaves answer different things: Intel's and AMD's cache lists, the structured
// features and the sizes of the saved state. None holds the number of the processor the thread
// runs on, so two reads on one core agree.
constexpr unsigned int kLeavesWithSubleaves[] = {4, 0x8000001Du, 7, 0xD};
// Enough to pass the first cache, feature word or state component of each.
constexpr unsigned int kSubleavesCompared = 4;

TEST(RawIdentification, SubleafReachesTheProcessor) {
    const processor::StayOnThisProcessor oneCore;
    bool subleavesDiffer = false;
    for (unsigned int leaf : kLeavesWithSubleaves) {
        if (!processor::hasLeaf(leaf))
            continue;
        const processor::Words first = processor::leaf(leaf, 0);
        for (unsigned int subleaf = 0; subleaf < kSubleavesCompared; ++subleaf) {
            const processor::Words words = processor::leaf(leaf, subleaf);
            EXPECT_EQ(raw(leaf, subleaf), words)
                << std::hex << "leaf 0x" << leaf << " subleaf " << subleaf;
            subleavesDiffer |= words != first;
        }
    }
    if (!subleavesDiffer)
        GTEST_SKIP() << "no leaf of this processor answers its subleaves differently";
}

// Where the processor reports each feature: leaf (subleaf 0), register and bit.
struct FeatureBit {
    Zep64u feature;
    const char* name;
    unsigned int leaf;
    processor::Register reg;
    int bit;
};

const FeatureBit kFeatureBits[] = {
    {zepCPUID_MMX, "MMX", 1, kEdx, 23},
    {zepCPUID_SSE, "SSE", 1, kEdx, 25},
    {zepCPUID_SSE2, "SSE2", 1, kEdx, 26},
    {zepCPUID_SSE3, "SSE3", 1, kEcx, 0},
    {zepCPUID_SSSE3, "SSSE3", 1, kEcx, 9},
    {zepCPUID_MOVBE, "MOVBE", 1, kEcx, 22},
    {zepCPUID_SSE41, "SSE4.1", 1, kEcx, 19},
    {zepCPUID_SSE42, "SSE4.2", 1, kEcx, 20},
    {zepCPUID_AVX, "AVX", 1, kEcx, 28},
    {zepCPUID_AES, "AES", 1, kEcx, 25},
    {zepCPUID_CLMUL, "PCLMULQDQ", 1, kEcx, 1},
    {zepCPUID_RDRAND, "RDRAND", 1, kEcx, 30},
    {zepCPUID_F16C, "F16C", 1, kEcx, 29},
    {zepCPUID_AVX2, "AVX2", 7, kEbx, 5},
    {zepCPUID_ADCOX, "ADX", 7, kEbx, 19},
    {zepCPUID_RDSEED, "RDSEED", 7, kEbx, 18},
    {zepCPUID_PREFETCHW, "PREFETCHW", 0x80000001u, kEcx, 8},
    {zepCPUID_SHA, "SHA", 7, kEbx, 29},
    {zepCPUID_AVX512F, "AVX512F", 7, kEbx, 16},
    {zepCPUID_AVX512CD, "AVX512CD", 7, kEbx, 28},
    {zepCPUID_AVX512ER, "AVX512ER", 7, kEbx, 27},
    {zepCPUID_AVX512PF, "AVX512PF", 7, kEbx, 26},
    {zepCPUID_AVX512BW, "AVX512BW", 7, kEbx, 30},
    {zepCPUID_AVX512DQ, "AVX512DQ", 7, kEbx, 17},
    {zepCPUID_AVX512VL, "AVX512VL", 7, kEbx, 31},
    {zepCPUID_AVX512VBMI, "AVX512VBMI", 7, kEcx, 1},
    {zepCPUID_MPX, "MPX", 7, kEbx, 14},
    {zepCPUID_AVX512_4FMADDPS, "AVX512_4FMAPS", 7, kEdx, 3},
    {zepCPUID_AVX512_4VNNIW, "AVX512_4VNNIW", 7, kEdx, 2},
    {zepCPUID_AVX512IFMA, "AVX512IFMA", 7, kEbx, 21},
    {zepCPUID_AVX512VPOPCNTDQ, "AVX512_VPOPCNTDQ", 7, kEcx, 14},
    {zepCPUID_AVX512_BITALG, "AVX512_BITALG", 7, kEcx, 12},
    {zepCPUID_AVX512_FP16, "AVX512_FP16", 7, kEdx, 23},
};

TEST(FeatureMask, EachBitIsTheProcessorsOwn) {
    const Zep64u mask = detectedFeatures();
    for (const FeatureBit& f : kFeatureBits)
        EXPECT_EQ((mask & f.feature) != 0, processor::hasBit(f.leaf, f.reg, f.bit)) << f.name;
}

// The operating system's bits follow the register state it saves (XCR0), whatever the
// processor's feature bits say.
TEST(FeatureMask, OperatingSystemBitsAreTheStateItSaves) {
    const struct {
        Zep64u feature;
        const char* name;
        unsigned long long state;
    } cases[] = {
        {zepAVX_ENABLEDBYOS, "SSE and AVX registers", 0x6},
        {zepAVX512_ENABLEDBYOS, "and the AVX-512 mask and upper registers", 0xE6},
    };
    const Zep64u mask = detectedFeatures();
    const unsigned long long saved = processor::savedState();
    for (const auto& c : cases)
        EXPECT_EQ((mask & c.feature) != 0, (saved & c.state) == c.state) << c.name;
}

// The 512-bit CRC variant asks the processor itself for the one feature the mask does not carry.
TEST(FeatureMask, VpclmulqdqAnswerIsTheProcessorsLeaf7Bit) {
    EXPECT_EQ(zepeCrcHasVpclmulqdq() != 0, processor::hasBit(7, kEcx, 10));
}

// 0x1000 and 0x80000000 stand for no feature, and no feature lies above bit 36.
TEST(FeatureMask, UnassignedBitsStayClear) {
    EXPECT_EQ(detectedFeatures() & (0x1000ull | 0x80000000ull | ~0x1FFFFFFFFFull), 0u);
}

TEST(FeatureMask, OtherMaskWithRegistersAnswersTheFeaturesAndLeavesTheRegisters) {
    Zep64u mask = 0x1234;
    unsigned int regs[4] = {1, 2, 3, 4};
    EXPECT_EQ(zepGetCpuFeatures(&mask, regs), zepStsNoErr);
    EXPECT_EQ(mask, detectedFeatures());
    const unsigned int untouched[4] = {1, 2, 3, 4};
    EXPECT_EQ(std::memcmp(regs, untouched, sizeof regs), 0);
}

TEST(FeatureMask, NullMaskIsRefused) {
    unsigned int regs[4] = {0, 0, 0, 0};
    EXPECT_EQ(zepGetCpuFeatures(nullptr, regs), zepStsNullPtrErr);
    EXPECT_EQ(zepGetCpuFeatures(nullptr, nullptr), zepStsNullPtrErr);
}

#if defined(__x86_64__)
TEST(FeatureMask, EveryX86_64ProcessorHasSseAndSse2) {
    EXPECT_EQ(detectedFeatures() & (zepCPUID_SSE | zepCPUID_SSE2), zepCPUID_SSE | zepCPUID_SSE2);
}
#endif

TEST(Startup, LibraryAnswersBeforeMain) {
    EXPECT_EQ(g_startup.featureStatus, zepStsNoErr);
    EXPECT_EQ(g_startup.features, detectedFeatures());
    EXPECT_EQ(g_startup.enabled, g_startup.features);
    EXPECT_EQ(g_startup.numThreads, 1);
    // Linux starts every process with the x87 default: all exceptions masked, 64-bit precision.
    EXPECT_EQ(g_startup.x87Control & 0xF3F, 0x33Fu);
}

class EnabledFeatures : public ::testing::Test {
protected:
    void TearDown() override { zepInit(); }
    const Zep64u detected = detectedFeatures();
};

TEST_F(EnabledFeatures, SelectionOfDetectedFeaturesIsTaken) {
    for (Zep64u mask : {Zep64u{0}, detected & (zepCPUID_MMX | zepCPUID_SSE), detected}) {
        EXPECT_EQ(zepSetCpuFeatures(mask), zepStsNoErr);
        EXPECT_EQ(zepGetEnabledCpuFeatures(), mask);
    }
}

TEST_F(EnabledFeatures, FeatureTheProcessorLacksIsRefusedAndChangesNothing) {
    const Zep64u chosen = detected & zepCPUID_SSE2;
    ASSERT_EQ(zepSetCpuFeatures(chosen), zepStsNoErr);
    for (Zep64u lacking : {Zep64u{0x1000}, Zep64u{1} << 40, detected | 0x80000000ull})
        EXPECT_EQ(zepSetCpuFeatures(lacking), zepStsCpuFeatureErr) << std::hex << lacking;
    EXPECT_EQ(zepGetEnabledCpuFeatures(), chosen);
}

TEST_F(EnabledFeatures, InitEnablesEverythingDetected) {
    ASSERT_EQ(zepSetCpuFeatures(0), zepStsNoErr);
    EXPECT_EQ(zepInit(), zepStsNoErr);
    EXPECT_EQ(zepGetEnabledCpuFeatures(), detected);
}

} // namespace
