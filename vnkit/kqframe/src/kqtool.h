#pragma once
// kqTool, the timing engine of one test: the timing method and its numbers, the callbacks the
// test hands over, the timed runs between the control-status watch's start and stop inside the
// measuring priority, and the outcome of the last measurement.
#include "kqstring.h"
#include "kqtest.h"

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
    static constexpr int METHOD_AUTO = 0;
    static constexpr int METHOD_LOOP = 1;
    static constexpr int METHOD_STAT = 2;
    static constexpr int METHOD_BEST = 3;

    kqResult result;         // of the current measurement
    double funcTicks;        // clocks per call of the last measurement
    int numLoops;            // loop count, or calls made, of the last run
    double accuracyTarget;   // a fraction, for the auto and iterative methods
    int method;              // one of the METHOD_ values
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
    // total clocks of their spans; a failing status that ends them gives 9.
    kqResult timCall_Loop(int n, long long* ticks, bool setUse);
    kqResult timCall_Stat(int* count, long long* ticks, bool setUse);
    // Raises result to r, with r's text.
    void updateResult(kqResult r);
    // Start and end of the control-status watch around a timed run.
    static void ctrlStart();
    static void ctrlStop();
    // After a fault inside a timed run, which skipped the run's ends: puts the priority back,
    // ends the control-status span and applies the measuring control words again.
    static void recoverAfterFault();

    // The timing methods.
    void autoLoopTiming();
    void bestTiming(int start, int max, long long minClocks);
    kqResult startIterations(int n, long long minClocks);
    kqResult continueIterations(int n, int max);
    kqResult repeatTiming(int n, int k);
    void statisticTiming();
    void customLoopTiming();

private:
    // The result codes the engine decides on itself.
    static constexpr kqResult NOT_RUN = 0;
    static constexpr kqResult SUCCESS = 1;
    static constexpr kqResult WRONG_ACCURACY = 2;
    static constexpr kqResult CTRL_MODIFIED = 3;
    static constexpr kqResult LAST_USABLE = 6;
    static constexpr kqResult ACCURACY_FAIL = 7;
    static constexpr kqResult LIB_FAIL = 9;
    static constexpr kqResult FAIL = 11;

    // Runs the chosen method inside its trace step; false for a method number that is none.
    bool runMethod();
    // The phases of bestTiming; false when the method has ended with its result.
    bool priorPhase(int& start, int& max, long long minClocks);
    bool iterationPhase(int max);
    bool avoidBadCtrlStatus();
    void finishBest();
    bool exitBest(kqResult r);
    kqResult continueLoopIterations(int n, int max);
    kqResult continueStatIterations();
    void failWhenNothingMeasured();
    // The clocks the last run covered: the clocks per call times the calls, a whole count.
    long long coveredClocks() const;
    kqString loopLabel() const;

    // One try of a timed run; own tells whether the tool's own loop measured (a total).
    kqResult timeOnce(int& n, double budget, bool loopOnly, bool& own);
    kqResult timeWithTimer(int& n, double budget, bool loopOnly, bool& own);
    // Whether an own loop can run; writes the internal-fail message, with line, when not.
    bool ownLoopReady(int line) const;
    // The warm-up call before an own loop's spans.
    void warmUp() const;
    static void internalFail(const char* file, int line);
    // count times factor, held within the int range so that a loop count never wraps.
    static int scaled(int count, long long factor);
};

// A clock count as text; counts beyond the int range lose their last digits to zeros.
kqString getClocksStr(long long c);

// The session's timing settings; each test copies them at the start of its run.
extern kqTool g_tool;
