#pragma once
// kqTool, the timing engine of one test: how many clocks one call of a measured function takes.
//
// Methods: auto (the default) and iterative lengthen a loop of calls until it covers enough
// clocks, then double it until two successive runs agree within accuracyTarget (5 %), and
// repeat runs whose spread stays above 1 %; manual times manualLoops calls once; statistic lets
// the test's statistic timer (or the tool's own loop) time at least statMinCalls calls within a
// budget of statMaxClocks. Stop rules: a run that measured nothing is tried once more and then
// fails the measurement (kqResultAccuracyFail); a worse timer result ends it; the loop counts stop
// at their maximum. Precision: the auto and iterative methods stop when two successive runs agree
// within accuracyTarget (5 %) and keep the spread they reached in accuracy; when it stays above
// the target they say so in the comment (" acc=") and with kqResultWrongAccuracy. Manual and
// statistic runs report no spread. A span resolves no finer than the coarser of tResolution and
// the tick counter's step (kqCpuTicker::getStep), so calls of at most 50 such resolutions are
// timed in batches of 100 when the test has a statistic timer.
//
// kqtool.cpp holds the mechanism: the settings and the timed run, that is, one call of a timer
// between begin and end of the run (control-status watch, trace step, measuring priority),
// returned as one value. kqtoolmethods.cpp holds the policy: the methods, which consume those
// values and write the outcome fields last.
#include "kqresult.h"
#include "kqstring.h"

#include <ctime>

class kqTool;

// Times n calls (n 0 or more) and writes the clocks it measured; returns the calls' result.
using kqLoopTimer = kqResult (*)(int n, long long* ticks);
// In: *count the fewest calls, *ticks the tick budget, inner the calls per timed batch. Out:
// *count the calls made, *ticks the clocks it measured. Returns the calls' result.
using kqStatTimer = kqResult (*)(int* count, long long* ticks, int inner);
// One call of the measured function: its library status (0 success, below 0 failure).
using kqCallFunc = int (*)();
// Re-initialises the test data; the value is not used.
using kqInitFunc = int (*)();
// The older form: times n calls and writes the clocks into the tool's clocks field.
using kqOldTimer = kqResult (*)(kqTool& tool, int n);

class kqTool {
public:
    static constexpr int kMethodAuto = 0;
    static constexpr int kMethodLoop = 1;
    static constexpr int kMethodStat = 2;
    static constexpr int kMethodBest = 3;

    kqResult result;         // of the current measurement
    double funcTicks;        // clocks per call of the last measurement
    int numLoops;            // loop count, or calls made, of the last run
    double accuracyTarget;   // a fraction, for the auto and iterative methods
    int method;              // kMethodAuto, kMethodLoop, kMethodStat or kMethodBest
    int manualLoops;         // calls of the manual method
    int bestStartLoops;      // first loop count of the iterative method
    int bestMaxLoops;        // largest loop count of the iterative method
    bool countCalls;         // label counts "numCalls"/"nCalls=" instead of "numLoops"/"nLps="
    bool setUse;             // Set&Use: time funcCall here, resetting the test's vectors
    long long bestMinClocks; // fewest clocks the iterative method's first run must cover
    int statMinCalls;        // fewest calls of the statistic method
    long long statMaxClocks; // tick budget of the statistic method
    bool callInitFunc;       // call initFunc before each timed run
    bool checkCtrl;          // the auto and iterative methods watch the control status
    kqString resultText;
    kqString comment;   // "nLps=" or "nCalls=" with the count, " acc=" when the target was missed
    long long clocks;   // as the last run's timer wrote them
    double accuracy;    // achieved by the last measurement, a fraction
    int autoStartLoops; // replaces the auto method's first loop count when not 0
    int autoMaxLoops;   // replaces the auto method's largest loop count when not 0
    time_t measureTime; // stamped again by every reset
    time_t createTime;
    kqLoopTimer funcLoop;
    kqStatTimer funcStat;
    kqCallFunc funcCall;
    kqInitFunc initFunc;

    static int numIntLoops;       // calls per batch of a statistic timer, set by the auto method
    static int tResolution;       // clocks of tick-counter resolution
    static int m_numMilliseconds; // -c: the auto method's statistic budget
    static int m_minNumLoops;     // -j: fewest calls of the auto method's statistic run
    static int m_numExtLoops;     // -J: read by nothing
    static int m_priority;        // -Y: 0 leave, 1 high, 2 normal, 3 low

    kqTool();
    kqTool(const kqTool&) = default;
    kqTool& operator=(const kqTool&) = default;
    virtual ~kqTool() = default;

    // Clears the outcome of the last measurement and the callbacks; settings stay.
    void reset();
    // Resets the tool, takes the callbacks and runs the chosen method; returns result.
    kqResult timing(kqLoopTimer loop, kqStatTimer stat, kqCallFunc call, kqInitFunc init);
    // The same for a test that has only the older timer form.
    kqResult timing(kqOldTimer oldTimer);

    void setMethodAuto();
    // n below 1 stores 1.
    void setMethodLoop(int n);
    void setMethodStat(int calls, long long clocks);
    // start 0 or below stores 1; max is raised to 8 times the start as given.
    void setMethodBest(int start, int max, long long minClocks);
    bool getMethodAuto() const;
    // Each false, leaving its arguments, unless the tool has that method.
    bool getMethodLoop(int& n) const;
    bool getMethodStat(int& calls, long long& clocks) const;
    bool getMethodBest(int& start, int& max, long long& minClocks) const;
    static void getAutoParameters(int& start, int& max, long long& minClocks);
    void setFuncTicks(double ticks);
    // 0 clears the auto overrides; f shifts the auto loop counts right by f (left by -f).
    void setLoopFactor(int f);
    // a as a percentage: one decimal from 0.1 % on, two below.
    static kqString getAccuracyStr(double a);

    // One timed run of n calls, tried again once when it measured nothing. *ticks is the budget
    // of a statistic timer on entry and receives the clocks per call.
    void runTimFunc(int n, double* ticks, bool loopOnly);
    // The statistic method's run: *count calls at least, within budget; *ticks per call.
    void runTimFuncStat(long long budget, int* count, double* ticks);
    // The own loops over funcCall, for a test without timers and for Set&Use. They write the
    // total clocks of their spans; a failing status that ends them gives
    // kqResultLibFuncFail.
    kqResult timCall_Loop(int n, long long* ticks, bool setUse);
    kqResult timCall_Stat(int* count, long long* ticks, bool setUse);
    // Raises result to r, with r's text.
    void updateResult(kqResult r);
    // Start and end of the control-status watch around a timed run.
    static void ctrlStart();
    static void ctrlStop();
    // After a fault or an exception inside a timed run, which skipped the run's end: ends the
    // run still open (watch, trace step, priority) and applies the measuring control words
    // again. Call it after the fault's message has named the step that faulted.
    static void recoverAfterFault();

    // The timing methods. The steps below bestTiming, called by themselves, work on the tool's
    // outcome fields; within a method they work on the method's own outcome.
    void autoLoopTiming();
    void bestTiming(int start, int max, long long minClocks);
    kqResult startIterations(int n, long long minClocks);
    kqResult continueIterations(int n, int max);
    kqResult repeatTiming(int n, int k);
    void statisticTiming();
    void customLoopTiming();

private:
    // Who wrote a timed run's clocks, which tells how to read them.
    enum class Producer {
        notMade, // Set&Use without a one-call function: nothing ran
        none,    // no callback to time: the run failed before it began
        timer,   // the test's loop or statistic timer: clocks per call
        ownLoop, // the tool's own loops over funcCall: the total of their spans
    };

    // What one timed run returns.
    struct Run {
        long long clocks = 0; // as the producer wrote them
        int calls = 0;        // calls made
        kqResult status = kqResultNotRun;
        Producer producer = Producer::notMade;

        bool made() const { return producer != Producer::notMade; }
        // A total divided once by the calls it covered; a per-call figure as it is.
        double perCall() const;
        // The same, but 0 when no call was made: the statistic method's reading.
        double perCallMade() const;
    };

    // No result was raised: resultText stays as it was.
    static constexpr kqResult kTextKept = -1;

    // The outcome fields as a method works on them: taken when it begins and written back by
    // its last step, so that no run writes the tool's fields. Nothing in it lives on the heap:
    // a fault's jump out of a run skips its destructor.
    struct Outcome {
        kqResult result;
        kqResult textOf; // the last result raised, whose text resultText takes
        double funcTicks;
        int numLoops;
        long long clocks;
        double accuracy;

        // The run's clocks, calls and clocks per call; its status raises the result. A run
        // Set&Use could not make leaves the figures and makes the result "was not run".
        void take(const Run& run);
        void takeStatus(const Run& run);
        // A statistic run: its status, and the calls made and clocks per call into count and
        // ticks.
        void takeStatistic(const Run& run, int& count, double& ticks);
        // Raises the result to r, with r's text.
        void raise(kqResult r);
        // The clocks the last run covered: the clocks per call times the calls, a whole count.
        long long coveredClocks() const;
    };
    Outcome outcome() const;
    void write(const Outcome& o);

    // The timed runs. resultSoFar is the measurement's result before the run: a run that
    // measured nothing is tried again only while that is usable.
    Run timedRun(int n, long long budget, bool loopOnly, kqResult resultSoFar);
    Run tryRun(int n, long long budget, bool loopOnly);
    Run timerRun(int n, long long budget, bool loopOnly);
    Run statisticRun(int count, long long budget);
    // The own loops under Set&Use, inside the trace step only.
    Run setUseRun(int n, long long budget, bool loopOnly);
    // The data initialisation that callInitFunc asks for before a watched run.
    void initBeforeRun() const;
    // Whether an own loop can run; writes the internal-fail message, with line, when not.
    bool ownLoopReady(int line) const;
    // The warm-up call before an own loop's spans.
    void warmUp() const;
    static void internalFail(const char* file, int line);
    // count times factor, held within the int range so that a loop count never wraps.
    static int scaled(int count, long long factor);

    // The methods' steps, on the outcome the method is building.
    bool runMethod();
    // A step on the tool's own outcome fields, for a step called by itself.
    template <class Step>
    kqResult onFields(Step step);
    // One timed run inside the trace step "runTimFunc", taken into o.
    Run runInto(Outcome& o, int n, long long budget, bool loopOnly);
    bool priorPhase(Outcome& o, int& start, int& max, long long minClocks);
    bool iterationPhase(Outcome& o, int max);
    bool avoidBadCtrlStatus(Outcome& o);
    // The best method's last step, on the fields: the comment, and kqResultWrongAccuracy with
    // the accuracy reached when it missed the target.
    void finishBest();
    bool exitBest(Outcome& o, kqResult r);
    kqResult startIterations(Outcome& o, int n, long long minClocks);
    kqResult continueIterations(Outcome& o, int n, int max);
    kqResult continueLoopIterations(Outcome& o, int n, int max);
    kqResult continueStatIterations(Outcome& o);
    kqResult repeatTiming(Outcome& o, int n, int k);
    // A run that was made but measured no clocks fails the statistic and manual methods.
    static void failWhenNothingMeasured(Outcome& o);
    // The methods' own judgement of the control status, made only with checkCtrl; show prints
    // the flags of a bad one.
    bool ctrlStatusBad(bool show) const;
    kqString loopLabel() const;
};

// A clock count as text; counts beyond the int range lose their last digits to zeros.
kqString getClocksStr(long long c);

// The session's timing settings; each test copies them at the start of its run.
extern kqTool g_tool;
