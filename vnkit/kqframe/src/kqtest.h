#pragma once
// kqTest, the base of every registered test: one object stands for one library function, with
// its names, its own timing tool, the timing callbacks of its test unit, the parameters whose
// combinations are measured and its result. Also the operations that act on all tests at once:
// the reserve and reset of every recorded data vector and the x87 and SSE control status.
//
// kqtest.cpp holds the record: construction, settings, the test unit's default callbacks
// (canStart, initData, flushData, divisor and unit), the control status and the start-and-stop
// probe. kqtestrun.cpp holds the run: run(), the steps of the odometer, each measurement and the
// fault path. kqtestout.cpp holds the outputs: the text lines, the CSV rows and the name table.
#include "kqcacheiter.h"
#include "kqlist.h"
#include "kqresult.h"
#include "kqstream.h"
#include "kqstring.h"
#include "kqtool.h"

class kqConditions;

// -W: every initialisation of the control status unmasks all exceptions but inexact.
extern bool is_W_flagUsed;

// The registration tag "test/description/macro" split at its first two '/'; a further '/'
// belongs to the macro name, and a missing part is empty.
class kqTestInfo {
public:
    kqString testName;    // the test class, matched by -t
    kqString description; // shown by the test's title
    kqString macroName;   // the registering macro

    explicit kqTestInfo(kqString tag);
};

class kqTest {
public:
    static constexpr int kHotOnly = 2; // m_hot under -HONLY

    bool deprecatedFlag; // the deprecated copy of a CSV row is being written
    kqDate date;         // when the test started and stopped
    kqString funcName;   // the library function's name
    kqString srcName;    // the file name of the registering source, without its directory
    kqTestInfo testInfo;
    kqTool tool; // the run starts it from g_tool
    kqResult result;
    // The timing callbacks of the test unit; any may be null.
    kqLoopTimer loopMethod;
    kqStatTimer statMethod;
    kqCallFunc funcCall;
    kqInitFunc funcInit;
    kqOldTimer oldMethod;
    bool firstPass;                 // no parameter combination yet
    bool bad87Seen;                 // sticky for the run: a bad x87 status was seen
    bool badSSXSeen;                // sticky for the run: a bad SSE status was seen
    kqList<kqParameter*> parms;     // attached by canStart, in order; the test units own them
    kqCacheIterator* cacheIterator; // owned; stands in parms for the size parameter it wraps
    bool cacheRetry;                // the last data missed the cache window: ask for a new size

    static int m_currentResult; // the running test's worst result so far
    static int m_hot;           // -H: 0 without, 1 with, kHotOnly with -HONLY
    static bool m_pressing;     // -P: only functions with an ini section run
    static bool m_cache;        // -C: in-cache and out-of-cache runs
    static int m_numParmsColm;  // CSV columns before the result columns
    static int m_numResultColm; // result columns of the CSV table
    static int m_vectorShift;   // running placement shift of the test data
    static int m_vectorNum;     // vectors allocated for the current combination

    // Every constructor takes the file name of sourcePath, splits the tag and starts from
    // clean settings; the callbacks not given are null.
    kqTest(kqLoopTimer loopMethod, kqStatTimer statMethod, kqString name, kqString sourcePath,
           kqString tag);
    kqTest(kqCallFunc funcCall, kqInitFunc funcInit, kqLoopTimer loopMethod, kqStatTimer statMethod,
           kqString name, kqString sourcePath, kqString tag);
    kqTest(kqOldTimer oldMethod, kqString name, kqString sourcePath, kqString tag);
    // Empties parms without deleting the parameters; deletes the cache iterator.
    virtual ~kqTest();
    kqTest(const kqTest&) = delete;
    kqTest& operator=(const kqTest&) = delete;

    // Selected by the conditions and, under -HONLY, named in the hot-function list.
    virtual bool tobeRun(const kqConditions& conditions);
    // Measures every parameter combination; returns the test's result.
    virtual int run();
    // The sort key: negative, 0 or positive as the function names compare.
    virtual int compareFunc(const kqTest* other) const;
    virtual void putTableResult_Deprecated(kqResult r);
    // Attaches and reads the parameters; false when the test cannot start.
    virtual bool canStart();
    virtual void flushStart();
    // Moves to the next parameter combination; false when there is none.
    virtual bool canContinue();
    // Builds the data of the current combination; false skips it.
    virtual bool initData();
    virtual void flushData();
    virtual kqResult runTiming();
    // Floating-point operations per call; above 0 makes the function a floating-point one.
    virtual double getFlops();
    // The number of elements the clocks per call are divided by, and their unit.
    virtual double getDivisor();
    virtual kqString getUnit();
    virtual void funcToCstrm();
    // Reads every parameter's value, in order.
    virtual void parmsFromIstrm();
    virtual void parmsToOstrm();
    virtual void parmsToCstrm();
    virtual void parmsNameToCstrm();
    virtual void resultToCstrm(kqResult r);
    // Prints the test's constant data, once per test.
    virtual void constToOstrm();
    // Begins a run or a probe from clean settings.
    virtual void beginTest();
    virtual void endTest();
    virtual kqString getComment();
    virtual bool isFloatFunction();
    // The function is named in the hot-function list; none is without a list.
    virtual bool isHotLine();
    // Clears the sticky flags, the retry, the running result and the parameters; the cache
    // iterator is forgotten, not deleted.
    virtual void initSettings();
    // Lists the test's data blocks under the title; the number listed.
    virtual int printAllMemoryBlocks(kqString title);
    virtual kqString formatClocks(double clocks);
    virtual kqString regInfo();
    virtual void putTableParms();
    virtual void putTableResult(kqResult r);
    virtual void putTextParms();
    virtual void putTextParms(MessageLevel level);
    virtual void loopData();
    virtual void outputResult(kqResult r);
    // constToOstrm inside its trace step.
    virtual void outputConst();
    virtual void outputRegInfo();
    virtual void putTextResult(kqResult r);

    // Makes the function's ini section current (written into an ini file being written back);
    // false under -P when the attached ini file has no such section.
    bool setIniSection(kqString function);
    // A bad x87 or SSE status after a timing: sticky flags, the status lines and 3; else 0.
    // The watch is cleared either way.
    kqResult checkCtrlStatus();
    // Attaches a size parameter; under -C the first one is wrapped in a cache iterator, which
    // resizes it through resize (the iterator's own resizing when null).
    void regCacheParm(kqIterator<int>& parm, kqObject* object, kqResizeFunc resize);
    void regCacheParm(kqStepIterator<int>& parm, kqObject* object, kqResizeFunc resize);
    // The clocks per call and the comment of a measurement made without the tool.
    void setTimingResult(double clocks, kqString comment);

    // Flags the deprecated parameters for the held-back row; true when at least one was
    // flagged and each took it. Off unflags them all and gives false.
    bool setDeprecatedFlag(bool on);
    // "-- " + the result's text + " on test parameters:" and the parameter line, for 2 and up.
    void putTextError(kqResult r);
    // Accuracy (auto and iterative methods), comment, clocks per call, divisor and clocks per
    // element.
    kqString testResultString();
    // Clocks per element, or with flops MFlops; 0 where a divisor of 0 or below would divide.
    double performance(bool flops);
    kqString perfString(bool flops);
    // The parameter-name line into the result table (-q+) and the name table (-q<file>).
    void putTableName();
    void putTableNameLine();
    // Gives the name table's files back when a name line lent them to the result table and
    // did not end; nothing otherwise.
    static void giveBackNameTable();

    // The quiet probe of the parameters in use: begins, starts and ends the test with the
    // console showing errors only. What canStart attached stays in parms for the caller; an
    // exception or a caught fault is reported, and the console's level comes back either way.
    void startAndStop();

    // A buffer for test data from the aligned allocator, recorded with its owner (the plain-buffer
    // tag when none is given). A negative align asks for -align times the -s misalignment; under
    // the source-only setting only the first vector of a combination is misaligned. Every
    // buffer lies the -s shift further on than the one before.
    static void* allocate(int size, int align, void* owner);
    static void* allocate(int size, int align);
    // Frees a buffer that allocate gave.
    static void deallocate(void* p);

    // reserveCopy() of the owner of every recorded block; the number that made a copy.
    static int reserveAllVectors();
    // setReservedCopy() of the owner of every recorded block; the number that put theirs back.
    static int resetAllVectors();
    // What r counts as in the test's worst result: a note is "successfully" while the console
    // shows errors only.
    static kqResult countedResult(kqResult r);
    // Applies the x87 and SSE defaults and zeroes the watch: before each parameter set.
    static void initCtrlStatus();
    // Whether the x87 and the SSE watch saw a flag other than inexact; true when either did.
    static bool badCtrlStatus(bool& bad87, bool& badSSX);
    // Zeroes the watch and clears the flags.
    static void clearCtrlStatus();
    // Notes the flags of each watch that is bad.
    static void printCtrlStatus(bool bad87, bool badSSX);

protected:
    // Attaches a size parameter of any kind; at most one per test is wrapped: the first one
    // attached while -C is on, in a CacheIterator over object that resizes through resize.
    template <class CacheIterator, class Parm>
    void attachCacheParm(Parm& parm, kqObject* object, kqResizeFunc resize) {
        if (!m_cache || cacheIterator != nullptr) {
            parms.insert(parms.sentinel, &parm);
            return;
        }
        cacheIterator = new CacheIterator(parm, object, resize);
        parms.insert(parms.sentinel, cacheIterator);
    }

private:
    // The run's steps from the tool's copy to flushStart; false when -P skips the function.
    bool runSteps();
    void writeTitle();
    // Starts the test and reads its parameters; false when nothing is to be measured.
    bool startParameters();
    // The exception path: recovery, the message naming the faulted step, the data freed.
    void endAfterFault(const char* message, kqStringList::iterator traceTop);
    // The parameter loop found no further combination.
    void endOfCombinations();
    // The cache check, the parameter line and the measurement of one built combination.
    void prepareAndMeasure();
    void measureCombination();
    // The name of the callback that the registration note says measures.
    const char* measuringCallback() const;

    kqTest(kqCallFunc funcCall, kqInitFunc funcInit, kqLoopTimer loopMethod, kqStatTimer statMethod,
           kqOldTimer oldMethod, kqString name, kqString sourcePath, kqString tag);
};
