/*
 * Holds the measured library's operations as pointers that start null. kqFillEntryPoints gives
 * each of the first eight a fallback when it is still empty, so those can be called without a
 * binding.
 */
#include "kqentrypoints.h"

#include "zepcore.h"

int (*zep_GetCpuFeatures)(Zep64u* mask, unsigned int regs[4]) = nullptr;
Zep64u (*zep_GetEnabledCpuFeatures)() = nullptr;
int (*zep_GetMaxCacheSizeB)(int* bytes) = nullptr;
const char* (*zep_GetStatusString)(int status) = nullptr;
int (*zep_Init)() = nullptr;
int (*zep_SetCpuFeatures)(Zep64u mask) = nullptr;
int (*zep_SetNumThreads)(int n) = nullptr;
int (*zep_GetNumThreads)(int* n) = nullptr;
// kqFillEntryPoints gives these two no fallback, so a binding must set both before any timed span.
Zep64u (*zep_StartCpuClocks)() = nullptr;
Zep64u (*zep_StopCpuClocks)() = nullptr;

namespace {

int s_zepGetCpuFeatures(Zep64u*, unsigned int[4]) {
    return kUnboundStatus;
}

Zep64u s_zepGetEnabledCpuFeatures() {
    return 0;
}

// A negative status reads as Fail, so kUnboundStatus (-2) gives "Fail"; a positive one reads as
// "Note", zero as "OK".
const char* s_zepGetStatusString(int status) {
    if (status < 0)
        return "Fail";
    return status > 0 ? "Note" : "OK";
}

int s_zepInit() {
    return kUnboundStatus;
}

int s_zepSetCpuFeatures(Zep64u) {
    return kUnboundStatus;
}

int s_zepSetNumThreads(int) {
    return kUnboundStatus;
}

int s_zepGetNumThreads(int*) {
    return kUnboundStatus;
}

template <class Function>
void fillEmpty(Function*& entryPoint, Function* fallback) {
    // Only a null pointer is replaced, so a binding that set it first keeps its function.
    if (entryPoint == nullptr)
        entryPoint = fallback;
}

} // namespace

void kqFillEntryPoints() {
    fillEmpty(zep_GetCpuFeatures, s_zepGetCpuFeatures);
    fillEmpty(zep_GetEnabledCpuFeatures, s_zepGetEnabledCpuFeatures);
    // The fallback here is the library's own cache query, not a stub.
    fillEmpty(zep_GetMaxCacheSizeB, zepGetMaxCacheSizeB);
    fillEmpty(zep_GetStatusString, s_zepGetStatusString);
    fillEmpty(zep_Init, s_zepInit);
    fillEmpty(zep_SetCpuFeatures, s_zepSetCpuFeatures);
    fillEmpty(zep_SetNumThreads, s_zepSetNumThreads);
    fillEmpty(zep_GetNumThreads, s_zepGetNumThreads);
}
