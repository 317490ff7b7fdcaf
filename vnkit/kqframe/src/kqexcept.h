#pragma once
// The error the harness throws and reports, and the catcher that turns a processor fault
// (SIGFPE, SIGILL, SIGSEGV) inside a guarded step into that error at the step's return point.
#include "kqstring.h"

#include <csetjmp>
#include <csignal>
#include <exception>

// Thrown by value, caught by reference; read it through msg() and info(), not what().
class kqException : public std::exception {
public:
    static constexpr const char* kSignalPrefix = "--ZEP. Signal: ";
    static constexpr const char* kExceptionPrefix = "--ZEP. Exception: ";

    // The signal form: a caught fault's text, or a fixed message. Texts are cut to 255 chars.
    explicit kqException(const char* text);
    // The form of every other message.
    explicit kqException(const kqString& text);

    // The prefix and the text.
    const char* msg() const { return msgText; }
    // The text alone.
    const char* info() const { return infoText; }
    // Made by the signal form: msg() begins with kSignalPrefix.
    bool isSignal() const;

private:
    char msgText[274]; // an 18-char prefix at most, 255 chars of text and the NUL
    char infoText[256];
};

// Catches the three fault signals for the whole process, from start-up to the end. The point
// in force is that of the innermost guarded step still running; a fault outside every guarded
// step ends the process as an uncaught fault would.
class vnSignal {
public:
    static sigjmp_buf m_jmpbuf;                // the return point in force
    static volatile sig_atomic_t m_code;       // the signal caught last
    static volatile sig_atomic_t m_pointValid; // m_jmpbuf belongs to a step still running

    vnSignal();
    static void sig_fpe(int signal);
    // The text of the signal caught last.
    static const char* getInfo();
    static int code() { return m_code; }
};

extern vnSignal _g_signal;

// Keeps the point in force when a guarded step begins and puts it back when the step ends, by
// return or by exception. Made only by VN_SIGNAL_GUARD.
class vnSignalGuard {
public:
    vnSignalGuard();
    ~vnSignalGuard();
    vnSignalGuard(const vnSignalGuard&) = delete;
    vnSignalGuard& operator=(const vnSignalGuard&) = delete;

    // The point just saved in m_jmpbuf is now the one in force.
    void arm() { vnSignal::m_pointValid = 1; }

private:
    sigjmp_buf outer;
    sig_atomic_t outerValid;
};

// Starts a guarded step: the rest of the enclosing block, up to its end, is the step. A fault
// in it (or in anything it calls) throws kqException(vnSignal::getInfo()) from this line.
// Write it as a statement in the guarded function itself, never in a helper that returns, once
// per block. The jump skips the destructors of what the step built since this line, and
// locals of this function changed after it and read where the exception is caught must be
// volatile.
#define VN_SIGNAL_GUARD()                                                                          \
    vnSignalGuard vnSignalGuard_;                                                                  \
    if (sigsetjmp(vnSignal::m_jmpbuf, 1) != 0)                                                     \
        throw kqException(vnSignal::getInfo());                                                    \
    vnSignalGuard_.arm()
