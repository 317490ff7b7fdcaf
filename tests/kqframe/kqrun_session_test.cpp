// A session installed with kqRegSession runs in place of the default one, and its startSession
// decides whether the run goes on after parsing; the signal file is written either way, once,
// when the program ends and every other file is whole.
#include "capture.h"
#include "child_process.h"
#include "console.h"
#include "kq.h"
#include "kqcond.h"
#include "kqcstream.h"
#include "kqdata.h"
#include "kqreg.h"
#include "kqtestlist.h"
#include "priority.h"
#include "redirect.h"
#include "scoped_value.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

class ScriptedStartSession : public kqSession {
public:
    explicit ScriptedStartSession(bool goesOn) : goesOn(goesOn) {}
    ~ScriptedStartSession() override {
        for (RunCondition* condition : *conditions)
            delete condition;
        delete conditions;
    }
    bool startSession() override {
        ++starts;
        return goesOn;
    }

    const bool goesOn;
    int starts = 0;
};

// The run as main makes it, with the world it changes put back afterwards. No binding and no
// registered tests: the run stops at the version banner or before it.
class InstalledSession : public testing::Test {
protected:
    TempDir dir;
    SessionDirsGuard dirs{"", "", ""};
    ConsoleGuard console{OUT_ERR};
    ScopedValue<kqSession*> session{pSession};
    ScopedValue<kqTestList*> tests{pTestList};
    ScopedValue<void (*)()> binding{zepEnvironment};
    ScopedValue<kqList<kqZepVersionQuery>*> versions{zepVersionList};
    ScopedValue<bool> version{s_version};

    InstalledSession() {
        pTestList = nullptr;
        zepEnvironment = nullptr;
        zepVersionList = nullptr;
    }

    // The console text of the installed session's run of these words and the program's end.
    std::string run(std::vector<std::string> words) {
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        return captureStdout([&] {
            pSession->run(static_cast<int>(argv.size()), argv.data());
            pSession->endRun();
        });
    }
};

TEST_F(InstalledSession, StartSessionDecidesWhetherTheRunGoesOnAfterParsing) {
    const char banner[] = "Veltrum (KQ) version 2.0\n";
    for (const bool goesOn : {false, true}) {
        SCOPED_TRACE(goesOn ? "goes on" : "stops");
        ScriptedStartSession installed(goesOn);
        ASSERT_EQ(kqRegSession(&installed), 1);
        const std::string signal = dir.file(goesOn ? "on.end" : "stopped.end");
        const std::string console = run({"kq", "-v", "-g" + signal});
        EXPECT_EQ(installed.starts, 1);
        EXPECT_TRUE(console.find("-v: type the version number") != std::string::npos) << console;
        EXPECT_EQ(console.find(banner) != std::string::npos, goesOn) << console;
        EXPECT_FALSE(installed.fatalStop);
        EXPECT_TRUE(std::filesystem::exists(signal)) << console;
        EXPECT_EQ(pTestList, nullptr) << "the run deletes its tests";
    }
}

// What stands at the signal file's name when the run is about to write it: nothing of the
// earlier run may be left there for a waiting script to take for this run's end.
class SignalWatch : public kqSession {
public:
    ~SignalWatch() override {
        for (RunCondition* condition : *conditions)
            delete condition;
        delete conditions;
    }
    void outputSignal() override {
        ++signals;
        seen = std::filesystem::symlink_status(sglName.data).type();
        std::error_code none;
        seenSize = std::filesystem::file_size(sglName.data, none);
    }

    int signals = 0;
    std::filesystem::file_type seen = std::filesystem::file_type::unknown;
    std::uintmax_t seenSize = 0; // of a plain file
};

TEST_F(InstalledSession, AnEarlierSignalFileIsGoneWhenTheRunEnds) {
    using Type = std::filesystem::file_type;
    const std::string signal = dir.file("done.end");
    const std::string target = dir.file("target.end");
    const struct {
        const char* name;
        std::vector<std::string> words; // after the program's name
        void (*prepare)(const std::string& signal, const std::string& target);
        Type seen;
        bool targetKept;
    } cases[] = {
        {"a plain file",
         {"-v", "-g" + signal},
         [](const std::string& signal, const std::string&) {
             std::ofstream(signal) << "00:00:01\n";
         },
         Type::not_found,
         true},
        {"a plain file, and a run that stops on a fatal line",
         {"-g" + signal, "-@" + dir.file("none.rsp")},
         [](const std::string& signal, const std::string&) {
             std::ofstream(signal) << "00:00:01\n";
         },
         Type::not_found,
         true},
        {"a link, which stays while the file it leads to goes",
         {"-v", "-g" + signal},
         [](const std::string& signal, const std::string& target) {
             std::ofstream(target) << "00:00:01\n";
             std::filesystem::create_symlink(target, signal);
         },
         Type::symlink,
         false},
        {"a pipe, which is no earlier signal",
         {"-v", "-g" + signal},
         [](const std::string& signal, const std::string&) {
             ASSERT_EQ(mkfifo(signal.c_str(), 0600), 0);
         },
         Type::fifo,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(signal);
        std::filesystem::remove(target);
        std::ofstream(target) << "another file\n";
        c.prepare(signal, target);
        SignalWatch installed;
        ASSERT_EQ(kqRegSession(&installed), 1);
        std::vector<std::string> words{"kq"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        run(words);
        EXPECT_EQ(installed.signals, 1);
        EXPECT_EQ(installed.seen, c.seen);
        EXPECT_EQ(std::filesystem::exists(target), c.targetKept);
    }
}

// A directory that does not let its files go (an ordinary user's view of a directory not his)
// keeps the signal file's name; its text, which would mark this run's end, is emptied. Root
// may remove any file, so the run is made by nobody in a child process.
TEST_F(InstalledSession, AnEarlierSignalFileThatCannotGoIsEmptied) {
    constexpr uid_t kNobody = 65534;
    const bool root = geteuid() == 0;
    if (root && !canBecomeNobody())
        GTEST_SKIP() << "this host does not let root act as nobody (uid 65534)";
    const std::string signal = dir.file("done.end");
    std::ofstream(signal) << "00:00:01\n";
    namespace fs = std::filesystem;
    fs::permissions(dir.dir(), fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
    if (root) {
        ASSERT_EQ(chown(signal.c_str(), kNobody, kNobody), 0);
    } else {
        fs::permissions(dir.dir(), fs::perms::owner_write, fs::perm_options::remove);
    }
    std::fflush(stdout);
    const ChildProcess child;
    if (child.inChild()) {
        if (root && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
            _exit(2);
        SignalWatch installed;
        kqRegSession(&installed);
        captureStdout([&] {
            char program[] = "kq", version[] = "-v";
            std::string signalKey = "-g" + signal;
            char* argv[] = {program, version, signalKey.data()};
            pSession->run(3, argv);
            pSession->endRun();
        });
        _exit(installed.seenSize == 0 ? 0 : 1);
    }
    const int status = child.wait();
    fs::permissions(dir.dir(), fs::perms::owner_write, fs::perm_options::add);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the earlier signal was still there";
    EXPECT_TRUE(fs::exists(signal));
}

// The files the run was started with (standard input, standard error) and whatever a name
// reaches through a process's descriptors (/dev/fd, /proc/<pid>/fd, a link the user made to one)
// are no earlier run's signal, whatever -g calls them: they stay whole.
TEST_F(InstalledSession, TheFilesTheRunWasGivenAreNoEarlierSignal) {
    constexpr int kHeldFd = 50; // far above the descriptors the run itself opens
    const std::string history = dir.file("history.log");
    const std::string process = "/proc/" + std::to_string(getpid());
    const struct {
        const char* what;
        int fd;
        int flags;
        std::string name;
        std::string linkTo; // a link at the name leads there; empty for none
    } cases[] = {
        {"standard input's file", STDIN_FILENO, O_RDONLY, history, ""},
        {"standard error's file", STDERR_FILENO, O_WRONLY | O_APPEND, history, ""},
        {"a file reached through /proc", kHeldFd, O_RDONLY, "/proc/self/fd/50", ""},
        {"a file reached through /dev", kHeldFd, O_RDONLY, "/dev/fd/50", ""},
        {"a file reached through the thread's descriptors", kHeldFd, O_RDONLY,
         "/proc/thread-self/fd/50", ""},
        {"a file reached through the process's number", kHeldFd, O_RDONLY, process + "/fd/50", ""},
        {"a file reached through a link to /dev/fd", kHeldFd, O_RDONLY, dir.file("held.end"),
         "/dev/fd/50"},
        {"a file reached through a link to /proc", kHeldFd, O_RDONLY, dir.file("held.end"),
         "/proc/self/fd/50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("history.log", "1\n2\n3\n");
        std::filesystem::remove(dir.file("held.end"));
        if (!c.linkTo.empty())
            std::filesystem::create_symlink(c.linkTo, c.name);
        SignalWatch installed;
        ASSERT_EQ(kqRegSession(&installed), 1);
        {
            const RedirectGuard given(c.fd, history, c.flags);
            run({"kq", "-v", "-g" + c.name});
        }
        EXPECT_EQ(installed.signals, 1);
        EXPECT_EQ(dir.read("history.log"), "1\n2\n3\n");
    }
}

// /dev holds files like any other directory (a shared-memory file of /dev/shm): a plain file
// there is an earlier signal too, named directly or through a link, which stays. What is no
// plain file stays.
TEST_F(InstalledSession, AnEarlierSignalFileUnderDevIsGoneToo) {
    const TempDir shared("/dev/shm");
    if (!shared.made())
        GTEST_SKIP() << "no directory can be made under /dev/shm on this host";
    const std::string file = shared.file("shared.end");
    const std::string link = dir.file("shared.end");
    const struct {
        const char* what;
        bool pipe; // a pipe at the shared name, else a plain file
        bool throughLink;
    } cases[] = {
        {"a plain file named directly", false, false},
        {"a plain file reached through a link", false, true},
        {"a pipe named directly", true, false},
        {"a pipe reached through a link", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(file);
        std::filesystem::remove(link);
        if (c.pipe)
            ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
        else
            shared.write("shared.end", "00:00:01\n");
        if (c.throughLink)
            std::filesystem::create_symlink(file, link);
        SignalWatch installed;
        ASSERT_EQ(kqRegSession(&installed), 1);
        run({"kq", "-v", "-g" + (c.throughLink ? link : file)});
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(file)), c.pipe);
        EXPECT_EQ(std::filesystem::is_symlink(std::filesystem::symlink_status(link)),
                  c.throughLink);
    }
}

// The state of the run's other files when the signal file is written.
class EndWatch : public kqSession {
public:
    explicit EndWatch(const TempDir& dir) : dir(dir) {}

    void outputSignal() override {
        iniText = dir.read("run.ini");
        listingText = dir.read("run.txt");
        tablesClosed = g_cstrm.isEmpty() && g_ustrm.isEmpty();
        onlyTheConsoleLeft =
            g_ostrm.head->value == &c_out && g_ostrm.head->next == g_ostrm.sentinel;
        kqSession::outputSignal();
    }

    const TempDir& dir;
    std::string iniText;
    std::string listingText;
    bool tablesClosed = false;
    bool onlyTheConsoleLeft = false;
};

// A script that waits for the signal file reads the other files as soon as it appears: the ini
// file written back, the console's copy and the tables must be whole and closed by then.
TEST_F(InstalledSession, TheSignalFileComesLastWhenEveryOtherFileIsWhole) {
    EndWatch session(dir);
    session.sglName = dir.file("run.end").c_str();
    ASSERT_TRUE(g_istrm.setIniFile(dir.file("run.ini").c_str(), true));
    g_istrm.ini->write("Veltrum", "Method", "Auto", "");
    ASSERT_TRUE(g_ostrm.addStream(dir.file("run.txt").c_str(), false));
    ASSERT_TRUE(g_cstrm.addStream(dir.file("run.csv").c_str(), false));
    ASSERT_TRUE(g_ustrm.addStream(dir.file("run_sum.csv").c_str(), false));
    const std::string console = captureStdout([&] {
        g_ostrm << MSG_FAIL << "the report, still in its buffers\n" << MSG_END;
        session.endRun();
    });
    EXPECT_EQ(console, "the report, still in its buffers\n");
    EXPECT_NE(session.iniText.find("[Veltrum]\nMethod=Auto"), std::string::npos) << session.iniText;
    EXPECT_EQ(session.listingText, "the report, still in its buffers\n");
    EXPECT_TRUE(session.tablesClosed);
    EXPECT_TRUE(session.onlyTheConsoleLeft);
    EXPECT_EQ(dir.read("run.end").substr(0, 9), "00:00:00\n") << "the signal itself";
}

} // namespace

namespace {

// What main does with memory that ran out where nothing else caught it: what the run held is in
// no known state, so the ini file keeps its old text whatever the run wrote into it.
TEST(SessionEndOutOfMemory, AFatalStopThatLeavesTheIniFileAsItWas) {
    TempDir dir;
    const ConsoleGuard console{OUT_ERR};
    const std::string path = dir.file("w.ini");
    dir.write("w.ini", "[s]\nk=1\n");
    ASSERT_TRUE(g_istrm.setIniFile(path.c_str(), true));
    g_istrm.ini->write("s", "k", "2", "");
    int status = 0;
    EXPECT_EQ(captureStdout([&] { status = kqSession::endOutOfMemory(); }),
              "FATAL FAIL: Cannot allocate memory\n");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(g_istrm.ini, nullptr);
    EXPECT_EQ(dir.read("w.ini"), "[s]\nk=1\n");
}

} // namespace
