#pragma once
// Whether an unmasked floating-point exception reaches the program as SIGFPE. The processor
// traps it; a user-mode emulator (qemu-user) keeps the exception flags but raises no trap, so a
// test of the fault path skips there, and only there.
#include "child_process.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

// Asked once, in a child process, so that the trap and its unmasked control word never touch
// the tests' own registers; a child that did not start fails the test that asked.
inline bool x87FaultsTrap() {
    static const bool trap = [] {
        const ChildProcess child;
        if (child.inChild()) {
            static volatile long double zero = 0.0L;
            // A sanitizer's own handler would end the child by an exit, not by the signal.
            std::signal(SIGFPE, SIG_DFL);
            feenableexcept(FE_DIVBYZERO);
            // Long double divides on the x87; its store is the next x87 instruction, which
            // delivers the pending fault.
            volatile long double quotient = 1.0L / zero;
            (void)quotient;
            _exit(0);
        }
        EXPECT_TRUE(child.started());
        const int status = child.wait();
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGFPE;
    }();
    return trap;
}

// The first statement of a test that needs a caught x87 fault (the empty branch keeps a
// following else with its own if).
#define SKIP_UNLESS_X87_FAULTS_TRAP()                                                              \
    if (x87FaultsTrap()) {                                                                         \
    } else                                                                                         \
        GTEST_SKIP() << "an unmasked x87 exception raises no SIGFPE on this host (as under the "   \
                        "user-mode emulator qemu-i386)"
