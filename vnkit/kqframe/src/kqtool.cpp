#include "kqtool.h"

#include "kqcputick_gcc.h"
#include "kqctrl87.h"
#include "kqentrypoints.h"
#include "kqhost.h"
#include "kqstream.h"
#include "kqtest.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

int kqTool::numIntLoops = 1;
int kqTool::tResolution = 4;
int kqTool::m_numMilliseconds = 100;
int kqTool::m_minNumLoops = 8;
int kqTool::m_numExtLoops = 8;
int kqTool::m_priority = 0;

kqTool g_tool;

namespace {

constexpr int AUTO_START_LOOPS = 1;
constexpr int AUTO_MAX_LOOPS = 2048;
constexpr long long AUTO_MIN_CLOCKS = 10000;
// The iterative method's largest loop count is at least this many times its first.
constexpr long long BEST_MAX_PER_START = 8;
// Beyond it a shift would move every bit out of an int.
constexpr int INT_BITS = 31;
// The largest count the clock text writes in full.
constexpr double CLOCK_TEXT_LIMIT = 2147483647.0;

// The older timer form and its tool, kept for the adapter below.
kqOldTimer keptOldTimer = nullptr;
kqTool* keptTool = nullptr;

kqResult oldTimerAdapter(int n, long long* ticks) {
    const kqResult r = keptOldTimer(*keptTool, n);
    *ticks = keptTool->clocks * kqCpuTicker::getClockFactor();
    return r;
}

// Clocks as a 64-bit count: truncated toward zero and held within the range.
long long wholeClocks(double clocks) {
    if (std::isnan(clocks))
        return 0;
    if (clocks <= static_cast<double>(LLONG_MIN))
        return LLONG_MIN;
    if (clocks >= static_cast<double>(LLONG_MAX))
        return LLONG_MAX;
    return static_cast<long long>(clocks);
}

// The tool's own loops write totals, the test's timers per-call figures: a total is divided
// once by the calls it covered, a per-call figure never.
double perCall(long long clocks, int calls, bool total) {
    if (total && calls > 0)
        return static_cast<double>(clocks) / calls;
    return static_cast<double>(clocks);
}

} // namespace

kqTool::kqTool()
    : result(NOT_RUN), funcTicks(0), numLoops(0), accuracyTarget(0.05), method(METHOD_AUTO),
      manualLoops(10), bestStartLoops(AUTO_START_LOOPS), bestMaxLoops(AUTO_MAX_LOOPS),
      countCalls(false), setUse(false), bestMinClocks(100), statMinCalls(12), statMaxClocks(10000),
      callInitFunc(false), checkCtrl(false), clocks(0), accuracy(1.0), autoStartLoops(0),
      autoMaxLoops(0), measureTime(std::time(nullptr)), createTime(measureTime), funcLoop(nullptr),
      funcStat(nullptr), funcCall(nullptr), initFunc(nullptr) {
    reset();
}

void kqTool::reset() {
    result = NOT_RUN;
    accuracy = 1.0;
    funcTicks = 0;
    resultText = "";
    comment = "";
    measureTime = std::time(nullptr);
    funcLoop = nullptr;
    funcStat = nullptr;
    funcCall = nullptr;
    initFunc = nullptr;
    numLoops = 0;
    clocks = 0;
}

kqResult kqTool::timing(kqOldTimer oldTimer) {
    keptOldTimer = oldTimer;
    keptTool = this;
    return timing(oldTimerAdapter, nullptr, nullptr, nullptr);
}

void kqTool::setMethodAuto() {
    method = METHOD_AUTO;
}

void kqTool::setMethodLoop(int n) {
    method = METHOD_LOOP;
    manualLoops = n < 1 ? 1 : n;
}

void kqTool::setMethodStat(int calls, long long clocks) {
    method = METHOD_STAT;
    statMinCalls = calls;
    statMaxClocks = clocks;
}

void kqTool::setMethodBest(int start, int max, long long minClocks) {
    method = METHOD_BEST;
    bestStartLoops = start <= 0 ? 1 : start;
    bestMaxLoops = std::max(max, scaled(start, BEST_MAX_PER_START));
    bestMinClocks = minClocks;
}

bool kqTool::getMethodAuto() const {
    return method == METHOD_AUTO;
}

bool kqTool::getMethodLoop(int& n) const {
    if (method != METHOD_LOOP)
        return false;
    n = manualLoops;
    return true;
}

bool kqTool::getMethodStat(int& calls, long long& clocks) const {
    if (method != METHOD_STAT)
        return false;
    calls = statMinCalls;
    clocks = statMaxClocks;
    return true;
}

bool kqTool::getMethodBest(int& start, int& max, long long& minClocks) const {
    if (method != METHOD_BEST)
        return false;
    start = bestStartLoops;
    max = bestMaxLoops;
    minClocks = bestMinClocks;
    return true;
}

void kqTool::getAutoParameters(int& start, int& max, long long& minClocks) {
    start = AUTO_START_LOOPS;
    max = AUTO_MAX_LOOPS;
    minClocks = AUTO_MIN_CLOCKS;
}

void kqTool::setFuncTicks(double ticks) {
    funcTicks = ticks;
}

void kqTool::setLoopFactor(int f) {
    if (f == 0) {
        autoStartLoops = 0;
        autoMaxLoops = 0;
        return;
    }
    autoStartLoops = AUTO_START_LOOPS;
    if (f > 0)
        autoMaxLoops = f >= INT_BITS ? 0 : AUTO_MAX_LOOPS >> f;
    else
        autoMaxLoops = f <= -INT_BITS ? INT_MAX : scaled(AUTO_MAX_LOOPS, 1LL << -f);
}

kqString kqTool::getAccuracyStr(double a) {
    const double v = a * 100;
    const char* format = v >= 0.1 ? "%.1f%c" : "%.2f%c";
    std::vector<char> text(std::snprintf(nullptr, 0, format, v, '%') + 1);
    std::snprintf(text.data(), text.size(), format, v, '%');
    return kqString(text.data());
}

kqString getClocksStr(long long c) {
    double d = static_cast<double>(c);
    kqString zeros;
    while (d > CLOCK_TEXT_LIMIT || d < -CLOCK_TEXT_LIMIT - 1) {
        d /= 10;
        zeros << '0';
    }
    kqString text;
    text << static_cast<int>(d) << zeros;
    return text;
}

void kqTool::runTimFunc(int n, double* ticks, bool loopOnly) {
    const double budget = *ticks;
    bool own = false;
    // A run that measured nothing is tried once more, unless its result already failed. A
    // statistic timer leaves the calls it made in n, which the second try asks for.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt > 0 && (result > LAST_USABLE || clocks > 0))
            break;
        clocks = 0;
        if (setUse && funcCall == nullptr) {
            result = NOT_RUN;
            return;
        }
        updateResult(timeOnce(n, budget, loopOnly, own));
    }
    numLoops = n;
    funcTicks = perCall(clocks, n, own);
    *ticks = funcTicks;
}

kqResult kqTool::timeOnce(int& n, double budget, bool loopOnly, bool& own) {
    if (setUse) {
        own = true;
        g_trace.traceIn("zepFunctionCalls");
        const kqResult r =
            loopOnly ? timCall_Loop(n, &clocks, true) : timCall_Stat(&n, &clocks, true);
        g_trace.traceOut("zepFunctionCalls");
        return r;
    }
    if (callInitFunc && initFunc != nullptr) {
        g_trace.traceIn("initFunc call");
        initFunc();
        g_trace.traceOut("initFunc call");
    }
    ctrlStart();
    g_trace.traceIn("zepFunctionCalls");
    kqSetPriority(m_priority);
    const kqResult r = timeWithTimer(n, budget, loopOnly, own);
    kqResetPriority();
    g_trace.traceOut("zepFunctionCalls");
    ctrlStop();
    return r;
}

kqResult kqTool::timeWithTimer(int& n, double budget, bool loopOnly, bool& own) {
    own = false;
    if (!loopOnly && funcStat != nullptr) {
        clocks = wholeClocks(budget);
        return funcStat(&n, &clocks, numIntLoops);
    }
    if (funcLoop != nullptr)
        return funcLoop(n, &clocks);
    if (funcCall != nullptr) {
        own = true;
        return timCall_Loop(n, &clocks, false);
    }
    internalFail(__FILE__, __LINE__);
    return FAIL;
}

void kqTool::runTimFuncStat(long long budget, int* count, double* ticks) {
    bool own = true;
    kqResult r;
    if (setUse) {
        if (funcCall == nullptr) {
            result = NOT_RUN;
            return;
        }
        r = timCall_Stat(count, &budget, true);
    } else {
        ctrlStart();
        kqSetPriority(m_priority);
        g_trace.traceIn("zepFunctionCalls");
        own = funcStat == nullptr;
        r = own ? timCall_Stat(count, &budget, false) : funcStat(count, &budget, numIntLoops);
        g_trace.traceOut("zepFunctionCalls");
        kqResetPriority();
        ctrlStop();
    }
    *ticks = *count == 0 ? 0.0 : perCall(budget, *count, own);
    updateResult(r);
}

bool kqTool::ownLoopReady(int line) const {
    // Without the tick-counter pair no span can be read: no binding set it.
    if (funcCall != nullptr && zep_StartCpuClocks != nullptr && zep_StopCpuClocks != nullptr)
        return true;
    internalFail(__FILE__, line);
    return false;
}

void kqTool::warmUp() const {
    if (initFunc != nullptr)
        initFunc();
    funcCall();
}

// One span around every call; the data initialisation and vector resets lie inside it.
kqResult kqTool::timCall_Loop(int n, long long* ticks, bool resetVectors) {
    if (!ownLoopReady(__LINE__))
        return FAIL;
    warmUp();
    bool failed = false;
    const Zep64u t0 = zep_StartCpuClocks();
    for (int i = 0; i < n; ++i) {
        if (initFunc != nullptr)
            initFunc();
        if (resetVectors)
            kqTest::resetAllVectors();
        if (funcCall() < 0) {
            failed = true;
            break;
        }
    }
    const Zep64u t1 = zep_StopCpuClocks();
    *ticks = static_cast<long long>(t1 - t0) * kqCpuTicker::getClockFactor();
    return failed ? LIB_FAIL : SUCCESS;
}

// One span per pass around a single call; a second call outside the span gives the status.
kqResult kqTool::timCall_Stat(int* count, long long* ticks, bool resetVectors) {
    if (!ownLoopReady(__LINE__))
        return FAIL;
    warmUp();
    const long long factor = kqCpuTicker::getClockFactor();
    int passes = 0;
    long long sum = 0;
    bool failed = false;
    while (passes < *count || sum * factor < *ticks) {
        if (initFunc != nullptr)
            initFunc();
        const Zep64u t0 = zep_StartCpuClocks();
        if (resetVectors)
            kqTest::resetAllVectors();
        funcCall();
        const Zep64u t1 = zep_StopCpuClocks();
        sum += static_cast<long long>(t1 - t0);
        if (funcCall() < 0) {
            failed = true;
            break;
        }
        ++passes;
    }
    *count = passes;
    *ticks = sum * factor;
    return failed ? LIB_FAIL : SUCCESS;
}

// A total divided by its calls and multiplied back may miss the whole count by a rounding step.
long long kqTool::coveredClocks() const {
    return wholeClocks(std::round(funcTicks * numLoops));
}

void kqTool::updateResult(kqResult r) {
    if (r <= result)
        return;
    result = r;
    resultText = kqResultString(r);
}

void kqTool::ctrlStart() {
    g_ctrl87.start();
    g_ssx.start();
}

void kqTool::ctrlStop() {
    g_ctrl87.stop();
    g_ssx.stop();
}

void kqTool::recoverAfterFault() {
    kqResetPriority();
    ctrlStop();
}

void kqTool::internalFail(const char* file, int line) {
    g_ostrm << MSG_FAIL << "KQ internal fail: file " << file << ", line " << line << "\n"
            << MSG_END_FLUSH;
}

int kqTool::scaled(int count, long long factor) {
    const long long product = count * factor;
    return static_cast<int>(std::clamp<long long>(product, INT_MIN, INT_MAX));
}
