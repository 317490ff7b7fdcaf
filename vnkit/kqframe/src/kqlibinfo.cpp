/*
 * Registers the measured library's information lines and function names into two lists. Each list
 * is made on its first registration and never freed.
 */
#include "kqlibinfo.h"

// Constant-initialised: null before any unit's start-up code registers a line.
kqStringList* g_pLibInfoList = nullptr;
kqStringList* g_pLibFuncList = nullptr;

namespace {

kqStringList& listOf(kqStringList*& list) {
    if (list == nullptr)
        list = new kqStringList;
    return *list;
}

} // namespace

int kqRegLibInfo(kqString text) {
    kqStringList& lines = listOf(g_pLibInfoList);
    for (const kqString& line : lines)
        if (line == text)
            return 0;
    // Inserting before the sentinel appends, so lines keep their registration order.
    lines.insert(lines.sentinel, text);
    return 1;
}

int kqRegLibFunc(kqString name) {
    if (name.length == 0)
        return 0;
    kqStringList& names = listOf(g_pLibFuncList);
    names.insert(names.sentinel, name);
    return 1;
}
