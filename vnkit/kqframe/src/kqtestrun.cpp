// The run of one test: its ini section and title, its parameters read, every combination of
// their values measured in odometer order, and the result report; a fault or an exception
// anywhere in it ends the test with "exception" and the next test still runs.
#include "kqcacheiter.h"
#include "kqctrl87.h"
#include "kqdata.h"
#include "kqexcept.h"
#include "kqnamelines.h"
#include "kqreport.h"
#include "kqreportsum.h"
#include "kqreporttext.h"
#include "kqtest.h"
#include "kqtrace.h"

#include <algorithm>
#include <ctime>
#include <exception>

namespace {

// g_ostrm's output level as the run and each timing found it; the fault path puts it back.
int OldOutLevel = OUT_ERR;

// g_ostrm's message kind and the number of kinds it had saved.
struct MessageState {
    int kind;
    int depth;
};

int savedKinds() {
    int depth = 0;
    for (kqList<MessageLevel>::iterator node = g_ostrm.levelStack.head;
         node != g_ostrm.levelStack.sentinel; node = node->next)
        ++depth;
    return depth;
}

// The messages as the run found them; the fault path ends those a fault left open.
MessageState runMessages = {MSG_PERF, 0};

void endOpenMessages() {
    for (int depth = savedKinds(); depth > runMessages.depth; --depth)
        g_ostrm.restoreMsgLevel();
    g_ostrm.msgLevel = runMessages.kind;
}

// The trace log as the parameter loop began, put back for every combination. A file static,
// not a local: a fault jumps out of the loop past every destructor.
kqString keptTraceLog;

// Marks the function in macroName whose tool re-initialises the data before each measurement.
constexpr const char* kInitBeforeEachMarker = "Ibs";

void raiseCurrentResult(kqResult r) {
    kqTest::m_currentResult = std::max(kqTest::m_currentResult, r);
}

void writeFail(const kqString& text) {
    g_ostrm << MSG_FAIL << text << MSG_END;
}

// The unit's data of the faulted combination is freed, under a return point of its own; a
// second fault or exception there is ignored, as the test has already failed.
void flushIgnoringFaults(kqTest& test) {
    try {
        VN_SIGNAL_GUARD();
        kqTraced("flushData", [&] { test.flushData(); });
    } catch (const std::exception&) {
    }
}

// A test stopped before its title wrote the first piece of its summary row gets it here, so
// that its row has every column, its function's name first.
void beginSummaryRow(const kqTest* test) {
    if (g_ustrm.rowBegun())
        return;
    kqReportTestTitle title(test);
    g_ustrm << title;
}

// Leaves the steps that a fault left open above outer (the innermost step when the run began).
void closeStepsAbove(kqStringList::iterator outer) {
    if (g_trace.head != outer)
        g_trace.traceOut(outer->prev->value);
}

} // namespace

// At the errors-only console level notes never make a test worse than "successfully".
kqResult kqTest::countedResult(kqResult r) {
    const bool note = r >= kqResultWrongAccuracy && r <= kqResultNote;
    return g_ostrm.outLevel <= OUT_ERR && note ? kqResultSuccess : r;
}

bool kqTest::setIniSection(kqString function) {
    kqIniFile* ini = g_istrm.ini;
    if (m_pressing && ini != nullptr && !ini->sectionExist(function))
        return false;
    if (ini != nullptr && g_istrm.iniWrite())
        ini->write(function);
    g_istrm.setIniSection(function);
    return true;
}

// The return point is saved in this body, so that a fault anywhere in the run comes back here
// and nowhere else; traceTop does not change after it.
int kqTest::run() {
    OldOutLevel = g_ostrm.outLevel;
    runMessages = {g_ostrm.msgLevel, savedKinds()};
    const kqStringList::iterator traceTop = g_trace.head;
    try {
        VN_SIGNAL_GUARD();
        result = kqResultSuccess;
        m_currentResult = kqResultNotRun;
        if (!runSteps())
            return kqResultNotRun;
    } catch (const kqException& e) {
        endAfterFault(e.msg(), traceTop);
    } catch (const std::exception& e) {
        endAfterFault(kqException(kqString(e.what())).msg(), traceTop);
    }
    result = m_currentResult;
    date.stopTime = std::time(nullptr);
    kqTraced("testResult", [&] {
        kqReportTestResult report(this);
        g_ostrm << report;
        beginSummaryRow(this);
        g_ustrm << report;
        g_ostrm.flush();
        g_cstrm.flush();
        g_ustrm.flush();
    });
    kqTraced("endTest", [&] { endTest(); });
    return result;
}

bool kqTest::runSteps() {
    tool = g_tool;
    if (testInfo.macroName.found(kInitBeforeEachMarker))
        tool.callInitFunc = true;
    g_trace.log = "";
    g_trace.indent = "";
    bool inSection = false;
    kqTraced("setIniSection", [&] { inSection = setIniSection(funcName); });
    if (!inSection)
        return false;
    kqTraced("beginTest", [&] { beginTest(); });
    OldOutLevel = g_ostrm.outLevel;
    date.start();
    writeTitle();
    if (startParameters()) {
        outputRegInfo();
        kqTraced("loopData", [&] { loopData(); });
    }
    kqTraced("flushStart", [&] { flushStart(); });
    return true;
}

void kqTest::writeTitle() {
    kqTraced("testTitle", [&] {
        kqReportTestTitle title(this);
        kqTraced("g_ostrm<<testTitle", [&] { g_ostrm << MSG_FAIL << title << MSG_END; });
        kqTraced("g_ustrm<<testTitle", [&] { g_ustrm << title; });
    });
}

// False when nothing is to be measured: the test cannot start, -C has no cache iterator, or
// -I and -Q stop after the parameter names.
bool kqTest::startParameters() {
    bool started = false;
    kqTraced("canStart", [&] { started = canStart(); });
    if (!started) {
        writeFail("-- Can't start timing\n");
        m_currentResult = kqResultTestDataFail;
        return false;
    }
    if (m_cache && cacheIterator == nullptr) {
        writeFail(kqString("-- Can't run ") + "In-Outof-Cache" +
                  " timing: no program support for function " + funcName + "\n");
        return false;
    }
    kqTraced("parmsFromIstrm", [&] { parmsFromIstrm(); });
    putTableName();
    if (g_istrm.iniWrite() || kqNameLines::m_nameExit) {
        m_currentResult = kqResultSuccess;
        return false;
    }
    return true;
}

// The faulted step is named as it stood at the fault, before the recovery closes it.
void kqTest::endAfterFault(const char* message, kqStringList::iterator traceTop) {
    const kqString step = g_trace.getCurName();
    kqTool::recoverAfterFault();
    initCtrlStatus();
    g_ostrm.outLevel = OldOutLevel;
    endOpenMessages();
    writeFail(kqString(message) + " in " + step + "\n");
    flushIgnoringFaults(*this);
    closeStepsAbove(traceTop);
    // A row half built when the fault came is dropped; the rows held back are written, to the
    // result table's own files.
    giveBackNameTable();
    g_cstrm.tableFlush();
    g_cstrm.linePostponeOut(m_numParmsColm + m_numResultColm);
    m_currentResult = kqResultException;
}

void kqTest::loopData() {
    firstPass = true;
    keptTraceLog = g_trace.log;
    g_cstrm.identicalLinesStart(m_numParmsColm);
    bool constPrinted = false;
    do {
        g_trace.log = keptTraceLog;
        m_vectorNum = 0;
        bool more = false;
        kqTraced("canContinue", [&] { more = canContinue(); });
        if (!more) {
            endOfCombinations();
            break;
        }
        firstPass = false;
        bool built = false;
        kqTraced("initData", [&] { built = initData(); });
        if (built) {
            if (!constPrinted)
                outputConst();
            constPrinted = true;
            prepareAndMeasure();
        }
        kqTraced("flushData", [&] { flushData(); });
    } while (m_currentResult < kqResultAccuracyFail);
    g_cstrm.linePostponeOut(m_numParmsColm + m_numResultColm);
    if (g_cstrm.identicalLinesStop()) {
        g_ostrm << MSG_NOTE << "-- Notice: duplicate lines in performance table (csv-file)\n"
                << MSG_END;
        raiseCurrentResult(g_ostrm.outLevel <= OUT_ERR ? kqResultSuccess : kqResultTestDataNote);
    }
}

void kqTest::endOfCombinations() {
    if (firstPass) {
        writeFail("-- One of argument list for timing is empty\n");
        raiseCurrentResult(kqResultTestDataFail);
    }
    if (m_currentResult == kqResultNotRun) {
        writeFail("-- Fail while initialization of function data\n");
        m_currentResult = kqResultTestDataFail;
    }
}

// Data that miss the cache window ask for a new size at the next canContinue instead.
void kqTest::prepareAndMeasure() {
    if (cacheIterator != nullptr && !cacheIterator->validateSize()) {
        cacheRetry = true;
        return;
    }
    putTextParms(MSG_PERF);
    if (tool.setUse)
        kqTraced("reserveAllVectors", [] { reserveAllVectors(); });
    if (m_hot == kHotOnly && !isHotLine())
        g_ostrm << "  measuring is omitted: not hot line\n";
    else
        measureCombination();
}

void kqTest::measureCombination() {
    printAllMemoryBlocks("before function calls");
    OldOutLevel = g_ostrm.outLevel;
    initCtrlStatus();
    // At the warnings level the timing tool's performance notes reach the console too.
    if (OldOutLevel == OUT_WARN)
        g_ostrm.setOutLevel(OUT_PERF);
    kqResult r = kqResultNotRun;
    kqTraced("runTiming", [&] { r = runTiming(); });
    g_ostrm.outLevel = OldOutLevel;
    if (r == kqResultNotRun) {
        writeFail("-- Internal test problem: runTiming() function returns undefined result\n");
        raiseCurrentResult(kqResultInternalFail);
    } else {
        printAllMemoryBlocks("after function calls");
    }
    r = std::max(r, checkCtrlStatus());
    raiseCurrentResult(countedResult(r));
    outputResult(r);
}

kqResult kqTest::runTiming() {
    if (loopMethod != nullptr || statMethod != nullptr || funcCall != nullptr)
        return tool.timing(loopMethod, statMethod, funcCall, funcInit);
    if (oldMethod != nullptr)
        return tool.timing(oldMethod);
    return kqResultNotRun;
}

bool kqTest::canContinue() {
    if (parms.isEmpty())
        return firstPass;
    if (cacheIterator != nullptr && cacheRetry) {
        cacheRetry = false;
        if (cacheIterator->repeatValue())
            return true;
        g_ostrm << MSG_FAIL;
        cacheIterator->outputInfo();
        putTextParms();
        // The iterator's text first: a fault in it finds no text of this frame to destroy.
        const kqString mode = cacheIterator->getComment();
        g_ostrm << "-- Fail to allocate " << mode << " data\n" << MSG_END;
        raiseCurrentResult(kqResultTestDataFail);
        return false;
    }
    if (firstPass) {
        for (kqParameter* parm : parms)
            if (!parm->firstValue())
                return false;
        return true;
    }
    // The last parameter turns fastest; one that runs out starts again and carries over.
    for (kqList<kqParameter*>::iterator node = parms.sentinel->prev; node != nullptr;
         node = node->prev) {
        if (node->value->nextValue())
            return true;
        node->value->firstValue();
    }
    return false;
}

kqResult kqTest::checkCtrlStatus() {
    bool bad87 = false;
    bool badSSX = false;
    if (!badCtrlStatus(bad87, badSSX)) {
        clearCtrlStatus();
        return kqResultNotRun;
    }
    bad87Seen = bad87Seen || bad87;
    badSSXSeen = badSSXSeen || badSSX;
    printCtrlStatus(bad87, badSSX);
    clearCtrlStatus();
    return kqResultModifiedCtrlStatus;
}

void kqTest::regCacheParm(kqIterator<int>& parm, kqObject* object, kqResizeFunc resize) {
    attachCacheParm<kqCacheIteratorInt>(parm, object, resize);
}

void kqTest::regCacheParm(kqStepIterator<int>& parm, kqObject* object, kqResizeFunc resize) {
    regCacheParm(static_cast<kqIterator<int>&>(parm), object, resize);
}

void kqTest::setTimingResult(double clocks, kqString comment) {
    tool.setFuncTicks(clocks);
    tool.comment = comment;
}
