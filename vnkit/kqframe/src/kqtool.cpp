#include "kqtool.h"

#include "kqcputick_gcc.h"
#include "kqctrl87.h"
#include "kqentrypoints.h"
#include "kqhost.h"
#include "kqstream.h"
#include "kqtest.h"
#include "kqtrace.h"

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

constexpr int kAutoStartLoops = 1;
constexpr int kAutoMaxLoops = 2048;
constexpr long long kAutoMinClocks = 10000;
// The iterative method's largest loop count is at least this many times its first.
constexpr long long kBestMaxPerStart = 8;
// Beyond it a shift would move every bit out of an int.
constexpr int kIntBits = 31;
// The accuracy text has one decimal from a tenth of a percent on. The fraction is compared,
// not its percentage: 0.001 times 100 is 0.1 in doubles, but just below 0.1 with the x87's
// excess precision (which a caught fault leaves in force); and 0.001 is the smallest double
// whose percentage is 0.1 in doubles, so the two comparisons agree on every double.
constexpr double kOneDecimalFrom = 0.001;
// The largest count the clock text writes in full.
constexpr double kClockTextLimit = 2147483647.0;

// The older timer form and its tool, kept for the adapter below.
kqOldTimer keptOldTimer = nullptr;
kqTool* keptTool = nullptr;

// The older form writes its clocks into the tool's field: a timer that writes none gives 0.
kqResult oldTimerAdapter(int n, long long* ticks) {
    keptTool->clocks = 0;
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

constexpr const char* kRunStep = "zepFunctionCalls";

// What the timed run in progress began, for its end to undo. A fault inside the timer jumps to
// the test's return point past the run's end, and the jump skips destructors, so a scope guard
// would leave the watch open and the priority raised: the end is called explicitly, and
// recoverAfterFault calls it from this record.
struct OpenRun {
    bool open = false;
    bool watched = false; // the watch and the priority, which Set&Use runs go without
};
OpenRun openRun;

// The trace step outermost, so that its lines are written outside the watch and the raised
// priority; the priority innermost, so that only the timer runs at it.
void beginTimedRun(bool watched) {
    openRun = {true, watched};
    g_trace.traceIn(kRunStep);
    if (!watched)
        return;
    kqTool::ctrlStart();
    kqSetPriority(kqTool::m_priority);
}

void endTimedRun() {
    const OpenRun run = openRun;
    openRun = {};
    if (!run.open)
        return;
    if (run.watched) {
        kqResetPriority();
        kqTool::ctrlStop();
    }
    g_trace.traceOut(kRunStep);
}

} // namespace

kqTool::kqTool()
    : result(kqResultNotRun), funcTicks(0), numLoops(0), accuracyTarget(0.05), method(kMethodAuto),
      manualLoops(10), bestStartLoops(kAutoStartLoops), bestMaxLoops(kAutoMaxLoops),
      countCalls(false), setUse(false), bestMinClocks(100), statMinCalls(12), statMaxClocks(10000),
      callInitFunc(false), checkCtrl(false), clocks(0), accuracy(1.0), autoStartLoops(0),
      autoMaxLoops(0), measureTime(std::time(nullptr)), createTime(measureTime), funcLoop(nullptr),
      funcStat(nullptr), funcCall(nullptr), initFunc(nullptr) {
    reset();
}

void kqTool::reset() {
    result = kqResultNotRun;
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
    method = kMethodAuto;
}

void kqTool::setMethodLoop(int n) {
    method = kMethodLoop;
    manualLoops = n < 1 ? 1 : n;
}

void kqTool::setMethodStat(int calls, long long clocks) {
    method = kMethodStat;
    statMinCalls = calls;
    statMaxClocks = clocks;
}

void kqTool::setMethodBest(int start, int max, long long minClocks) {
    method = kMethodBest;
    bestStartLoops = start <= 0 ? 1 : start;
    bestMaxLoops = std::max(max, scaled(start, kBestMaxPerStart));
    bestMinClocks = minClocks;
}

bool kqTool::getMethodAuto() const {
    return method == kMethodAuto;
}

bool kqTool::getMethodLoop(int& n) const {
    if (method != kMethodLoop)
        return false;
    n = manualLoops;
    return true;
}

bool kqTool::getMethodStat(int& calls, long long& clocks) const {
    if (method != kMethodStat)
        return false;
    calls = statMinCalls;
    clocks = statMaxClocks;
    return true;
}

bool kqTool::getMethodBest(int& start, int& max, long long& minClocks) const {
    if (method != kMethodBest)
        return false;
    start = bestStartLoops;
    max = bestMaxLoops;
    minClocks = bestMinClocks;
    return true;
}

void kqTool::getAutoParameters(int& start, int& max, long long& minClocks) {
    start = kAutoStartLoops;
    max = kAutoMaxLoops;
    minClocks = kAutoMinClocks;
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
    autoStartLoops = kAutoStartLoops;
    if (f > 0)
        autoMaxLoops = f >= kIntBits ? 0 : kAutoMaxLoops >> f;
    else
        autoMaxLoops = f <= -kIntBits ? INT_MAX : scaled(kAutoMaxLoops, 1LL << -f);
}

kqString kqTool::getAccuracyStr(double a) {
    const double v = a * 100;
    const char* format = a >= kOneDecimalFrom ? "%.1f%c" : "%.2f%c";
    std::vector<char> text(std::snprintf(nullptr, 0, format, v, '%') + 1);
    std::snprintf(text.data(), text.size(), format, v, '%');
    return kqString(text.data());
}

kqString getClocksStr(long long c) {
    double d = static_cast<double>(c);
    kqString zeros;
    while (d > kClockTextLimit || d < -kClockTextLimit - 1) {
        d /= 10;
        zeros << '0';
    }
    kqString text;
    text << static_cast<int>(d) << zeros;
    return text;
}

double kqTool::Run::perCall() const {
    if (producer == Producer::ownLoop && calls > 0)
        return static_cast<double>(clocks) / calls;
    return static_cast<double>(clocks);
}

double kqTool::Run::perCallMade() const {
    return calls == 0 ? 0.0 : perCall();
}

void kqTool::Outcome::take(const Run& run) {
    clocks = run.clocks;
    takeStatus(run);
    if (!run.made())
        return;
    numLoops = run.calls;
    funcTicks = run.perCall();
}

void kqTool::Outcome::takeStatus(const Run& run) {
    if (run.made())
        raise(run.status);
    else
        result = kqResultNotRun;
}

void kqTool::Outcome::takeStatistic(const Run& run, int& count, double& ticks) {
    takeStatus(run);
    if (!run.made())
        return;
    count = run.calls;
    ticks = run.perCallMade();
}

void kqTool::Outcome::raise(kqResult r) {
    if (r <= result)
        return;
    result = r;
    textOf = r;
}

// A total divided by its calls and multiplied back may miss the whole count by a rounding step.
long long kqTool::Outcome::coveredClocks() const {
    return wholeClocks(std::round(funcTicks * numLoops));
}

kqTool::Outcome kqTool::outcome() const {
    return {result, kTextKept, funcTicks, numLoops, clocks, accuracy};
}

void kqTool::write(const Outcome& o) {
    result = o.result;
    if (o.textOf != kTextKept)
        resultText = kqResultString(o.textOf);
    funcTicks = o.funcTicks;
    numLoops = o.numLoops;
    clocks = o.clocks;
    accuracy = o.accuracy;
}

void kqTool::runTimFunc(int n, double* ticks, bool loopOnly) {
    Outcome o = outcome();
    const Run run = timedRun(n, wholeClocks(*ticks), loopOnly, o.result);
    o.take(run);
    write(o);
    if (run.made())
        *ticks = funcTicks;
}

void kqTool::runTimFuncStat(long long budget, int* count, double* ticks) {
    Outcome o = outcome();
    o.takeStatistic(statisticRun(*count, budget), *count, *ticks);
    write(o);
}

// A run that measured nothing is tried once more, unless the measurement has already failed. A
// statistic timer reports the calls it made, which the second try asks for.
kqTool::Run kqTool::timedRun(int n, long long budget, bool loopOnly, kqResult resultSoFar) {
    Run run = tryRun(n, budget, loopOnly);
    if (!run.made() || run.clocks > 0 || std::max(resultSoFar, run.status) >= kqResultAccuracyFail)
        return run;
    const kqResult firstStatus = run.status;
    run = tryRun(run.calls, budget, loopOnly);
    run.status = std::max(firstStatus, run.status);
    return run;
}

kqTool::Run kqTool::tryRun(int n, long long budget, bool loopOnly) {
    if (setUse)
        return setUseRun(n, 0, loopOnly); // no budget reaches the own loops here
    initBeforeRun();
    beginTimedRun(true);
    const Run run = timerRun(n, budget, loopOnly);
    endTimedRun();
    return run;
}

void kqTool::initBeforeRun() const {
    if (!callInitFunc || initFunc == nullptr)
        return;
    g_trace.traceIn("initFunc call");
    initFunc();
    g_trace.traceOut("initFunc call");
}

// The test's statistic timer unless the run times a loop, else its loop timer, else the own loop.
kqTool::Run kqTool::timerRun(int n, long long budget, bool loopOnly) {
    Run run{0, n, kqResultInternalFail, Producer::timer};
    if (!loopOnly && funcStat != nullptr) {
        run.clocks = budget; // the statistic timer takes its budget where it writes its clocks
        run.status = funcStat(&run.calls, &run.clocks, numIntLoops);
    } else if (funcLoop != nullptr) {
        run.status = funcLoop(n, &run.clocks);
    } else if (funcCall != nullptr) {
        run.producer = Producer::ownLoop;
        run.status = timCall_Loop(n, &run.clocks, false);
    } else {
        run.producer = Producer::none;
        internalFail(__FILE__, __LINE__);
    }
    return run;
}

// The statistic method's run, never tried again: the test's statistic timer, else the own loop.
kqTool::Run kqTool::statisticRun(int count, long long budget) {
    if (setUse)
        return setUseRun(count, budget, false);
    Run run{budget, count, kqResultNotRun, Producer::ownLoop};
    beginTimedRun(true);
    if (funcStat != nullptr) {
        run.producer = Producer::timer;
        run.status = funcStat(&run.calls, &run.clocks, numIntLoops);
    } else {
        run.status = timCall_Stat(&run.calls, &run.clocks, false);
    }
    endTimedRun();
    return run;
}

kqTool::Run kqTool::setUseRun(int n, long long budget, bool loopOnly) {
    if (funcCall == nullptr)
        return Run{};
    Run run{budget, n, kqResultNotRun, Producer::ownLoop};
    beginTimedRun(false);
    run.status =
        loopOnly ? timCall_Loop(n, &run.clocks, true) : timCall_Stat(&run.calls, &run.clocks, true);
    endTimedRun();
    return run;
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
        return kqResultInternalFail;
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
    return failed ? kqResultLibFuncFail : kqResultSuccess;
}

// One span per pass around a single call; a second call outside the span gives the status.
kqResult kqTool::timCall_Stat(int* count, long long* ticks, bool resetVectors) {
    if (!ownLoopReady(__LINE__))
        return kqResultInternalFail;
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
    return failed ? kqResultLibFuncFail : kqResultSuccess;
}

void kqTool::updateResult(kqResult r) {
    Outcome o = outcome();
    o.raise(r);
    write(o);
}

void kqTool::ctrlStart() {
    g_ctrl87.start();
    g_ssx.start();
}

void kqTool::ctrlStop() {
    g_ctrl87.stop();
    g_ssx.stop();
}

// The measuring words are put back here, where the fault is caught, not at the next init.
void kqTool::recoverAfterFault() {
    endTimedRun();
    kqRestoreCtrlDefaults();
}

void kqTool::internalFail(const char* file, int line) {
    g_ostrm << MSG_FAIL << "KQ internal fail: file " << file << ", line " << line << "\n"
            << MSG_END_FLUSH;
}

int kqTool::scaled(int count, long long factor) {
    const long long product = count * factor;
    return static_cast<int>(std::clamp<long long>(product, INT_MIN, INT_MAX));
}
