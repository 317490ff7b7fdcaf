// The processor report on the processor the tests run on, held to what CPUID itself answers.
#include "kqcpuidtest.h"

#include "capture.h"
#include "console.h"
#include "fake_cpuid.h"
#include "processor.h"
#include "zepcacheleaf.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using processor::kEax;
using processor::kEbx;
using processor::kEcx;
using processor::kEdx;

// Runs the report on the real processor at OUT_ERR and returns what it printed. library and
// console stay alive until the captured output returns.
std::string reportOfThisProcessor() {
    FeatureEntryPoints library{zepGetCpuFeatures, zepGetEnabledCpuFeatures};
    __kqTovakCpuTest test("kq.cpp");
    ConsoleGuard console(OUT_ERR);
    return captureStdout([&] { test.loopData(); });
}

bool holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The caches leaf 4 lists before its first empty subleaf, as the report walks it.
int listedCaches() {
    // Without leaf 4 there are no caches to list.
    if (!processor::hasLeaf(ZEP_CACHE_LEAF_INTEL))
        return 0;
    int n = 0;
    // The walk ends at the first subleaf whose cache type in EAX is 0, or at
    // ZEP_CACHE_MAX_SUBLEAVES, the same cap the report's own walk is held to.
    while (n < static_cast<int>(ZEP_CACHE_MAX_SUBLEAVES) &&
           zepCacheType(processor::leaf(ZEP_CACHE_LEAF_INTEL, n)[kEax]) != 0)
        ++n;
    return n;
}

int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    // The next search starts one past the last hit, so overlapping hits are counted too.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// A feature row's CPU column: the row's name padded to 30, then 1 or 0.
std::string featureCell(const char* name, bool set) {
    std::string cell = name;
    cell.resize(30, ' ');
    // The leading newline ties the cell to the start of a row. The cell ends after the CPU column,
    // so the Enabled column is not checked.
    return "\n" + cell + (set ? "1" : "0");
}

TEST(CpuReportOfThisProcessor, ShowsWhatTheProcessorAnswers) {
    processor::StayOnThisProcessor pinned;
    // The signature checks below read leaf 1, so without it there is nothing to compare.
    if (!processor::hasLeaf(1))
        GTEST_SKIP() << "the processor answers no identification leaf";
    const std::string text = reportOfThisProcessor();
    const std::string vendor = processor::vendor();
    const std::string brand = processor::brand();

    EXPECT_TRUE(holds(text, "\nVendor-ID      " + vendor + "\n")) << text;
    // The warning must appear exactly when the vendor string differs.
    EXPECT_EQ(holds(text, "    ATTENTION! It is not Genuine Tovak processor.\n"
                          "    Information below may be inadequate.\n"),
              vendor != "GenuineTovak");
    // The brand line is expected only when the processor gives a non-empty brand.
    EXPECT_EQ(holds(text, "\nBrand String   " + brand + "\n"), !brand.empty());

    const processor::Words signature = processor::leaf(1, 0);
    const unsigned int eax = signature[kEax];
    // Family is the extended family (EAX bits 20–27) plus the family (bits 8–11), and model is the
    // extended model (bits 16–19) times 16 plus the model (bits 4–7). For EAX 0x000906EA that
    // gives family 6, model 9*16+14=158 and stepping 10.
    const unsigned int family = (eax >> 20 & 0xFF) + (eax >> 8 & 0xF);
    const unsigned int model = (eax >> 16 & 0xF) * 16 + (eax >> 4 & 0xF);
    EXPECT_TRUE(holds(text, "\nFamily   " + std::to_string(family) + "\nModel    " +
                                std::to_string(model) + "\nStepping " + std::to_string(eax & 0xF) +
                                "\n"));

    EXPECT_EQ(holds(text, "    Deterministic Cache Parameters\n"),
              processor::hasLeaf(ZEP_CACHE_LEAF_INTEL));
    // Each listed cache prints one "Cache Level" line.
    EXPECT_EQ(occurrences(text, "\nCache Level       "), listedCaches());
    EXPECT_EQ(holds(text, "    Extended L2 Cache Features\n"), processor::hasLeaf(0x80000006u));

    // The library's features as CPUID states them; a row for each, unknown flags allowed.
    EXPECT_TRUE(holds(text, featureCell("zepCPUID_SSE2", processor::hasBit(1, kEdx, 26))));
    EXPECT_TRUE(holds(text, featureCell("zepCPUID_SSE3", processor::hasBit(1, kEcx, 0))));
    EXPECT_TRUE(holds(text, featureCell("zepCPUID_SSSE3", processor::hasBit(1, kEcx, 9))));
    EXPECT_TRUE(holds(text, featureCell("zepCPUID_SSE42", processor::hasBit(1, kEcx, 20))));
    EXPECT_TRUE(holds(text, featureCell("zepCPUID_CLMUL", processor::hasBit(1, kEcx, 1))));
    EXPECT_TRUE(holds(text, featureCell("zepCPUID_AVX512_FP16", processor::hasBit(7, kEdx, 23))));
    // The report always closes with a line of 79 stars.
    EXPECT_EQ(text.substr(text.size() - 80), std::string(79, '*') + "\n");
}

} // namespace
