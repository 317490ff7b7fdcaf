/*
 * Checks that `kqRegLibInfo` and `kqRegLibFunc` register texts into the global lists
 * `g_pLibInfoList` and `g_pLibFuncList`. The fixture sets both globals to null before each test
 * and restores them afterwards, deleting whatever the test created. Information lines are stored
 * only once, matched exactly and case-sensitively: the first registration returns 1 and a repeat
 * returns 0. A function name is appended every time, duplicates included, while an empty name
 * returns 0 and creates no list.
 */
#include "kqlibinfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each case starts without registrations; the lists it made are deleted afterwards.
class KqLibRegistries : public ::testing::Test {
protected:
    // The globals in force before the test are saved here and restored by the destructor, so
    // registrations made by the test never reach them.
    KqLibRegistries() : infoList(g_pLibInfoList), funcList(g_pLibFuncList) {
        g_pLibInfoList = nullptr;
        g_pLibFuncList = nullptr;
    }
    ~KqLibRegistries() override {
        clear();
        g_pLibInfoList = infoList;
        g_pLibFuncList = funcList;
    }
    // This also runs between table cases, so each case starts with both lists absent.
    static void clear() {
        delete g_pLibInfoList;
        delete g_pLibFuncList;
        g_pLibInfoList = nullptr;
        g_pLibFuncList = nullptr;
    }
    // The lines joined by '|', or "null" for no list.
    static std::string lines(const kqStringList* list) {
        // "null" tells a list that was never created apart from an empty one; one empty line
        // renders as "|".
        if (list == nullptr)
            return "null";
        std::string text;
        for (const kqString& line : *list)
            text += std::string(line.c_str()) + "|";
        return text;
    }

private:
    kqStringList* infoList;
    kqStringList* funcList;
};

TEST_F(KqLibRegistries, InformationLinesAreKeptOnceAndFunctionNamesAlways) {
    struct Call {
        int (*reg)(kqString);
        const char* text;
        int returned;
    };
    const struct {
        const char* name;
        std::vector<Call> calls;
        const char* infoLines;
        const char* funcNames;
    } cases[] = {
        {"no registration", {}, "null", "null"},
        {"the same line twice",
         {{kqRegLibInfo, "zepe, 10.0, Jan 1 2024", 1}, {kqRegLibInfo, "zepe, 10.0, Jan 1 2024", 0}},
         "zepe, 10.0, Jan 1 2024|",
         "null"},
        {"lines differing in case",
         {{kqRegLibInfo, "zepe", 1}, {kqRegLibInfo, "ZEPE", 1}, {kqRegLibInfo, "zepe", 0}},
         "zepe|ZEPE|",
         "null"},
        {"a line that begins another",
         {{kqRegLibInfo, "zepe", 1}, {kqRegLibInfo, "zep", 1}},
         "zepe|zep|",
         "null"},
        {"an empty line", {{kqRegLibInfo, "", 1}, {kqRegLibInfo, "", 0}}, "|", "null"},
        {"an empty function name", {{kqRegLibFunc, "", 0}}, "null", "null"},
        {"function names with a duplicate",
         {{kqRegLibFunc, "zepsCRC16_8u", 1},
          {kqRegLibFunc, "", 0},
          {kqRegLibFunc, "zepsCRC16_8u", 1}},
         "null",
         "zepsCRC16_8u|zepsCRC16_8u|"},
    };
    // Each case makes its calls in order, checking what each returns, then compares both lists and
    // clears them for the next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Call& call : c.calls)
            EXPECT_EQ(call.reg(call.text), call.returned) << call.text;
        EXPECT_EQ(lines(g_pLibInfoList), c.infoLines);
        EXPECT_EQ(lines(g_pLibFuncList), c.funcNames);
        clear();
    }
}

} // namespace
