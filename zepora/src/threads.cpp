// The thread count callers grant the library. Its functions run on the calling thread; the
// count is kept for callers that read it back.
#include "zepcore.h"

namespace {

// Constant-initialised: callers may ask before main.
int s_numThreads = 1;

} // namespace

extern "C" {

ZepStatus zepSetNumThreads(int n) {
    if (n < 1)
        return zepStsNumThreadsErr;
    s_numThreads = n;
    return zepStsNoErr;
}

ZepStatus zepGetNumThreads(int* n) {
    if (n == nullptr)
        return zepStsNullPtrErr;
    *n = s_numThreads;
    return zepStsNoErr;
}

} // extern "C"
