/*
 * Checks how one kqTest reports a measured combination: the console result line, the lines and
 * table row each result code writes at each console level, cells when a divisor, frequency or
 * clock count is missing, the hot marker, the clock figure format, the registration note and where
 * name lines go. ScriptedTest stands in as the test, and RunSandbox holds the console level and
 * the result table whose text each check reads back. Several checks set session statics such as
 * m_freqMHz, m_numResultColm or m_nameMode before calling the output method.
 */
#include "capture.h"
#include "fake_run.h"
#include "kq.h"
#include "kqcputick_gcc.h"
#include "kqreg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// One measured combination, Len=32, as the worked example of the result line has it.
class MeasuredTest : public ::testing::Test {
protected:
    // Sets up the one combination: a fresh sandbox at the given level, Len attached at its first
    // value 32, and 1234.5 clocks over a divisor of 2048, which gives 1234.5 / 2048 = 0.603 clocks
    // per element.
    void measure(OutputLevel level) {
        sandbox = std::make_unique<RunSandbox>(level);
        test.parms.insert(test.parms.sentinel, len.get());
        len->firstValue();
        test.divisor = 2048;
        test.tool.method = kqTool::kMethodAuto;
        test.tool.accuracy = 0.02;
        test.tool.comment = "nLps=8";
        test.tool.funcTicks = 1234.5;
    }

    // Declared before test so that, as members are destroyed in reverse order, test goes before
    // the iterator its parms list points to.
    std::unique_ptr<kqIterator<int>> len = listParm("Len", {32});
    ScriptedTest test;
    std::unique_ptr<RunSandbox> sandbox;
};

TEST_F(MeasuredTest, ResultLineHasAccuracyCommentClocksDivisorAndClocksPerElement) {
    measure(OUT_PERF);
    EXPECT_STREQ(test.testResultString().c_str(),
                 "  acc=2.0%   nLps=8      perf= 1.23e+03/ 2.05e+03=    0.603 clocks");
    test.tool.method = kqTool::kMethodLoop;
    test.tool.comment = "a comment longer than ten";
    test.tool.funcTicks = 123456789;
    // With the loop method no acc= field is written, and 123456789 / 2048 = 60281.6 is printed as
    // 60282 after the whole long comment.
    EXPECT_STREQ(test.testResultString().c_str(),
                 "  a comment longer than ten  perf= 1.23e+08/ 2.05e+03=    60282 clocks")
        << "no accuracy for the manual method, and nothing is cut";
}

// At the performance level a success writes the result line and row, at the warning level only the
// row; a modified control status adds its header and parameter line first; failures print header
// and parameters at any level but write no row; not-run writes nothing.
TEST_F(MeasuredTest, EachResultWritesItsLinesAndRow) {
    const char* const resultLine =
        "  acc=2.0%   nLps=8      perf= 1.23e+03/ 2.05e+03=    0.603 clocks\n";
    const char* const row = "zepsFake_8u,32,-,nLps=8,0.603, ,1.23e+03,-\n";
    const struct {
        OutputLevel level;
        kqResult r;
        std::string console;
        std::string table;
    } cases[] = {
        {OUT_PERF, kqResultNotRun, "", ""},
        {OUT_PERF, kqResultSuccess, resultLine, row},
        {OUT_WARN, kqResultSuccess, "", row},
        {OUT_PERF, kqResultModifiedCtrlStatus,
         std::string("-- modified control status on test parameters:\nLen=32 \n-- performance:\n") +
             resultLine,
         row},
        {OUT_ERR, kqResultModifiedCtrlStatus, "", row},
        {OUT_ERR, kqResultAccuracyFail, "-- accuracy fail on test parameters:\nLen=32 \n", ""},
        {OUT_PERF, kqResultInternalFail, "-- fail on test parameters:\nLen=32 \n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " result " << c.r);
        measure(c.level);
        EXPECT_EQ(captureStdout([&] { test.outputResult(c.r); }), c.console);
        EXPECT_EQ(sandbox->table(), c.table);
        // The sandbox is dropped and Len detached so the next measure call starts from an empty
        // parms list instead of attaching Len twice.
        sandbox.reset();
        test.parms.erase(test.parms.head, test.parms.sentinel);
    }
}

// Divisions by a divisor or frequency of 0 or below, and a clock count of 0, give "-".
TEST_F(MeasuredTest, CellsWithoutADivisorOrFrequencyAreEmpty) {
    const struct {
        const char* name;
        double divisor;
        int mhz;
        double ticks;
        const char* row;
    } cases[] = {
        {"no divisor", 0, 1, 1234.5, "zepsFake_8u,32,-,nLps=8,-, ,1.23e+03,-\n"},
        {"negative divisor", -4, 1, 1234.5, "zepsFake_8u,32,-,nLps=8,-, ,1.23e+03,-\n"},
        {"no frequency", 2048, kqCpuTicker::kFailed, 1234.5,
         "zepsFake_8u,32,-,nLps=8,0.603, ,-,-\n"},
        {"no clocks", 2048, 1, 0, "zepsFake_8u,32,-,nLps=8,-, ,0,-\n"},
    };
    // With no clocks the per-element cell is "-" although 0 / 2048 could be computed, and the
    // clock cell shows 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        measure(OUT_ERR);
        test.divisor = c.divisor;
        test.tool.funcTicks = c.ticks;
        // m_freqMHz is static; kqCpuTicker::kFailed turns the clock cell after the per-element one
        // into "-", while a frequency of 1 shows 1.23e+03 there.
        kqCpuTicker::m_freqMHz = c.mhz;
        test.putTableResult(kqResultSuccess);
        EXPECT_EQ(sandbox->table(), c.row);
        sandbox.reset();
        test.parms.erase(test.parms.head, test.parms.sentinel);
    }
}

TEST_F(MeasuredTest, AHotFunctionIsMarkedOnlyWhenTheTableHasTheColumn) {
    measure(OUT_ERR);
    kqStringList hot;
    hot.insert(hot.sentinel, "zepsFake_8u");
    kqStringList* const saved = g_pHotList;
    // g_pHotList is global and is put back before the checks so other tests see the session's
    // list.
    g_pHotList = &hot;
    test.putTableResult(kqResultSuccess);
    // m_numResultColm is static; only with one column beyond kResultColumns does a hot function's
    // row end in ",Hot".
    kqTest::m_numResultColm = RunSandbox::kResultColumns + 1;
    test.putTableResult(kqResultSuccess);
    g_pHotList = saved;
    EXPECT_EQ(sandbox->table(), "zepsFake_8u,32,-,nLps=8,0.603, ,1.23e+03,-\n"
                                "zepsFake_8u,32,-,nLps=8,0.603, ,1.23e+03,-,Hot\n");
}

// By these cases, figures keep three significant digits in fixed notation from 0.000123 up to
// 10000000 and switch to exponent form with three decimals outside that range; 99.96 rounds to
// "100.0"; zero, negative, NaN and infinity give an empty text.
TEST(TestOutput, ClockFiguresKeepThreeDigitsAndTurnExponentialAtTheEnds) {
    const struct {
        double x;
        const char* text;
    } cases[] = {
        {123.456, "123"},
        {12.3456, "12.3"},
        {1.23456, "1.23"},
        {0.123456, "0.123"},
        {0.0123456, "0.0123"},
        {0.00123456, "0.00123"},
        {0.000123, "0.000123"},
        {0.00005, "5.000e-05"},
        {12345678, "1.235e+07"},
        {1e7, "10000000"},
        {99.96, "100.0"},
        {0, ""},
        {-1, ""},
        {std::numeric_limits<double>::quiet_NaN(), ""},
        {std::numeric_limits<double>::infinity(), ""},
    };
    ScriptedTest test;
    for (const auto& c : cases)
        EXPECT_STREQ(test.formatClocks(c.x).c_str(), c.text) << c.x;
}

// Stub used only as a non-null funcCall or funcInit.
int aCall() {
    return 0;
}
// Stub with the oldMethod signature; only whether it is set matters.
kqResult anOldTimer(kqTool&, int) {
    return kqResultSuccess;
}

// regInfo lists the set callbacks in the order loopMethod, statMethod, oldMethod, funcCall,
// funcInit, then names the measuring one: oldMethod when set, else funcCall, with Set&Use when
// tool.setUse is on, else under kMethodAuto statMethod if countCalls and loopMethod otherwise;
// with a chosen method, the only timer present is used.
TEST(TestOutput, TheRegistrationNoteNamesTheCallbacksAndTheOneThatMeasures) {
    const struct {
        const char* name;
        bool loop, stat, call, init, old, setUse, countCalls;
        int method;
        const char* note;
    } cases[] = {
        {"nothing", false, false, false, false, false, false, false, kqTool::kMethodAuto,
         "   Test has been registered by FAKE_REG macro without any function to call.\n"
         " No standard timing method is available"},
        {"loop and stat, auto", true, true, false, false, false, false, false, kqTool::kMethodAuto,
         "   Test has been registered by FAKE_REG macro with loopMethod, statMethod.\n"
         "   loopMethod is called for measuring."},
        {"loop and stat, auto counting calls", true, true, false, false, false, false, true,
         kqTool::kMethodAuto,
         "   Test has been registered by FAKE_REG macro with loopMethod, statMethod.\n"
         "   statMethod is called for measuring."},
        {"loop only, statistic", true, false, false, false, false, false, false,
         kqTool::kMethodStat,
         "   Test has been registered by FAKE_REG macro with loopMethod.\n"
         "   loopMethod is called for measuring."},
        {"stat only, manual", false, true, false, false, false, false, false, kqTool::kMethodLoop,
         "   Test has been registered by FAKE_REG macro with statMethod.\n"
         "   statMethod is called for measuring."},
        {"call and init", false, false, true, true, false, false, false, kqTool::kMethodAuto,
         "   Test has been registered by FAKE_REG macro with funcCall, funcInit.\n"
         "   funcCall is called for measuring."},
        {"call with Set&Use", true, false, true, false, false, true, false, kqTool::kMethodAuto,
         "   Test has been registered by FAKE_REG macro with loopMethod, funcCall.\n"
         "   funcCall with Set&Use is called for measuring."},
        {"old first", true, false, true, false, true, true, false, kqTool::kMethodAuto,
         "   Test has been registered by FAKE_REG macro with loopMethod, oldMethod, funcCall.\n"
         "   oldMethod is called for measuring."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedTest test;
        test.loopMethod = c.loop ? ScriptedTimer::loop : nullptr;
        test.statMethod = c.stat ? ScriptedTimer::stat : nullptr;
        test.funcCall = c.call ? aCall : nullptr;
        test.funcInit = c.init ? aCall : nullptr;
        test.oldMethod = c.old ? anOldTimer : nullptr;
        test.tool.setUse = c.setUse;
        test.tool.countCalls = c.countCalls;
        test.tool.method = c.method;
        EXPECT_STREQ(test.regInfo().c_str(), c.note);
    }
}

// The name line goes into the result table (-q+), the name table (-q<file>) or both; the name
// table borrows the result table's layout for the line and gives its files back.
TEST(TestOutput, NameLinesGoWhereTheModeSaysAndNoneForThePseudoTests) {
    // Mode 0 writes no name line, kNamesInResults writes it into the result table, kNameTable into
    // names.csv, both flags into both, and the pseudo test "__kqTovakCpuTest" into neither.
    const struct {
        const char* function;
        int mode;
        const char* results;
        const char* names;
    } cases[] = {
        {"zepsFake_8u", 0, "", ""},
        {"zepsFake_8u", kqSession::kNamesInResults, "zepsFake_8u,Len,-,parmNames,-,-,-,-\n", ""},
        {"zepsFake_8u", kqSession::kNameTable, "", "zepsFake_8u,Len,-,parmNames,-,-,-,-\n"},
        {"zepsFake_8u", kqSession::kNamesInResults | kqSession::kNameTable,
         "zepsFake_8u,Len,-,parmNames,-,-,-,-\n", "zepsFake_8u,Len,-,parmNames,-,-,-,-\n"},
        {"__kqTovakCpuTest", kqSession::kNamesInResults | kqSession::kNameTable, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.function << " mode " << c.mode);
        RunSandbox sandbox(OUT_ERR);
        TableFile names(g_qstrm, sandbox.dir.file("names.csv"));
        // m_nameMode is static, so each case sets the mode it checks.
        kqSession::m_nameMode = c.mode;
        ScriptedTest test(c.function);
        auto len = listParm("Len", {32});
        test.parms.insert(test.parms.sentinel, len.get());
        // g_cstrm.lineCount counts the result table's lines; a line meant only for the name table
        // must not raise it, although it is written with the result table's layout.
        const int linesBefore = g_cstrm.lineCount;

        test.putTableName();
        EXPECT_EQ(sandbox.table(), c.results);
        EXPECT_EQ(names.text(), c.names);
        EXPECT_EQ(g_cstrm.lineCount - linesBefore, *c.results != '\0' ? 1 : 0)
            << "a name table line is not a result table line";
        EXPECT_TRUE(sandbox.rows.alone()) << "the result table has its file back";
        EXPECT_TRUE(names.alone()) << "the name table has its file back";
    }
}

} // namespace
