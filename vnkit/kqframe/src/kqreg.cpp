/*
 * Each registration function writes one of the globals below and returns 1. The lists and the
 * command line are made by their first registration through madeOnFirstUse and then grow at their
 * end. Single stores are overwritten by keepLast, so the last unit to register wins. Nothing here
 * is ever freed.
 */
#include "kqreg.h"

// Constant-initialised: the first registration may come from any unit's start-up code.
kqList<kqParameter*>* g_pParmList = nullptr;
void (*s_parmFunc)() = nullptr;
kqString* pCmdLine = nullptr;
void (*zepEnvironment)() = nullptr;
kqList<kqZepVersionQuery>* zepVersionList = nullptr;
void (*initTimingMethod)(kqTool& tool) = nullptr;
bool qKeys = true;
kqStringList* g_pHotList = nullptr;
kqSession* pSession = nullptr;

namespace {

template <class Store>
Store& madeOnFirstUse(Store*& store) {
    if (store == nullptr)
        store = new Store;
    return *store;
}

template <class List, class Value>
int append(List*& list, const Value& value) {
    List& made = madeOnFirstUse(list);
    // Inserting before the sentinel appends, so entries keep registration order and duplicates are
    // kept.
    made.insert(made.sentinel, value);
    return 1;
}

template <class Value>
int keepLast(Value& store, Value value) {
    store = value;
    return 1;
}

} // namespace

int kqRegParm(kqParameter& parm) {
    return append(g_pParmList, &parm);
}

int kqRegParmFunc(void (*parmFunc)()) {
    return keepLast(s_parmFunc, parmFunc);
}

int kqRegCmdLine(kqString words) {
    // Each call adds a blank and then the words, so registering "-a" and then "-b" gives " -a -b".
    madeOnFirstUse(pCmdLine) << " " << words;
    return 1;
}

int kqRegZepEnvironment(void (*binding)()) {
    return keepLast(zepEnvironment, binding);
}

int kqRegZepVersion(kqZepVersionQuery query) {
    return append(zepVersionList, query);
}

int kqRegTimingMethod(void (*init)(kqTool& tool)) {
    return keepLast(initTimingMethod, init);
}

int kqRegQKeys() {
    return keepLast(qKeys, true);
}

int kqRegHotFunction(kqString name) {
    return append(g_pHotList, name);
}

int kqRegSession(kqSession* session) {
    return keepLast(pSession, session);
}
