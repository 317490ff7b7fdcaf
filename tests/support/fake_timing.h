#pragma once
// Fakes for the timing engine. A tick counter that moves only when the fake measured function
// runs; that function, with a cost per call and scripted statuses; timers of the test units'
// kind over them, which write clocks per call; and timers whose figures come from a script.
// TimingSandbox installs the counter and puts back every process-wide setting the engine
// touches, so no test depends on real time or on another test.
#include "kqcputick_gcc.h"
#include "kqentrypoints.h"
#include "kqstream.h"
#include "kqtool.h"
#include "kqtrace.h"
#include "scoped_value.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The tick counter behind zep_StartCpuClocks and zep_StopCpuClocks. Every read, call and data
// initialisation leaves a letter in events: S start, E stop, C call, I init.
struct FakeClock {
    static inline long long now = 0;
    static inline std::string events;

    static Zep64u start() {
        events += 'S';
        return static_cast<Zep64u>(now);
    }
    static Zep64u stop() {
        events += 'E';
        return static_cast<Zep64u>(now);
    }
};

// The measured function: each call moves the clock by cost and returns the status scripted for
// its call number (counted from 1), else 0.
struct FakeFunction {
    static inline long long cost = 0;
    static inline int calls = 0;
    static inline std::map<int, int> statuses;

    static int call() {
        ++calls;
        FakeClock::events += 'C';
        FakeClock::now += cost;
        const auto scripted = statuses.find(calls);
        return scripted == statuses.end() ? 0 : scripted->second;
    }
    static int init() {
        FakeClock::events += 'I';
        return 0;
    }
};

// The result a test unit's timer gives a library status.
inline kqResult statusResult(int status) {
    return status < 0 ? kqResultLibFuncFail : status > 0 ? kqResultLibFuncNote : kqResultSuccess;
}

// A test unit's loop timer: the fewest clocks of one call among n timed calls.
inline kqResult unitLoopTimer(int n, long long* ticks) {
    int status = FakeFunction::call();
    long long best = LLONG_MAX;
    for (int i = 0; i < n; ++i) {
        const Zep64u t0 = zep_StartCpuClocks();
        status = FakeFunction::call();
        best = std::min(best, static_cast<long long>(zep_StopCpuClocks() - t0));
    }
    *ticks = n > 0 ? best : 0;
    return statusResult(status);
}

// A test unit's statistic timer: the clocks per call of its best batch of inner calls.
inline kqResult unitStatTimer(int* count, long long* ticks, int inner) {
    inner = std::max(inner, 1);
    int made = 0;
    long long sum = 0;
    long long best = LLONG_MAX;
    int kept = 0;
    while (made < *count || sum < *ticks) {
        int status = 0;
        const Zep64u t0 = zep_StartCpuClocks();
        for (int i = 0; i < inner; ++i)
            status = FakeFunction::call();
        const long long batch = static_cast<long long>(zep_StopCpuClocks() - t0);
        sum += batch;
        best = std::min(best, batch);
        if (status != 0)
            kept = status;
        if (status < 0)
            break;
        made += inner;
    }
    *count = made;
    *ticks = best / inner;
    return statusResult(kept);
}

// Timers of the test units' kind whose runs follow a script: run i writes figures[i] and gives
// results[i] (the last entry again once the script runs out; success without results). They record
// what each run was asked for; onRun, when set, runs inside every run.
struct ScriptedTimer {
    static inline std::vector<long long> figures;
    static inline std::vector<kqResult> results;
    static inline int callsMade = -1;      // the statistic timer's calls made; -1: as many as asked
    static inline std::vector<int> counts; // n, or *count on entry
    static inline std::vector<long long> budgets; // *ticks on entry (statistic timer)
    static inline std::vector<int> inners;
    static inline std::function<void()> onRun;

    static kqResult loop(int n, long long* ticks) {
        counts.push_back(n);
        return run(ticks);
    }
    static kqResult stat(int* count, long long* ticks, int inner) {
        counts.push_back(*count);
        budgets.push_back(*ticks);
        inners.push_back(inner);
        if (callsMade >= 0)
            *count = callsMade;
        return run(ticks);
    }
    static int runs() { return static_cast<int>(counts.size()); }

private:
    template <class T>
    static T entry(const std::vector<T>& script, T otherwise) {
        if (script.empty())
            return otherwise;
        const std::size_t i = counts.size() - 1;
        return i < script.size() ? script[i] : script.back();
    }
    static kqResult run(long long* ticks) {
        if (onRun)
            onRun();
        *ticks = entry(figures, 0LL);
        return entry(results, kqResultSuccess);
    }
};

// Installs the fake tick counter, empties the fakes and keeps the engine's process-wide
// settings, the frequency and the trace; puts all of them back at the end.
class TimingSandbox {
public:
    TimingSandbox() {
        zep_StartCpuClocks = FakeClock::start;
        zep_StopCpuClocks = FakeClock::stop;
        // 1 MHz: the auto method's statistic budget is 10000 clocks, and nothing is estimated.
        kqCpuTicker::m_freqMHz = 1;
        // A counter that resolves single ticks: the batch choice rests on tResolution alone.
        kqCpuTicker::m_stepTicks = 1;
        FakeClock::now = 1000;
        FakeClock::events.clear();
        FakeFunction::cost = 0;
        FakeFunction::calls = 0;
        FakeFunction::statuses.clear();
        ScriptedTimer::figures.clear();
        ScriptedTimer::results.clear();
        ScriptedTimer::callsMade = -1;
        ScriptedTimer::counts.clear();
        ScriptedTimer::budgets.clear();
        ScriptedTimer::inners.clear();
        ScriptedTimer::onRun = nullptr;
    }
    ~TimingSandbox() {
        ScriptedTimer::onRun = nullptr;
        g_trace.erase(g_trace.head, g_trace.sentinel);
        g_trace.log = "";
        g_trace.indent = "";
    }
    TimingSandbox(const TimingSandbox&) = delete;
    TimingSandbox& operator=(const TimingSandbox&) = delete;

private:
    ScopedValue<Zep64u (*)()> start{zep_StartCpuClocks}, stop{zep_StopCpuClocks};
    ScopedValue<int> freq{kqCpuTicker::m_freqMHz}, step{kqCpuTicker::m_stepTicks},
        intLoops{kqTool::numIntLoops}, milliseconds{kqTool::m_numMilliseconds},
        minLoops{kqTool::m_minNumLoops}, priority{kqTool::m_priority};
};
