#pragma once
// Guards for tests that go through the process-wide streams and directories: each sets up what
// the run would and puts everything back when the test ends, so tests stay independent.
#include "kq.h"
#include "kqstream.h"

// The console as the run attaches it: standard output in g_ostrm, at the given output level.
class ConsoleGuard {
public:
    explicit ConsoleGuard(OutputLevel level) {
        g_ostrm.insert(g_ostrm.sentinel, &c_out);
        g_ostrm.setOutLevel(level);
    }
    ~ConsoleGuard() {
        g_ostrm.erase(g_ostrm.head, g_ostrm.sentinel);
        g_ostrm.levelStack.erase(g_ostrm.levelStack.head, g_ostrm.levelStack.sentinel);
        g_ostrm.outLevel = OUT_ERR;
        g_ostrm.msgLevel = MSG_PERF;
    }
    ConsoleGuard(const ConsoleGuard&) = delete;
    ConsoleGuard& operator=(const ConsoleGuard&) = delete;
};

// The session's directories, program path and default file title for one test; its exit
// level and name-table settings start cleared and are cleared again at the end.
class SessionDirsGuard {
public:
    SessionDirsGuard(const char* inDir, const char* outDir, const char* exePath,
                     const char* defName = "") {
        kqSession::m_inDir = inDir;
        kqSession::m_outDir = outDir;
        kqSession::m_exePath = exePath;
        kqSession::m_defName = defName;
        clearModes();
    }
    ~SessionDirsGuard() {
        kqSession::m_inDir = "";
        kqSession::m_outDir = "";
        kqSession::m_exePath = "";
        kqSession::m_defName = "";
        clearModes();
    }
    SessionDirsGuard(const SessionDirsGuard&) = delete;
    SessionDirsGuard& operator=(const SessionDirsGuard&) = delete;

private:
    static void clearModes() {
        kqSession::m_exitLevel = kqSession::kExitNone;
        kqSession::m_nameMode = 0;
        kqSession::m_nameExit = false;
    }
};
