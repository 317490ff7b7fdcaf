#pragma once
// kqSession, the object that runs the harness. It keeps the process-wide directories that
// every file name is resolved against.
#include "kqstring.h"

class kqSession {
public:
    static kqString m_exePath; // the program's path as started
    static kqString m_inDir;   // empty or ending in a path separator
    static kqString m_outDir;  // empty or ending in a path separator

    // A relative name placed in the input or the output directory; absolute names stay as given.
    static kqString getInPath(kqString name);
    static kqString getOutPath(kqString name);
};
