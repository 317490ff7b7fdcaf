// The timing methods: dispatch and fallbacks, the auto and iterative method's phases, the
// statistic and manual methods, their course lines, and clocks per call from every producer.
#include "kqtool.h"

#include "capture.h"
#include "console.h"
#include "fake_fpu.h"
#include "fake_timing.h"
#include "kqexcept.h"
#include "kqtest.h"
#include "kqtrace.h"
#include "zepcore.h"
#include "zepe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <string>
#include <vector>

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::StartsWith;

TEST(AccuracyText, OneDecimalFromATenthOfAPercentOnTwoBelow) {
    const struct {
        double a;
        const char* text;
    } cases[] = {
        {0.02, "2.0%"},  {0.0004, "0.04%"},  {0.073, "7.3%"}, {0, "0.00%"},
        {0.001, "0.1%"}, {0.00099, "0.10%"}, {1.0, "100.0%"}, {0.1132, "11.3%"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(kqTool::getAccuracyStr(c.a).c_str(), c.text) << c.a;
}

// A caught fault leaves the x87 at 64-bit precision, where 0.001 times 100 falls just below
// 0.1; the i386 build computes on the x87, so the boundary must hold there too.
TEST(AccuracyText, TheBoundaryHoldsAtEveryX87Precision) {
    // Saves the whole control word first, so every case can change the precision and then put back
    // exactly what the process had before.
    const unsigned int saved = zepFpuSsx4VN(zepFpuGetControl, 0, 0);
    const struct {
        unsigned int precision;
        const char* name;
    } precisions[] = {{0x200, "53 bits"}, {0x300, "64 bits"}};
    const struct {
        double a;
        const char* text;
    } cases[] = {{0.001, "0.1%"}, {0.00099, "0.10%"}, {0.0010000000000000002, "0.1%"}};
    for (const auto& p : precisions)
        for (const auto& c : cases) {
            // Only the bits under the mask 0x300 are written, so the case's precision changes and
            // the rest of the saved word stays as it was.
            zepFpuSsx4VN(zepFpuSetControl, p.precision, 0x300);
            const kqString text = kqTool::getAccuracyStr(c.a);
            // The saved word is written back under the wider mask before the expectation. The next
            // case and every later test then start from the original control word.
            zepFpuSsx4VN(zepFpuSetControl, saved, 0xF3F);
            EXPECT_STREQ(text.c_str(), c.text) << p.name << ", " << c.a;
        }
}

// Counts inside the int range print in full. Beyond it, the cases expect the first nine
// significant digits followed by zeros: 9876543219 prints as 9876543210, and LLONG_MAX keeps
// 922337203. Negative counts follow the same rule, so -2147483649 prints as -2147483640.
TEST(ClockText, CountsBeyondTheIntRangeEndInZeros) {
    const struct {
        long long c;
        const char* text;
    } cases[] = {
        {10000, "10000"},
        {0, "0"},
        {2147483647, "2147483647"},
        {2147483648LL, "2147483640"},
        {9876543219LL, "9876543210"},
        {12345678901234LL, "12345678900000"},
        {LLONG_MAX, "9223372030000000000"},
        {-5, "-5"},
        {-1000000000000LL, "-1000000000000"},
        {-2147483648LL, "-2147483648"},
        {-2147483649LL, "-2147483640"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(getClocksStr(c.c).c_str(), c.text) << c.c;
}

// A tool over the fake tick counter with the console showing the measurement course.
class Method : public ::testing::Test {
protected:
    // Members are built in declaration order and destroyed in reverse. The sandbox therefore
    // exists before the console guard and the tool, and it outlives both.
    TimingSandbox sandbox;
    // The OUT_INFO level lets the measurement course through. Tests that want only the ATTENTION
    // notices lower the level to OUT_ERR.
    ConsoleGuard console{OUT_INFO};
    kqTool tool;

    // Runs the tool's method and gives what it wrote.
    std::string timeWith(kqLoopTimer loop, kqStatTimer stat, kqCallFunc call) {
        // Only stdout is captured here, so callers read the outcome back from tool.result,
        // tool.funcTicks and tool.comment afterwards.
        return captureStdout([&] { tool.timing(loop, stat, call, nullptr); });
    }
};

TEST_F(Method, WithoutAnyTimerOrFunctionNothingRuns) {
    const std::string out = timeWith(nullptr, nullptr, nullptr);
    EXPECT_EQ(out, " Internal test problem: The test cannot execute standard timing.\n"
                   " No one of funcLoop, funcStat or funcCall is registered in the test.\n");
    // The first call leaves tool.result at kqResultNotRun, although the value the call returns is
    // kqResultInternalFail, as the second call below shows.
    EXPECT_EQ(tool.result, kqResultNotRun);
    kqResult r = kqResultNotRun;
    captureStdout([&] { r = tool.timing(nullptr, nullptr, nullptr, nullptr); });
    EXPECT_EQ(r, kqResultInternalFail);
}

TEST_F(Method, AnUnknownMethodNumberFails) {
    // The value 5 matches no method, so dispatch reports an internal failure that names the
    // methods source file and line. No scripted run is made.
    tool.method = 5;
    kqResult r = kqResultNotRun;
    const std::string out =
        captureStdout([&] { r = tool.timing(ScriptedTimer::loop, nullptr, nullptr, nullptr); });
    EXPECT_EQ(r, kqResultInternalFail);
    EXPECT_EQ(tool.result, kqResultInternalFail);
    EXPECT_THAT(out, StartsWith("KQ internal fail: file "));
    EXPECT_THAT(out, HasSubstr("kqtoolmethods.cpp, line "));
    EXPECT_EQ(ScriptedTimer::runs(), 0);
}

TEST_F(Method, ManualTimingOfAStatisticOnlyTestBecomesStatisticTimingForGood) {
    // OUT_ERR hides the course lines, so the output holds only the notice about the switch.
    g_ostrm.setOutLevel(OUT_ERR);
    // The statistic timer will report 85 clocks per call over 40 calls; the comment takes its
    // "nCalls=40" from these.
    ScriptedTimer::figures = {85};
    ScriptedTimer::callsMade = 40;
    // Manual timing with 7 loops is requested, but the test offers only a statistic timer.
    tool.setMethodLoop(7);
    const std::string first = timeWith(nullptr, ScriptedTimer::stat, nullptr);
    EXPECT_EQ(first, " ATTENTION! The test cannot execute Manual loop timing.\n"
                     " Statistic timing will be run instead.\n");
    EXPECT_EQ(tool.method, kqTool::kMethodStat);
    // The manual loop count carries over as the minimum number of calls, with a clock budget of 0.
    EXPECT_EQ(tool.statMinCalls, 7);
    EXPECT_EQ(tool.statMaxClocks, 0);
    EXPECT_STREQ(tool.comment.c_str(), "nCalls=40");
    EXPECT_EQ(tool.funcTicks, 85);

    // No notice appears the second time, because the switch was made on the tool's own method and
    // settings.
    const std::string second = timeWith(nullptr, ScriptedTimer::stat, nullptr);
    EXPECT_EQ(second, "");
    // Both runs, the converted first run and the second run, asked the timer for 7 calls with
    // budget 0.
    EXPECT_THAT(ScriptedTimer::counts, ElementsAre(7, 7));
    EXPECT_THAT(ScriptedTimer::budgets, ElementsAre(0, 0));
}

TEST_F(Method, StatisticTimingOfALoopOnlyTestBecomesManualTimingForGood) {
    g_ostrm.setOutLevel(OUT_ERR);
    ScriptedTimer::figures = {85};
    // The request is 15 calls within 5000 clocks. Only the call count survives the switch, and it
    // becomes the manual loop count.
    tool.setMethodStat(15, 5000);
    const std::string first = timeWith(ScriptedTimer::loop, nullptr, nullptr);
    EXPECT_EQ(first, " ATTENTION! The test cannot execute Statistic timing.\n"
                     " Manual loop timing will be run instead.\n");
    EXPECT_EQ(tool.method, kqTool::kMethodLoop);
    EXPECT_EQ(tool.manualLoops, 15);
    EXPECT_STREQ(tool.comment.c_str(), "nLps=15");

    const std::string second = timeWith(ScriptedTimer::loop, nullptr, nullptr);
    EXPECT_EQ(second, "");
    EXPECT_THAT(ScriptedTimer::counts, ElementsAre(15, 15));
}

TEST_F(Method, EachMethodRunsInsideItsTraceStep) {
    const struct {
        void (*choose)(kqTool&);
        const char* log;
    } cases[] = {
        {[](kqTool& t) { t.setMethodLoop(3); }, "****** trace into   customLoopTiming\n"
                                                "******* trace into   runTimFunc\n"
                                                "******** trace into   zepFunctionCalls\n"
                                                "******** trace out of zepFunctionCalls\n"
                                                "******* trace out of runTimFunc\n"
                                                "****** trace out of customLoopTiming\n"},
        {[](kqTool& t) { t.setMethodStat(3, 0); }, "****** trace into   statisticTiming\n"
                                                   "******* trace into   runTimFuncStat\n"
                                                   "******** trace into   zepFunctionCalls\n"
                                                   "******** trace out of zepFunctionCalls\n"
                                                   "******* trace out of runTimFuncStat\n"
                                                   "****** trace out of statisticTiming\n"},
        {[](kqTool& t) { t.setMethodAuto(); }, "****** trace into   autoTiming\n"},
        {[](kqTool& t) { t.setMethodBest(1, 8, 100); }, "****** trace into   iterativeTiming\n"},
    };
    // Each method runs on a fresh tool after its trace log is cleared, so the log starts at that
    // method's own step. Manual and statistic show their full nesting down to zepFunctionCalls.
    for (const auto& c : cases) {
        g_trace.log = "";
        ScriptedTimer::figures = {20000};
        kqTool run;
        c.choose(run);
        captureStdout(
            [&] { run.timing(ScriptedTimer::loop, ScriptedTimer::stat, nullptr, nullptr); });
        EXPECT_THAT(g_trace.log.c_str(), StartsWith(c.log));
        // An empty current name after timing shows that every trace step entered on the way in was
        // also left.
        EXPECT_EQ(g_trace.getCurName().length, 0);
    }
}

// The auto method's worked example: one call of 300 clocks covers too few of the 10000, so
// q = 20000 / 300 = 66 and the run is lengthened 128 times, the maximum with it.
TEST_F(Method, AutoCourseOfARunThatCoveredTooFewClocks) {
    // One call of 300 clocks falls short of 10000 and is marked wrong accuracy. The run is then
    // made with 128 calls, and the iteration starts at 4 × 128 = 512 calls.
    ScriptedTimer::figures = {300};
    const std::string out = timeWith(ScriptedTimer::loop, nullptr, nullptr);
    EXPECT_EQ(out, "    Auto method: start\n"
                   "        minClocks  = 10000\n"
                   "    Prior Measurement: \n"
                   "        numLoops   = 1\n"
                   "        numClocks  = 300\n"
                   "        funcClocks = 300\n"
                   "        result     = wrong measure accuracy\n"
                   "    Prior Measurement: \n"
                   "        numLoops   = 128\n"
                   "        numClocks  = 300\n"
                   "        funcClocks = 300\n"
                   "        result     = successfully\n"
                   "    Iteration Measurement: \n"
                   "        startLoops = 512\n"
                   "        maxLoops   = 262144\n"
                   "        stopLoops  = 512\n"
                   "        stopClocks = 300\n"
                   "        accuracy   = 0.00%\n"
                   "        funcClocks = 300\n"
                   "        result     = successfully\n"
                   "    Auto method: stop\n");
    // Three runs in all. The iteration's single run at 512 calls repeats the 300 clocks, so its
    // accuracy against the prior figure is 0.
    EXPECT_THAT(ScriptedTimer::counts, ElementsAre(1, 128, 512));
    EXPECT_EQ(tool.result, kqResultSuccess);
    EXPECT_EQ(tool.funcTicks, 300);
    EXPECT_STREQ(tool.comment.c_str(), "nLps=512");
}

// q is 20000 divided by the clocks per call, truncated, and the run is lengthened by the smallest
// power of two not below q. For example, 20000 / 307 = 65 gives 128, 20000 / 312 = 64 gives 64,
// and 20000 / 6000 = 3 gives 4.
TEST_F(Method, ThePriorRunIsLengthenedByThePowerOfTwoAtOrAboveQ) {
    const struct {
        long long perCall;
        int f;
    } cases[] = {
        {300, 128}, // q 66
        {312, 64},  // q 64
        {307, 128}, // q 65
        {5000, 4},  // q 4
        {6000, 4},  // q 3
        {9999, 2},  // q 2
    };
    for (const auto& c : cases) {
        // A fresh sandbox and tool per case, so counts[1] below is this case's second run.
        TimingSandbox fresh;
        ScriptedTimer::figures = {c.perCall};
        kqTool run;
        captureStdout([&] { run.timing(ScriptedTimer::loop, nullptr, nullptr, nullptr); });
        // ASSERT ends the whole test when fewer than two runs were made, before counts[1] could be
        // read out of range.
        ASSERT_GE(ScriptedTimer::runs(), 2);
        EXPECT_EQ(ScriptedTimer::counts[1], c.f) << c.perCall;
    }
}

// The own loop's total is weighed as it was measured: 97 calls covering exactly the fewest
// clocks are enough, although 100 / 97 times 97 falls short of 100 in doubles.
TEST_F(Method, APriorRunCoveringExactlyTheFewestClocksIsEnough) {
    // The counter is static and the lambda captures nothing, so the lambda converts to the plain
    // function pointer that kqCallFunc takes.
    static int made = 0;
    made = 0;
    // Call 1 is the warm-up; of the 97 timed calls, calls 32, 64 and 96 take 2 clocks.
    const kqCallFunc uneven = [] {
        FakeClock::now += ++made % 32 == 0 ? 2 : 1;
        return 0;
    };
    // Start at 97 calls, maximum 776, fewest clocks 100. The 97 timed calls add to 94 + 3 × 2 =
    // 100 clocks, exactly the minimum, so the prior run counts as enough. The iteration then
    // starts at 4 × 97 = 388.
    tool.setMethodBest(97, 776, 100);
    const std::string out = timeWith(nullptr, nullptr, uneven);
    EXPECT_THAT(out, HasSubstr("    Prior Measurement: \n"
                               "        numLoops   = 97\n"
                               "        numClocks  = 100\n"
                               "        funcClocks = 1.03\n"
                               "        result     = successfully\n"
                               "    Iteration Measurement: \n"
                               "        startLoops = 388\n"));
}

TEST_F(Method, PriorRunsThatTimeNothingOrFailEndTheMethod) {
    // In the second case, runs of 1 and of 10 calls each measure nothing. After that, 10 calls
    // measure 20000 clocks, which is above 10000, so the iteration starts at 4 × 10 = 40. A
    // library or exception result ends the method after its first run.
    const struct {
        const char* name;
        std::vector<long long> figures;
        std::vector<kqResult> results;
        std::vector<int> counts;
        kqResult result;
    } cases[] = {
        // Each run measuring 0 is tried twice; the second attempt has ten times the calls.
        {"nothing timed twice", {0}, {kqResultSuccess}, {1, 1, 10, 10}, kqResultAccuracyFail},
        {"nothing timed, then enough",
         {0, 0, 20000},
         {kqResultSuccess},
         {1, 1, 10, 40},
         kqResultSuccess},
        {"library failure", {300}, {kqResultLibFuncFail}, {1}, kqResultLibFuncFail},
        {"exception result", {300}, {kqResultException}, {1}, kqResultException},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TimingSandbox fresh;
        ScriptedTimer::figures = c.figures;
        ScriptedTimer::results = c.results;
        kqTool run;
        std::string out;
        out = captureStdout([&] { run.timing(ScriptedTimer::loop, nullptr, nullptr, nullptr); });
        EXPECT_THAT(ScriptedTimer::counts, ElementsAreArray(c.counts));
        EXPECT_EQ(run.result, c.result);
        // Success goes on to the iteration. Each failure result in the table is expected to end
        // with the exit line and no iteration block.
        const bool exited = c.result >= kqResultAccuracyFail;
        EXPECT_EQ(out.find("    Auto method: exit\n") != std::string::npos, exited);
        EXPECT_EQ(out.find("Iteration Measurement") != std::string::npos, !exited);
    }
}

TEST_F(Method, ExitCourseAfterTwoPriorRunsThatTimedNothing) {
    // Every run measures 0. Four runs are made (1, 1, 10 and 10 calls), but the course shows one
    // prior block per call count, and accuracy fail ends it.
    ScriptedTimer::figures = {0};
    const std::string out = timeWith(ScriptedTimer::loop, nullptr, nullptr);
    EXPECT_EQ(out, "    Auto method: start\n"
                   "        minClocks  = 10000\n"
                   "    Prior Measurement: \n"
                   "        numLoops   = 1\n"
                   "        numClocks  = 0\n"
                   "        funcClocks = 0\n"
                   "        result     = accuracy fail\n"
                   "    Prior Measurement: \n"
                   "        numLoops   = 10\n"
                   "        numClocks  = 0\n"
                   "        funcClocks = 0\n"
                   "        result     = accuracy fail\n"
                   "    Auto method: exit\n");
    EXPECT_EQ(tool.result, kqResultAccuracyFail);
}

TEST_F(Method, DoublingRunsStopWhenTwoSuccessiveRunsAgreeOrAtTheMaximum) {
    // The accuracy of a doubling run is twice the difference from the figure before it, divided by
    // their sum. For example, 100 then 104 gives 2 × 4 / 204, about 3.9 %, and counts as
    // agreement; 100 then 112 gives 2 × 12 / 212, about 11 %, and does not.
    const struct {
        const char* name;
        int n;
        int max;
        std::vector<long long> figures;
        kqResult r;
        std::vector<int> counts;
        double accuracy;
    } cases[] = {
        {"100 then 104 agree; n above max runs max",
         50,
         40,
         {104},
         kqResultSuccess,
         {40},
         2 * 4 / 204.0},
        {"100 then 112 at the maximum", 40, 40, {112}, kqResultWrongAccuracy, {40}, 2 * 12 / 212.0},
        {"100 then 112 doubles the count",
         10,
         100,
         {112, 113},
         kqResultSuccess,
         {10, 20},
         2 * 1 / 225.0},
        {"a run that measures nothing", 10, 100, {0}, kqResultAccuracyFail, {10, 10}, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TimingSandbox fresh;
        ScriptedTimer::figures = c.figures;
        kqTool run;
        run.funcLoop = ScriptedTimer::loop;
        // 100 is set as the figure from before the doubling runs; the first run of each case is
        // compared with it.
        run.funcTicks = 100;
        // In the first case n = 50 exceeds max = 40, so the run is made with 40. A run measuring 0
        // is tried again at the same count and ends with accuracy 1.0.
        EXPECT_EQ(run.continueIterations(c.n, c.max), c.r);
        EXPECT_THAT(ScriptedTimer::counts, ElementsAreArray(c.counts));
        // numLoops ends at the call count of the last run made.
        EXPECT_EQ(run.numLoops, c.counts.back());
        EXPECT_NEAR(run.accuracy, c.accuracy, 1e-9);
    }
}

TEST_F(Method, TheStatisticRunOfTheAutoMethodBatchesShortCalls) {
    const struct {
        double known; // clocks per call known from the prior runs
        int inner;
    } cases[] = {{150, 100}, {200, 100}, {201, 1}, {5000, 1}};
    // Known figures of 200 clocks per call or less are batched 100 calls to each timer call; at
    // 201 and above, each call is timed alone.
    for (const auto& c : cases) {
        TimingSandbox fresh;
        // These static settings give one statistic run of 5 calls, with a budget taken from the
        // milliseconds and the counter frequency.
        kqTool::m_numMilliseconds = 7;
        kqTool::m_minNumLoops = 5;
        kqCpuTicker::m_freqMHz = 3;
        ScriptedTimer::figures = {64};
        ScriptedTimer::callsMade = 500;
        kqTool run;
        run.funcLoop = ScriptedTimer::loop;
        run.funcStat = ScriptedTimer::stat;
        run.funcTicks = c.known;
        EXPECT_EQ(run.continueIterations(99, 99), kqResultSuccess) << c.known;
        EXPECT_EQ(kqTool::numIntLoops, c.inner) << c.known;
        // Exactly one statistic run of m_minNumLoops = 5 calls is made, whatever the batching.
        EXPECT_THAT(ScriptedTimer::counts, ElementsAre(5));
        // 7 times 100 clocks per millisecond and MHz at 3 MHz.
        EXPECT_THAT(ScriptedTimer::budgets, ElementsAre(2100));
        // The statistic run's own call count (500) and figure (64) replace the earlier values, and
        // its accuracy is 0.
        EXPECT_EQ(run.numLoops, 500);
        EXPECT_EQ(run.funcTicks, 64);
        EXPECT_EQ(run.accuracy, 0);
    }
}

TEST_F(Method, RepeatedRunsFollowOnlyAnIterationAboveATenthOfAPercent) {
    const struct {
        // After a prior 1000 and a first iteration at 4 calls, 1030 gives 2 × 30 / 2030 ≈ 3 % and
        // is followed by two more runs at 4 calls. 1008 gives 2 × 8 / 2008 ≈ 0.8 %, and the method
        // ends there.
        long long second; // the iteration's figure after a prior 1000
        std::vector<int> counts;
    } cases[] = {
        {1030, {1, 4, 4, 4}}, // accuracy 0.03: the iteration's figure and two more runs
        {1008, {1, 4}},       // accuracy 0.008
    };
    for (const auto& c : cases) {
        TimingSandbox fresh;
        ScriptedTimer::figures = {1000, c.second};
        kqTool run;
        run.setMethodBest(1, 8, 100);
        captureStdout([&] { run.timing(ScriptedTimer::loop, nullptr, nullptr, nullptr); });
        EXPECT_THAT(ScriptedTimer::counts, ElementsAreArray(c.counts)) << c.second;
        EXPECT_EQ(run.result, kqResultSuccess);
    }
}

// The course of an iterative method with minimum 100 clocks up to its first doubling runs,
// after a prior run of one call measuring 1000 clocks.
std::string courseToFirstIteration(int max) {
    // One call of 1000 clocks already covers the minimum 100, so the prior run succeeds and the
    // iteration starts at 4 × 1 = 4 calls.
    return "    Auto method: start\n"
           "        minClocks  = 100\n"
           "    Prior Measurement: \n"
           "        numLoops   = 1\n"
           "        numClocks  = 1000\n"
           "        funcClocks = 1e+03\n"
           "        result     = successfully\n"
           "    Iteration Measurement: \n"
           "        startLoops = 4\n"
           "        maxLoops   = " +
           std::to_string(max) + "\n";
}

// After repeated runs that miss the target the phase goes on from four times the calls the
// doubling runs ended with; a doubling run that measures nothing ends the method.
TEST_F(Method, IterationCourseAfterRepeatedRunsAndAfterARunThatTimedNothing) {
    const struct {
        const char* name;
        // First case: 1200 at 4 calls and 1150 at 8 give 2 × 50 / 2350 = 4.3 %. The repeated runs
        // 1100 and 1250, with 1150, average 1166.7, and their largest deviation of 83.3 is 7.1 %
        // of that average, so the smallest, 1100, becomes the best. At 32 calls, 1110 against 1100
        // gives 2 × 10 / 2210 = 0.9 %.
        std::vector<long long> figures;
        std::string tail;
        std::vector<int> counts;
        kqResult result;
        const char* comment;
    } cases[] = {
        {"the phase goes on",
         {1000, 1200, 1150, 1100, 1250, 1110},
         "        stopLoops  = 8\n"
         "        stopClocks = 1150\n"
         "        accuracy   = 4.3%\n"
         "        funcClocks = 1.15e+03\n"
         "        result     = successfully\n"
         "    Simple Measurements: \n"
         "        numLoops   = 8\n"
         "        numClocks  = 1100\n"
         "        funcClocks = 1.1e+03\n"
         "        numLoops   = 8\n"
         "        numClocks  = 1250\n"
         "        funcClocks = 1.25e+03\n"
         "        accuracy   = 7.1%\n"
         "        bestClocks = 1.1e+03\n"
         "        result     = wrong measure accuracy\n"
         "    Iteration Measurement: \n"
         "        startLoops = 32\n"
         "        maxLoops   = 64\n"
         "        stopLoops  = 32\n"
         "        stopClocks = 1110\n"
         "        accuracy   = 0.9%\n"
         "        funcClocks = 1.11e+03\n"
         "        result     = successfully\n"
         "    Auto method: stop\n",
         {1, 4, 8, 8, 8, 32},
         kqResultSuccess,
         "nLps=32"},
        {"nothing timed",
         {1000, 0},
         "        stopLoops  = 4\n"
         "        stopClocks = 0\n"
         "        accuracy   = 100.0%\n"
         "        funcClocks = 0\n"
         "        result     = accuracy fail\n"
         "    Auto method: exit\n",
         {1, 4, 4},
         kqResultAccuracyFail,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TimingSandbox fresh;
        ScriptedTimer::figures = c.figures;
        kqTool run;
        run.setMethodBest(1, 64, 100);
        const std::string out =
            captureStdout([&] { run.timing(ScriptedTimer::loop, nullptr, nullptr, nullptr); });
        // Each case shares the course up to the iteration's maximum of 64 and differs only in the
        // tail that follows.
        EXPECT_EQ(out, courseToFirstIteration(64) + c.tail);
        EXPECT_THAT(ScriptedTimer::counts, ElementsAreArray(c.counts));
        EXPECT_EQ(run.result, c.result);
        EXPECT_STREQ(run.comment.c_str(), c.comment);
    }
}

// An iteration ending at its maximum with runs that spread by 7.3 %: the result becomes
// kqResultWrongAccuracy and the comment carries the accuracy.
TEST_F(Method, IterativeCourseWithRepeatedRunsThatMissTheTarget) {
    // 1200 at 4 calls and 1073 at the maximum of 8 give 2 × 127 / 2273 = 11.2 %. The repeated runs
    // 1073, 1000 and 927 average 1000, with a largest deviation of 73, which is 7.3 %. The best is
    // the smallest figure, 927.
    ScriptedTimer::figures = {1000, 1200, 1073, 1000, 927};
    tool.setMethodBest(1, 8, 100);
    const std::string out = timeWith(ScriptedTimer::loop, nullptr, nullptr);
    EXPECT_EQ(out, courseToFirstIteration(8) + "        stopLoops  = 8\n"
                                               "        stopClocks = 1073\n"
                                               "        accuracy   = 11.2%\n"
                                               "        funcClocks = 1.07e+03\n"
                                               "        result     = wrong measure accuracy\n"
                                               "    Simple Measurements: \n"
                                               "        numLoops   = 8\n"
                                               "        numClocks  = 1000\n"
                                               "        funcClocks = 1e+03\n"
                                               "        numLoops   = 8\n"
                                               "        numClocks  = 927\n"
                                               "        funcClocks = 927\n"
                                               "        accuracy   = 7.3%\n"
                                               "        bestClocks = 927\n"
                                               "        result     = wrong measure accuracy\n"
                                               "    Auto method: stop\n");
    EXPECT_THAT(ScriptedTimer::counts, ElementsAre(1, 4, 8, 8, 8));
    EXPECT_EQ(tool.result, kqResultWrongAccuracy);
    EXPECT_EQ(tool.funcTicks, 927);
    EXPECT_NEAR(tool.accuracy, 0.073, 1e-12);
    EXPECT_STREQ(tool.comment.c_str(), "nLps=8 acc=7.3%");
    // resultText joins the result's name and the accuracy note with no separator between them.
    EXPECT_STREQ(tool.resultText.c_str(), "successfullyactual accuracy = 7.3%");
}

TEST_F(Method, ARepeatedRunThatMeasuresNothingEndsTheMethod) {
    // 1030 after 1000 brings on the repeated runs at 4 calls. The first of them measures 0, which
    // becomes the best figure and fails the method.
    ScriptedTimer::figures = {1000, 1030, 0};
    tool.setMethodBest(1, 8, 100);
    const std::string out = timeWith(ScriptedTimer::loop, nullptr, nullptr);
    EXPECT_EQ(tool.result, kqResultAccuracyFail);
    EXPECT_EQ(tool.funcTicks, 0);
    EXPECT_THAT(out, HasSubstr("        bestClocks = 0\n"
                               "        result     = accuracy fail\n"
                               "    Auto method: exit\n"));
}

TEST_F(Method, LoopCountsSaturateAtTheLargestInt) {
    // Call counts that would pass INT_MAX are clamped to it. For example, 10 × 300000000 and 4 ×
    // 600000000 both exceed the int range. In the second case the clamp holds although the maximum
    // given is only 2048.
    const struct {
        const char* name;
        int start;
        int max;
        long long minClocks;
        std::vector<long long> figures;
        std::vector<int> counts;
    } cases[] = {
        {"ten times the calls",
         300000000,
         2000000000,
         100,
         {0, 0, 5},
         {300000000, 300000000, INT_MAX}},
        {"a factor of 2^31", 1, 2048, 1LL << 40, {1}, {1, INT_MAX}},
        {"four times the calls", 600000000, INT_MAX, 100, {5}, {600000000, INT_MAX}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TimingSandbox fresh;
        ScriptedTimer::figures = c.figures;
        kqTool run;
        run.funcLoop = ScriptedTimer::loop;
        // bestTiming is called directly with the start count, the maximum and the fewest clocks,
        // without going through the method dispatch.
        captureStdout([&] { run.bestTiming(c.start, c.max, c.minClocks); });
        EXPECT_THAT(ScriptedTimer::counts, ElementsAreArray(c.counts));
        EXPECT_EQ(run.numLoops, INT_MAX);
    }
}

TEST_F(Method, CallsAreCountedOnlyForATestWithAStatisticTimerOrOneCallFunction) {
    const struct {
        const char* name;
        kqStatTimer stat;
        kqCallFunc call;
        bool countCalls;
        const char* label;
        const char* comment;
    } cases[] = {
        {"loop timer only", nullptr, nullptr, false, "        numLoops   = 1\n", "nLps=4"},
        {"with a statistic timer", ScriptedTimer::stat, nullptr, true, "        numCalls   = 1\n",
         "nCalls=8"},
        {"with a one-call function", nullptr, FakeFunction::call, true, "        numCalls   = 1\n",
         "nCalls=4"},
    };
    // countCalls is set to true before each case. It stays true only when a statistic timer or a
    // one-call function is given, and then the course labels the count numCalls.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TimingSandbox fresh;
        ScriptedTimer::figures = {20000};
        kqTool run;
        run.countCalls = true;
        const std::string out =
            captureStdout([&] { run.timing(ScriptedTimer::loop, c.stat, c.call, nullptr); });
        EXPECT_THAT(out, HasSubstr(c.label));
        EXPECT_EQ(run.countCalls, c.countCalls);
        EXPECT_STREQ(run.comment.c_str(), c.comment);
    }
}

TEST_F(Method, StatisticCourseAndOutcome) {
    ScriptedTimer::figures = {85};
    ScriptedTimer::callsMade = 40;
    // The budget prints through the clock text rule as 9876543210, but the timer receives the full
    // 9876543219, as the budgets check shows.
    tool.setMethodStat(12, 9876543219LL);
    const std::string out = timeWith(ScriptedTimer::loop, ScriptedTimer::stat, nullptr);
    EXPECT_EQ(out, "    Statistical method:\n"
                   "        minCalls   = 12\n"
                   "        maxClocks  = 9876543210\n"
                   "        numCalls   = 40\n"
                   "        funcClocks = 85\n"
                   "        result     = successfully\n");
    EXPECT_THAT(ScriptedTimer::budgets, ElementsAre(9876543219LL));
    // The statistic method times each call alone, with one inner call per timer call.
    EXPECT_THAT(ScriptedTimer::inners, ElementsAre(1));
    EXPECT_EQ(tool.funcTicks, 85);
    EXPECT_EQ(tool.accuracy, 0);
    // The statistic method leaves numLoops at 0 and accuracy at 0; its call count appears only in
    // the comment.
    EXPECT_EQ(tool.numLoops, 0);
    EXPECT_STREQ(tool.comment.c_str(), "nCalls=40");
}

TEST_F(Method, ManualCourseAndOutcome) {
    ScriptedTimer::figures = {85};
    tool.setMethodLoop(10);
    // A statistic timer is offered too, yet the manual method uses the loop timer once with the
    // requested 10 loops.
    const std::string out = timeWith(ScriptedTimer::loop, ScriptedTimer::stat, nullptr);
    EXPECT_EQ(out, "    Manual method: \n"
                   "        numLoops   = 10\n"
                   "        funcClocks = 85\n"
                   "        result     = successfully\n");
    EXPECT_THAT(ScriptedTimer::counts, ElementsAre(10));
    EXPECT_EQ(tool.funcTicks, 85);
    EXPECT_EQ(tool.accuracy, 0);
    EXPECT_STREQ(tool.comment.c_str(), "nLps=10");
}

// A statistic or manual run that measured no clocks fails, as the repeated runs do; one that
// Set&Use could not make stays not run.
TEST_F(Method, StatisticAndManualRunsThatMeasureNothingFail) {
    const struct {
        const char* name;
        void (*choose)(kqTool&);
        kqLoopTimer loop;
        kqStatTimer stat;
        kqCallFunc call;
        bool setUse;
        kqResult result;
    } cases[] = {
        {"statistic timer writing 0", [](kqTool& t) { t.setMethodStat(12, 10000); }, nullptr,
         ScriptedTimer::stat, nullptr, false, kqResultAccuracyFail},
        {"own statistic loop with no calls and no budget", [](kqTool& t) { t.setMethodStat(0, 0); },
         nullptr, nullptr, FakeFunction::call, false, kqResultAccuracyFail},
        {"loop timer writing 0", [](kqTool& t) { t.setMethodLoop(10); }, ScriptedTimer::loop,
         nullptr, nullptr, false, kqResultAccuracyFail},
        {"own loop of calls that take no clocks", [](kqTool& t) { t.setMethodLoop(10); }, nullptr,
         nullptr, FakeFunction::call, false, kqResultAccuracyFail},
        {"statistic under Set&Use without a one-call function",
         [](kqTool& t) { t.setMethodStat(12, 10000); }, nullptr, ScriptedTimer::stat, nullptr, true,
         kqResultNotRun},
        {"manual under Set&Use without a one-call function", [](kqTool& t) { t.setMethodLoop(10); },
         ScriptedTimer::loop, nullptr, nullptr, true, kqResultNotRun},
    };
    // Every producer measures 0 here. Under Set&Use with no one-call function, nothing runs, and
    // the result stays kqResultNotRun instead of failing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TimingSandbox fresh;
        ScriptedTimer::figures = {0};
        kqTool run;
        c.choose(run);
        run.setUse = c.setUse;
        const std::string out = captureStdout([&] { run.timing(c.loop, c.stat, c.call, nullptr); });
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(run.funcTicks, 0);
        // kqResultString gives the text the course prints for a result, so the result line must
        // match the final state.
        EXPECT_THAT(out,
                    HasSubstr(std::string("        result     = ") + kqResultString(c.result)));
    }
}

// The course shows the clocks as the timer wrote them: the own loop's totals.
TEST_F(Method, CourseOfTheOwnLoopsShowsTotalsAndClocksPerCall) {
    // Each call costs 300 clocks. The own loop reports totals, 128 × 300 = 38400 and 512 × 300 =
    // 153600, and funcTicks divides them back to 300 per call.
    FakeFunction::cost = 300;
    const std::string out = timeWith(nullptr, nullptr, FakeFunction::call);
    EXPECT_THAT(out, HasSubstr("        numLoops   = 128\n"
                               "        numClocks  = 38400\n"
                               "        funcClocks = 300\n"));
    EXPECT_THAT(out, HasSubstr("        stopLoops  = 512\n"
                               "        stopClocks = 153600\n"));
    EXPECT_EQ(tool.funcTicks, 300);
}

// Every method reports the clocks of one call, whichever producer measured them.
TEST_F(Method, EveryMethodReportsClocksPerCallFromEveryProducer) {
    const struct {
        const char* name;
        void (*choose)(kqTool&);
    } methods[] = {
        {"auto", [](kqTool& t) { t.setMethodAuto(); }},
        {"manual", [](kqTool& t) { t.setMethodLoop(10); }},
        {"statistic", [](kqTool& t) { t.setMethodStat(12, 10000); }},
        {"iterative", [](kqTool& t) { t.setMethodBest(1, 2048, 100); }},
    };
    const struct {
        const char* name;
        kqLoopTimer loop;
        kqStatTimer stat;
        bool setUse;
    } producers[] = {
        {"the test's timers", unitLoopTimer, unitStatTimer, false},
        {"the own loops", nullptr, nullptr, false},
        {"the own loops under Set&Use", unitLoopTimer, unitStatTimer, true},
    };
    // All four methods are paired with all three producers, twelve runs in all, and each must
    // yield 250 clocks per call with success.
    for (const auto& method : methods)
        for (const auto& producer : producers) {
            SCOPED_TRACE(testing::Message() << method.name << " method, " << producer.name);
            TimingSandbox fresh;
            FakeFunction::cost = 250;
            kqTool run;
            method.choose(run);
            // Under Set&Use the test's timers are passed in, yet the case sits with the own loops,
            // and the figure must still come out at 250.
            run.setUse = producer.setUse;
            captureStdout(
                [&] { run.timing(producer.loop, producer.stat, FakeFunction::call, nullptr); });
            EXPECT_EQ(run.funcTicks, 250);
            EXPECT_EQ(run.result, kqResultSuccess);
        }
}

// A counter that moves in coarse steps widens the batching to calls within 50 of its steps;
// a fine one leaves the 200 clocks of the default resolution.
TEST_F(Method, TheStatisticRunOfTheAutoMethodBatchesCallsWithinReachOfTheCounterStep) {
    // With a step of 21 the reach is 21 × 50 = 1050, so 1050 is batched and 1051 is not. A step of
    // 8 reaches 400. A step of 3 reaches only 150, below the default 200, so 201 runs alone.
    const struct {
        double known; // clocks per call known from the prior runs
        int step;     // the smallest difference two reads of the counter show
        int inner;
    } cases[] = {{1050, 21, 100}, {1051, 21, 1}, {201, 3, 1}, {400, 8, 100}};
    for (const auto& c : cases) {
        TimingSandbox fresh;
        kqCpuTicker::m_stepTicks = c.step;
        ScriptedTimer::figures = {64};
        kqTool run;
        run.funcLoop = ScriptedTimer::loop;
        run.funcStat = ScriptedTimer::stat;
        run.funcTicks = c.known;
        EXPECT_EQ(run.continueIterations(99, 99), kqResultSuccess);
        EXPECT_EQ(kqTool::numIntLoops, c.inner) << c.known << " clocks, step " << c.step;
        EXPECT_EQ(run.funcTicks, 64);
    }
}

TEST_F(Method, TheAutoMethodBatchesCallsByTheirClocksPerCallFromEitherTimer) {
    const struct {
        long long cost;
        int inner;
    } cases[] = {{150, 100}, {200, 100}, {201, 1}};
    // The batching follows the measured cost: 150 and 200 clocks give 100 inner calls, 201 gives
    // 1. funcTicks must still equal the cost of one call.
    for (const auto& c : cases) {
        TimingSandbox fresh;
        FakeFunction::cost = c.cost;
        kqTool run;
        captureStdout(
            [&] { run.timing(unitLoopTimer, unitStatTimer, FakeFunction::call, nullptr); });
        EXPECT_EQ(kqTool::numIntLoops, c.inner) << c.cost;
        EXPECT_EQ(run.funcTicks, c.cost);
    }
}

// The auto and iterative methods watch the control status themselves only for tests that
// initialise their data before each run.
class CtrlStatusRecovery : public Method {
protected:
    // The recovery cases start from a cleared status, run iterative timing from 1 to 64 calls with
    // at least 100 clocks, and set callInitFunc so that the status is watched.
    void SetUp() override {
        if (!processorHasSse())
            GTEST_SKIP() << "no SSE";
        kqTest::clearCtrlStatus();
        tool.setMethodBest(1, 64, 100);
        tool.callInitFunc = true;
        // The static pointer lets the timer's run callback reach this fixture's fake FPU without
        // capturing the fixture.
        activeFpu = &fpu;
    }
    void TearDown() override {
        kqTest::clearCtrlStatus();
        // Both the status and the pointer are reset, so no later test sees a flag or a dangling
        // FPU.
        activeFpu = nullptr;
    }

    // Runs whose number (from 0) is listed raise the zero-divide flag.
    void raiseFlagInRuns(std::vector<int> runs) {
        // The list is captured by value so that it outlives this call. runs() already counts the
        // current run, so runs() - 1 is its index from 0.
        ScriptedTimer::onRun = [runs] {
            for (int run : runs)
                if (run == ScriptedTimer::runs() - 1)
                    activeFpu->sw |= 0x4;
        };
    }

    FakeFpu fpu;
    static inline FakeFpu* activeFpu = nullptr;
};

TEST_F(CtrlStatusRecovery, ABadStatusHalvesTheLoopsAndRepeatsTheRuns) {
    ScriptedTimer::figures = {1000};
    // Run 1 is the iteration's first run at 4 calls. The bad status there halves the loops to 2,
    // and five runs follow at that count.
    raiseFlagInRuns({1});
    const std::string out = timeWith(ScriptedTimer::loop, nullptr, nullptr);
    std::string repeated;
    for (int i = 0; i < 5; ++i)
        repeated += "        numLoops   = 2\n"
                    "        numClocks  = 1000\n"
                    "        funcClocks = 1e+03\n";
    EXPECT_EQ(out, courseToFirstIteration(64) +
                       "        stopLoops  = 2\n"
                       "        stopClocks = 1000\n"
                       "        accuracy   = 0.00%\n"
                       "        funcClocks = 1e+03\n"
                       "        result     = modified control status\n"
                       "-- Status    87: ?Zerodivide \n"
                       "-- Attempting to avoid bad control status\n"
                       "    Reduce loops to avoid bad ctrl status.\n"
                       "    Simple Measurements: \n" +
                       repeated +
                       "        accuracy   = 0.00%\n"
                       "        bestClocks = 1e+03\n"
                       "        result     = successfully\n"
                       "-- Attempt is successful\n"
                       "    Auto method: stop\n");
    // Seven runs are made: the prior run of 1, the flagged run of 4, then five runs of 2.
    EXPECT_THAT(ScriptedTimer::counts, ElementsAre(1, 4, 2, 2, 2, 2, 2));
    EXPECT_EQ(tool.result, kqResultSuccess);
    EXPECT_STREQ(tool.comment.c_str(), "nLps=2");
}

// In the first case the flag returns in run 4, among the repeated runs, so the status stays bad.
// In the second, the repeated runs pass the status check but spread beyond the target.
TEST_F(CtrlStatusRecovery, AFailedAttemptSaysWhy) {
    const struct {
        const char* name;
        std::vector<long long> figures;
        std::vector<int> flagRuns;
        const char* tail;
    } cases[] = {
        {"the status stays bad",
         {1000},
         {1, 4},
         "-- Status    87: ?Zerodivide \n"
         "        accuracy   = 0.00%\n"
         "        bestClocks = 1e+03\n"
         "        result     = modified control status\n"
         "    Cannot avoid bad ctrl status\n"
         "-- Attempt fails: Bad control status repeats.\n"
         "    Auto method: stop\n"},
        // Six samples, five of 1000 and one of 1250: the largest deviation is 20 %.
        {"the runs spread too far",
         {1000, 1000, 1000, 1000, 1000, 1000, 1250},
         {1},
         "        accuracy   = 20.0%\n"
         "        bestClocks = 1e+03\n"
         "        result     = wrong measure accuracy\n"
         "    Cannot avoid bad ctrl status\n"
         "-- Attempt fails: Accuracy is unsatisfactory.\n"
         "    Auto method: stop\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TimingSandbox fresh;
        kqTest::clearCtrlStatus();
        ScriptedTimer::figures = c.figures;
        raiseFlagInRuns(c.flagRuns);
        const std::string out = timeWith(ScriptedTimer::loop, nullptr, nullptr);
        EXPECT_THAT(out, testing::EndsWith(c.tail));
    }
}

void timeUnderReturnPoint(kqTool& tool) {
    VN_SIGNAL_GUARD();
    tool.timing(ScriptedTimer::loop, nullptr, nullptr, nullptr);
}

// A fault in a repeated run jumps out of the method past every destructor: the method leaves
// nothing on the heap (the sanitizer build checks), and recovery ends only the run's own step.
TEST_F(Method, AFaultInARepeatedRunLeavesNothingBehind) {
    FakeFpu fpu;
    ScriptedTimer::figures = {1000, 1030};
    // The fourth run is the second repeated run at 4 calls, since 1030 after 1000 brings on
    // repeated runs. SIGFPE is raised there, inside the timer.
    ScriptedTimer::onRun = [] {
        if (ScriptedTimer::runs() == 4)
            std::raise(SIGFPE);
    };
    tool.setMethodBest(1, 8, 100);
    bool caught = false;
    captureStdout([&] {
        try {
            timeUnderReturnPoint(tool);
        } catch (const kqException&) {
            caught = true;
            // Recovery is called in the catch block, after the jump has left timing, and the trace
            // check below tests its effect.
            kqTool::recoverAfterFault();
        }
    });
    EXPECT_TRUE(caught);
    // The faulting run is counted, so four runs appear, and no run follows the fault.
    EXPECT_THAT(ScriptedTimer::counts, ElementsAre(1, 4, 4, 4));
    // Recovery closed the innermost zepFunctionCalls step, which was entered within runTimFunc, so
    // runTimFunc stays the current step.
    EXPECT_STREQ(g_trace.getCurName().c_str(), "runTimFunc");
}

// The real tick counter and a real CRC: only that a usable figure comes out.
TEST(RealMeasurement, TheAutoMethodTimesAStandInCrc) {
    TimingSandbox sandbox;
    // The real start and stop clock functions replace the fake counter for this test only.
    zep_StartCpuClocks = zepStartTsc;
    zep_StopCpuClocks = zepStopTsc;
    // The data and output buffers are static, so the captureless lambda can reach them and still
    // convert to kqCallFunc.
    static std::vector<unsigned char> data(2048, 0x5A);
    static unsigned char crc[16];
    kqTool tool;
    const kqResult r = tool.timing(
        nullptr, nullptr, [] { return zepsCRC16_8u(data.data(), 2048, crc); }, nullptr);
    EXPECT_GT(tool.funcTicks, 0);
    // Real timing varies from run to run, so either a success or a figure with wrong accuracy is
    // accepted.
    EXPECT_TRUE(r == kqResultSuccess || r == kqResultWrongAccuracy) << r;
}

} // namespace
