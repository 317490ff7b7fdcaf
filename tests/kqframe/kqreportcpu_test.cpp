/*
 * Checks how the processor line of a report is built: the frequency text, the joined value of
 * brand, processor count, frequency and cache, and the brand read from the processor's brand
 * leaves. MachineSandbox lets each ReportCpuMachine case set the brand, the extended leaf range, a
 * failing leaf, the processor count and the cache size through FakeMachine. The last test reads
 * the real processor and compares with the processor helper.
 */
#include "kqreportcpu.h"

#include "fake_machine.h"
#include "processor.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Below 1000 the text is whole MHz. From 1000 up it is GHz to three significant digits, with
// trailing zeros dropped: 2394 gives 2.39, 12345 gives 12.3, and 1234567 switches to exponent
// form, 1.23e+03.
TEST(ReportCpu, FrequencyIsWholeMHzBelow1000ElseGHzToThreeDigits) {
    const struct {
        int mhz;
        const char* text;
    } cases[] = {
        {0, "0 MHz"},       {999, "999 MHz"},    {1000, "1 GHz"},
        {2394, "2.39 GHz"}, {2900, "2.9 GHz"},   {3000, "3 GHz"},
        {3060, "3.06 GHz"}, {12345, "12.3 GHz"}, {1234567, "1.23e+03 GHz"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(kqFreqText(c.mhz).c_str(), c.text) << c.mhz;
}

// The count appears as "Nx" only when above one, and the cache part only when nonzero. Cache bytes
// are divided by 1024 and truncated: 1535 gives 1 K and 1023 gives 0 K, while 32 << 20 gives 32768
// K.
TEST(ReportCpu, ValueJoinsBrandCountFrequencyAndCache) {
    const struct {
        int processors;
        int mhz;
        int cacheBytes;
        const char* text;
    } cases[] = {
        {8, 2900, 32 << 20, "Brand X, 8x2.9 GHz, Max cache size 32768 K"},
        {1, 2900, 32 << 20, "Brand X, 2.9 GHz, Max cache size 32768 K"},
        {2, 999, 0, "Brand X, 2x999 MHz"},
        {4, 1000, 1535, "Brand X, 4x1 GHz, Max cache size 1 K"},
        {4, 1000, 1023, "Brand X, 4x1 GHz, Max cache size 0 K"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(kqCpuText("Brand X", c.processors, c.mhz, c.cacheBytes).c_str(), c.text);
}

class ReportCpuMachine : public ::testing::Test {
protected:
    // The sandbox gives each case its fake machine state, which the cases then change through
    // FakeMachine.
    MachineSandbox machine;
};

// The brand is kept byte for byte, blanks included, up to the first zero or all 48 bytes. It reads
// "Unknown CPU" when the highest extended leaf is below 0x80000004, or when the range leaf or a
// brand leaf fails.
TEST_F(ReportCpuMachine, BrandIsReadFromTheThreeBrandLeavesUpToTheirFirstZero) {
    const std::string full48 = "0123456789abcdef0123456789ABCDEF0123456789abcdef";
    const struct {
        const char* name;
        std::string brand;
        unsigned int maxExtended;
        unsigned int failingLeaf;
        std::string read;
    } cases[] = {
        {"trailing blanks kept", "Example Processor 9000 @ 2.90GHz  ", 0x80000008u, 0,
         "Example Processor 9000 @ 2.90GHz  "},
        {"leading blanks kept", "       Padded Brand", 0x80000004u, 0, "       Padded Brand"},
        {"48 bytes without a zero", full48, 0x80000008u, 0, full48},
        {"cut at the first zero", std::string("ab\0cd", 5), 0x80000008u, 0, "ab"},
        {"no extended leaves", "Hidden", 0x7FFFFFFFu, 0, "Unknown CPU"},
        {"no third brand leaf", "Hidden", 0x80000003u, 0, "Unknown CPU"},
        {"the range query fails", "Hidden", 0x80000008u, 0x80000000u, "Unknown CPU"},
        {"a brand leaf fails", "Hidden", 0x80000008u, 0x80000003u, "Unknown CPU"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMachine::brand = c.brand;
        FakeMachine::maxExtended = c.maxExtended;
        FakeMachine::failingLeaf = c.failingLeaf;
        EXPECT_EQ(std::string(kqGetCpuBrand().c_str()), c.read);
    }
}

// A processor count of 0 or -1 is taken as one, so no count prefix is shown. 512 << 10 bytes reads
// as 512 K, and a cache of zero drops the cache part.
TEST_F(ReportCpuMachine, MachineValueTakesEachFactFromItsQuery) {
    const struct {
        const char* name;
        long processors;
        int cacheBytes;
        const char* text;
    } cases[] = {
        {"eight processors", 8, 32 << 20,
         "Example CPU @ 2.90GHz  , 8x2.9 GHz, Max cache size 32768 K"},
        {"an unknown count is one", 0, 32 << 20,
         "Example CPU @ 2.90GHz  , 2.9 GHz, Max cache size 32768 K"},
        {"a failed count is one", -1, 512 << 10,
         "Example CPU @ 2.90GHz  , 2.9 GHz, Max cache size 512 K"},
        {"no cache known", 2, 0, "Example CPU @ 2.90GHz  , 2x2.9 GHz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMachine::processors = c.processors;
        FakeMachine::cacheBytes = c.cacheBytes;
        EXPECT_STREQ(kqCpuText().c_str(), c.text);
    }
}

TEST_F(ReportCpuMachine, AFailedFrequencyEstimateReadsZeroMHz) {
    // A failed frequency estimate is shown as 0 MHz rather than leaving the frequency out.
    kqCpuTicker::m_freqMHz = kqCpuTicker::kFailed;
    FakeMachine::processors = 1;
    FakeMachine::cacheBytes = 0;
    EXPECT_STREQ(kqCpuText().c_str(), "Example CPU @ 2.90GHz  , 0 MHz");
}

// On the real machine the brand must match the processor's own when leaf 0x80000004 exists, and
// "Unknown CPU" otherwise.
TEST(ReportCpuOnThisMachine, BrandIsTheProcessorsOwn) {
    const std::string expected =
        processor::hasLeaf(0x80000004u) ? processor::brand() : std::string("Unknown CPU");
    EXPECT_EQ(std::string(kqGetCpuBrand().c_str()), expected);
}

} // namespace
