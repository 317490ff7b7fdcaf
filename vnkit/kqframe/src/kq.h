#pragma once
// kqSession, the object that runs the harness. It keeps the process-wide directories that
// every file name is resolved against. This unit also owns the library entry points through
// which the harness reaches part of the measured library, and the hot-function list.
#include "kqstring.h"
#include "zepdefs.h"

class kqSession {
public:
    static kqString m_exePath; // the program's path as started
    static kqString m_inDir;   // empty or ending in a path separator
    static kqString m_outDir;  // empty or ending in a path separator

    // A relative name placed in the input or the output directory; absolute names stay as given.
    static kqString getInPath(kqString name);
    static kqString getOutPath(kqString name);
};

// The library entry points, null until a library binding fills them.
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

// The names of the hot functions, the only ones measured under -HONLY; null until a unit
// registers one or the run makes an empty list.
extern kqStringList* g_pHotList;
