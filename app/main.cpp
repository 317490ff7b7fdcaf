// The veltrum program: one session runs the command line. The exit status is 0 whatever was
// measured; a run stopped by a FATAL FAIL line, which measured nothing, exits with 1, and a run
// in which a write to one of its files failed exits with 2. A FATAL stop comes before the
// measuring, so it keeps its 1 even when a write had failed as well.
#include "kq.h"
#include "kqbase.h"
#include "kqdata.h"
#include "kqreg.h"
#include "kqstream.h"
#include "kqtrace.h"
#include "zepcore.h"

namespace {

// Flush-to-zero: denormal results would slow the measured loops by orders of magnitude.
constexpr unsigned int kFlushToZero = 0x8000;

constexpr int kExitFatalStop = 1;
constexpr int kExitWriteFailed = 2;

// The files are flushed first: a failure still held in a buffer would show only at exit, too
// late for the status. For the same reason the -I ini file is rewritten here rather than when
// g_istrm goes at exit; the console reports a failure as it would then.
int exitStatus(const kqSession& session) {
    g_istrm.deleteIniFile();
    flushOutputStreams();
    if (session.fatalStop)
        return kExitFatalStop;
    return anyFileWriteFailed() ? kExitWriteFailed : 0;
}

} // namespace

int main(int argc, char** argv) {
    // Called directly: the library binding is not made yet.
    zepFpuSsx4VN(zepSsxSetControl, kFlushToZero, kFlushToZero);
    g_trace.traceIn("main");
    if (pSession == nullptr)
        pSession = new kqSession;
    pSession->run(argc, argv);
    kqFreeAll();
    g_trace.traceOut("main");
    return exitStatus(*pSession);
}
