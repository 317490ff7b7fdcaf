#pragma once
// The library entry points: ten operations of the measured library that the harness reaches
// through pointers. They are null until a library binding fills them; every one of them a
// binding leaves empty, except the tick-counter pair, then gets a fallback.
#include "zepdefs.h"

// What the fallbacks return for an operation: no binding filled its entry point.
constexpr int kUnboundStatus = -2;

// Constant-initialised null: a unit's start-up code may set one before this unit's start-up
// runs, and nothing resets it.
extern int (*zep_GetCpuFeatures)(Zep64u* mask, unsigned int regs[4]);
extern Zep64u (*zep_GetEnabledCpuFeatures)();
extern int (*zep_GetMaxCacheSizeB)(int* bytes);
extern const char* (*zep_GetStatusString)(int status);
extern int (*zep_Init)();
extern int (*zep_SetCpuFeatures)(Zep64u mask);
extern int (*zep_SetNumThreads)(int n);
extern int (*zep_GetNumThreads)(int* n);
// The tick-counter pair of every timed span; a binding must set both.
extern Zep64u (*zep_StartCpuClocks)();
extern Zep64u (*zep_StopCpuClocks)();

// Gives each of the first eight entry points that is null its fallback and leaves the set
// ones alone: the status queries answer kUnboundStatus and write nothing, the enabled-feature
// query 0, the status text "Fail", "Note" or "OK" by the status's sign, and the largest-cache
// query is the library's own. The tick-counter pair has no fallback.
void kqFillEntryPoints();
