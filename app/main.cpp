// The veltrum program: one session runs the command line, then ends the run. The exit status is
// 0 whatever was measured; a run stopped by a FATAL FAIL line, which measured nothing, exits
// with 1, as does one that memory ran out for where nothing else caught it, and a run in which a
// write to one of its files failed exits with 2.
#include "kq.h"
#include "kqbase.h"
#include "kqreg.h"
#include "kqtrace.h"
#include "zepcore.h"

#include <new>

namespace {

// Flush-to-zero: denormal results would slow the measured loops by orders of magnitude.
constexpr unsigned int kFlushToZero = 0x8000;

} // namespace

int main(int argc, char** argv) {
    // Called directly: the library binding is not made yet.
    zepFpuSsx4VN(zepSsxSetControl, kFlushToZero, kFlushToZero);
    try {
        g_trace.traceIn("main");
        if (pSession == nullptr)
            pSession = new kqSession;
        pSession->run(argc, argv);
        kqFreeAll();
        g_trace.traceOut("main");
        // Here rather than when the streams go at exit: the files' failures must count in the
        // status.
        return pSession->endRun();
    } catch (const std::bad_alloc&) {
        return kqSession::endOutOfMemory();
    }
}
