#pragma once
// The library settings a run applies once the command line is read: the processor features of
// -T and the thread count of -N, each reported on the console at every output level. Both
// routines act only with a library binding registered, after the entry points were filled.
#include "zepdefs.h"

extern Zep64u s_cpuFeature; // -T: the features to select; 0 selects none
extern int s_numThreads;    // -N: the library's thread count; 0 or below leaves it

// Selects the -T features, falling back to the library's initialisation when that fails;
// without -T only initialises the library, silently.
void initStaticCpu();
// Reports the library's thread count, then sets the -N count.
void setNumThreads();
