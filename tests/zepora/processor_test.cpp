#include "zepcore.h"
#include "zepecrcvariants.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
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

// The kernel's view of the first processor: one "name : value" pair per line.
class KernelCpuInfo {
public:
    KernelCpuInfo() {
        std::ifstream in("/proc/cpuinfo");
        for (std::string line; std::getline(in, line) && !line.empty();) {
            const std::size_t colon = line.find(':');
            if (colon != std::string::npos)
                fields_[trim(line.substr(0, colon))] = trim(line.substr(colon + 1));
        }
        std::istringstream words(fields_["flags"]);
        for (std::string flag; words >> flag;)
            flags_.insert(flag);
    }
    bool available() const { return !flags_.empty(); }
    bool hasFlag(const std::string& flag) const { return flags_.count(flag) != 0; }
    std::string field(const std::string& name) const {
        const auto it = fields_.find(name);
        return it == fields_.end() ? std::string() : it->second;
    }
    static std::string trim(const std::string& s) {
        const std::size_t first = s.find_first_not_of(" \t");
        const std::size_t last = s.find_last_not_of(" \t");
        return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
    }

private:
    std::map<std::string, std::string> fields_;
    std::set<std::string> flags_;
};

struct RawLeaf {
    unsigned int reg[4];
};

RawLeaf raw(unsigned int leaf, unsigned int subleaf = 0) {
    Zep64u request = ZEP_CPUID_REQUEST;
    RawLeaf r{{leaf, 0xDEAD, subleaf, 0xBEEF}};
    EXPECT_EQ(zepGetCpuFeatures(&request, r.reg), zepStsNoErr);
    EXPECT_EQ(request, ZEP_CPUID_REQUEST);
    return r;
}

std::string bytesOf(const unsigned int* words, int n) {
    return std::string(reinterpret_cast<const char*>(words), 4 * n);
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

TEST(RawIdentification, VendorAndBrandMatchTheKernel) {
    const KernelCpuInfo kernel;
    if (!kernel.available())
        GTEST_SKIP() << "no /proc/cpuinfo";
    const RawLeaf leaf0 = raw(0);
    const unsigned int vendor[3] = {leaf0.reg[1], leaf0.reg[3], leaf0.reg[2]};
    EXPECT_EQ(bytesOf(vendor, 3), kernel.field("vendor_id"));

    const unsigned int highestExtended = raw(0x80000000).reg[0];
    EXPECT_NE(highestExtended & 0x80000000u, 0u);
    ASSERT_GE(highestExtended, 0x80000004u);
    std::string brand;
    for (unsigned int leaf = 0x80000002; leaf <= 0x80000004; ++leaf)
        brand += bytesOf(raw(leaf).reg, 4);
    EXPECT_EQ(KernelCpuInfo::trim(brand.c_str()), kernel.field("model name"));
}

TEST(RawIdentification, SubleafReachesTheProcessor) {
    // Leaf 4 lists one cache per subleaf; the level in EAX bits 7-5 differs between some of them.
    if (raw(0).reg[0] < 4)
        GTEST_SKIP() << "no deterministic cache leaf";
    std::set<unsigned int> levels;
    for (unsigned int i = 0; i < 8 && (raw(4, i).reg[0] & 0x1F) != 0; ++i)
        levels.insert((raw(4, i).reg[0] >> 5) & 7);
    EXPECT_GT(levels.size(), 1u);
}

TEST(FeatureMask, BitsMatchTheKernelFlags) {
    const KernelCpuInfo kernel;
    if (!kernel.available())
        GTEST_SKIP() << "no /proc/cpuinfo";
    const struct {
        Zep64u bit;
        const char* flag;
    } bits[] = {
        {zepCPUID_MMX, "mmx"},
        {zepCPUID_SSE, "sse"},
        {zepCPUID_SSE2, "sse2"},
        {zepCPUID_SSE3, "pni"},
        {zepCPUID_SSSE3, "ssse3"},
        {zepCPUID_MOVBE, "movbe"},
        {zepCPUID_SSE41, "sse4_1"},
        {zepCPUID_SSE42, "sse4_2"},
        {zepCPUID_AVX, "avx"},
        {zepAVX_ENABLEDBYOS, "avx"},
        {zepCPUID_AES, "aes"},
        {zepCPUID_CLMUL, "pclmulqdq"},
        {zepCPUID_RDRAND, "rdrand"},
        {zepCPUID_F16C, "f16c"},
        {zepCPUID_AVX2, "avx2"},
        {zepCPUID_ADCOX, "adx"},
        {zepCPUID_RDSEED, "rdseed"},
        {zepCPUID_PREFETCHW, "3dnowprefetch"},
        {zepCPUID_SHA, "sha_ni"},
        {zepCPUID_AVX512F, "avx512f"},
        {zepCPUID_AVX512CD, "avx512cd"},
        {zepCPUID_AVX512ER, "avx512er"},
        {zepCPUID_AVX512PF, "avx512pf"},
        {zepCPUID_AVX512BW, "avx512bw"},
        {zepCPUID_AVX512DQ, "avx512dq"},
        {zepCPUID_AVX512VL, "avx512vl"},
        {zepCPUID_AVX512VBMI, "avx512vbmi"},
        {zepCPUID_MPX, "mpx"},
        {zepCPUID_AVX512_4FMADDPS, "avx512_4fmaps"},
        {zepCPUID_AVX512_4VNNIW, "avx512_4vnniw"},
        {zepCPUID_AVX512IFMA, "avx512ifma"},
        {zepAVX512_ENABLEDBYOS, "avx512f"},
        {zepCPUID_AVX512VPOPCNTDQ, "avx512_vpopcntdq"},
        {zepCPUID_AVX512_BITALG, "avx512_bitalg"},
        {zepCPUID_AVX512_FP16, "avx512_fp16"},
    };
    const Zep64u mask = detectedFeatures();
    for (const auto& b : bits)
        EXPECT_EQ((mask & b.bit) != 0, kernel.hasFlag(b.flag)) << b.flag;
}

// The 512-bit CRC variant asks the processor itself for the one feature the mask does not carry.
TEST(FeatureMask, VpclmulqdqAnswerMatchesTheKernelFlag) {
    const KernelCpuInfo kernel;
    if (!kernel.available())
        GTEST_SKIP() << "no /proc/cpuinfo";
    EXPECT_EQ(zepeCrcHasVpclmulqdq() != 0, kernel.hasFlag("vpclmulqdq"));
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
