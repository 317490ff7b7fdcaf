// The session's main sequence: binding the library, parsing the keys, applying the library
// settings, collecting the library lines, then either listing the tests or reading the common
// data and running them; and the run's end, which finishes every file before the signal file.
// The order of the steps is the run's contract.
#include "kq.h"

#include "kqbase.h"
#include "kqcpuidtest.h"
#include "kqdata.h"
#include "kqentrypoints.h"
#include "kqlibinfo.h"
#include "kqlibstart.h"
#include "kqreg.h"
#include "kqstream.h"
#include "kqtestlist.h"
#include "kqtrace.h"
#include "zepe.h"

#include <cerrno>
#include <ctime>
#include <new>

namespace {

constexpr char kIntegrated[] = "\nTovak ZEP Core library functions have been integrated into KQ\n";
constexpr char kLibrariesSet[] = "Tovak ZEP libraries information has been set into KQ\n";
// The pseudo-test's source is the session unit, whose file title names it.
constexpr char kSessionSource[] = "vnkit/kqframe/src/kq";

// The exit statuses besides 0. A FATAL stop keeps its 1 even when a write had failed as well.
constexpr int kExitFatalStop = 1;
constexpr int kExitWriteFailed = 2;

void bindLibrary() {
    zepEnvironment();
    g_ostrm << kIntegrated;
}

// A null record is skipped and a null text taken as empty: a library may leave them out.
void collectLibraryLines() {
    for (kqZepVersionQuery query : *zepVersionList) {
        const ZepLibraryVersion* version = query();
        if (version == nullptr)
            continue;
        kqString line;
        line << version->name << ", " << version->version << ", " << version->buildDate;
        kqRegLibInfo(line);
    }
    g_ostrm << kLibrariesSet;
}

// The library settings of -T and -N, then the binding once more: it may rebind for the
// features just selected.
void applyLibrarySettings() {
    initStaticCpu();
    setNumThreads();
    bindLibrary();
    kqFillEntryPoints();
}

void deleteTests() {
    for (kqTest*& test : *pTestList) {
        delete test;
        test = nullptr;
    }
    delete pTestList;
    pTestList = nullptr;
}

} // namespace

int kqSession::run(int argc, char** argv) {
    g_ostrm.setMsgLevel(MSG_PERF);
    g_ostrm.insert(g_ostrm.sentinel, &c_out);
    if (zepEnvironment != nullptr)
        bindLibrary();
    kqFillEntryPoints();
    initSession();
    kqRegTest(new __kqTovakCpuTest(kSessionSource));
    pTestList->date.startTime = time(nullptr);

    int result = 0;
    if (runToHeader(argc, argv) && !enumOutput())
        result = measure();
    else
        pTestList->date.stopTime = time(nullptr);
    runDate = pTestList->date;
    deleteTests();
    return result;
}

int kqSession::runProgram(int argc, char** argv) {
    try {
        g_trace.traceIn("main");
        if (pSession == nullptr)
            pSession = new kqSession;
        pSession->run(argc, argv);
        kqFreeAll();
        g_trace.traceOut("main");
        // Here rather than when the streams go at exit: the files' failures must count in the
        // status.
        return pSession->endRun();
    } catch (const std::bad_alloc&) {
        return endOutOfMemory();
    }
}

int kqSession::endRun() {
    g_istrm.deleteIniFile();
    closeOutputStreams();
    writeSignal();
    if (fatalStop)
        return kExitFatalStop;
    return anyFileWriteFailed() ? kExitWriteFailed : 0;
}

// A signal file that memory does not let be written is a failed write like any other.
void kqSession::writeSignal() {
    try {
        outputSignal();
    } catch (const std::bad_alloc&) {
        reportUnwritten(sglName, ENOMEM);
    }
    c_out.flush(); // the report of a signal file that could not be written
}

// The line is begun anew wherever the stop came, so that a script finds it at a line's start.
// Every file but the ini file is then finished as at any end, the signal file last, with the stop
// as the run's end; a signal name the check of the run's files has not passed yet may be any
// file, and is left alone. Up to the signal file nothing here needs memory, which may have run
// out for good; the signal file is left unwritten then.
int kqSession::endOutOfMemory() {
    g_istrm.abandonIniFile();
    g_ostrm.endOpenLines();
    if (pSession == nullptr || !pSession->outOfMemoryShown)
        reportOutOfMemory();
    closeOutputStreams();
    if (pSession != nullptr && pSession->signalChecked) {
        if (pTestList != nullptr)
            pSession->runDate = pTestList->date;
        pSession->runDate.stopTime = time(nullptr);
        pSession->writeSignal();
    }
    return kExitFatalStop;
}

// Parsing, the library settings and lines, the sorting and the header; false when the run
// stops before the header.
bool kqSession::runToHeader(int argc, char** argv) {
    const bool parsed = parseCommandLine(argc, argv);
    // Also before a fatal stop: its end is signalled too.
    removeOldSignal();
    if (!parsed) {
        fatalStop = true;
        return false;
    }
    if (!startSession() || hintOutput())
        return false;
    if (zepEnvironment != nullptr)
        applyLibrarySettings();
    if (zepVersionList != nullptr)
        collectLibraryLines();
    if (!quickMode) {
        // Straight to standard output: a progress line, not part of the -o copies.
        c_out << kqString("Sorting functions...");
        pTestList->sortFunc();
        c_out << kqString("\n");
    }
    pTestList->startWithCpuTest();
    outputHeader();
    return true;
}

int kqSession::measure() {
    if (s_parmFunc != nullptr)
        s_parmFunc();
    selectTestParameters();
    beginCommonData();
    readCommonData();
    endCommonData();
    if (g_pHotList == nullptr)
        g_pHotList = new kqStringList;
    putTableTitle();
    const int result = pTestList->runTests(*conditions);
    pTestList->date.stopTime = time(nullptr);
    outputFooter();
    return result;
}

bool kqSession::startSession() {
    return true;
}

bool kqSession::hintOutput() {
    if (!s_version && s_hintArg == 0)
        return false;
    kqString banner("Veltrum (KQ) version ");
    banner << KQ_version << "\n";
    g_ostrm << banner;
    if (s_hintArg != 0)
        hint(s_hintArg, s_hintHide);
    return true;
}

bool kqSession::enumOutput() {
    if (enumMode > 1)
        return false;
    listTests(enumMode);
    return true;
}
