// The run's frame: the CSV column-title line in the result and name tables, the run header on
// every table, the summary on the console and the signal file's three lines.
#include "kq.h"
#include "kqcstream.h"
#include "kqtest.h"
#include "kqtestlist.h"

#include "capture.h"
#include "console.h"
#include "fake_report_run.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

const std::string kTitleLine =
    "function,Parm1,Parm2,Parm3,Parm4,Parm5,Parm6,Parm7,Parm8,Comment,Clocks,per,Time (usec),"
    "MFlops";

// The result, name and summary tables written to files of a temporary directory; the streams
// let go of them and the run list is put back when the test ends.
class RunFrame : public ReportRun {
protected:
    TempDir dir;
    kqSession session;

    RunFrame() : savedList(pTestList), savedNameMode(kqSession::m_nameMode) {
        pTestList = &tests.list;
        g_cstrm.addStream(dir.file("run.csv").c_str(), false);
        g_qstrm.addStream(dir.file("run_name.csv").c_str(), false);
        g_ustrm.addStream(dir.file("run_sum.csv").c_str(), false);
    }
    ~RunFrame() override {
        for (kqFileList* list : tables())
            list->releaseOwn();
        pTestList = savedList;
        kqSession::m_nameMode = savedNameMode;
    }
    // A table's text once its files were flushed.
    std::string table(const char* name) {
        for (kqFileList* list : tables())
            list->flush();
        return dir.read(name);
    }

private:
    static std::vector<kqFileList*> tables() { return {&g_cstrm, &g_qstrm, &g_ustrm}; }

    kqTestList* savedList;
    int savedNameMode;
};

TEST_F(RunFrame, TitleLineHasTheInterestColumnOnlyWithHot) {
    const struct {
        const char* name;
        int hot;
        std::string line;
        int resultColumns;
    } cases[] = {
        {"without -H", 0, kTitleLine + "\n", 5},
        {"-H", 1, kTitleLine + ",Interest\n", 6},
        {"-HONLY", kqTest::kHotOnly, kTitleLine + ",Interest\n", 6},
    };
    std::string expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kqTest::m_hot = c.hot;
        session.putTableTitleLine();
        expected += c.line;
        EXPECT_EQ(table("run.csv"), expected);
        EXPECT_EQ(kqTest::m_numParmsColm, 9);
        EXPECT_EQ(kqTest::m_numResultColm, c.resultColumns);
    }
}

TEST_F(RunFrame, TheNameTableGetsTheTitleLineOnlyAsATableOfItsOwn) {
    const struct {
        const char* name;
        int nameMode;
        std::string nameTable;
    } cases[] = {
        {"no -q", 0, ""},
        {"-q+: names in the result table", kqSession::kNamesInResults, ""},
        {"-q<file>: a name table", kqSession::kNameTable, kTitleLine + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir own;
        g_qstrm.releaseOwn();
        g_qstrm.addStream(own.file("names.csv").c_str(), false);
        kqSession::m_nameMode = c.nameMode;
        session.putTableTitle();
        g_qstrm.flush();
        EXPECT_EQ(own.read("names.csv"), c.nameTable);
        g_qstrm.releaseOwn();
    }
    EXPECT_EQ(table("run.csv"), kTitleLine + "\n" + kTitleLine + "\n" + kTitleLine + "\n")
        << "the result table's files are back after the name table borrowed the stream";
}

TEST_F(RunFrame, HeaderGoesToEveryTableAndTheSummaryGetsItsColumnLine) {
    session.outputHeader();
    const std::string rows = "CPU,Example CPU @ 2.90GHz  , 8x2.9 GHz, Max cache size 32768 K\n"
                             "OS,Linux (6.1.0-test, x86_64)\n"
                             "Computer,testhost\n"
                             "Start,Tue Nov 14 22:13:20 2023\n";
    EXPECT_EQ(table("run.csv"), rows);
    EXPECT_EQ(table("run_name.csv"), rows);
    EXPECT_EQ(table("run_sum.csv"), rows + "Function,Class,Control87,Status87,ControlSSX,"
                                           "StatusSSX,Test,Time (sec.),SrcName,Result,ExeName\n");
}

TEST_F(RunFrame, FooterReachesTheConsoleShowingOnlyErrorsAndTheSummary) {
    const ConsoleGuard console(OUT_ERR);
    const std::string shown = captureStdout([&] { session.outputFooter(); });
    EXPECT_NE(shown.find("KQ Summary"), std::string::npos) << shown;
    EXPECT_NE(table("run_sum.csv").find(".Total time     ,00:03:41\n"), std::string::npos);
}

TEST_F(RunFrame, SignalFileHoldsElapsedTimeEndDateAndAnEmptyLine) {
    const struct {
        const char* name;
        time_t seconds;
        std::string file;
    } cases[] = {
        {"a short run", 221, "00:03:41\nTue Nov 14 22:17:01 2023\n\n"},
        {"an hour", 3725, "01:02:05\nTue Nov 14 23:15:25 2023\n\n"},
        {"more than 99 hours", 360000, "100:00:00\nSun Nov 19 02:13:20 2023\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("run.end", "an earlier run's much longer signal text\n");
        session.sglName = dir.file("run.end").c_str();
        tests.list.date.stopTime = kRunStart + c.seconds;
        session.outputSignal();
        EXPECT_EQ(dir.read("run.end"), c.file);
    }
}

TEST_F(RunFrame, NoSignalFileWithoutAName) {
    session.outputSignal();
    EXPECT_FALSE(std::filesystem::exists(dir.file("run.end")));
    EXPECT_FALSE(std::filesystem::exists(dir.file(".end")));
}

TEST_F(RunFrame, AnEndTimeTheCalendarCannotShowStillGivesThreeLines) {
    if (sizeof(time_t) < 8)
        GTEST_SKIP() << "every 32-bit time has a calendar text";
    session.sglName = dir.file("run.end").c_str();
    tests.list.date.stopTime = std::numeric_limits<time_t>::max();
    session.outputSignal();
    EXPECT_EQ(dir.read("run.end"), "596523:14:07\n\n\n") << "the elapsed time is capped";
}

} // namespace
