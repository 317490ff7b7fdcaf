/*
 * Checks the summary table that a run writes through g_ustrm: machine, library and start lines, a
 * column header, one CSV row per test, and the END_DATA counters. SummaryTable replays a run's
 * order with the report objects, and LentToSummary points g_ustrm at a file or at standard output
 * for one test. ReportRows sends reports to its own kqCStream on standard output instead, to pin
 * the rows each report makes.
 */
#include "kqreportsum.h"

#include "capture.h"
#include "fake_report_run.h"
#include "temp_dir.h"
#include "write_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An output lent to the summary stream for one test; the stream forgets it at the end.
class LentToSummary {
public:
    // Inserted at the sentinel, after any outputs the stream already has.
    explicit LentToSummary(o_stream& output) { g_ustrm.insert(g_ustrm.sentinel, &output); }
    // Erases the range from head to sentinel, so the stream is left with no outputs at all, not
    // only without this one.
    ~LentToSummary() { g_ustrm.erase(g_ustrm.head, g_ustrm.sentinel); }
    LentToSummary(const LentToSummary&) = delete;
    LentToSummary& operator=(const LentToSummary&) = delete;
};

class SummaryTable : public ReportRun {
protected:
    // A test's row as its run writes it: the first piece at its title, the rest at its end.
    static void writeRow(const kqTest* test) {
        // The title part sends nothing to the file (EachRowIsOneWriteAtTheTestsEnd checks this).
        // The whole row is written by the result part.
        kqReportTestTitle title(test);
        g_ustrm << title;
        kqReportTestResult result(test);
        g_ustrm << result;
    }
    // The whole file in the order of a run: the header, each test, the footer.
    void writeRun() {
        kqReportTitle title(tests.list);
        g_ustrm << title;
        // A null test makes kqReportTestResult write the column header line instead of a row.
        kqReportTestResult columns(nullptr);
        g_ustrm << columns;
        for (const kqTest* test : tests.list) {
            writeRow(test);
            // Counted after its row, so kqReportEnd's counters cover every test in the list.
            tests.list.plus(test->result);
        }
        kqReportEnd end(tests.list);
        g_ustrm << end;
    }
};

// The summary file of a run of two tests, split where the library lines go.
const std::string kMachineLines = R"(CPU,Example CPU @ 2.90GHz  , 8x2.9 GHz, Max cache size 32768 K
OS,Linux (6.1.0-test, x86_64)
Computer,testhost
)";
const std::string kRunLines = R"(Start,Tue Nov 14 22:13:20 2023
Function,Class,Control87,Status87,ControlSSX,StatusSSX,Test,Time (sec.),SrcName,Result,ExeName
zepsCRC16_8u,Timing,-,-,-,-,Crc8uTest,2,crc8u.cpp,OK,kq_e
zepsCRC_8u,Timing,-,?,-,-,Crc8uTest,0,crc8u.cpp,EXCPTFAIL,kq_e
END_DATA
.Number of tests,2
.Successes      ,1
.Failures       ,1
...Fails        ,1
.....-FAIL      ,0
.....-EXCPTFAIL ,1
...Notes        ,0
.....-NOTE      ,0
.....-BADSTSWRN ,0
...Undefined    ,0
.Total time     ,00:03:41
)";

TEST_F(SummaryTable, ARunWritesTitleColumnsRowsAndCounters) {
    const struct {
        const char* name;
        std::vector<const char*> libraries;
        std::string file;
    } cases[] = {
        {"no library lines", {}, kMachineLines + kRunLines},
        {"a line per library",
         {"zepe, 10.0.1, Jan  1 2025", "zepcore, 10.0.1, Jan  1 2025"},
         kMachineLines + "Library,zepe, 10.0.1, Jan  1 2025\n" +
             "Library,zepcore, 10.0.1, Jan  1 2025\n" + kRunLines},
    };
    addTest("zepsCRC16_8u", 2, kqResultSuccess);
    // bad87Seen shows as "?" under Status87, and the exception result shows as EXCPTFAIL, counted
    // under Failures and Fails.
    addTest("zepsCRC_8u", 0, kqResultException).bad87Seen = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each registered library adds a "Library," line between Computer and Start.
        MachineSandbox::registerLibraries(c.libraries);
        TempDir dir;
        {
            o_stream file(dir.file("run_sum.csv").c_str(), kIosWrite | kIosUnresolved, true);
            LentToSummary lent(file);
            writeRun();
            EXPECT_EQ(dir.read("run_sum.csv"), c.file) << "each renderer flushes the file";
        }
        // Without clearing the counts that plus added, the second case's footer would report 4
        // tests, 2 successes and 2 failures.
        tests.list.total = 0;
        std::fill(std::begin(tests.list.count), std::end(tests.list.count), 0);
    }
}

TEST_F(SummaryTable, RowFieldsComeFromTheTestsRecord) {
    const struct {
        const char* name;
        const char* function;
        bool bad87;
        bool badSSX;
        time_t seconds;
        const char* exePath;
        const char* row;
    } cases[] = {
        {"a built-in information test", "__kqTovakCpuTest", false, false, 0, "/opt/kq_e",
         "__kqTovakCpuTest,Information,-,-,-,-,Crc8uTest,0,crc8u.cpp,OK,kq_e\n"},
        {"a bad SSE status", "zepsCRC16_8u", false, true, 5, "/opt/kq_e",
         "zepsCRC16_8u,Timing,-,-,-,?,Crc8uTest,5,crc8u.cpp,OK,kq_e\n"},
        {"both bad", "zepsCRC16_8u", true, true, 100000, "/opt/kq_e",
         "zepsCRC16_8u,Timing,-,?,-,?,Crc8uTest,100000,crc8u.cpp,OK,kq_e\n"},
        {"a clock set back", "zepsCRC16_8u", false, false, -30, "/opt/kq_e",
         "zepsCRC16_8u,Timing,-,-,-,-,Crc8uTest,0,crc8u.cpp,OK,kq_e\n"},
        {"a path with backslashes", "zepsCRC16_8u", false, false, 1, "C:\\kq\\kq_e.exe",
         "zepsCRC16_8u,Timing,-,-,-,-,Crc8uTest,1,crc8u.cpp,OK,kq_e.exe\n"},
        {"a comma in a name shifts the fields", "zeps,odd", false, false, 1, "/opt/kq,e",
         "zeps,odd,Timing,-,-,-,-,Crc8uTest,1,crc8u.cpp,OK,kq,e\n"},
    };
    LentToSummary lent(c_out);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case adds another test, but writeRow writes only the one passed. Class is
        // Information for __kqTovakCpuTest and Timing otherwise, and each status column shows "?"
        // when its flag is set. A negative time is written as 0. ExeName keeps what follows the
        // last slash or backslash, and commas are written unquoted.
        FakeTest& test = addTest(c.function, c.seconds, kqResultSuccess);
        test.bad87Seen = c.bad87;
        test.badSSXSeen = c.badSSX;
        kqSession::m_exePath = c.exePath;
        EXPECT_EQ(captureStdout([&] { writeRow(&test); }), c.row);
    }
}

// A test's row leaves whole at the test's end, in one write however long it is: a run stopped
// during the test leaves no half row, and no other writer of the file can split it.
TEST_F(SummaryTable, EachRowIsOneWriteAtTheTestsEnd) {
    const std::string longName(6000, 'f'); // longer than the C library's file buffer
    const char* const rest = ",Timing,-,-,-,-,Crc8uTest,2,crc8u.cpp,OK,kq_e\n";
    for (const std::string& name : {std::string("zepsCRC16_8u"), longName}) {
        SCOPED_TRACE(name.substr(0, 12));
        // Keeps each write as its own entry, so a row sent in two writes would appear as two
        // strings.
        WriteRecords records;
        if (!records.isReady())
            GTEST_SKIP() << "this host has no packet sockets to tell one write from another";
        LentToSummary lent(records.stream());
        const FakeTest& test = addTest(name.c_str(), 2, kqResultSuccess);
        kqReportTestTitle title(&test);
        g_ustrm << title;
        EXPECT_EQ(records.take(), std::vector<std::string>{}) << "nothing before the row's end";
        kqReportTestResult result(&test);
        g_ustrm << result;
        EXPECT_EQ(records.take(), std::vector<std::string>{name + rest});
    }
}

TEST_F(SummaryTable, AStreamWithoutAFileWritesNothing) {
    addTest("zepsCRC16_8u", 2, kqResultSuccess);
    // With no output lent, the renderers have nowhere to write, so standard output stays empty.
    ASSERT_TRUE(g_ustrm.isEmpty());
    EXPECT_EQ(captureStdout([&] { writeRun(); }), "");
}

TEST_F(SummaryTable, ListingRowsJoinTheirCellsWithCommas) {
    addTest("zepsCRC16_8u", 2, kqResultSuccess);
    addTest("zepsCRC_8u", 0, kqResultSuccess);
    FakeConditions conditions;
    // Rows number the tests right-aligned in four characters, followed by Function, Test and
    // Source.
    kqReportList list(tests.list, conditions.set, 0);
    LentToSummary lent(c_out);
    EXPECT_EQ(captureStdout([&] { g_ustrm << list; }), "   #,Function,Test,Source\n"
                                                       "   1,zepsCRC16_8u,Crc8uTest,crc8u.cpp\n"
                                                       "   2,zepsCRC_8u,Crc8uTest,crc8u.cpp\n");
}

// A table stream writing to standard output, so that its rows can be pinned.
class ReportRows : public SummaryTable {
protected:
    kqCStream table;

    // c_out in the table's list sends everything table writes to standard output.
    ReportRows() { table.insert(table.sentinel, &c_out); }

    template <class Report>
    std::string rows(Report& report) {
        return captureStdout([&] { table << report; });
    }
};

TEST_F(ReportRows, TitlePairsBecomeRowsOfTwoCells) {
    MachineSandbox::registerLibraries({"zepe, 10.0.1, Jan  1 2025"});
    // An empty host name is written as "-".
    FakeMachine::host = "";
    kqReportTitle title(tests.list);
    EXPECT_EQ(rows(title), "CPU,Example CPU @ 2.90GHz  , 8x2.9 GHz, Max cache size 32768 K\n"
                           "OS,Linux (6.1.0-test, x86_64)\n"
                           "Computer,-\n"
                           "Library,zepe, 10.0.1, Jan  1 2025\n"
                           "Start,Tue Nov 14 22:13:20 2023\n");
}

TEST_F(ReportRows, ListingCellsBecomeColumnsAndEachRowEndsALine) {
    addTest("zepsCRC16_8u", 2, kqResultSuccess);
    FakeConditions conditions;
    kqReportList list(tests.list, conditions.set, 0);
    EXPECT_EQ(rows(list), "   #,Function,Test,Source\n"
                          "   1,zepsCRC16_8u,Crc8uTest,crc8u.cpp\n");
    // Two finished lines: the header and the single test row.
    EXPECT_EQ(table.lineCount, 2);
}

TEST_F(ReportRows, SummaryRowsFollowAnEndDataRow) {
    // One success with no test time, yet Total time still reads 00:03:41, so it does not come from
    // the rows' seconds.
    tests.list.plus(kqResultSuccess);
    kqReportEnd end(tests.list);
    EXPECT_EQ(rows(end), "END_DATA\n"
                         ".Number of tests,1\n"
                         ".Successes      ,1\n"
                         ".Failures       ,0\n"
                         "...Fails        ,0\n"
                         ".....-FAIL      ,0\n"
                         ".....-EXCPTFAIL ,0\n"
                         "...Notes        ,0\n"
                         ".....-NOTE      ,0\n"
                         ".....-BADSTSWRN ,0\n"
                         "...Undefined    ,0\n"
                         ".Total time     ,00:03:41\n");
}

} // namespace
