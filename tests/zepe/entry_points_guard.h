/*
 * Saves each of the ten zep_ entry-point pointers when a guard is made and writes it back when the
 * guard goes, so a test may rebind them through zpSetZepEnvironment or assign them by hand without
 * the change reaching later tests.
 */
#pragma once
#include "kqentrypoints.h"
#include "scoped_value.h"

// The ten entry points, put back at the end.
class EntryPointsGuard {
    // Each member restores only its own pointer, so the order of these members does not matter.
    ScopedValue<decltype(zep_GetCpuFeatures)> features{zep_GetCpuFeatures};
    ScopedValue<decltype(zep_GetEnabledCpuFeatures)> enabled{zep_GetEnabledCpuFeatures};
    ScopedValue<decltype(zep_GetMaxCacheSizeB)> cache{zep_GetMaxCacheSizeB};
    ScopedValue<decltype(zep_GetStatusString)> text{zep_GetStatusString};
    ScopedValue<decltype(zep_Init)> init{zep_Init};
    ScopedValue<decltype(zep_SetCpuFeatures)> setFeatures{zep_SetCpuFeatures};
    ScopedValue<decltype(zep_SetNumThreads)> setThreads{zep_SetNumThreads};
    ScopedValue<decltype(zep_GetNumThreads)> getThreads{zep_GetNumThreads};
    ScopedValue<decltype(zep_StartCpuClocks)> start{zep_StartCpuClocks};
    ScopedValue<decltype(zep_StopCpuClocks)> stop{zep_StopCpuClocks};
};
