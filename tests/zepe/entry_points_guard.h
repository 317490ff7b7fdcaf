#pragma once
#include "kqentrypoints.h"

// The ten entry points, put back at the end.
class EntryPointsGuard {
public:
    EntryPointsGuard()
        : features(zep_GetCpuFeatures), enabled(zep_GetEnabledCpuFeatures),
          cache(zep_GetMaxCacheSizeB), text(zep_GetStatusString), init(zep_Init),
          setFeatures(zep_SetCpuFeatures), setThreads(zep_SetNumThreads),
          getThreads(zep_GetNumThreads), start(zep_StartCpuClocks), stop(zep_StopCpuClocks) {}
    ~EntryPointsGuard() {
        zep_GetCpuFeatures = features;
        zep_GetEnabledCpuFeatures = enabled;
        zep_GetMaxCacheSizeB = cache;
        zep_GetStatusString = text;
        zep_Init = init;
        zep_SetCpuFeatures = setFeatures;
        zep_SetNumThreads = setThreads;
        zep_GetNumThreads = getThreads;
        zep_StartCpuClocks = start;
        zep_StopCpuClocks = stop;
    }
    EntryPointsGuard(const EntryPointsGuard&) = delete;
    EntryPointsGuard& operator=(const EntryPointsGuard&) = delete;

private:
    decltype(zep_GetCpuFeatures) features;
    decltype(zep_GetEnabledCpuFeatures) enabled;
    decltype(zep_GetMaxCacheSizeB) cache;
    decltype(zep_GetStatusString) text;
    decltype(zep_Init) init;
    decltype(zep_SetCpuFeatures) setFeatures;
    decltype(zep_SetNumThreads) setThreads;
    decltype(zep_GetNumThreads) getThreads;
    decltype(zep_StartCpuClocks) start;
    decltype(zep_StopCpuClocks) stop;
};
