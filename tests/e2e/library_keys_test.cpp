// The library keys -T and -N applied through the library, with the processor report showing the
// selection, and the per-measurement lines that -LPERF shows.
#include "processor.h"
#include "veltrum_expect.h"
#include "veltrum_runner.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

namespace {

using processor::hasBit;
using processor::kEbx;
using processor::kEcx;
using processor::kEdx;

// SSE2 stands for MMX, SSE and SSE2 together; it is the selection of the run below.
bool hasSse2() {
    return hasBit(1, kEdx, 23) && hasBit(1, kEdx, 25) && hasBit(1, kEdx, 26);
}

// One run selects SSE2 and two threads and measures one CRC at one length beside the
// processor report; it reaches the header, so it serves the whole suite.
class LibraryKeys : public testing::Test {
protected:
    static void SetUpTestSuite() {
        program = std::make_unique<VeltrumDir>();
        outcome =
            program->run("-B -LPERF -TSSE2 -N2 -f=__kqTovakCpu -f=zepsCRC16_8u -dVectorLength=128");
    }
    static void TearDownTestSuite() { program.reset(); }

    void SetUp() override {
        if (!hasSse2())
            GTEST_SKIP() << "the processor lacks SSE2, the selection these runs make";
    }

    static inline std::unique_ptr<VeltrumDir> program;
    static inline RunOutcome outcome;
};

TEST_F(LibraryKeys, TheSelectionAndThreadCountReachTheLibrary) {
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_NE(findInOrder(outcome.console,
                          {"-TSSE2: call zepSetCpuFeatures ( Zep64u SSE2 )\n",
                           "-N2: call zepSetNumThreads(2)\n",
                           "\n--calling zepSetCpuFeatures( zepCpuFeatures =      0x7 )\n"
                           "--status = zepStsNoErr\n",
                           "\n--calling zepGetNumThreads: numThreads = ",
                           "--calling zepSetNumThreads( 2 )\n--status = zepStsNoErr\n", kHeader}),
              std::string::npos)
        << outcome.console;
    // The report shows what the processor has and what the selection enabled.
    for (const std::string& row : {featureRow("zepCPUID_SSE2", true, true),
                                   featureRow("zepCPUID_SSE3", hasBit(1, kEcx, 0), false),
                                   featureRow("zepCPUID_CLMUL", hasBit(1, kEcx, 1), false)})
        EXPECT_TRUE(contains(outcome.console, row)) << row << "\n" << outcome.console;
}

TEST_F(LibraryKeys, PerfLevelShowsEachMeasurement) {
    // The parameter line, then the result line: accuracy, loops, clocks per call and element.
    const std::regex measurement("\nVectorLength=128 \n  acc=[0-9.]+%\\s+nLps=[0-9]+\\s+perf=\\s*"
                                 "[0-9.e+]+/\\s+128=\\s*[0-9.e+-]+ clocks\n");
    EXPECT_TRUE(std::regex_search(outcome.console, measurement)) << outcome.console;
    EXPECT_FALSE(contains(outcome.console, "VectorLength=32 ")) << outcome.console;
    EXPECT_FALSE(contains(outcome.console, "| Function  : zepsCRC16_1u")) << outcome.console;
}

// The first instruction set of the table that the processor lacks, for a refused selection.
const char* missingFeatureLabel() {
    const struct {
        const char* label;
        unsigned int leaf;
        processor::Register reg;
        int bit;
    } candidates[] = {
        {"AVX512ER", 7, kEbx, 27},
        {"AVX512PF", 7, kEbx, 26},
        {"AVX512_4FMADDPS", 7, kEdx, 3},
        {"MPX", 7, kEbx, 14},
    };
    for (const auto& c : candidates)
        if (!hasBit(c.leaf, c.reg, c.bit))
            return c.label;
    return nullptr;
}

// The library refuses a feature the processor lacks; the run reports it, initialises the
// library plainly and goes on to the listing.
TEST(LibraryKeysRefused, ARefusedSelectionIsReportedAndTheLibraryInitialisedPlainly) {
    const char* label = missingFeatureLabel();
    if (label == nullptr)
        GTEST_SKIP() << "the processor has every feature a refused selection could name";
    const VeltrumDir program;
    const RunOutcome outcome = program.run(std::string("-B -e -T") + label);
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_NE(findInOrder(outcome.console,
                          {std::string("call zepSetCpuFeatures ( Zep64u ") + label + " )\n",
                           "--ZEP FAIL. status = -7: Feature not supported by the processor\n"
                           "--calling zepInit()\n",
                           kHeader, "  10\tzepsCRC24c_8u\t"}),
              std::string::npos)
        << outcome.console;
}

} // namespace
