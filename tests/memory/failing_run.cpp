#include "failing_run.h"

#include "child_process.h"
#include "kq.h"
#include "kqreg.h"
#include "kqtest.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The child's exit status when the chosen allocation never came.
constexpr int kNotFailed = 99;

[[noreturn]] void leave(int status) {
    std::fflush(stdout);
    _exit(FailingAllocation::failed() ? status : kNotFailed);
}

// The run header and the listing are left out: the estimate of the tick rate in their title
// takes seconds of real time.
class WindowedRun : public kqSession {
public:
    WindowedRun(const FailingRun& run, long long failing) : run(run), failing(failing) {}

    bool parseCommandLine(int argc, char** argv) override {
        beginWindowAt(Window::kParse);
        const bool parsed = kqSession::parseCommandLine(argc, argv);
        if (run.window == Window::kParse && (parsed || !FailingAllocation::failed()))
            leave(kPastWindow);
        return parsed;
    }
    bool startSession() override {
        if (run.window == Window::kUpToStart)
            leave(kPastWindow);
        beginWindowAt(Window::kFromStart);
        return true;
    }
    void putTableTitle() override {
        kqSession::putTableTitle();
        beginWindowAt(Window::kTestStart);
    }
    void outputFooter() override {
        kqSession::outputFooter();
        beginWindowAt(Window::kEnd);
    }
    void outputHeader() override {}
    void listTests(int) override {}

private:
    void beginWindowAt(Window here) {
        if (run.window == here)
            failure.emplace(failing, run.shortage);
    }

    const FailingRun& run;
    long long failing;
    std::optional<FailingAllocation> failure;
};

// A test without timers; its start, once its title is written, ends the window of a test's
// start.
class WindowedTest : public kqTest {
public:
    WindowedTest(const FailingRun& run, const char* name)
        : kqTest(nullptr, nullptr, name, "tests/memory/unit", "MemoryTest//REG"), run(run) {}

    bool canStart() override {
        if (run.window == Window::kTestStart)
            leave(kPastWindow);
        return kqTest::canStart();
    }

private:
    const FailingRun& run;
};

bool startsAtProgram(Window window) {
    return window == Window::kProgram || window == Window::kUpToStart;
}

// The tests registered give the sort work to do. A lasting shortage goes on through the end of
// the process, where the static objects are destroyed, as the program's own would.
[[noreturn]] void runInChild(const FailingRun& run, long long failing, const TempDir& dir) {
    const int console = open(dir.file("console.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(console, STDOUT_FILENO);
    for (const char* name : {"zepsCRC_8u", "zepsCRC24a_8u", "zepsCRC16_8u"})
        kqRegTest(new WindowedTest(run, name));
    pSession = new WindowedRun(run, failing);
    std::vector<std::string> words{"kq"};
    words.insert(words.end(), run.keys.begin(), run.keys.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    std::optional<FailingAllocation> failure;
    if (startsAtProgram(run.window))
        failure.emplace(failing, run.shortage);
    const int status = kqSession::runProgram(static_cast<int>(argv.size()), argv.data());
    std::fflush(stdout);
    if (FailingAllocation::failed() && run.shortage == FailingAllocation::kLasting)
        std::exit(status);
    leave(status);
}

} // namespace

// A run that did not start fails the test and ends the sweep.
bool runFailing(const FailingRun& run, long long failing, const TempDir& dir, Ending& ending) {
    std::fflush(stdout);
    const ChildProcess child;
    if (child.inChild())
        runInChild(run, failing, dir);
    const testing::AssertionResult started = child.started();
    EXPECT_TRUE(started);
    if (!started)
        return false;
    const int status = child.wait();
    ending.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ending.console = dir.read("console.txt");
    return ending.status != kNotFailed;
}
