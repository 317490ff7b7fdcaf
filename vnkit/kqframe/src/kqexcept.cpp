#include "kqexcept.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

kqException::kqException(const char* text) {
    std::snprintf(infoText, sizeof infoText, "%s", text);
    std::snprintf(msgText, sizeof msgText, "%s%.255s", kSignalPrefix, text);
}

kqException::kqException(const kqString& text) {
    std::snprintf(infoText, sizeof infoText, "%s", text.c_str());
    std::snprintf(msgText, sizeof msgText, "%s%s", kExceptionPrefix, infoText);
}

bool kqException::isSignal() const {
    return std::strncmp(msgText, kSignalPrefix, std::strlen(kSignalPrefix)) == 0;
}

sigjmp_buf vnSignal::m_jmpbuf;
volatile sig_atomic_t vnSignal::m_code = 0;
volatile sig_atomic_t vnSignal::m_pointValid = 0;

vnSignal _g_signal;

namespace {

constexpr int kCaughtSignals[] = {SIGFPE, SIGILL, SIGSEGV};

// A stack overflow leaves no stack to run the handler on; this one is used instead. 64 KiB is
// ample for the handler, which only records the code and jumps away.
alignas(16) char alternateStack[64 * 1024];

// A runtime that already gave this thread an alternate stack (the sanitizers do) keeps it.
void useAlternateStack() {
    stack_t current;
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
        return;
    stack_t ours = {};
    ours.ss_sp = alternateStack;
    ours.ss_size = sizeof alternateStack;
    sigaltstack(&ours, nullptr);
}

constexpr char kFatalPrefix[] = "FATAL FAIL: ";
constexpr std::size_t kFatalLineSize = 96; // the longest text, its prefix and line end fit

// "FATAL FAIL: ", the signal's text and a line end, built at compile time: the handler may
// only write it, with no formatting of its own.
struct SignalText {
    const char* info; // the text alone, for the exception
    char line[kFatalLineSize] = {};
    std::size_t size = 0;

    constexpr explicit SignalText(const char* text) : info(text) {
        for (const char* c = kFatalPrefix; *c != 0; ++c)
            line[size++] = *c;
        for (const char* c = text; *c != 0; ++c)
            line[size++] = *c;
        line[size++] = '\n';
    }
};

constexpr SignalText kFpeText("FP fail, such as overflow, division by zero, invalid operation.");
constexpr SignalText kIllText("Illegal instruction.");
constexpr SignalText kSegvText("Illegal storage access.");
constexpr SignalText kUnknownText("Unknown exception");

const SignalText& signalText(int signal) {
    switch (signal) {
    case SIGFPE:
        return kFpeText;
    case SIGILL:
        return kIllText;
    case SIGSEGV:
        return kSegvText;
    default:
        return kUnknownText;
    }
}

void setAction(int signal, void (*handler)(int), int flags) {
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

} // namespace

// Not one-shot: the handler stays installed, and the jump restores the mask saved with the
// point, so the signal being handled is unblocked again.
vnSignal::vnSignal() {
    useAlternateStack();
    for (int signal : kCaughtSignals)
        setAction(signal, sig_fpe, SA_ONSTACK);
    // Beyond a file size limit a write then fails (EFBIG) and its writer reports it, where the
    // signal would end the run in the middle of a file.
    setAction(SIGXFSZ, SIG_IGN, 0);
}

// A point whose step has ended lies in a dead frame: with none in force the fault is named on
// standard error and takes its default course once the handler returns (the signal, blocked
// until then, is pending).
void vnSignal::sig_fpe(int signal) {
    m_code = signal;
    if (!m_pointValid) {
        const SignalText& text = signalText(signal);
        // Nothing can be done if standard error is gone; the signal still ends the process.
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text.line, text.size);
        setAction(signal, SIG_DFL, 0);
        raise(signal);
        return;
    }
    m_pointValid = 0; // a fault while the exception is being built must not come back here
    siglongjmp(m_jmpbuf, -1);
}

const char* vnSignal::getInfo() {
    return signalText(m_code).info;
}

vnSignalGuard::vnSignalGuard() : outerValid(vnSignal::m_pointValid) {
    std::memcpy(outer, vnSignal::m_jmpbuf, sizeof outer);
    vnSignal::m_pointValid = 0;
}

vnSignalGuard::~vnSignalGuard() {
    vnSignal::m_pointValid = 0;
    std::memcpy(vnSignal::m_jmpbuf, outer, sizeof outer);
    vnSignal::m_pointValid = outerValid;
}
