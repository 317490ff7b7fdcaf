// The timing methods of kqTool: how many calls to time, which runs to make and when the
// clocks per call are stable enough. Each writes its course at the measurement-course level.
#include "kqcputick_gcc.h"
#include "kqstream.h"
#include "kqtest.h"
#include "kqtool.h"
#include "kqtrace.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <numeric>

namespace {

constexpr int kPriorAttempts = 2;
// A first run that timed nothing is tried again with ten times the calls.
constexpr int kNothingTimedFactor = 10;
// Each iteration round starts from four times the calls the last one ended with.
constexpr int kRoundFactor = 4;
// At or below this accuracy an iteration needs no repeated runs.
constexpr double kNoRepeatAccuracy = 0.01;
constexpr int kRepeats = 3;
constexpr int kRecoveryRepeats = 6;
// The most runs one repetition makes. Their samples live in its frame, not on the heap, as a
// fault's jump out of a run skips destructors.
constexpr int kMaxRepeats = kRecoveryRepeats;
// A recovery succeeds within this many times the accuracy target.
constexpr double kRecoveryTolerance = 2;
// The statistic run of the auto method: its budget in clocks per millisecond and MHz (a
// tenth of the true figure, so -c counts tenths of a millisecond), and its batches.
constexpr long long kBudgetPerMsMhz = 100;
constexpr int kBatchCalls = 100;
// Calls of at most this many tick-counter resolutions are timed in batches.
constexpr double kBatchResolutions = 50;

// One message of the measurement course, built only when the console shows the course.
class Course {
public:
    Course() : shown((g_ostrm.outLevel & MSG_PROCESS) != 0) {}
    ~Course() {
        if (shown)
            g_ostrm << MSG_PROCESS << text << MSG_END;
    }
    Course(const Course&) = delete;
    Course& operator=(const Course&) = delete;

    template <class T>
    Course& operator<<(const T& value) {
        if (shown)
            text << value;
        return *this;
    }

private:
    bool shown;
    kqString text;
};

// The power of two at or above q = 2 minClocks / covered: the factor by which a run that
// covered too few clocks is lengthened to cover about twice minClocks; 0 when q is 0.
long long priorFactor(long long minClocks, long long covered) {
    const long long twice = minClocks > LLONG_MAX / 2 ? LLONG_MAX : 2 * minClocks;
    const long long q = std::clamp<long long>(twice / std::max(covered, 1LL), 0, INT_MAX);
    if (q == 0)
        return 0;
    long long f = 1;
    while (f < q)
        f <<= 1;
    return f;
}

// How far two successive runs differ, relative to their mean.
double relativeSpread(double f, double p) {
    const double sum = f + p;
    return sum > 0 ? 2 * std::fabs(f - p) / sum : 2;
}

// The largest distance of a sample from the samples' mean, relative to the mean; the
// samples are all above 0.
double largestDeviation(const double* first, const double* last) {
    const double mean = std::accumulate(first, last, 0.0) / static_cast<double>(last - first);
    double largest = 0;
    for (const double* s = first; s != last; ++s)
        largest = std::max(largest, std::fabs(*s - mean));
    return largest / mean;
}

} // namespace

kqResult kqTool::timing(kqLoopTimer loop, kqStatTimer stat, kqCallFunc call, kqInitFunc init) {
    reset();
    if (loop == nullptr && stat == nullptr && call == nullptr) {
        g_ostrm << MSG_FAIL << " Internal test problem: The test cannot execute standard timing.\n"
                << " No one of funcLoop, funcStat or funcCall is registered in the test.\n"
                << MSG_END_FLUSH;
        return kqResultInternalFail;
    }
    funcLoop = loop;
    funcStat = stat;
    funcCall = call;
    initFunc = init;
    if (method == kMethodLoop && loop == nullptr && call == nullptr) {
        g_ostrm << MSG_FAIL << " ATTENTION! The test cannot execute Manual loop timing.\n"
                << " Statistic timing will be run instead.\n"
                << MSG_END;
        setMethodStat(manualLoops, 0);
        return timing(nullptr, stat, nullptr, init);
    }
    if (method == kMethodStat && stat == nullptr && call == nullptr) {
        g_ostrm << MSG_FAIL << " ATTENTION! The test cannot execute Statistic timing.\n"
                << " Manual loop timing will be run instead.\n"
                << MSG_END;
        setMethodLoop(statMinCalls);
        return timing(loop, nullptr, nullptr, init);
    }
    if (!runMethod()) {
        internalFail(__FILE__, __LINE__);
        result = kqResultInternalFail;
    }
    return result;
}

bool kqTool::runMethod() {
    switch (method) {
    case kMethodLoop:
        kqTraced("customLoopTiming", [this] { customLoopTiming(); });
        return true;
    case kMethodStat:
        kqTraced("statisticTiming", [this] { statisticTiming(); });
        return true;
    case kMethodAuto:
        kqTraced("autoTiming", [this] { autoLoopTiming(); });
        return true;
    case kMethodBest:
        kqTraced("iterativeTiming",
                 [this] { bestTiming(bestStartLoops, bestMaxLoops, bestMinClocks); });
        return true;
    default:
        return false;
    }
}

void kqTool::autoLoopTiming() {
    int start = 0;
    int max = 0;
    long long minClocks = 0;
    getAutoParameters(start, max, minClocks);
    if (autoStartLoops != 0)
        start = autoStartLoops;
    if (autoMaxLoops != 0)
        max = autoMaxLoops;
    bestTiming(start, max, minClocks);
}

kqString kqTool::loopLabel() const {
    return countCalls ? "numCalls" : "numLoops";
}

void kqTool::bestTiming(int start, int max, long long minClocks) {
    if (funcStat == nullptr && funcCall == nullptr)
        countCalls = false;
    checkCtrl = callInitFunc;
    Course() << "    Auto method: start\n"
             << "        minClocks  = " << getClocksStr(minClocks) << "\n";
    Outcome o = outcome();
    const bool finished = priorPhase(o, start, max, minClocks) && iterationPhase(o, max);
    write(o);
    if (finished)
        finishBest();
}

bool kqTool::exitBest(Outcome& o, kqResult r) {
    o.result = r;
    Course() << "    Auto method: exit\n";
    return false;
}

bool kqTool::priorPhase(Outcome& o, int& start, int& max, long long minClocks) {
    for (int attempt = 1; attempt <= kPriorAttempts; ++attempt) {
        Course() << "    Prior Measurement: \n"
                 << "        " << loopLabel() << "   = " << start << "\n";
        const kqResult r = startIterations(o, start, minClocks);
        Course() << "        numClocks  = " << o.clocks << "\n"
                 << "        funcClocks = " << o.funcTicks << "\n"
                 << "        result     = " << kqResultString(r) << "\n";
        if (r == kqResultAccuracyFail) {
            if (attempt == kPriorAttempts)
                return exitBest(o, kqResultAccuracyFail);
            start = scaled(start, kNothingTimedFactor);
            max = scaled(max, kNothingTimedFactor);
        } else if (r == kqResultWrongAccuracy) {
            if (attempt == 1) {
                const long long f = priorFactor(minClocks, o.coveredClocks());
                start = scaled(start, f);
                max = scaled(max, f);
            }
        } else if (r > kqResultAccuracyFail) {
            return exitBest(o, r);
        } else {
            break;
        }
    }
    return true;
}

bool kqTool::iterationPhase(Outcome& o, int max) {
    int n = scaled(o.numLoops, kRoundFactor);
    while (o.numLoops < max) {
        Course() << "    Iteration Measurement: \n"
                 << "        startLoops = " << n << "\n"
                 << "        maxLoops   = " << max << "\n";
        const kqResult r = continueIterations(o, n, max);
        Course() << "        stopLoops  = " << o.numLoops << "\n"
                 << "        stopClocks = " << o.clocks << "\n"
                 << "        accuracy   = " << getAccuracyStr(o.accuracy) << "\n"
                 << "        funcClocks = " << o.funcTicks << "\n"
                 << "        result     = " << kqResultString(r) << "\n";
        if (r == kqResultAccuracyFail)
            return exitBest(o, kqResultAccuracyFail);
        if (r == kqResultModifiedCtrlStatus)
            return avoidBadCtrlStatus(o);
        if (o.accuracy <= kNoRepeatAccuracy)
            break;
        Course() << "    Simple Measurements: \n";
        const kqResult repeated = repeatTiming(o, o.numLoops, kRepeats);
        if (repeated == kqResultAccuracyFail)
            return exitBest(o, kqResultAccuracyFail);
        if (repeated != kqResultWrongAccuracy)
            break;
        n = scaled(o.numLoops, kRoundFactor);
    }
    return true;
}

// Repeats the runs with the halved loop count that the doubling runs left; the result stays.
bool kqTool::avoidBadCtrlStatus(Outcome& o) {
    const double threshold = kRecoveryTolerance * accuracyTarget;
    ctrlStatusBad(true); // shows the flags that ended the doubling runs
    g_ostrm << MSG_NOTE << "-- Attempting to avoid bad control status\n" << MSG_END;
    Course() << "    Reduce loops to avoid bad ctrl status.\n"
             << "    Simple Measurements: \n";
    kqTest::clearCtrlStatus();
    const kqResult r = repeatTiming(o, o.numLoops, kRecoveryRepeats);
    if (r == kqResultModifiedCtrlStatus || r == kqResultAccuracyFail || o.accuracy > threshold) {
        Course() << "    Cannot avoid bad ctrl status\n";
        g_ostrm << MSG_NOTE << "-- Attempt fails: " << MSG_END;
        g_ostrm << MSG_NOTE
                << (r == kqResultModifiedCtrlStatus ? "Bad control status repeats.\n"
                                                    : "Accuracy is unsatisfactory.\n")
                << MSG_END;
    } else {
        g_ostrm << MSG_NOTE << "-- Attempt is successful\n" << MSG_END;
    }
    return r == kqResultAccuracyFail ? exitBest(o, kqResultAccuracyFail) : true;
}

void kqTool::finishBest() {
    comment << (countCalls ? "nCalls=" : "nLps=") << numLoops;
    if (accuracy > accuracyTarget) {
        const kqString accuracyText = getAccuracyStr(accuracy);
        comment << " acc=" << accuracyText;
        if (result < kqResultWrongAccuracy) {
            result = kqResultWrongAccuracy;
            resultText << "actual accuracy = " << accuracyText;
        }
    }
    Course() << "    Auto method: stop\n";
}

template <class Step>
kqResult kqTool::onFields(Step step) {
    Outcome o = outcome();
    const kqResult r = step(o);
    write(o);
    return r;
}

kqResult kqTool::startIterations(int n, long long minClocks) {
    return onFields([=](Outcome& o) { return startIterations(o, n, minClocks); });
}

kqResult kqTool::continueIterations(int n, int max) {
    return onFields([=](Outcome& o) { return continueIterations(o, n, max); });
}

kqResult kqTool::repeatTiming(int n, int k) {
    return onFields([=](Outcome& o) { return repeatTiming(o, n, k); });
}

kqTool::Run kqTool::runInto(Outcome& o, int n, long long budget, bool loopOnly) {
    Run run;
    kqTraced("runTimFunc", [&] { run = timedRun(n, budget, loopOnly, o.result); });
    o.take(run);
    return run;
}

kqResult kqTool::startIterations(Outcome& o, int n, long long minClocks) {
    o.numLoops = n;
    runInto(o, n, 0, true);
    if (o.result >= kqResultAccuracyFail)
        return o.result;
    if (o.funcTicks <= 0)
        return kqResultAccuracyFail;
    return o.coveredClocks() < minClocks ? kqResultWrongAccuracy : kqResultSuccess;
}

kqResult kqTool::continueIterations(Outcome& o, int n, int max) {
    return funcStat != nullptr ? continueStatIterations(o) : continueLoopIterations(o, n, max);
}

// Doubles the loop count until two successive runs agree to the accuracy target.
kqResult kqTool::continueLoopIterations(Outcome& o, int n, int max) {
    double prev = o.funcTicks;
    o.numLoops = std::min(n, max);
    for (;;) {
        runInto(o, o.numLoops, 0, false);
        if (o.funcTicks <= 0)
            return kqResultAccuracyFail;
        o.accuracy = relativeSpread(o.funcTicks, prev);
        if (ctrlStatusBad(false)) {
            o.funcTicks = prev;
            o.numLoops >>= 1;
            return kqResultModifiedCtrlStatus;
        }
        if (o.accuracy <= accuracyTarget)
            return kqResultSuccess;
        prev = o.funcTicks;
        if (2LL * o.numLoops > max)
            return kqResultWrongAccuracy;
        o.numLoops *= 2;
    }
}

// One statistic run within a budget; the statistic timer settles the figure itself.
kqResult kqTool::continueStatIterations(Outcome& o) {
    const long long budget = m_numMilliseconds * kBudgetPerMsMhz * kqCpuTicker::getFreq();
    // A counter that moves in coarse steps, or whose reads take long, resolves no finer than
    // two successive reads differ: a single span of a call within reach of that is batched.
    const int resolution = std::max(tResolution, kqCpuTicker::getStep());
    const bool shortCall = o.funcTicks > 0 && o.funcTicks <= kBatchResolutions * resolution;
    numIntLoops = shortCall ? kBatchCalls : 1;
    o.numLoops = m_minNumLoops;
    runInto(o, m_minNumLoops, budget, false);
    if (o.funcTicks <= 0)
        return kqResultAccuracyFail;
    o.accuracy = 0;
    return ctrlStatusBad(false) ? kqResultModifiedCtrlStatus : kqResultSuccess;
}

kqResult kqTool::repeatTiming(Outcome& o, int n, int k) {
    std::array<double, kMaxRepeats> samples{};
    const int count = std::clamp(k, 1, kMaxRepeats);
    int first = 0;
    if (n == o.numLoops) {
        samples[0] = o.funcTicks;
        first = 1;
    }
    o.numLoops = n;
    for (int i = first; i < count; ++i) {
        if (runInto(o, o.numLoops, 0, false).made())
            samples[i] = o.funcTicks;
        Course() << "        " << loopLabel() << "   = " << o.numLoops << "\n"
                 << "        numClocks  = " << o.clocks << "\n"
                 << "        funcClocks = " << samples[i] << "\n";
    }
    o.funcTicks = *std::min_element(samples.begin(), samples.begin() + count);
    // A run that measured nothing leaves no figure to report.
    kqResult r = kqResultAccuracyFail;
    if (o.funcTicks > 0) {
        o.accuracy = largestDeviation(samples.data(), samples.data() + count);
        r = o.accuracy > accuracyTarget ? kqResultWrongAccuracy : kqResultSuccess;
    }
    if (ctrlStatusBad(true) && r != kqResultAccuracyFail)
        r = kqResultModifiedCtrlStatus;
    Course() << "        accuracy   = " << getAccuracyStr(o.accuracy) << "\n"
             << "        bestClocks = " << o.funcTicks << "\n"
             << "        result     = " << kqResultString(r) << "\n";
    return r;
}

void kqTool::statisticTiming() {
    Course() << "    Statistical method:\n"
             << "        minCalls   = " << statMinCalls << "\n"
             << "        maxClocks  = " << getClocksStr(statMaxClocks) << "\n";
    Outcome o = outcome();
    int count = statMinCalls;
    kqTraced("runTimFuncStat",
             [&] { o.takeStatistic(statisticRun(count, statMaxClocks), count, o.funcTicks); });
    failWhenNothingMeasured(o);
    o.accuracy = 0;
    comment << "nCalls=" << count;
    Course() << "        numCalls   = " << count << "\n"
             << "        funcClocks = " << o.funcTicks << "\n"
             << "        result     = " << kqResultString(o.result) << "\n";
    write(o);
}

void kqTool::customLoopTiming() {
    Course() << "    Manual method: \n"
             << "        numLoops   = " << manualLoops << "\n";
    Outcome o = outcome();
    runInto(o, manualLoops, 0, true);
    failWhenNothingMeasured(o);
    o.accuracy = 0;
    comment << "nLps=" << manualLoops;
    Course() << "        funcClocks = " << o.funcTicks << "\n"
             << "        result     = " << kqResultString(o.result) << "\n";
    write(o);
}

// A run that was made but measured no clocks leaves no figure to report, as in the repeated
// runs; a run Set&Use could not make stays "was not run".
void kqTool::failWhenNothingMeasured(Outcome& o) {
    if (o.result != kqResultNotRun && o.funcTicks <= 0)
        o.raise(kqResultAccuracyFail);
}

bool kqTool::ctrlStatusBad(bool show) const {
    bool bad87 = false;
    bool badSSX = false;
    if (!checkCtrl || !kqTest::badCtrlStatus(bad87, badSSX))
        return false;
    if (show)
        kqTest::printCtrlStatus(bad87, badSSX);
    return true;
}
