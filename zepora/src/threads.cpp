// The thread count callers grant the library. Its functions run on the calling thread; the
// count is kept for callers that read it back.
#include "zepcore.h"

namespace {

int g_numThreads = 1;

} // namespace

extern "C" {

ZepStatus zepSetNumThreads(int numThreads) {
    if (numThreads < 1)
        return zepStsNumThreadsErr;
    g_numThreads = numThreads;
    return zepStsNoErr;
}

ZepStatus zepGetNumThreads(int* pNumThreads) {
    if (pNumThreads == nullptr)
        return zepStsNullPtrErr;
    *pNumThreads = g_numThreads;
    return zepStsNoErr;
}

} // extern "C"
