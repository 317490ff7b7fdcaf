#pragma once
// A program file in a test's own directory, run until the object goes, so that a test meets a
// running program's file without naming any file but its own.
#include "child_process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>

// A small program that waits, whose copies the tests run.
inline constexpr char kWaitingProgram[] = "/bin/sleep";

class RunningProgram {
public:
    // The file is a copy of kWaitingProgram. A test checks started() before it relies on the
    // program.
    explicit RunningProgram(std::string file) : path(std::move(file)) {
        if (process.inChild()) {
            const std::string name = std::filesystem::path(path).filename().string();
            execl(path.c_str(), name.c_str(), "600", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~RunningProgram() {
        process.sendSignal(SIGKILL);
        process.wait();
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // Success once the program's process started, else why it did not.
    testing::AssertionResult started() const { return process.started(); }

    // Why this host lets its own user write the running program's file, or empty when it does
    // not: the kernel refuses a write open of a program that runs ("Text file busy").
    std::string whyWritable() const {
        // The program runs once its file is the process's program: before that it is writable.
        for (int tries = 0; tries < kStartTries && !runsFromItsFile(); ++tries)
            usleep(kStartPause);
        const int fd = open(path.c_str(), O_WRONLY);
        if (fd < 0 && errno == ETXTBSY)
            return "";
        if (fd >= 0)
            close(fd);
        return "this kernel lets a running program's file be opened to write";
    }

    std::string exeLink() const { return "/proc/" + std::to_string(process.pid()) + "/exe"; }

    const std::string path;

private:
    static constexpr int kStartTries = 200;          // two seconds in all
    static constexpr useconds_t kStartPause = 10000; // 10 ms

    bool runsFromItsFile() const {
        std::error_code failed;
        return std::filesystem::read_symlink(exeLink(), failed) == path;
    }

    const ChildProcess process; // forked after path is set, which the child runs
};
