// The timing tool's settings and its timed runs: retries, the choice of timer, the own loops,
// Set&Use, the order of watch, trace and priority around a timer, and recovery after a fault.
#include "kqtool.h"

#include "capture.h"
#include "console.h"
#include "fake_fpu.h"
#include "fake_timing.h"
#include "kqexcept.h"
#include "kqtest.h"
#include "zepcore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kqtrace.h"
#include "priority.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::StartsWith;

// Checks that a tool built with no arguments holds the measuring defaults: no result yet, the auto
// method, 10 manual loops, an iterative range of 1 to 2048 loops with 100 minimum clocks, a
// statistic of 12 calls within 10000 clocks, empty texts, an accuracy of 1.0 against a target of
// 0.05, and no callbacks at all.
TEST(KqToolSettings, ATimingToolStartsFromTheMeasuringDefaults) {
    const kqTool tool;
    EXPECT_EQ(tool.result, kqResultNotRun);
    EXPECT_EQ(tool.funcTicks, 0);
    EXPECT_EQ(tool.numLoops, 0);
    EXPECT_EQ(tool.accuracyTarget, 0.05);
    EXPECT_EQ(tool.method, kqTool::kMethodAuto);
    EXPECT_EQ(tool.manualLoops, 10);
    EXPECT_EQ(tool.bestStartLoops, 1);
    EXPECT_EQ(tool.bestMaxLoops, 2048);
    EXPECT_FALSE(tool.countCalls);
    EXPECT_FALSE(tool.setUse);
    EXPECT_EQ(tool.bestMinClocks, 100);
    EXPECT_EQ(tool.statMinCalls, 12);
    EXPECT_EQ(tool.statMaxClocks, 10000);
    EXPECT_FALSE(tool.callInitFunc);
    EXPECT_FALSE(tool.checkCtrl);
    EXPECT_STREQ(tool.resultText.c_str(), "");
    EXPECT_STREQ(tool.comment.c_str(), "");
    EXPECT_EQ(tool.clocks, 0);
    EXPECT_EQ(tool.accuracy, 1.0);
    EXPECT_EQ(tool.autoStartLoops, 0);
    EXPECT_EQ(tool.autoMaxLoops, 0);
    EXPECT_EQ(tool.funcLoop, nullptr);
    EXPECT_EQ(tool.funcStat, nullptr);
    EXPECT_EQ(tool.funcCall, nullptr);
    EXPECT_EQ(tool.initFunc, nullptr);

    // These are static members shared by every kqTool, so these checks read class-wide settings
    // rather than anything of `tool`; a test that changes one of them changes it for all tools.
    EXPECT_EQ(kqTool::numIntLoops, 1);
    EXPECT_EQ(kqTool::tResolution, 4);
    EXPECT_EQ(kqTool::m_numMilliseconds, 100);
    EXPECT_EQ(kqTool::m_minNumLoops, 8);
    EXPECT_EQ(kqTool::m_numExtLoops, 8);
    EXPECT_EQ(kqTool::m_priority, 0);
}

// Each field is set to a value that differs from its default, so an equal field in `copy` can only
// come from the assignment.
TEST(KqToolSettings, ACopyTakesEverySettingTextAndCallback) {
    kqTool tool;
    tool.setMethodBest(3, 40, 500);
    tool.accuracyTarget = 0.02;
    tool.setUse = true;
    tool.callInitFunc = true;
    tool.autoStartLoops = 4;
    tool.comment = "nLps=7";
    tool.resultText = "successfully";
    tool.funcLoop = ScriptedTimer::loop;
    tool.funcCall = FakeFunction::call;

    kqTool copy;
    // Copy assignment is what is tested, not copy construction: `copy` first holds the defaults
    // and is then overwritten.
    copy = tool;
    EXPECT_EQ(copy.method, kqTool::kMethodBest);
    EXPECT_EQ(copy.bestStartLoops, 3);
    EXPECT_EQ(copy.bestMaxLoops, 40);
    EXPECT_EQ(copy.bestMinClocks, 500);
    EXPECT_EQ(copy.accuracyTarget, 0.02);
    EXPECT_TRUE(copy.setUse);
    EXPECT_TRUE(copy.callInitFunc);
    EXPECT_EQ(copy.autoStartLoops, 4);
    EXPECT_STREQ(copy.comment.c_str(), "nLps=7");
    EXPECT_STREQ(copy.resultText.c_str(), "successfully");
    // The stored callbacks must compare equal to the addresses of the same static functions that
    // were assigned.
    EXPECT_EQ(copy.funcLoop, &ScriptedTimer::loop);
    EXPECT_EQ(copy.funcCall, &FakeFunction::call);
}

// setMethodLoop keeps at least one loop: 0 and -5 are both stored as 1, while 1 and 7 stay as
// given.
TEST(KqToolSettings, ManualAndIterativeNumbersAreClamped) {
    const struct {
        int n;
        int stored;
    } loops[] = {{0, 1}, {-5, 1}, {1, 1}, {7, 7}};
    for (const auto& c : loops) {
        kqTool tool;
        tool.setMethodLoop(c.n);
        EXPECT_EQ(tool.method, kqTool::kMethodLoop);
        EXPECT_EQ(tool.manualLoops, c.stored) << c.n;
    }

    // setMethodBest raises the start to at least 1 and the maximum to at least eight times the
    // start. With start 3 and max 10, 3 times 8 gives 24, which replaces 10; with max 100, 100
    // stays. With start -2 the maximum is raised from the start as given, to -16, even though the
    // stored start becomes 1. With INT_MAX / 2, eight times the start does not fit in an int, so
    // INT_MAX is stored.
    const struct {
        int start;
        int max;
        int storedStart;
        int storedMax;
    } best[] = {
        {0, 4, 1, 4},
        {3, 10, 3, 24},
        {3, 100, 3, 100},
        {-2, -100, 1, -16},                     // the raise uses the start as given
        {INT_MAX / 2, 0, INT_MAX / 2, INT_MAX}, // eight times the start stays an int
    };
    for (const auto& c : best) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " max " << c.max);
        kqTool tool;
        tool.setMethodBest(c.start, c.max, 777);
        EXPECT_EQ(tool.method, kqTool::kMethodBest);
        EXPECT_EQ(tool.bestStartLoops, c.storedStart);
        EXPECT_EQ(tool.bestMaxLoops, c.storedMax);
        EXPECT_EQ(tool.bestMinClocks, 777);
    }

    // setMethodStat stores both numbers as given, with no clamping, negatives included.
    kqTool tool;
    tool.setMethodStat(-3, -40);
    EXPECT_EQ(tool.method, kqTool::kMethodStat);
    EXPECT_EQ(tool.statMinCalls, -3);
    EXPECT_EQ(tool.statMaxClocks, -40);
}

// A getter returns true only when its own method is selected, and only then writes its
// out-arguments; every other getter returns false and leaves them untouched.
TEST(KqToolSettings, EachGetterAnswersOnlyForItsMethodAndOtherwiseLeavesItsArguments) {
    const struct {
        const char* name;
        void (*choose)(kqTool&);
        int answering; // the method whose getter answers true
    } cases[] = {
        {"auto", [](kqTool& t) { t.setMethodAuto(); }, kqTool::kMethodAuto},
        {"manual", [](kqTool& t) { t.setMethodLoop(9); }, kqTool::kMethodLoop},
        {"statistic", [](kqTool& t) { t.setMethodStat(13, 20000); }, kqTool::kMethodStat},
        {"iterative", [](kqTool& t) { t.setMethodBest(2, 64, 300); }, kqTool::kMethodBest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kqTool tool;
        // A manual method is chosen first, so each case must switch away from it; in the auto case
        // this shows that setMethodAuto replaces an earlier choice.
        tool.setMethodLoop(5);
        c.choose(tool);
        // The -1 starting values match none of the chosen settings, so an argument that was
        // written can be told apart from one that was left alone.
        int n = -1;
        int calls = -1;
        int start = -1;
        int max = -1;
        long long clocks = -1;
        long long minClocks = -1;
        EXPECT_EQ(tool.getMethodAuto(), c.answering == kqTool::kMethodAuto);
        EXPECT_EQ(tool.getMethodLoop(n), c.answering == kqTool::kMethodLoop);
        EXPECT_EQ(tool.getMethodStat(calls, clocks), c.answering == kqTool::kMethodStat);
        EXPECT_EQ(tool.getMethodBest(start, max, minClocks), c.answering == kqTool::kMethodBest);
        EXPECT_EQ(n, c.answering == kqTool::kMethodLoop ? 9 : -1);
        EXPECT_EQ(calls, c.answering == kqTool::kMethodStat ? 13 : -1);
        EXPECT_EQ(clocks, c.answering == kqTool::kMethodStat ? 20000 : -1);
        EXPECT_EQ(start, c.answering == kqTool::kMethodBest ? 2 : -1);
        EXPECT_EQ(max, c.answering == kqTool::kMethodBest ? 64 : -1);
        EXPECT_EQ(minClocks, c.answering == kqTool::kMethodBest ? 300 : -1);
    }
}

// getAutoParameters is static and answers with fixed values that do not depend on any tool: start
// 1, maximum 2048, and 10000 minimum clocks.
TEST(KqToolSettings, AutoParametersAndTheLoopFactor) {
    int start = 0;
    int max = 0;
    long long minClocks = 0;
    kqTool::getAutoParameters(start, max, minClocks);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(max, 2048);
    EXPECT_EQ(minClocks, 10000);

    // Factor 0 clears both fields. Any other factor sets the start to 1 and derives the maximum
    // from 2048. Each positive step halves it: 1 gives 1024, 11 gives 1, and 12 or more gives 0.
    // Each negative step doubles it: -1 gives 4096, while -20 would reach 2^31 and is held at
    // INT_MAX, as are larger negative factors.
    const struct {
        int f;
        int start;
        int max;
    } factors[] = {
        {0, 0, 0},         {1, 1, 1024},      {11, 1, 1},
        {12, 1, 0},        {40, 1, 0},        {-1, 1, 4096},
        {-20, 1, INT_MAX}, {-40, 1, INT_MAX}, {INT_MIN, 1, INT_MAX},
    };
    for (const auto& c : factors) {
        kqTool tool;
        // The 99s are preset so the factor-0 case shows that both fields are written as 0, not
        // merely left alone.
        tool.autoStartLoops = 99;
        tool.autoMaxLoops = 99;
        tool.setLoopFactor(c.f);
        EXPECT_EQ(tool.autoStartLoops, c.start) << c.f;
        EXPECT_EQ(tool.autoMaxLoops, c.max) << c.f;
    }
}

// updateResult keeps the higher-ranked of the old and new result, and the text always describes
// the result that was kept. A wrong accuracy after a library note keeps the note, a library
// failure replaces it, and the same result again changes nothing.
TEST(KqToolSettings, UpdateResultOnlyRaisesTheResultAndItsText) {
    const struct {
        kqResult before;
        kqResult r;
        kqResult after;
        const char* text;
    } cases[] = {
        {kqResultLibFuncNote, kqResultWrongAccuracy, kqResultLibFuncNote, "lib function note"},
        {kqResultLibFuncNote, kqResultLibFuncFail, kqResultLibFuncFail, "lib function fail"},
        {kqResultLibFuncNote, kqResultLibFuncNote, kqResultLibFuncNote, "lib function note"},
        {kqResultNotRun, kqResultSuccess, kqResultSuccess, "successfully"},
    };
    for (const auto& c : cases) {
        kqTool tool;
        tool.updateResult(c.before);
        tool.updateResult(c.r);
        EXPECT_EQ(tool.result, c.after) << c.before << " then " << c.r;
        EXPECT_STREQ(tool.resultText.c_str(), c.text) << c.before << " then " << c.r;
    }
}

// A tool with the fake tick counter installed.
class TimedRun : public ::testing::Test {
protected:
    // Declared before the tool, so the fake tick counter exists when the tool is built and is torn
    // down only after the tool is gone.
    TimingSandbox sandbox;
    kqTool tool;
};

// A try that measured nothing (a figure of 0 or below) is repeated once, but only if it did not
// fail. An accuracy failure or a library failure stops after one run. A note is retried. A
// positive first figure is taken at once. The result and ticks are those of the last try: in the
// last case the second try's library note replaces the first try's success.
TEST_F(TimedRun, ARunThatMeasuredNothingIsTriedOnceMoreUnlessItFailed) {
    const struct {
        std::vector<long long> figures;
        std::vector<kqResult> results;
        int runs;
        double funcTicks;
        kqResult result;
    } cases[] = {
        {{0}, {kqResultSuccess}, 2, 0, kqResultSuccess},
        {{0, 40}, {kqResultSuccess}, 2, 40, kqResultSuccess},
        {{-3, 0}, {kqResultSuccess}, 2, 0, kqResultSuccess},
        {{0, 40}, {kqResultNote}, 2, 40, kqResultNote},
        {{0}, {kqResultAccuracyFail}, 1, 0, kqResultAccuracyFail},
        {{0}, {kqResultLibFuncFail}, 1, 0, kqResultLibFuncFail},
        {{25, 40}, {kqResultSuccess}, 1, 25, kqResultSuccess},
        {{0, 40}, {kqResultSuccess, kqResultLibFuncNote}, 2, 40, kqResultLibFuncNote},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "first figure " << c.figures[0] << " result " << c.results[0]);
        // Each case gets its own sandbox, so the scripted figures, counts and events begin fresh
        // instead of following from the case before.
        TimingSandbox fresh;
        ScriptedTimer::figures = c.figures;
        ScriptedTimer::results = c.results;
        kqTool run;
        run.funcLoop = ScriptedTimer::loop;
        double ticks = 0;
        // With the loop-only flag set and only a loop timer given, six loops are asked for; the
        // measured per-call ticks are written both to the tool and through the pointer.
        run.runTimFunc(6, &ticks, true);
        EXPECT_EQ(ScriptedTimer::runs(), c.runs);
        // The retry asks for the same six loops as the first try.
        EXPECT_THAT(ScriptedTimer::counts, testing::Each(6));
        EXPECT_EQ(run.numLoops, 6);
        EXPECT_EQ(run.funcTicks, c.funcTicks);
        EXPECT_EQ(ticks, c.funcTicks);
        EXPECT_EQ(run.result, c.result);
    }
}

// A statistic timer reports the calls it made; the second try asks for that many.
TEST_F(TimedRun, ASecondTryAsksForTheCallsTheFirstTryMade) {
    // The first figure is 0, so a second try happens; the timer reports 30 calls made, so the
    // second try asks for 30 calls instead of the 5 asked first. The budget of 500 is passed to
    // both tries, and numLoops ends at the 30 calls actually made.
    ScriptedTimer::figures = {0, 40};
    ScriptedTimer::callsMade = 30;
    tool.funcStat = ScriptedTimer::stat;
    double ticks = 500;
    tool.runTimFunc(5, &ticks, false);
    EXPECT_THAT(ScriptedTimer::counts, ElementsAre(5, 30));
    EXPECT_THAT(ScriptedTimer::budgets, ElementsAre(500, 500));
    EXPECT_EQ(tool.numLoops, 30);
    EXPECT_EQ(tool.funcTicks, 40);
}

// A statistic timer is used when one is given and the run is not loop-only. Otherwise a loop timer
// is used if there is one. Otherwise the tool's own loop calls the one-call function. In every
// case the per-call figure, 70, becomes funcTicks as it is, without being divided again.
TEST_F(TimedRun, TheRunChoosesItsTimerAndTakesAPerCallFigureAsItIs) {
    const struct {
        const char* name;
        bool stat;
        bool loop;
        bool call;
        bool loopOnly;
        const char* timer; // "stat", "loop" or "own"
    } cases[] = {
        {"statistic timer", true, true, true, false, "stat"},
        {"loop runs only", true, true, true, true, "loop"},
        {"no statistic timer", false, true, true, false, "loop"},
        {"one-call function only", false, false, true, false, "own"},
        {"statistic timer, loop run", true, false, true, true, "own"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TimingSandbox fresh;
        ScriptedTimer::figures = {70};
        ScriptedTimer::callsMade = 30;
        FakeFunction::cost = 70;
        // numIntLoops is static; it is set here so that the statistic timer can be seen to receive
        // it as its inner count.
        kqTool::numIntLoops = 100;
        kqTool run;
        run.funcStat = c.stat ? ScriptedTimer::stat : nullptr;
        run.funcLoop = c.loop ? ScriptedTimer::loop : nullptr;
        run.funcCall = c.call ? FakeFunction::call : nullptr;
        double ticks = 1234.9; // a statistic timer's budget
        run.runTimFunc(5, &ticks, c.loopOnly);
        const std::string timer = c.timer;
        EXPECT_EQ(run.funcTicks, 70);
        EXPECT_EQ(run.result, kqResultSuccess);
        if (timer == "stat") {
            // The budget reaches the timer as a whole number cut toward zero: 1234.9 becomes 1234.
            EXPECT_THAT(ScriptedTimer::budgets, ElementsAre(1234));
            EXPECT_THAT(ScriptedTimer::inners, ElementsAre(100));
            EXPECT_EQ(run.numLoops, 30); // the calls the timer made
            EXPECT_EQ(run.clocks, 70);
        } else if (timer == "loop") {
            EXPECT_THAT(ScriptedTimer::counts, ElementsAre(5));
            EXPECT_TRUE(ScriptedTimer::budgets.empty());
            EXPECT_EQ(run.numLoops, 5);
        } else {
            EXPECT_EQ(ScriptedTimer::runs(), 0);
            EXPECT_EQ(FakeFunction::calls, 6); // a warm-up and five timed calls
            EXPECT_EQ(run.clocks, 350);        // as the own loop wrote it: the total
            EXPECT_EQ(run.numLoops, 5);
        }
    }
}

// With no stat, loop or one-call function, the run prints the internal-fail line, which names the
// source file and a line, ends it with a newline, records an internal failure and leaves funcTicks
// at 0.
TEST_F(TimedRun, ARunWithoutAnyCallbackWritesTheInternalFailMessageAndFails) {
    // The console is set to show errors, so the internal-fail line reaches standard output, where
    // captureStdout collects it.
    ConsoleGuard console(OUT_ERR);
    double ticks = 0;
    const std::string out = captureStdout([&] { tool.runTimFunc(5, &ticks, false); });
    EXPECT_THAT(out, StartsWith("KQ internal fail: file "));
    EXPECT_THAT(out, HasSubstr("kqtool.cpp, line "));
    EXPECT_EQ(out.back(), '\n');
    EXPECT_EQ(tool.result, kqResultInternalFail);
    EXPECT_EQ(tool.funcTicks, 0);
}

// Set&Use needs the one-call function; without it, neither the loop timer nor the statistic timer
// runs, even though both are given.
TEST_F(TimedRun, SetAndUseWithoutAOneCallFunctionMeasuresNothing) {
    tool.setUse = true;
    tool.funcLoop = ScriptedTimer::loop;
    tool.funcStat = ScriptedTimer::stat;
    // The result is raised to success first, so the not-run result that follows proves the run
    // reset it.
    tool.updateResult(kqResultSuccess);
    tool.numLoops = 17;
    tool.funcTicks = 3.5;
    tool.clocks = 77;
    double ticks = 8;
    tool.runTimFunc(5, &ticks, true);
    EXPECT_EQ(tool.result, kqResultNotRun);
    EXPECT_EQ(tool.clocks, 0); // the try began
    EXPECT_EQ(tool.numLoops, 17);
    EXPECT_EQ(tool.funcTicks, 3.5);
    EXPECT_EQ(ticks, 8);

    // The statistic entry point behaves the same way: it resets the result and leaves count and
    // ticks as they were.
    int count = 4;
    tool.updateResult(kqResultSuccess);
    tool.runTimFuncStat(1000, &count, &ticks);
    EXPECT_EQ(tool.result, kqResultNotRun);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(ticks, 8);
    EXPECT_EQ(ScriptedTimer::runs(), 0);
}

// Under Set&Use the one-call function is timed directly. Neither timer runs, and the priority and
// watch steps are skipped. Three calls at 30 clocks each give 90 clocks in total and 30 per call.
TEST_F(TimedRun, SetAndUseTimesTheOneCallFunctionWithoutWatchOrTimers) {
    if (!processorHasSse())
        GTEST_SKIP() << "no SSE";
    FakeFpu fpu;
    const struct {
        bool loopOnly;
        const char* events;
    } cases[] = {
        // A warm-up call, then one span around the calls.
        {true, "CSCCCE"},
        // A warm-up call, then per pass a span around one call and a status call.
        {false, "CSCECSCECSCEC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loopOnly ? "loop" : "passes");
        TimingSandbox fresh;
        FakeFunction::cost = 30;
        kqTool run;
        run.setUse = true;
        run.funcLoop = ScriptedTimer::loop;
        run.funcStat = ScriptedTimer::stat;
        run.funcCall = FakeFunction::call;
        double ticks = 5000; // no budget reaches the own loops under Set&Use
        run.runTimFunc(3, &ticks, c.loopOnly);
        EXPECT_EQ(FakeClock::events, c.events);
        EXPECT_EQ(ScriptedTimer::runs(), 0);
        EXPECT_EQ(run.numLoops, 3);
        EXPECT_EQ(run.funcTicks, 30);
        EXPECT_EQ(run.clocks, 90);
        EXPECT_EQ(run.result, kqResultSuccess);
    }
    // No x87 or SSE operation was recorded in either case, so a Set&Use run neither starts nor
    // stops the watch.
    EXPECT_TRUE(fpu.calls.empty());
}

// The x87 and SSE operations of the watch and a mark (op 0) where the timer ran.
std::vector<unsigned int> opsAroundTimer(const FakeFpu& fpu) {
    // Keeps only the operation numbers, in the order they were recorded, so the sequence can be
    // compared as a whole.
    std::vector<unsigned int> ops;
    for (const FpuCall& call : fpu.calls)
        ops.push_back(call.op);
    return ops;
}

// In a watched run, the watch's start operations (4 and 7) come before the timer's mark (0), and
// its stop operations (3, 2 and 6) come after it. During the timer the trace names
// "zepFunctionCalls", data initialisation runs under its own trace step before the timer, and the
// trace is left empty afterwards.
TEST_F(TimedRun, TheWatchAndTheTraceStepEncloseTheTimerAndDataAreInitialisedBefore) {
    if (!processorHasSse())
        GTEST_SKIP() << "no SSE";
    FakeFpu fpu;
    std::vector<std::string> steps;
    ScriptedTimer::figures = {50};
    ScriptedTimer::onRun = [&] {
        fpu.calls.push_back({0, 0, 0});
        steps.push_back(g_trace.getCurName().c_str());
    };
    // The init callback is a captureless lambda, so it cannot capture seenByInit; it reaches the
    // vector through this static pointer instead.
    static std::vector<std::string>* initSteps = nullptr;
    std::vector<std::string> seenByInit;
    initSteps = &seenByInit;
    tool.callInitFunc = true;
    tool.funcLoop = ScriptedTimer::loop;
    tool.funcStat = ScriptedTimer::stat;
    tool.initFunc = [] {
        initSteps->push_back(g_trace.getCurName().c_str());
        return 0;
    };

    double ticks = 0;
    tool.runTimFunc(4, &ticks, true);
    // ctrlStart clears the x87 and SSE flags, ctrlStop reads the status, control and MXCSR.
    EXPECT_THAT(opsAroundTimer(fpu), ElementsAre(4, 7, 0, 3, 2, 6));
    EXPECT_THAT(steps, ElementsAre("zepFunctionCalls"));
    EXPECT_THAT(seenByInit, ElementsAre("initFunc call"));
    // After the run the current trace name is empty, so no step stays open.
    EXPECT_EQ(g_trace.getCurName().length, 0);

    fpu.calls.clear();
    steps.clear();
    int count = 3;
    tool.runTimFuncStat(900, &count, &ticks);
    EXPECT_THAT(opsAroundTimer(fpu), ElementsAre(4, 7, 0, 3, 2, 6));
    EXPECT_THAT(steps, ElementsAre("zepFunctionCalls"));
    EXPECT_THAT(ScriptedTimer::budgets, ElementsAre(900));
    EXPECT_THAT(seenByInit, ElementsAre("initFunc call")); // the statistic run does not
    // The static pointer is cleared so that it does not outlive the local vector it points to.
    initSteps = nullptr;
}

// runTimFuncStat writes the per-call ticks and the number of calls through its pointers and leaves
// numLoops at 0. A statistic timer's figure is taken as it is, and count becomes the calls the
// timer made. Only the own loop's total is divided: 1080 over 12 passes gives 90.
TEST_F(TimedRun, TheStatisticRunTakesTheTimersFigureAndOnlyDividesATotal) {
    const struct {
        const char* name;
        bool stat;
        int callsMade;
        double funcTicks;
        int count;
    } cases[] = {
        {"per-call figure of the statistic timer", true, 40, 90, 40},
        {"timer that made no call", true, 0, 0, 0},
        // The own statistic loop: 12 passes of 90 clocks cover the budget of 1000 in 12.
        {"total of the own loop", false, -1, 90, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TimingSandbox fresh;
        ScriptedTimer::figures = {90};
        ScriptedTimer::callsMade = c.callsMade;
        FakeFunction::cost = 90;
        kqTool run;
        run.funcStat = c.stat ? ScriptedTimer::stat : nullptr;
        run.funcCall = FakeFunction::call;
        int count = 5;
        // Ticks starts at -1, so the 0 written in the no-call case is seen as written, not as left
        // alone.
        double ticks = -1;
        run.runTimFuncStat(1000, &count, &ticks);
        EXPECT_EQ(ticks, c.funcTicks);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(run.result, kqResultSuccess);
        EXPECT_EQ(run.numLoops, 0);
    }
}

// A tool whose own loops time the fake function at 20 clocks a call; the sandbox comes first.
kqTool ownLoopTool(const std::map<int, int>& statuses, bool init) {
    FakeFunction::cost = 20;
    FakeFunction::statuses = statuses;
    kqTool tool;
    tool.funcCall = FakeFunction::call;
    tool.initFunc = init ? FakeFunction::init : nullptr;
    return tool;
}

// After an unmeasured warm-up call, one span encloses all the timed calls, and the returned ticks
// are the span's total: 3 calls at 20 clocks give 60. Call numbers in the status table count from
// 1, the warm-up included. A failing warm-up is ignored, and a positive status does not stop the
// loop. A failing second timed call (call 3) ends the loop after 2 calls, giving 40 clocks and a
// library failure.
TEST_F(TimedRun, TheOwnLoopEnclosesEveryCallInOneSpanAndReportsALibraryFailure) {
    const struct {
        const char* name;
        bool init;
        std::map<int, int> statuses;
        const char* events;
        long long ticks;
        kqResult result;
    } cases[] = {
        {"plain", false, {}, "CSCCCE", 60, kqResultSuccess},
        {"with data initialisation", true, {}, "ICSICICICE", 60, kqResultSuccess},
        {"a failing warm-up is not looked at", false, {{1, -2}}, "CSCCCE", 60, kqResultSuccess},
        {"a note does not end the loop", false, {{2, 3}}, "CSCCCE", 60, kqResultSuccess},
        {"a failing second call ends the loop", false, {{3, -2}}, "CSCCE", 40, kqResultLibFuncFail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TimingSandbox fresh;
        kqTool run = ownLoopTool(c.statuses, c.init);
        long long ticks = 0;
        // With data initialisation, the init call comes before every call: before the warm-up
        // outside the span, and before each timed call inside it.
        EXPECT_EQ(run.timCall_Loop(3, &ticks, false), c.result);
        EXPECT_EQ(FakeClock::events, c.events);
        EXPECT_EQ(ticks, c.ticks);
    }
}

// Each pass has its own span around one timed call, followed by a status call outside the span.
// Passes go on until both the count and the budget are reached: with count 1 and budget 50, passes
// of 20 clocks need 3 passes to reach 60. The ticks returned are the total of all spans.
TEST_F(TimedRun, TheOwnStatisticLoopCountsPassesUntilCountAndBudgetAreReached) {
    const struct {
        const char* name;
        int count;
        long long budget;
        bool init;
        std::map<int, int> statuses;
        const char* events;
        int passes;
        long long ticks;
        kqResult result;
    } cases[] = {
        {"count 3, no budget", 3, 0, false, {}, "CSCECSCECSCEC", 3, 60, kqResultSuccess},
        {"the budget asks for more passes",
         1,
         50,
         false,
         {},
         "CSCECSCECSCEC",
         3,
         60,
         kqResultSuccess},
        {"data initialised outside the spans",
         2,
         0,
         true,
         {},
         "ICISCECISCEC",
         2,
         40,
         kqResultSuccess},
        // Call 5 is the status call of pass 2: the pass is not counted, its span is.
        {"failure in pass 2", 3, 0, false, {{5, -1}}, "CSCECSCEC", 1, 40, kqResultLibFuncFail},
        {"a failing timed call is not looked at",
         2,
         0,
         false,
         {{2, -1}},
         "CSCECSCEC",
         2,
         40,
         kqResultSuccess},
    };
    // Only the status call's result is looked at. A failure there ends the loop; that pass is left
    // out of the count, but its span's clocks stay in the total, as the case comment in the table
    // describes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TimingSandbox fresh;
        kqTool run = ownLoopTool(c.statuses, c.init);
        int count = c.count;
        long long ticks = c.budget;
        EXPECT_EQ(run.timCall_Stat(&count, &ticks, false), c.result);
        EXPECT_EQ(FakeClock::events, c.events);
        EXPECT_EQ(count, c.passes);
        EXPECT_EQ(ticks, c.ticks);
    }
}

TEST_F(TimedRun, AnOwnLoopWithoutFunctionOrTickCounterFailsWithTheInternalFailMessage) {
    ConsoleGuard console(OUT_ERR);
    const struct {
        const char* name;
        bool call;
        bool counter;
    } cases[] = {{"no one-call function", false, true}, {"no tick counter", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TimingSandbox fresh;
        // Clearing the counter's start function in this case's own sandbox is what shows the
        // missing tick counter.
        if (!c.counter)
            zep_StartCpuClocks = nullptr;
        kqTool run;
        run.funcCall = c.call ? FakeFunction::call : nullptr;
        long long ticks = 0;
        int count = 1;
        kqResult loop = kqResultNotRun;
        kqResult stat = kqResultNotRun;
        const std::string out = captureStdout([&] {
            loop = run.timCall_Loop(2, &ticks, false);
            stat = run.timCall_Stat(&count, &ticks, false);
        });
        EXPECT_EQ(loop, kqResultInternalFail);
        EXPECT_EQ(stat, kqResultInternalFail);
        EXPECT_THAT(out, StartsWith("KQ internal fail: file "));
        EXPECT_THAT(out, HasSubstr("kqtool.cpp, line "));
        // In both cases the check fails before the one-call function is ever called.
        EXPECT_EQ(FakeFunction::calls, 0);
    }
}

// The older form calls the given function with the tool and its manual loop count. The clocks that
// function writes into the tool become funcTicks, and the comment records the loop count as
// "nLps=5".
TEST_F(TimedRun, TheOlderTimerFormIsCalledWithTheToolAndItsClocksAreTaken) {
    static std::vector<int> asked;
    asked.clear();
    tool.setMethodLoop(5);
    const kqResult r = tool.timing([](kqTool& t, int n) {
        asked.push_back(n);
        t.clocks = 123;
        return kqResultSuccess;
    });
    EXPECT_EQ(r, kqResultSuccess);
    EXPECT_THAT(asked, ElementsAre(5));
    EXPECT_EQ(tool.funcTicks, 123);
    EXPECT_STREQ(tool.comment.c_str(), "nLps=5");
}

// Runs the timer under a return point of its own, as a test's run does.
void runUnderReturnPoint(kqTool& tool) {
    // The guard sets a return point, so that a SIGFPE raised inside the timer reaches the caller
    // as a kqException and skips the rest of runTimFunc.
    VN_SIGNAL_GUARD();
    double ticks = 0;
    tool.runTimFunc(4, &ticks, true);
}

// A fault inside the timer skips the run's ends; the recovery call puts back the priority, ends
// the watch's span and applies the measuring defaults again, while the trace still names the
// step that faulted.
TEST_F(TimedRun, AFaultInsideTheTimerIsRecoveredFrom) {
    if (!processorHasSse())
        GTEST_SKIP() << "no SSE";
    FakeFpu fpu;
    // Raising the priority may need root; the nice checks below run only when it is possible.
    const bool asRoot = canRaisePriority();
    const int before = currentNice();
    int during = 999;
    kqTool::m_priority = 1;
    ScriptedTimer::onRun = [&] {
        during = currentNice();
        fpu.calls.push_back({0, 0, 0});
        std::raise(SIGFPE);
    };
    tool.funcLoop = ScriptedTimer::loop;

    bool caught = false;
    try {
        runUnderReturnPoint(tool);
    } catch (const kqException& e) {
        caught = true;
        EXPECT_STREQ(g_trace.getCurName().c_str(), "zepFunctionCalls");
        // At the catch only the watch's start and the timer's mark were recorded: the fault
        // skipped the stop operations.
        EXPECT_THAT(opsAroundTimer(fpu), ElementsAre(4, 7, 0));
        kqTool::recoverAfterFault();
    }
    ASSERT_TRUE(caught);
    // Recovery ends the open watch (3, 2, 6) and then applies the measuring control words again
    // (4, 1, 5).
    EXPECT_THAT(opsAroundTimer(fpu), ElementsAre(4, 7, 0, 3, 2, 6, 4, 1, 5));
    if (asRoot) {
        // Priority setting 1 runs the timer at nice -20, and recovery puts back the nice value the
        // test started with.
        EXPECT_EQ(during, -20);
        EXPECT_EQ(currentNice(), before);
    }
    // The nice value is set back in every case, so later tests start from the priority this test
    // found.
    setpriority(PRIO_PROCESS, 0, before);
}

// The run's end is kept where the jump cannot skip it: recovery ends the run that was open, as
// it was begun (a Set&Use run has no watch to end), and only once; the control words are
// applied again each time.
TEST_F(TimedRun, RecoveryEndsTheOpenRunAsItWasBegunAndOnlyOnce) {
    // Calling recovery twice shows that the open run is ended only once, while the control words
    // (4, 1, 5) are applied on each call. A Set&Use run started no watch, so recovery has none to
    // end.
    if (!processorHasSse())
        GTEST_SKIP() << "no SSE";
    const struct {
        const char* name;
        bool setUse;
        std::vector<unsigned int> ops;
    } cases[] = {
        {"watched run", false, {4, 7, 3, 2, 6, 4, 1, 5, 4, 1, 5}},
        {"Set&Use run", true, {4, 1, 5, 4, 1, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TimingSandbox fresh;
        FakeFpu fpu;
        kqTool run;
        run.setUse = c.setUse;
        run.funcLoop = ScriptedTimer::loop;
        // Both the one-call function and the timer raise SIGFPE, so the run faults on whichever
        // path it takes: the timer in a watched run, the one-call function under Set&Use.
        run.funcCall = [] { return std::raise(SIGFPE); };
        ScriptedTimer::onRun = [] { std::raise(SIGFPE); };
        try {
            runUnderReturnPoint(run);
        } catch (const kqException&) {
            kqTool::recoverAfterFault();
            kqTool::recoverAfterFault();
        }
        EXPECT_THAT(opsAroundTimer(fpu), ElementsAreArray(c.ops));
        // Recovery also leaves the trace empty, so the faulting step does not stay open into later
        // runs.
        EXPECT_EQ(g_trace.getCurName().length, 0);
    }
}

// The kernel runs the signal handler with the processor's start-up control words (64-bit x87
// precision, flush-to-zero off) and the jump out keeps them. The timer leaves those words
// itself, so that the test does not depend on the kernel or an emulator doing so.
TEST_F(TimedRun, RecoveryPutsTheMeasuringControlWordsBackOnTheProcessor) {
    if (!processorHasSse())
        GTEST_SKIP() << "no SSE";
    // The timer writes control words different from the measuring ones just before it faults, so
    // words found on the processor after recovery can only have been put there by the recovery.
    kqTest::initCtrlStatus();
    ScriptedTimer::onRun = [] {
        zepFpuSsx4VN(zepFpuSetControl, 0x37F, 0xF3F);
        zepFpuSsx4VN(zepSsxSetControl, 0x1F80, 0xFFBF);
        std::raise(SIGFPE);
    };
    tool.funcLoop = ScriptedTimer::loop;
    try {
        runUnderReturnPoint(tool);
    } catch (const kqException&) {
        kqTool::recoverAfterFault();
    }
    // Both words are read immediately after recovery, before kqTest's init and clear calls below
    // touch them again.
    const unsigned int control = zepFpuSsx4VN(zepFpuGetControl, 0, 0);
    const unsigned int mxcsr = zepFpuSsx4VN(zepSsxGetControl, 0, 0);
    kqTest::initCtrlStatus();
    kqTest::clearCtrlStatus();
    EXPECT_EQ(control & 0xF3F, 0x23Bu);
    EXPECT_EQ(mxcsr & 0xFFBF, 0x9F80u);
}

// Priority setting 3 runs both the loop run and the statistic run at nice 10, and each run puts
// back the nice value it found.
TEST_F(TimedRun, AsRootTheTimerRunsAtTheMeasuringPriority) {
    if (!canRaisePriority())
        GTEST_SKIP() << "changing the priority needs root";
    const int before = currentNice();
    std::vector<int> during;
    ScriptedTimer::figures = {10};
    ScriptedTimer::onRun = [&] { during.push_back(currentNice()); };
    tool.funcLoop = ScriptedTimer::loop;
    tool.funcStat = ScriptedTimer::stat;
    kqTool::m_priority = 3;
    double ticks = 0;
    tool.runTimFunc(2, &ticks, true);
    int count = 2;
    // A budget of 0 with a count of 2 lets the statistic run finish on its count alone.
    tool.runTimFuncStat(0, &count, &ticks);
    EXPECT_THAT(during, ElementsAre(10, 10));
    EXPECT_EQ(currentNice(), before);
    setpriority(PRIO_PROCESS, 0, before);
}

} // namespace
