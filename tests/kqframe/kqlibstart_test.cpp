/*
 * Checks that `initStaticCpu` and `setNumThreads` report to the console and call a `FakeLibrary`,
 * which records its calls in `calls` and returns configured statuses. Each case sets
 * `s_cpuFeature` or `s_numThreads` and then captures the output written to stdout. A positive
 * status is printed as a NOTE and a negative one as a FAIL. When setting CPU features fails,
 * `zepInit` is called as a fallback, and a note from that call is not printed. The mask is
 * right-aligned in eight columns, and a longer mask such as 0x10f3feddf is printed in full.
 */
#include "kqlibstart.h"

#include "capture.h"
#include "console.h"
#include "fake_library.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The lines of -T and -N pass at every console level, the quietest included.
std::string consoleOf(void (*routine)()) {
    // The console level stays at `OUT_ERR` while the routine runs, so the expected text must
    // appear even at that level.
    ConsoleGuard console(OUT_ERR);
    return captureStdout(routine);
}

TEST(KqLibStart, CpuFeatureSelectionReportsAndRecoversWithInit) {
    const std::string calling = "\n--calling zepSetCpuFeatures( zepCpuFeatures = ";
    const struct {
        const char* name;
        Zep64u mask;
        int setStatus;
        int initStatus;
        std::string console;
        std::string calls;
    } cases[] = {
        {"no -T: initialised silently", 0, 0, -1, "", "init "},
        {"selected", 0x1df, 0, 0, calling + "   0x1df )\n--status = zepStsNoErr\n",
         "setCpuFeatures(0x1df) "},
        {"a short mask right-aligned", 0x3, 0, 0, calling + "     0x3 )\n--status = zepStsNoErr\n",
         "setCpuFeatures(0x3) "},
        {"bits above 31 all shown", 0x10f3feddfULL, 0, 0,
         calling + "0x10f3feddf )\n--status = zepStsNoErr\n", "setCpuFeatures(0x10f3feddf) "},
        {"a note: no recovery", 0x3, 5, 0,
         calling + "     0x3 )\n--ZEP NOTE. status = 5: fake note\n", "setCpuFeatures(0x3) "},
        {"a failure: init recovers", 0x3, -7, 0,
         calling + "     0x3 )\n--ZEP FAIL. status = -7: fake failure\n--calling zepInit()\n",
         "setCpuFeatures(0x3) init "},
        {"init fails too", 0x3, -7, -1,
         calling + "     0x3 )\n--ZEP FAIL. status = -7: fake failure\n--calling zepInit()\n"
                   "--ZEP FAIL. status = -1: fake failure\n",
         "setCpuFeatures(0x3) init "},
        {"init gives a note: not reported", 0x3, -7, 2,
         calling + "     0x3 )\n--ZEP FAIL. status = -7: fake failure\n--calling zepInit()\n",
         "setCpuFeatures(0x3) init "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses a new fake, registered and bound, so the calls recorded and the statuses
        // returned belong to that case alone.
        FakeLibrary library;
        library.registerAndBind();
        library.setCpuFeaturesStatus = c.setStatus;
        library.initStatus = c.initStatus;
        s_cpuFeature = c.mask;
        EXPECT_EQ(consoleOf(initStaticCpu), c.console);
        EXPECT_EQ(library.calls, c.calls);
    }
}

TEST(KqLibStart, ThreadCountIsReportedThenSet) {
    const std::string reported = "\n--calling zepGetNumThreads: numThreads = ";
    const struct {
        const char* name;
        int count;
        int getStatus;
        int setStatus;
        std::string console;
        std::string calls;
    } cases[] = {
        {"no -N", 0, 0, 0, reported + "4\n", "getNumThreads "},
        {"-N below 1 sets nothing", -3, 0, 0, reported + "4\n", "getNumThreads "},
        {"the query fails: 0 shown", 0, -1, 0, reported + "0\n", "getNumThreads "},
        {"set", 8, 0, 0, reported + "4\n--calling zepSetNumThreads( 8 )\n--status = zepStsNoErr\n",
         "getNumThreads setNumThreads(8) "},
        {"set fails", 8, 0, -8,
         reported + "4\n--calling zepSetNumThreads( 8 )\n--ZEP FAIL. status = -8: fake failure\n",
         "getNumThreads setNumThreads(8) "},
        {"set notes", 8, 0, 3,
         reported + "4\n--calling zepSetNumThreads( 8 )\n--ZEP NOTE. status = 3: fake note\n",
         "getNumThreads setNumThreads(8) "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLibrary library;
        library.registerAndBind();
        library.numThreads = 4;
        library.getNumThreadsStatus = c.getStatus;
        library.setNumThreadsStatus = c.setStatus;
        s_numThreads = c.count;
        EXPECT_EQ(consoleOf(setNumThreads), c.console);
        EXPECT_EQ(library.calls, c.calls);
    }
}

// The entry points are filled, but no binding is registered.
TEST(KqLibStart, WithoutABindingNothingIsCalledOrWritten) {
    FakeLibrary library;
    // Binding without registering must leave both routines silent and uncalled, even with a mask
    // and a thread count set.
    FakeLibrary::bind();
    s_cpuFeature = 0x3;
    s_numThreads = 8;
    EXPECT_EQ(consoleOf(initStaticCpu), "");
    EXPECT_EQ(consoleOf(setNumThreads), "");
    EXPECT_EQ(library.calls, "");
}

} // namespace
