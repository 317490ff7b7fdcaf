/*
 * Tests the processor report that loopData prints, against a fake CPUID and fixed feature queries.
 * A golden test pins the whole text for a baseline processor, and table-driven tests change one
 * answer each and check for one text present and one absent. Further tests cover the
 * level-dependent leaf lines, the cap on cache walks, a cache size beyond 32 bits, the feature
 * rows and unknown flags, missing entry points and the test's identity fields. reset() restores
 * the baseline before each table case, and report() captures stdout at a chosen console level.
 */
#include "kqcpuidtest.h"

#include "capture.h"
#include "console.h"
#include "fake_cpuid.h"
#include "zepcacheleaf.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Banner lines of 79 characters plus a newline, as the report prints them.
const std::string kStars = std::string(79, '*') + "\n";
const std::string kDoubles = std::string(79, '=') + "\n";
const std::string kSingles = std::string(79, '-') + "\n";

// EAX and EBX of leaf 4 for a cache: type, level, threads sharing, ways, line size; EDX flags.
CpuidWords cache(unsigned int type, unsigned int level, unsigned int threads, unsigned int ways,
                 unsigned int sets, unsigned int eaxFlags = 0, unsigned int edx = 0) {
    // Type sits in bits 0–4, level from bit 5, threads minus one from bit 14. The 7 in bits 26 and
    // up is what the no-leaf-0xB case reads as 8 cores.
    const unsigned int eax = type | level << 5 | eaxFlags | (threads - 1) << 14 | 7u << 26;
    // Ways minus one sit from bit 22, partitions minus one is 0 and line size minus one is 63.
    // Size is ways*partitions*line*sets: 8*1*64*64 = 32768 bytes, printed as 32 Kb.
    const unsigned int ebx = (ways - 1) << 22 | 63; // one partition, 64-byte lines
    // ECX holds the number of sets minus one.
    return {eax, ebx, sets - 1, edx};
}

// A Tovak processor with two caches, the topology leaf and the extended L2 leaf; detected
// features MMX, SSE, SSE2 and the unlisted 0x1000, of which MMX and SSE are enabled.
class CpuReport : public testing::Test {
protected:
    FakeCpuid cpu;
    // The report's feature table comes from these queries, which answer with FixedFeatures' static
    // status, detected and enabled values.
    FeatureEntryPoints entryPoints{FixedFeatures::query, FixedFeatures::enabledQuery};
    // Only the file name kq.cpp is kept as srcName, as the last test shows.
    __kqTovakCpuTest test{"vnkit/kqframe/src/kq.cpp"};

    CpuReport() { reset(); }

    // Restores every answer the tests may change, so each table case starts from the same
    // processor.
    void reset() {
        cpu.setVendor(0xB, "GenuineTovak");
        // EAX 0x000906EA decodes to family 6, model 158, stepping 10 and type 0. EBX bits 16–23
        // give 16 logical processors, the count used when leaf 0xB is missing. EDX bit 28 is the
        // multithreading bit.
        cpu.set(1, 0, {0x000906EA, 0x00100800, 0, 1u << 28});
        // EAX flag bit 8 prints "Self Initializing cache level".
        cpu.set(4, 0, cache(1, 1, 2, 8, 64, 1u << 8));
        // EAX flag bit 9 prints "Fully Associative cache". EDX 3 prints both the inclusive line
        // and the WBINVD/INVD line. Size is 16*64*8192 = 8192 Kb.
        cpu.set(4, 1, cache(3, 3, 16, 16, 8192, 1u << 9, 3));
        cpu.set(0xB, 0, {1, 2, 0, 0});
        // Subleaf 1 EBX gives 8 logical processors, and dividing by subleaf 0 EBX 2 gives 4 cores
        // per package.
        cpu.set(0xB, 1, {4, 8, 0, 0});
        // The highest extended leaf 0x80000008 makes both the brand leaves and leaf 0x80000006
        // available.
        cpu.set(0x80000000u, 0, {0x80000008u, 0, 0, 0});
        cpu.setBrand("Tovak(R) Example CPU @ 3.00GHz");
        // Size 256 Kb sits from bit 16, associativity code 6 at bit 12, and line size 64 in the
        // low bits. Code 6 prints "8-Way".
        cpu.set(0x80000006u, 0, {0, 0, 256u << 16 | 6u << 12 | 64, 0});
        FixedFeatures::status = 0;
        // 0x1007 is MMX, SSE, SSE2 and the unlisted 0x1000. Enabled 0x3 sets only the first two.
        FixedFeatures::detected = 0x1007;
        FixedFeatures::enabled = 0x3;
    }

    std::string report(OutputLevel level = OUT_ERR) {
        ConsoleGuard console(level);
        return captureStdout([&] { test.loopData(); });
    }
};

// The name is padded to 30 columns, then the CPU bit, four blanks, the enabled bit, eight blanks
// and the info text.
std::string featureRow(const std::string& name, int cpu, int enabled, const std::string& info) {
    std::string row = name;
    row.resize(30, ' ');
    return row + std::to_string(cpu) + "    " + std::to_string(enabled) + "        " + info + "\n";
}

// Bits that no row lists are printed in hex without a prefix, so the detected 0x1000 ends the
// table as "1000".
std::string featureTable() {
    return "\n" + kDoubles + "    Feature Flags\n" +
           "    got by zepGetCpuFeatures & zepGetEnabledCpuFeatures\n\n" +
           "Features                      CPU  Enabled  Info\n" + kSingles +
           featureRow("zepCPUID_MMX", 1, 1, "Tovak(R) Architecture MMX technology supported") +
           featureRow("zepCPUID_SSE", 1, 1, "Tovak(R) Streaming SIMD Extensions") +
           featureRow("zepCPUID_SSE2", 1, 0, "Tovak(R) Streaming SIMD Extensions 2") +
           featureRow("zepCPUID_SSE3", 0, 0, "Tovak(R) Streaming SIMD Extensions 3") +
           featureRow("zepCPUID_SSSE3", 0, 0, "Tovak(R) Supplemental Streaming SIMD Extensions 3") +
           featureRow("zepCPUID_MOVBE", 0, 0, "Tovak(R) MOVBE instruction") +
           featureRow("zepCPUID_SSE41", 0, 0, "Tovak(R) Streaming SIMD Extensions 4.1") +
           featureRow("zepCPUID_SSE42", 0, 0, "Tovak(R) Streaming SIMD Extensions 4.2") +
           featureRow("zepCPUID_AVX", 0, 0, "Tovak(R) Advanced Vector Extensions instruction set") +
           featureRow("zepAVX_ENABLEDBYOS", 0, 0, "The operating system supports Tovak(R) AVX") +
           featureRow("zepCPUID_AES", 0, 0, "Tovak(R) AES new instructions") +
           featureRow("zepCPUID_CLMUL", 0, 0, "Tovak(R) CLMUL instruction") +
           featureRow("zepCPUID_RDRAND", 0, 0, "Tovak(R) RDRAND instruction") +
           featureRow("zepCPUID_F16C", 0, 0, "Tovak(R) F16C new instructions") +
           featureRow("zepCPUID_AVX2", 0, 0,
                      "Tovak(R) Advanced Vector Extensions 2 instruction set") +
           featureRow("zepCPUID_ADCOX", 0, 0, "Tovak(R) ADOX/ADCX new instructions") +
           featureRow("zepCPUID_RDSEED", 0, 0, "Tovak(R) RDSEED instruction") +
           featureRow("zepCPUID_PREFETCHW", 0, 0, "Tovak(R) PREFETCHW instruction") +
           featureRow("zepCPUID_SHA", 0, 0, "Tovak(R) SHA new instructions") +
           featureRow("zepCPUID_AVX512F", 0, 0,
                      "Tovak(R) Advanced Vector Extensions 3.1 instruction set") +
           featureRow(
               "zepCPUID_AVX512CD", 0, 0,
               "Tovak(R) Advanced Vector Extensions CD (Conflict Detection) instruction set") +
           featureRow("zepCPUID_AVX512ER", 0, 0,
                      "Tovak(R) Advanced Vector Extensions ER instruction set") +
           featureRow("zepCPUID_AVX512PF", 0, 0,
                      "Tovak(R) Advanced Vector Extensions PF instruction set") +
           featureRow("zepCPUID_AVX512BW", 0, 0,
                      "Tovak(R) Advanced Vector Extensions BW instruction set") +
           featureRow("zepCPUID_AVX512DQ", 0, 0,
                      "Tovak(R) Advanced Vector Extensions DQ instruction set") +
           featureRow("zepCPUID_AVX512VL", 0, 0,
                      "Tovak(R) Advanced Vector Extensions VL instruction set") +
           featureRow("zepCPUID_MPX", 0, 0, "Tovak(R) Memory Protection Extension") +
           featureRow(
               "zepCPUID_AVX512_4FMADDPS", 0, 0,
               "Tovak(R) Advanced Vector Extensions 512 DL floating-point single precision") +
           featureRow(
               "zepCPUID_AVX512_4VNNIW", 0, 0,
               "Tovak(R) Advanced Vector Extensions 512 DL enhanced word variable precision") +
           featureRow("zepCPUID_AVX512IFMA", 0, 0,
                      "Tovak(R) Advanced Vector Extensions 512 IFMA (PMADD52) instruction set") +
           featureRow("zepAVX512_ENABLEDBYOS", 0, 0,
                      "The operating system supports Tovak(R) AVX 512") +
           featureRow("zepCPUID_AVX512VPOPCNTDQ", 0, 0,
                      "Tovak(R) Advanced Vector Extensions 512 VPOPCNTDQ instruction set") +
           featureRow("zepCPUID_AVX512_BITALG", 0, 0,
                      "Tovak(R) Advanced Vector Extensions 512 BITALG instruction set") +
           featureRow("zepCPUID_AVX512_FP16", 0, 0,
                      "Tovak(R) Advanced Vector Extensions 512 16-bit floating point (FP16) "
                      "instruction set") +
           "Unknown flags                 1000\n";
}

TEST_F(CpuReport, GoldenReportOfATovakProcessor) {
    const std::string expected =
        kStars + "    Tovak(R) Processor Identification\n" +
        "    Got by CPUID Instruction Functions\n" + kStars + "\n" +
        "Vendor-ID      GenuineTovak\n" + "Brand String   Tovak(R) Example CPU @ 3.00GHz\n" + "\n" +
        kDoubles + "    Processor Identification Signature\n\n" + "Family   6\n" +
        "Model    158\n" + "Stepping 10\n" + "Type     0\n" + "\n" + kDoubles +
        "    Multi Threading Features\n\n" +
        "Twinflow Technology or Core Multi-Processing is supported\n" +
        "Logical Processors 8 - Number of logical processors per physical package\n" +
        "Cores per Package  4 - Maximum number of processor cores per package\n" + "\n" + kDoubles +
        "    Deterministic Cache Parameters\n" + "\n" + kSingles + "    Data Cache\n\n" +
        "Cache Level       1\n" + "Cache Size Kb     32\n" +
        "Threads Sharing   2    - Maximum number of threads sharing this cache\n" +
        "Number of Sets    64\n" + "Line Size         64   - System coherency line size\n" +
        "Line Partitions   1    - Physical line partitions\n" +
        "Associativity     8    - Ways of associativity\n" + "Self Initializing cache level\n" +
        "\n" + kSingles + "    Unified Cache\n\n" + "Cache Level       3\n" +
        "Cache Size Kb     8192\n" +
        "Threads Sharing   16   - Maximum number of threads sharing this cache\n" +
        "Number of Sets    8192\n" + "Line Size         64   - System coherency line size\n" +
        "Line Partitions   1    - Physical line partitions\n" +
        "Associativity     16   - Ways of associativity\n" + "Fully Associative cache\n" +
        "Cache is inclusive to lower cache levels\n" +
        "WBINVD/INVD behavior on lower level caches\n" + "\n" + kDoubles +
        "    Extended L2 Cache Features\n\n" + "L2 Cache Size Kb       256\n" +
        "L2 Cache Line Size     64\n" + "L2 Cache Associativity 8-Way\n" + featureTable() + kStars;
    // Clearing the result first means the check below can only pass if loopData itself set
    // success.
    kqTest::m_currentResult = kqResultNotRun;
    EXPECT_EQ(report(), expected);
    EXPECT_EQ(kqTest::m_currentResult, kqResultSuccess);
}

TEST_F(CpuReport, TheLargestLeavesShowFromThePerformanceLevel) {
    const std::string leaves = "\nLargest Standard Function 0x0000000B\n"
                               "Largest Extended Function 0x80000008\n"
                               "Vendor-ID      ";
    // At OUT_ERR the highest-leaf lines are left out. At OUT_PERF they appear before the vendor,
    // each as eight hex digits.
    EXPECT_EQ(report(OUT_ERR).find("Largest"), std::string::npos);
    EXPECT_NE(report(OUT_PERF).find(leaves), std::string::npos);
}

// Each case changes the processor and names a text the report must hold and one it must not.
TEST_F(CpuReport, SectionsFollowTheProcessorsAnswers) {
    const struct {
        const char* what;
        std::function<void(FakeCpuid&)> change;
        std::string present;
        std::string absent;
    } cases[] = {
        {"another vendor", [](FakeCpuid& c) { c.setVendor(0xB, "AuthenticAMD"); },
         "    Got by CPUID Instruction Functions\n\n"
         "    ATTENTION! It is not Genuine Tovak processor.\n"
         "    Information below may be inadequate.\n" +
             kStars + "\nVendor-ID      AuthenticAMD\n",
         "Genuine Tovak processor.\n" + kStars + "\nVendor-ID      GenuineTovak"},
        {"highest leaf 3: no cache section, one processor",
         [](FakeCpuid& c) { c.setVendor(3, "GenuineTovak"); },
         "No support of Twinflow Technology and Core Multi-Processing\n"
         "Logical Processors 1 - Number of logical processors per physical package\n"
         "Cores per Package  1 - Maximum number of processor cores per package\n\n" +
             kDoubles + "    Extended L2",
         "Deterministic Cache Parameters"},
        {"no leaf 0xB: leaf 1's count and leaf 4's cores",
         [](FakeCpuid& c) { c.setVendor(4, "GenuineTovak"); },
         "Logical Processors 16 - Number of logical processors per physical package\n"
         "Cores per Package  8 - Maximum number of processor cores per package\n",
         "Logical Processors 8 "},
        {"leaf 0xB subleaf 0 EBX 0 falls back to leaf 1 and leaf 4",
         [](FakeCpuid& c) {
             // With subleaf 0 EBX 0, the logical count comes from leaf 1 (16) and the cores no
             // longer come out as 4.
             c.set(0xB, 0, {0, 0, 0, 0});
         },
         "Logical Processors 16 - ", "Cores per Package  4 "},
        {"leaf 0xB without the paired-thread bit: cores = logical",
         [](FakeCpuid& c) {
             // Subleaf 0 EBX 1 divides 8 logical processors into 8 cores.
             c.set(0xB, 0, {1, 1, 0, 0});
         },
         "Logical Processors 8 - Number of logical processors per physical package\n"
         "Cores per Package  8 - ",
         "Cores per Package  4 "},
        {"one logical processor with the multithreading bit",
         [](FakeCpuid& c) {
             // Only one logical processor, so the report says "No support" although leaf 1's
             // multithreading bit is set.
             c.set(0xB, 1, {0, 1, 0, 0});
         },
         "No support of Twinflow Technology and Core Multi-Processing\nLogical Processors 1 - ",
         "is supported"},
        {"a leaf 4 that lists no cache",
         [](FakeCpuid& c) {
             // A zero subleaf 0 ends the cache walk at once, so the section header is followed
             // directly by the next section.
             c.set(4, 0, {});
             c.set(4, 1, {});
         },
         "    Deterministic Cache Parameters\n\n" + kDoubles + "    Extended L2", "Cache Level"},
        {"a cache type without a name", [](FakeCpuid& c) { c.set(4, 0, cache(5, 2, 1, 4, 2)); },
         kSingles + "    Cache Type 5\n\nCache Level       2\nCache Size Kb     0\n", "Data Cache"},
        {"the signature's extended family and model are always added, brand id in hex",
         [](FakeCpuid& c) {
             // Family is 0xF+0xFF = 270, model is 2*16+5 = 37, stepping is 0xB = 11 and type is
             // bits 12–13, 1. The brand id is EBX's low byte, printed as 0x2A.
             c.set(1, 0, {0x0FF21F5B, 0x0000002A, 0, 0});
         },
         "Family   270\nModel    37\nStepping 11\nType     1\nBrand ID 0x2A\n\n", "Family   6\n"},
        {"associativity code 3",
         [](FakeCpuid& c) {
             // Code 3 has no name, so the code is printed in hex. Size and line size are 0 here.
             c.set(0x80000006u, 0, {0, 0, 3u << 12, 0});
         },
         "L2 Cache Size Kb       0\nL2 Cache Line Size     0\nL2 Cache Associativity code 0x03\n",
         "8-Way"},
        {"associativity code 15",
         [](FakeCpuid& c) {
             // Code 15 prints "Fully associative".
             c.set(0x80000006u, 0, {0, 0, 15u << 12, 0});
         },
         "L2 Cache Associativity Fully associative\n", "code 0x"},
        {"no extended L2 leaf, no brand",
         [](FakeCpuid& c) {
             // The highest extended leaf 0x80000003 is below 0x80000006 and below the last brand
             // leaf, so the vendor line is followed by a blank line and then the next section.
             c.set(0x80000000u, 0, {0x80000003u, 0, 0, 0});
         },
         "Vendor-ID      GenuineTovak\n\n" + kDoubles, "Extended L2"},
        {"a brand of 48 bytes without a zero byte",
         [](FakeCpuid& c) { c.setBrand(std::string(48, 'B')); },
         "Brand String   " + std::string(48, 'B') + "\n", "Tovak(R) Example"},
        {"no identification: header and vendor only",
         [](FakeCpuid& c) {
             // Highest standard leaf 0 with an empty vendor and no extended leaves: the header and
             // an empty vendor line are followed directly by the feature table.
             c.setVendor(0, "");
             c.set(0x80000000u, 0, {});
         },
         kStars + "\nVendor-ID      \n" + featureTable().substr(0, 40), "Signature"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        c.change(cpu);
        const std::string text = report();
        EXPECT_NE(text.find(c.present), std::string::npos) << text;
        EXPECT_EQ(text.find(c.absent), std::string::npos) << text;
        // Whatever the case, the report must still end with its closing stars.
        EXPECT_EQ(text.substr(text.size() - kStars.size()), kStars);
    }
}

// A leaf 4 that repeats a cache at every subleaf stops at the cap of the cache walks.
TEST_F(CpuReport, AnEndlessCacheLeafStopsAtTheCap) {
    // Each subleaf answers with a data cache, so only the cap ends the walk.
    FakeCpuid::endlessCaches = true;
    const std::string text = report();
    int blocks = 0;
    for (size_t at = text.find("    Data Cache\n"); at != std::string::npos;
         at = text.find("    Data Cache\n", at + 1))
        ++blocks;
    EXPECT_EQ(blocks, static_cast<int>(ZEP_CACHE_MAX_SUBLEAVES));
}

// A cache of 4 GiB or more keeps its size: the product is not cut to 32 bits.
TEST_F(CpuReport, ALargeCacheKeepsItsSize) {
    // 1024*64*65536 = 4294967296 bytes, which is 4194304 Kb; in 32 bits the product would wrap to
    // 0.
    cpu.set(4, 0, cache(3, 4, 1, 1024, 1u << 16)); // 1024 ways x 64 bytes x 65536 sets: 4 GiB
    EXPECT_NE(report().find("Cache Size Kb     4194304\n"), std::string::npos);
}

// Only status and detected change; enabled stays 0x3 from reset(). Unknown bits print in hex, so
// bit 37 alone reads "2000000000".
TEST_F(CpuReport, FeatureRows) {
    const struct {
        const char* what;
        int status;
        Zep64u detected;
        std::string present;
        std::string absent;
    } cases[] = {
        {"only bit 37 unlisted", 0, 1ull << 37 | 0x1, "Unknown flags                 2000000000\n",
         "Unknown flags                 1000"},
        {"the three bits without a row", 0, 0x80000000ull | 0x8000000 | 0x1000,
         "Unknown flags                 88001000\n", "zz"},
        {"every flag listed: no unknown row", 0, 0x1, "zepCPUID_AVX512_FP16", "Unknown flags"},
        {"the query fails: no table, the report ends", kUnboundStatus, 0x1,
         "L2 Cache Associativity 8-Way\n" + kStars, "Feature Flags"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A failing status, kUnboundStatus, leaves out the whole table, so the L2 section runs
        // straight into the closing stars.
        FixedFeatures::status = c.status;
        FixedFeatures::detected = c.detected;
        const std::string text = report();
        EXPECT_NE(text.find(c.present), std::string::npos) << text;
        EXPECT_EQ(text.find(c.absent), std::string::npos) << text;
    }
}

// Without a bound library the entry point may still be empty: no table, no crash.
TEST_F(CpuReport, AnEmptyEntryPointLeavesTheTableOut) {
    // Even with both entry points null, the report leaves out the table and still ends with the
    // closing stars.
    FeatureEntryPoints empty{nullptr, nullptr};
    const std::string text = report();
    EXPECT_EQ(text.find("Feature Flags"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - kStars.size()), kStars);
}

TEST(CpuReportTest, IsAnInformationTestNamedForTheSession) {
    __kqTovakCpuTest test("vnkit/kqframe/src/kq.cpp");
    // funcName drops the trailing "Test" of the test name, and srcName drops the directory of the
    // path passed in.
    EXPECT_STREQ(test.funcName.c_str(), "__kqTovakCpu");
    EXPECT_STREQ(test.srcName.c_str(), "kq.cpp");
    EXPECT_STREQ(test.testInfo.testName.c_str(), "__kqTovakCpuTest");
    EXPECT_STREQ(test.testInfo.description.c_str(), "Tovak CPU information");
    // The report has neither a loop method nor a stat method.
    EXPECT_EQ(test.loopMethod, nullptr);
    EXPECT_EQ(test.statMethod, nullptr);
}

} // namespace
