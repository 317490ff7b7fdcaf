// The run's frame: the CSV column-title line in the result and name tables, the run header on
// every table, the summary on the console and the signal file's three lines.
#include "kq.h"
#include "kqcstream.h"
#include "kqtest.h"
#include "kqtestlist.h"

#include "capture.h"
#include "console.h"
#include "fake_report_run.h"
#include "redirect.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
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
        session.runDate = {kRunStart, kRunStart + c.seconds};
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
    session.runDate = {kRunStart, std::numeric_limits<time_t>::max()};
    session.outputSignal();
    EXPECT_EQ(dir.read("run.end"), "596523:14:07\n\n\n") << "the elapsed time is capped";
}

// The signal of the fixture's run, 221 seconds long.
const std::string kSignal = "00:03:41\nTue Nov 14 22:17:01 2023\n\n";

// The names in the directory that begin with the given one and go on: temporary files left.
std::vector<std::string> leftBeside(const TempDir& dir, const std::string& name) {
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.dir())) {
        const std::string found = entry.path().filename().string();
        if (found.size() > name.size() && found.compare(0, name.size(), name) == 0)
            left.push_back(found);
    }
    return left;
}

ino_t inodeOf(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

mode_t permissionsOf(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A name that stands for no file, or for a plain file of one name, gets a new file that takes
// the name only when it is whole, with the permissions of the file it replaces or of a new one.
TEST_F(RunFrame, ASignalOfOneNameTakesItsPlaceWhole) {
    const mode_t mask = umask(0);
    umask(mask);
    const struct {
        const char* what;
        bool earlier;
        mode_t permissions;
    } cases[] = {
        {"no file there", false, 0666 & ~mask},
        {"a plain file of one name", true, 0640},
    };
    session.sglName = dir.file("run.end").c_str();
    session.runDate = {kRunStart, kRunStart + 221};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(dir.file("run.end"));
        if (c.earlier) {
            dir.write("run.end", "an earlier signal\n");
            chmod(dir.file("run.end").c_str(), c.permissions);
        }
        const ino_t before = inodeOf(dir.file("run.end"));
        session.outputSignal();
        EXPECT_EQ(dir.read("run.end"), kSignal);
        EXPECT_NE(inodeOf(dir.file("run.end")), before) << "a new file took the name";
        EXPECT_EQ(permissionsOf(dir.file("run.end")), c.permissions);
        EXPECT_EQ(leftBeside(dir, "run.end"), std::vector<std::string>{});
    }
}

// A name that other names share a file with, or that leads elsewhere, is written where it
// leads: every name keeps its file.
TEST_F(RunFrame, ASignalThatLeadsToAFileOfOtherNamesIsWrittenThere) {
    namespace fs = std::filesystem;
    const struct {
        const char* what;
        void (*prepare)(const TempDir& dir);
        const char* otherName; // reads the signal afterwards
    } cases[] = {
        {"a file of two names",
         [](const TempDir& dir) {
             dir.write("run.end", "an earlier signal\n");
             fs::create_hard_link(dir.file("run.end"), dir.file("other.end"));
         },
         "other.end"},
        {"a symbolic link to a file",
         [](const TempDir& dir) {
             dir.write("target.end", "an earlier signal\n");
             fs::create_symlink("target.end", dir.file("run.end"));
         },
         "target.end"},
        {"a symbolic link that leads to no file yet",
         [](const TempDir& dir) { fs::create_symlink("later.end", dir.file("run.end")); },
         "later.end"},
    };
    session.sglName = dir.file("run.end").c_str();
    session.runDate = {kRunStart, kRunStart + 221};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"run.end", "other.end", "target.end", "later.end"})
            fs::remove(dir.file(name));
        c.prepare(dir);
        const bool link = fs::is_symlink(dir.file("run.end"));
        session.outputSignal();
        EXPECT_EQ(dir.read(c.otherName), kSignal);
        EXPECT_EQ(fs::is_symlink(dir.file("run.end")), link);
        EXPECT_EQ(leftBeside(dir, "run.end"), std::vector<std::string>{});
    }
}

// The console's own file, whatever the name, takes the signal after the console's text, and
// keeps what it held.
TEST_F(RunFrame, ASignalNamingTheConsolesFileFollowsTheConsolesText) {
    session.runDate = {kRunStart, kRunStart + 221};
    for (const char* name : {"console.log", "/dev/stdout", "/proc/self/fd/1"}) {
        SCOPED_TRACE(name);
        dir.write("console.log", "history\n");
        const ino_t before = inodeOf(dir.file("console.log"));
        session.sglName = name[0] == '/' ? name : dir.file(name).c_str();
        {
            const RedirectGuard console(STDOUT_FILENO, dir.file("console.log"),
                                        O_WRONLY | O_APPEND);
            c_out << kqString("console\n");
            session.outputSignal();
        }
        EXPECT_EQ(dir.read("console.log"), "history\nconsole\n" + kSignal);
        EXPECT_EQ(inodeOf(dir.file("console.log")), before);
    }
}

// A signal that cannot be written whole is not written at all: no part of it and no temporary
// file is left, an earlier file stays whole, and the failure counts as a failed write. The
// file-size limit holds in a child process only, with SIGXFSZ ignored as the program sets it,
// and only while the signal is written: the console's report, still in standard output's
// buffer then, reaches its file after it.
TEST_F(RunFrame, ASignalThatCannotBeWrittenWholeLeavesNoPart) {
    constexpr rlim_t kFileSize = 16; // less than the signal's 35 bytes
    const char* const earlierSignal = "00:00:01\nMon Jan  1 00:00:01 2024\n\n";
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "an earlier signal there" : "no file there");
        std::filesystem::remove(dir.file("run.end"));
        if (earlier)
            dir.write("run.end", earlierSignal);
        session.sglName = dir.file("run.end").c_str();
        EXPECT_EXIT(
            {
                std::signal(SIGXFSZ, SIG_IGN);
                const RedirectGuard console(STDOUT_FILENO, dir.file("console.txt"),
                                            O_WRONLY | O_TRUNC);
                const ConsoleGuard shown(OUT_ERR);
                rlimit saved{};
                getrlimit(RLIMIT_FSIZE, &saved);
                rlimit lowered = saved;
                lowered.rlim_cur = kFileSize;
                setrlimit(RLIMIT_FSIZE, &lowered);
                session.outputSignal();
                setrlimit(RLIMIT_FSIZE, &saved);
                std::exit(anyFileWriteFailed() ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
        EXPECT_EQ(dir.read("console.txt"), "-- Can't write file " + dir.file("run.end") + ": " +
                                               std::strerror(EFBIG) + "\n");
        EXPECT_EQ(std::filesystem::exists(dir.file("run.end")), earlier);
        EXPECT_EQ(dir.read("run.end"), earlier ? earlierSignal : "");
        EXPECT_EQ(leftBeside(dir, "run.end"), std::vector<std::string>{});
    }
}

} // namespace
