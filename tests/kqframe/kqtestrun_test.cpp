/*
 * Drives kqTest::run through ScriptedTest and ScriptedTimer and checks the outcome from the events
 * string, the result code, the captured console text and the result table. Each combination
 * appends init(values), then "time" when the static ScriptedTimer::onRun hook adds it, then flush
 * when its data are freed, so the events show the order of combinations and which were built,
 * timed and freed. ScriptedTimer::results scripts the code each timing returns. The cases cover
 * data failures, empty parameters, a test that cannot start, name-only modes, pressing, deprecated
 * and duplicate rows, and faults or exceptions in a timing, the freeing or a parameter's output,
 * after which console, trace and tables must be as the run found them.
 */
#include "capture.h"
#include "fake_run.h"
#include "kq.h"
#include "kqexcept.h"
#include "kqtrace.h"

#include <gtest/gtest.h>

#include <csignal>
#include <new>
#include <string>
#include <vector>

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The last parameter varies fastest, so B takes 10 20 30 under A=1 before A moves to 2; without
// parameters there is still one combination, init().
TEST(TestRun, CombinationsComeInOdometerOrderLastParameterFastest) {
    const struct {
        const char* name;
        bool withParameters;
        const char* events;
    } cases[] = {
        {"two parameters", true,
         "init(1,10) time flush init(1,20) time flush init(1,30) time flush "
         "init(2,10) time flush init(2,20) time flush init(2,30) time flush "},
        {"no parameters", false, "init() time flush "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunSandbox sandbox(OUT_ERR);
        ScriptedTest test;
        auto a = listParm("A", {1, 2});
        auto b = listParm("B", {10, 20, 30});
        if (c.withParameters)
            test.attached = {a.get(), b.get()};
        // onRun is a static hook called at each timing; it is set in each case so "time" marks
        // which combinations were measured.
        ScriptedTimer::onRun = [&] { test.events += "time "; };

        // captureStdout keeps the console text out of the test output; the result is checked
        // inside the captured call.
        captureStdout([&] { EXPECT_EQ(test.run(), kqResultSuccess); });
        EXPECT_EQ(test.events, c.events);
        EXPECT_EQ(test.result, kqResultSuccess);
    }
}

// failingBuilds holds the value texts whose data build fails: such a combination is freed but
// never timed, one failure leaves the test a success, and failing every combination gives
// kqResultTestDataFail with the initialization message.
TEST(TestRun, CombinationsWhoseDataFailAreSkippedAndNoneBuiltFailsTheTest) {
    const struct {
        const char* name;
        std::set<std::string> failing;
        kqResult result;
        const char* events;
        bool failsAll; // with its message
    } cases[] = {
        {"some fail",
         {"2"},
         kqResultSuccess,
         "init(1) time flush init(2) flush init(3) time flush ",
         false},
        {"all fail",
         {"1", "2", "3"},
         kqResultTestDataFail,
         "init(1) flush init(2) flush init(3) flush ",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunSandbox sandbox(OUT_ERR);
        ScriptedTest test;
        auto len = listParm("Len", {1, 2, 3});
        test.attached = {len.get()};
        test.failingBuilds = c.failing;
        ScriptedTimer::onRun = [&] { test.events += "time "; };

        const std::string out = captureStdout([&] { EXPECT_EQ(test.run(), c.result); });
        EXPECT_EQ(test.events, c.events);
        EXPECT_EQ(contains(out, "-- Fail while initialization of function data\n"), c.failsAll)
            << out;
    }
}

// An empty value list leaves no combination, so nothing is built and the test fails with the
// empty-list message instead of the initialization one.
TEST(TestRun, AParameterWithoutValuesMeasuresNothing) {
    RunSandbox sandbox(OUT_ERR);
    ScriptedTest test;
    auto len = listParm("Len", {32});
    auto empty = listParm("Empty", {});
    test.attached = {len.get(), empty.get()};

    const std::string out = captureStdout([&] { EXPECT_EQ(test.run(), kqResultTestDataFail); });
    EXPECT_EQ(test.events, "");
    EXPECT_TRUE(contains(out, "-- One of argument list for timing is empty\n")) << out;
    EXPECT_FALSE(contains(out, "-- Fail while initialization")) << out;
}

TEST(TestRun, AFailingMeasurementEndsTheLoopAfterItsData) {
    RunSandbox sandbox(OUT_ERR);
    ScriptedTest test;
    auto len = listParm("Len", {1, 2, 3});
    test.attached = {len.get()};
    ScriptedTimer::onRun = [&] { test.events += "time "; };
    // One result is taken per timing: the second, an accuracy failure, stops the loop after its
    // flush, so value 3 is never built and only value 1 writes a row.
    ScriptedTimer::results = {kqResultSuccess, kqResultAccuracyFail, kqResultSuccess};

    captureStdout([&] { EXPECT_EQ(test.run(), kqResultAccuracyFail); });
    EXPECT_EQ(test.events, "init(1) time flush init(2) time flush ");
    EXPECT_EQ(sandbox.table(), "zepsFake_8u,1,-,nLps=1,100, ,100,-\n")
        << "the failed combination writes no row";
}

// Notes count as success at the errors-only console level, but each still writes its row.
TEST(TestRun, NotesAtTheErrorsOnlyLevelCountAsSuccess) {
    const struct {
        OutputLevel level;
        kqResult measured;
        kqResult test;
    } cases[] = {
        {OUT_ERR, kqResultWrongAccuracy, kqResultSuccess},
        {OUT_ERR, kqResultNote, kqResultSuccess},
        {OUT_ERR, kqResultAccuracyFail, kqResultAccuracyFail},
        {OUT_WARN, kqResultLibFuncNote, kqResultLibFuncNote},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " measured " << c.measured);
        RunSandbox sandbox(c.level);
        ScriptedTest test;
        ScriptedTimer::results = {c.measured};

        captureStdout([&] { EXPECT_EQ(test.run(), c.test); });
        // A row is written when the measured code is at most kqResultNote: here the two notes and
        // the library note write one, the accuracy failure does not.
        EXPECT_EQ(!sandbox.table().empty(), c.measured <= kqResultNote);
    }
}

TEST(TestRun, ATestThatCannotStartFailsWithoutMeasuring) {
    RunSandbox sandbox(OUT_ERR);
    ScriptedTest test;
    test.startable = false;

    const std::string out = captureStdout([&] { EXPECT_EQ(test.run(), kqResultTestDataFail); });
    EXPECT_TRUE(contains(out, "-- Can't start timing\n")) << out;
    EXPECT_EQ(test.events, "");
}

// -I and -Q stop after the parameter names: the name line is written, nothing is measured.
TEST(TestRun, IniWritingAndNameExitStopAfterTheNameLine) {
    for (const bool iniWriting : {true, false}) {
        SCOPED_TRACE(iniWriting ? "-I" : "-Q");
        RunSandbox sandbox(OUT_ERR);
        kqSession::m_nameMode = kqSession::kNamesInResults;
        if (iniWriting)
            ASSERT_TRUE(g_istrm.setIniFile(sandbox.dir.file("kq.ini").c_str(), true));
        else
            kqSession::m_nameExit = true;
        ScriptedTest test;
        auto len = listParm("Len", {32, 64});
        test.attached = {len.get()};

        captureStdout([&] { EXPECT_EQ(test.run(), kqResultSuccess); });
        // The ini file is removed right after the run so later cases and tests do not inherit it.
        g_istrm.deleteIniFile();
        EXPECT_EQ(test.events, "");
        // The name line carries the parameter's name, Len, and none of its values.
        EXPECT_EQ(sandbox.table(), "zepsFake_8u,Len,-,parmNames,-,-,-,-\n");
    }
}

TEST(TestRun, PressingSkipsAFunctionWithoutASectionSilently) {
    RunSandbox sandbox(OUT_INFO);
    // The ini file has a section for zepsOther_8u only, none for the scripted test's zepsFake_8u.
    sandbox.dir.write("kq.ini", "[zepsOther_8u]\nLen=32\n");
    ASSERT_TRUE(g_istrm.setIniFile(sandbox.dir.file("kq.ini").c_str(), false));
    kqTest::m_pressing = true;
    ScriptedTest test;

    const std::string out = captureStdout([&] { EXPECT_EQ(test.run(), kqResultNotRun); });
    g_istrm.deleteIniFile();
    EXPECT_EQ(test.result, kqResultSuccess) << "the marker of a skipped function";
    EXPECT_EQ(out, "");
    EXPECT_EQ(test.events, "");
}

// The row of a deprecated value is repeated with its replacement text, held back to the end.
TEST(TestRun, ADeprecatedValueGetsAHeldBackRowAfterTheOthers) {
    RunSandbox sandbox(OUT_ERR);
    ScriptedTest test;
    auto len = listParm("Len", {32, 64});
    len->deprecatedValues.insert(len->deprecatedValues.sentinel, 32);
    len->deprecatedTexts.insert(len->deprecatedTexts.sentinel, "L32");
    test.attached = {len.get()};

    captureStdout([&] { EXPECT_EQ(test.run(), kqResultSuccess); });
    // Rows for 32 and 64 come in value order, then the repeated row of 32 with its text L32 and
    // the comment "deprecated".
    EXPECT_EQ(sandbox.table(), "zepsFake_8u,32,-,nLps=1,100, ,100,-\n"
                               "zepsFake_8u,64,-,nLps=1,100, ,100,-\n"
                               "zepsFake_8u,L32,-,deprecated,100, ,100,-\n");
}

// Two rows with the same parameter cells are a note, counted as success at the errors level.
TEST(TestRun, DuplicateRowsAreANote) {
    for (const OutputLevel level : {OUT_ERR, OUT_WARN}) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        RunSandbox sandbox(level);
        ScriptedTest test;
        // Two equal values give two rows with the same cells; at the errors level this note
        // becomes success and its notice is not printed.
        auto len = listParm("Len", {32, 32});
        test.attached = {len.get()};

        const kqResult expected = level == OUT_ERR ? kqResultSuccess : kqResultTestDataNote;
        const std::string out = captureStdout([&] { EXPECT_EQ(test.run(), expected); });
        EXPECT_EQ(contains(out, "-- Notice: duplicate lines in performance table (csv-file)\n"),
                  level != OUT_ERR)
            << out;
    }
}

// std::raise runs the signal's handler before it returns, so the fault happens inside the timed
// call that invoked it.
void raiseSegv() {
    std::raise(SIGSEGV);
}
void throwKq() {
    throw kqException(kqString("scripted failure"));
}
void throwBadAlloc() {
    throw std::bad_alloc();
}

// A fault or an exception inside the timed call ends the test: the step it happened in is
// named, the console level and the control words come back, the data of the combination are
// freed once, the rest is not measured, and the next test runs normally.
TEST(TestRun, AFaultOrExceptionInATimingEndsTheTestAndTheNextOneRuns) {
    const struct {
        const char* name;
        void (*fault)();
        const char* message;
    } cases[] = {
        {"SIGSEGV", raiseSegv, "--ZEP. Signal: "},
        {"kqException", throwKq, "--ZEP. Exception: scripted failure in zepFunctionCalls\n"},
        {"bad_alloc", throwBadAlloc, "--ZEP. Exception: std::bad_alloc in zepFunctionCalls\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunSandbox sandbox(OUT_WARN);
        ScriptedTest test;
        auto len = listParm("Len", {1, 2});
        test.attached = {len.get()};
        // The hook records the timing and then faults, so the first value is timed once and the
        // second is never built.
        ScriptedTimer::onRun = [&] {
            test.events += "time ";
            c.fault();
        };

        const std::string out = captureStdout([&] { EXPECT_EQ(test.run(), kqResultException); });
        EXPECT_TRUE(contains(out, c.message)) << out;
        EXPECT_TRUE(contains(out, " in zepFunctionCalls\n")) << out;
        EXPECT_EQ(test.events, "init(1) time flush ");
        EXPECT_EQ(g_ostrm.outLevel, OUT_WARN);
        EXPECT_TRUE(g_trace.isEmpty()) << "every step the fault left open is closed";
        EXPECT_EQ(vnSignal::m_pointValid, 0) << "no return point into the finished run";

        // Without the hook nothing writes "time", so the next test's events show just its init and
        // flush.
        ScriptedTimer::onRun = nullptr;
        ScriptedTest next("zepsNext_8u");
        captureStdout([&] { EXPECT_EQ(next.run(), kqResultSuccess); });
        EXPECT_EQ(next.events, "init() flush ");
    }
}

// A fault while the data of the faulted combination are freed is ignored.
TEST(TestRun, AFaultInTheFreeingAfterAFaultIsIgnored) {
    // The freeing records its flush through the base class and then faults; with the timer also
    // faulting, the run must still end in kqResultException with one flush.
    struct FaultingFree : ScriptedTest {
        void flushData() override {
            ScriptedTest::flushData();
            raiseSegv();
        }
    };
    RunSandbox sandbox(OUT_ERR);
    FaultingFree test;
    ScriptedTimer::onRun = raiseSegv;

    captureStdout([&] { EXPECT_EQ(test.run(), kqResultException); });
    EXPECT_EQ(test.events, "init() flush ");
    EXPECT_TRUE(g_trace.isEmpty());
}

// A parameter that faults where it is written out: its name cell, or its console text.
class FaultingOutputParm : public kqIterator<int> {
public:
    explicit FaultingOutputParm(bool nameFaults) : nameFaults(nameFaults) {
        init(0, "Len", "");
        add(1);
    }
    kqCStream& nameToCStream(kqCStream& stream) const override {
        if (nameFaults)
            raiseSegv();
        return kqIterator<int>::nameToCStream(stream);
    }
    kqOStream& toOStream(kqOStream& stream) const override {
        if (!nameFaults)
            raiseSegv();
        return kqIterator<int>::toOStream(stream);
    }

private:
    bool nameFaults;
};

// The console's message kind, then the kinds it saved, the most recent first.
std::vector<int> messageKinds() {
    std::vector<int> kinds = {g_ostrm.msgLevel};
    for (MessageLevel level : g_ostrm.levelStack)
        kinds.push_back(level);
    return kinds;
}

// A fault while a parameter is written out, in the name table's line (which the result table's
// files write) or in the error line's parameter line (a message inside a message), leaves each
// table its own files and the console's messages as the run found them, also when the run
// begins inside a message.
TEST(TestRun, AFaultInAParametersOutputLeavesTheTablesAndTheMessagesAsTheRunFoundThem) {
    const struct {
        const char* name;
        bool nameFaults;
        std::vector<MessageLevel> openMessages;
    } cases[] = {
        {"name cell", true, {}},
        {"error line", false, {}},
        {"error line, the run inside a message", false, {MSG_FAIL, MSG_PROCESS}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunSandbox sandbox(OUT_WARN);
        TableFile names(g_qstrm, sandbox.dir.file("names.csv"));
        kqSession::m_nameMode = kqSession::kNameTable;
        // Opening messages before the run makes it start inside them; their kinds, saved in
        // kindsBefore, must be unchanged afterwards.
        for (MessageLevel level : c.openMessages)
            g_ostrm.setMsgLevel(level);
        const std::vector<int> kindsBefore = messageKinds();
        FaultingOutputParm parm(c.nameFaults);
        ScriptedTest test;
        test.attached = {&parm};
        // A note: the error line writes the parameters.
        ScriptedTimer::results = {kqResultLibFuncNote};

        const std::string out = captureStdout([&] { EXPECT_EQ(test.run(), kqResultException); });
        EXPECT_TRUE(contains(out, "--ZEP. Signal: ")) << out;
        EXPECT_TRUE(sandbox.rows.alone()) << "the result table has its file back";
        EXPECT_TRUE(names.alone()) << "the name table has its file back";
        EXPECT_EQ(messageKinds(), kindsBefore);
    }
}

TEST(TestRun, TheWarningLevelShowsTheTimingsPerformanceNotesAndComesBack) {
    RunSandbox sandbox(OUT_WARN);
    ScriptedTest test;
    int levelDuringTiming = 0;
    // Records the console level inside the timed call: OUT_PERF there, then OUT_WARN again once
    // run returns.
    ScriptedTimer::onRun = [&] { levelDuringTiming = g_ostrm.outLevel; };

    captureStdout([&] { test.run(); });
    EXPECT_EQ(levelDuringTiming, OUT_PERF);
    EXPECT_EQ(g_ostrm.outLevel, OUT_WARN);
}

} // namespace
