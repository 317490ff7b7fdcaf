#pragma once
// What the run title and the test listing say about the measured library: its information
// lines and its function names. Both lists are made by their first registration, which may
// come from any unit's start-up code, and live until the process ends.
#include "kqstring.h"

extern kqStringList* g_pLibInfoList; // each line once, in registration order; null until then
extern kqStringList* g_pLibFuncList; // duplicates kept, in registration order; null until then

// Adds the line unless an equal one (case-sensitive) is there: 1 when added, 0 when not.
int kqRegLibInfo(kqString text);
// Adds a function name: 1; an empty name is refused: 0, and no list is made.
int kqRegLibFunc(kqString name);
