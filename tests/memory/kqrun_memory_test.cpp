// Memory that runs out where no step of the run handles it reaches the program's last guard,
// whichever allocation it is: the FATAL line stands on a line of its own on the console and in
// the console's copy, the exit status is 1, and the signal file is written all the same.
#include "kq.h"
#include "kqreg.h"
#include "kqtest.h"
#include "memory_budget.h"
#include "signal_file.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr char kFatalLine[] = "FATAL FAIL: Cannot allocate memory\n";

// A run that stops at the listing, with the chosen allocation failing once the keys were taken.
// The run header and the listing are left out: the estimate of the tick rate in their title
// takes seconds of real time.
class ListingRun : public kqSession {
public:
    explicit ListingRun(long long failing) : failing(failing) {}

    bool startSession() override {
        failure.emplace(failing);
        return true;
    }
    void outputHeader() override {}
    void listTests(int) override {}

private:
    long long failing;
    std::optional<FailingAllocation> failure;
};

// The child's exit status when the chosen allocation never came: the run is over before it.
constexpr int kNotFailed = 99;

struct Ending {
    bool failed;
    int status; // -1 when the run did not exit
    std::string console;
};

// In a child process, whose state the run may leave anyhow; the tests registered give the sort
// work to do.
[[noreturn]] void runInChild(long long failing, const TempDir& dir) {
    const int console = open(dir.file("console.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(console, STDOUT_FILENO);
    for (const char* name : {"zepsCRC_8u", "zepsCRC24a_8u", "zepsCRC16_8u"})
        kqRegTest(new kqTest(nullptr, nullptr, name, "tests/memory/unit", "MemoryTest//REG"));
    pSession = new ListingRun(failing);
    std::string copy = "-o" + dir.file("run.txt");
    std::string signal = "-g" + dir.file("run.end");
    char program[] = "kq";
    char batch[] = "-B";
    char listing[] = "-e";
    char* argv[] = {program, batch, listing, copy.data(), signal.data()};
    const int status = kqSession::runProgram(5, argv);
    std::fflush(stdout);
    _exit(FailingAllocation::failed() ? status : kNotFailed);
}

Ending runFailing(long long failing, const TempDir& dir) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0)
        runInChild(failing, dir);
    int status = 0;
    waitpid(child, &status, 0);
    const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return {exitStatus != kNotFailed, exitStatus, dir.read("console.txt")};
}

bool startsItsLine(const std::string& text, const std::string& line) {
    const size_t at = text.find(line);
    return at != std::string::npos && (at == 0 || text[at - 1] == '\n');
}

TEST(ProgramOutOfMemory, WhereverItRunsOutTheFatalLineStandsAloneAndTheRunIsSignalled) {
    const TempDir dir;
    bool sortStopped = false;
    for (long long failing = 1;; ++failing) {
        SCOPED_TRACE(failing);
        const Ending ending = runFailing(failing, dir);
        ASSERT_NE(ending.status, -1) << "the run ended by a signal\n" << ending.console;
        if (!ending.failed)
            break;
        // 1 only through the guard: the keys were taken before the failure.
        if (ending.status == 1) {
            EXPECT_TRUE(startsItsLine(ending.console, kFatalLine)) << ending.console;
            EXPECT_TRUE(startsItsLine(dir.read("run.txt"), kFatalLine)) << dir.read("run.txt");
            EXPECT_TRUE(isSignalFile(dir.read("run.end"))) << dir.read("run.end");
            sortStopped = sortStopped || ending.console.find(std::string("Sorting functions...\n") +
                                                             kFatalLine) != std::string::npos;
        }
        std::filesystem::remove(dir.file("run.end"));
    }
    EXPECT_TRUE(sortStopped) << "no failing allocation stopped the sort";
}

} // namespace
