#include "kqexcept.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>

namespace {

const char* const kFpeText = "FP fail, such as overflow, division by zero, invalid operation.";
const char* const kIllText = "Illegal instruction.";
const char* const kSegvText = "Illegal storage access.";

// Real faulting operations. The sanitizers would report the first two themselves, before the
// processor faults, so they stay out of these functions.
__attribute__((noinline, no_sanitize("address", "undefined"))) void writeThroughNull() {
    volatile int* volatile target = nullptr;
    *target = 1;
}

__attribute__((noinline, no_sanitize("undefined"))) void divideByZero() {
    volatile int dividend = 7; // a constant 1 would let the compiler drop the division
    volatile int zero = 0;
    volatile int quotient = dividend / zero;
    (void)quotient;
}

__attribute__((noinline)) void illegalInstruction() {
    __builtin_trap(); // ud2
}

// Recurses until the stack runs out; the volatile limit keeps the compiler from seeing that.
volatile int recursionLimit = INT_MAX;
__attribute__((noinline)) int overflowTheStack(int depth) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth >= recursionLimit)
        return frame[0];
    return overflowTheStack(depth + 1) + frame[0];
}

void overflowStack() {
    overflowTheStack(0);
}

void doNothing() {}

struct Fault {
    const char* name;
    void (*raise)();
    int signal;
    const char* text;
};

const Fault kFaults[] = {
    {"null write", writeThroughNull, SIGSEGV, kSegvText},
    {"integer division by zero", divideByZero, SIGFPE, kFpeText},
    {"undefined instruction", illegalInstruction, SIGILL, kIllText},
};

// A guarded step; what it throws goes to the caller.
void guardedStep(void (*work)()) {
    VN_SIGNAL_GUARD();
    work();
}

// Runs a guarded step and gives the message of the exception it ended with, if any.
std::string messageOf(void (*work)()) {
    try {
        guardedStep(work);
    } catch (const kqException& e) {
        return e.msg();
    }
    return "no exception";
}

bool anyFaultSignalBlocked() {
    sigset_t mask;
    sigprocmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, SIGSEGV) || sigismember(&mask, SIGFPE) || sigismember(&mask, SIGILL);
}

std::string repeated(char c, int n) {
    return std::string(static_cast<size_t>(n), c);
}

TEST(KqException, TextsOfBothForms) {
    const std::string long300 = repeated('x', 300);
    const std::string cut255 = repeated('x', 255);
    const struct {
        const char* name;
        kqException made;
        std::string msg;
        std::string info;
        bool isSignal;
    } cases[] = {
        {"fixed signal text", kqException("Empty iterator definition"),
         "--ZEP. Signal: Empty iterator definition", "Empty iterator definition", true},
        {"caught signal text", kqException(kSegvText), std::string("--ZEP. Signal: ") + kSegvText,
         kSegvText, true},
        {"message", kqException(kqString("Invalid value of Len = x")),
         "--ZEP. Exception: Invalid value of Len = x", "Invalid value of Len = x", false},
        {"long message", kqException(kqString(long300.c_str())), "--ZEP. Exception: " + cut255,
         cut255, false},
        {"long signal text", kqException(long300.c_str()), "--ZEP. Signal: " + cut255, cut255,
         true},
        {"empty message", kqException(kqString()), "--ZEP. Exception: ", "", false},
        {"format characters", kqException(kqString("%s%n%d")), "--ZEP. Exception: %s%n%d", "%s%n%d",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.made.msg(), c.msg);
        EXPECT_EQ(c.made.info(), c.info);
        EXPECT_EQ(c.made.isSignal(), c.isSignal);
    }
}

TEST(KqException, IsCaughtAsTheStandardExceptionWithItsDescriptionUnchanged) {
    try {
        throw kqException(kqString("bad"));
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), std::exception().what());
        EXPECT_STREQ(dynamic_cast<const kqException&>(e).info(), "bad");
    }
}

TEST(VnSignal, TextOfTheSignalCaughtLast) {
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {8, kFpeText},
        {4, kIllText},
        {11, kSegvText},
        {6, "Unknown exception"},
        {0, "Unknown exception"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        vnSignal::m_code = c.code;
        EXPECT_STREQ(vnSignal::getInfo(), c.text);
        EXPECT_EQ(vnSignal::code(), c.code);
    }
    vnSignal::m_code = 0;
}

// Each fault is caught twice in one process: the jump must unblock the signal it handled.
TEST(VnSignal, FaultsUnderAGuardBecomeTheSignalException) {
    for (int round = 0; round < 2; ++round) {
        for (const Fault& fault : kFaults) {
            SCOPED_TRACE(testing::Message() << fault.name << ", round " << round);
            EXPECT_EQ(messageOf(fault.raise), std::string("--ZEP. Signal: ") + fault.text);
            EXPECT_EQ(vnSignal::code(), fault.signal);
            EXPECT_FALSE(anyFaultSignalBlocked());
            EXPECT_EQ(vnSignal::m_pointValid, 0);
        }
    }
}

TEST(VnSignal, StepWithoutAFaultEndsNormallyAndLeavesNoPoint) {
    EXPECT_EQ(messageOf(doNothing), "no exception");
    EXPECT_EQ(vnSignal::m_pointValid, 0);
}

// An exception thrown by the step's own code leaves it like a caught fault.
void throwMessage() {
    throw kqException(kqString("Invalid value"));
}

// The outer step runs an inner step that ends one way or another, and then faults itself:
// the fault must come back to the outer point, not to the inner step's ended frame.
struct NestedLog {
    std::string inner = "inner ended normally";
    std::string outer = "outer ended normally";
};

void outerStep(void (*innerWork)(), NestedLog& log) {
    VN_SIGNAL_GUARD();
    try {
        guardedStep(innerWork);
    } catch (const kqException& e) {
        log.inner = e.msg();
    }
    divideByZero();
}

TEST(VnSignal, NestedStepPutsTheOuterPointBack) {
    const struct {
        const char* name;
        void (*innerWork)();
        std::string inner;
    } cases[] = {
        {"inner returns", doNothing, "inner ended normally"},
        {"inner throws", throwMessage, "--ZEP. Exception: Invalid value"},
        {"inner faults", writeThroughNull, std::string("--ZEP. Signal: ") + kSegvText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NestedLog log;
        try {
            outerStep(c.innerWork, log);
        } catch (const kqException& e) {
            log.outer = e.msg();
        }
        EXPECT_EQ(log.inner, c.inner);
        EXPECT_EQ(log.outer, std::string("--ZEP. Signal: ") + kFpeText);
        EXPECT_EQ(vnSignal::m_pointValid, 0);
    }
}

// A stack overflow is caught too: the handler runs on its own stack.
TEST(VnSignalDeathTest, StackOverflowUnderAGuardIsCaught) {
    EXPECT_EXIT(
        {
            std::fprintf(stderr, "%s\n", messageOf(overflowStack).c_str());
            std::exit(0);
        },
        testing::ExitedWithCode(0), "--ZEP. Signal: Illegal storage access\\.");
}

// The text as a death test's pattern: its dots and commas stand for themselves.
std::string escaped(const char* text) {
    std::string pattern;
    for (const char* c = text; *c != 0; ++c) {
        if (*c == '.')
            pattern += '\\';
        pattern += *c;
    }
    return pattern;
}

void withoutCoreFile() {
    const rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

// With no step running, and after the last step ended, a fault is named on standard error and
// takes its default course.
TEST(VnSignalDeathTest, FaultWithNoGuardEndsTheProcessWithThatSignal) {
    for (const Fault& fault : kFaults) {
        SCOPED_TRACE(fault.name);
        // First, a whole line: an emulator may add its own report of the signal behind it.
        const std::string fatalLine = "^FATAL FAIL: " + escaped(fault.text) + "\n";
        EXPECT_EXIT(
            {
                withoutCoreFile();
                fault.raise();
            },
            testing::KilledBySignal(fault.signal), fatalLine);
        EXPECT_EXIT(
            {
                withoutCoreFile();
                messageOf(doNothing);
                messageOf(fault.raise);
                fault.raise();
            },
            testing::KilledBySignal(fault.signal), fatalLine);
    }
}

void limitFilesToOneByte() {
    const rlimit oneByte = {1, 1};
    setrlimit(RLIMIT_FSIZE, &oneByte);
}

// Beyond a file size limit a write fails with EFBIG, for its writer to report, and the process
// goes on. The exit status tells: the limit also holds for the death test's captured output.
TEST(VnSignalDeathTest, AWriteBeyondTheFileSizeLimitFailsAndTheProcessGoesOn) {
    EXPECT_EXIT(
        {
            limitFilesToOneByte();
            FILE* file = std::tmpfile();
            const bool failed =
                std::fputs("more than one byte", file) == EOF || std::fflush(file) != 0;
            std::exit(failed && errno == EFBIG ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
