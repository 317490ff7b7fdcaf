#pragma once
// The registration interface: test units hook into the harness from their static initialisers,
// before main runs, and the run reads what they stored. Every store is constant-initialised
// (null, 0, or true for qKeys), so no start-up code resets what a unit registered before it;
// every list is made by its first registration. The functions touch nothing else, none of the
// session's texts in particular, and return 1, so that a unit can initialise a static with
// the call.
#include "kqstring.h"

class kqParameter;
class kqSession;
class kqTest;
class kqTool;
struct ZepLibraryVersion;

using kqZepVersionQuery = const ZepLibraryVersion* (*)();

// The registered tests are kept in pTestList (kqtestlist.h).
extern kqList<kqParameter*>* g_pParmList; // common parameters, in registration order
extern void (*s_parmFunc)();              // registers the domain's parameters; last wins
extern kqString* pCmdLine;                // a compiled-in command line, each part after a blank
extern void (*zepEnvironment)();          // the library binding; last wins
extern kqList<kqZepVersionQuery>* zepVersionList; // duplicates kept
extern void (*initTimingMethod)(kqTool& tool);    // sets a new tool's default method; last wins
extern bool qKeys;                                // the -q and -Q keys exist; true from the start
extern kqStringList* g_pHotList; // the functions measured under -HONLY; the run makes it when null
extern kqSession* pSession;      // run by main instead of a new kqSession; last wins

// Appends the test; the run deletes it at its end. Defined beside the test list it fills.
int kqRegTest(kqTest* test);
int kqRegParm(kqParameter& parm);
int kqRegParmFunc(void (*parmFunc)());
// Appends a blank and the words to the compiled-in command line.
int kqRegCmdLine(kqString words);
int kqRegZepEnvironment(void (*binding)());
int kqRegZepVersion(kqZepVersionQuery query);
int kqRegTimingMethod(void (*init)(kqTool& tool));
int kqRegQKeys();
int kqRegHotFunction(kqString name);
int kqRegSession(kqSession* session);
