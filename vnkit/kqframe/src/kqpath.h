#pragma once
// kqSessionPaths, the base of the session that every file name is built from: the program's
// path, the input and output directories and the default file title, with the functions that
// resolve names against them. The streams and the parameter data need only this of the session,
// so it sits below them; kqSession derives from it and keeps every name.
#include "kqstring.h"

class kqSessionPaths {
public:
    static kqString m_exePath; // the program's path as started, the first argument unchanged
    static kqString m_inDir;   // empty or ending in a path separator
    static kqString m_outDir;  // empty or ending in a path separator
    static kqString m_defName; // the default title of every file

    // A directory ending in a separator: an empty one is the program's own directory; a
    // relative one lies in the program's directory, not in the current one.
    static kqString genDirName(kqString dir);
    // The path of a file key's file: an absolute name stays as given; an empty one is the
    // default title with ext; a name without any '.', even in its directory part, gets ext.
    static kqString genPathName(kqString dir, kqString name, kqString ext);
    static kqString genInPath(kqString name, kqString ext);
    static kqString genOutPath(kqString name, kqString ext);

    // A relative name placed in the input or the output directory; absolute names stay as given.
    static kqString getInPath(kqString name);
    static kqString getOutPath(kqString name);
};
