#pragma once
// A child process started by fork, whose start the tests check. A child that never started is
// never signalled or waited for: its pid of -1 would stand for every process the tests may
// signal (as root, every process but init), and 0 for the tests' own process group.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

class ChildProcess {
public:
    // A wait status that is neither an exit nor a signal: the child never started, or its end
    // could not be waited for.
    static constexpr int kNoStatus = -1;

    // Forks: both processes go on from here, the child where inChild() holds.
    ChildProcess() : pid_(fork()), forkError_(errno) {}
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool inChild() const { return pid_ == 0; }

    // In the parent: success once the child started, else a failure that tells why not.
    testing::AssertionResult started() const {
        if (pid_ > 0)
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "the child process did not start: fork: " << std::strerror(forkError_);
    }

    pid_t pid() const { return pid_; }

    void sendSignal(int number) const {
        if (pid_ > 0)
            kill(pid_, number);
    }

    // The child's wait status once it has ended, or kNoStatus.
    int wait() const {
        int status = kNoStatus;
        if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_)
            return status;
        return kNoStatus;
    }

private:
    const pid_t pid_;
    const int forkError_; // fork's errno, read only when it failed
};
