#include "kqreg.h"

#include "fake_tests.h"
#include "kq.h"
#include "kqdefault.h"
#include "kqtestlist.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Distinct functions to register: each writes its own number, so no two bodies are alike and
// folded into one; a version query is told by the number it writes.
std::string log;
template <int N>
void function() {
    log += std::to_string(N);
}
template <int N>
void timingMethod(kqTool&) {
    log += std::to_string(N);
}
template <int N>
const ZepLibraryVersion* versionQuery() {
    log += std::to_string(N);
    return nullptr;
}

// Registers from start-up code that runs before every unit of default priority, the
// framework's included, as the test units of the program do, which are linked ahead of it: a
// store that a framework unit's start-up code built or reset would lose these registrations.
// Both stay for the whole program and change nothing: a command line of one blank holds no
// key, and no test is named like the hot function.
struct StartUpRegistration {
    int result = kqRegCmdLine("") + kqRegHotFunction("startUpOnly");
};
const StartUpRegistration registeredAtStartUp __attribute__((init_priority(101)));

TEST(KqRegistrationAtStartUp, SurvivesTheFrameworksStartUp) {
    EXPECT_EQ(registeredAtStartUp.result, 2);
    ASSERT_NE(pCmdLine, nullptr);
    EXPECT_STREQ(pCmdLine->c_str(), " ");
    ASSERT_NE(g_pHotList, nullptr);
    ASSERT_FALSE(g_pHotList->isEmpty());
    EXPECT_STREQ(g_pHotList->head->value.c_str(), "startUpOnly");
    EXPECT_TRUE(qKeys);
}

// Each case starts with every store as the program starts; what it registered is deleted.
class KqRegistration : public testing::Test {
protected:
    KqRegistration()
        : tests(pTestList), parms(g_pParmList), parmFunc(s_parmFunc), cmdLine(pCmdLine),
          binding(zepEnvironment), versions(zepVersionList), timing(initTimingMethod), keys(qKeys),
          hotList(g_pHotList), session(pSession) {
        pTestList = nullptr;
        g_pParmList = nullptr;
        s_parmFunc = nullptr;
        pCmdLine = nullptr;
        zepEnvironment = nullptr;
        zepVersionList = nullptr;
        initTimingMethod = nullptr;
        qKeys = true;
        g_pHotList = nullptr;
        pSession = nullptr;
        log.clear();
    }
    ~KqRegistration() override {
        delete pTestList;
        delete g_pParmList;
        delete pCmdLine;
        delete zepVersionList;
        delete g_pHotList;
        pTestList = tests;
        g_pParmList = parms;
        s_parmFunc = parmFunc;
        pCmdLine = cmdLine;
        zepEnvironment = binding;
        zepVersionList = versions;
        initTimingMethod = timing;
        qKeys = keys;
        g_pHotList = hotList;
        pSession = session;
    }

private:
    kqTestList* tests;
    kqList<kqParameter*>* parms;
    void (*parmFunc)();
    kqString* cmdLine;
    void (*binding)();
    kqList<kqZepVersionQuery>* versions;
    void (*timing)(kqTool&);
    bool keys;
    kqStringList* hotList;
    kqSession* session;
};

// The values of a list joined by '|', or "null" for no list.
template <class List, class Text>
std::string listed(const List* list, Text text) {
    if (list == nullptr)
        return "null";
    std::string joined;
    for (const auto& value : *list)
        joined += text(value) + "|";
    return joined;
}

TEST_F(KqRegistration, ListsAreMadeByTheirFirstRegistrationAndKeepTheOrder) {
    FakeTest a("zepsA"), b("zepsB");
    kqDefault_NSC<int> len(32, "Len", ""), shift(0, "Shift", "");
    const struct {
        const char* name;
        std::function<int(int)> reg; // the i-th of three registrations
        std::function<std::string()> contents;
        std::string made;
    } cases[] = {
        {"tests", [&](int i) { return kqRegTest(i == 1 ? &b : &a); },
         [] {
             return listed(pTestList, [](kqTest* t) { return std::string(t->funcName.c_str()); });
         },
         "zepsA|zepsB|zepsA|"},
        {"parameters", [&](int i) { return kqRegParm(i == 1 ? shift : len); },
         [] {
             return listed(g_pParmList,
                           [](kqParameter* p) { return std::string(p->name().c_str()); });
         },
         "Len|Shift|Len|"},
        {"version queries, duplicates kept",
         [](int i) { return kqRegZepVersion(i == 1 ? versionQuery<2> : versionQuery<1>); },
         [] {
             return listed(zepVersionList, [](kqZepVersionQuery query) {
                 log.clear();
                 query();
                 return log;
             });
         },
         "1|2|1|"},
        {"hot functions",
         [](int i) { return kqRegHotFunction(i == 1 ? "zepsCRC16_8u" : "zepsCRC24a_8u"); },
         [] {
             return listed(g_pHotList, [](const kqString& s) { return std::string(s.c_str()); });
         },
         "zepsCRC24a_8u|zepsCRC16_8u|zepsCRC24a_8u|"},
        {"command line, each part after a blank",
         [](int i) { return kqRegCmdLine(i == 1 ? "" : "-e -s-"); },
         [] { return pCmdLine == nullptr ? std::string("null") : std::string(pCmdLine->c_str()); },
         " -e -s-  -e -s-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.contents(), "null");
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(c.reg(i), 1);
        EXPECT_EQ(c.contents(), c.made);
    }
}

// Which of the three candidates the store holds; -1 for none.
template <class T>
int keptOf(T stored, const T (&candidates)[3]) {
    for (int i = 0; i < 3; ++i)
        if (stored == candidates[i])
            return i;
    return -1;
}

TEST_F(KqRegistration, TheLastRegistrationOfAFunctionOrObjectWins) {
    void (*const functions[3])() = {function<0>, function<1>, function<2>};
    void (*const methods[3])(kqTool&) = {timingMethod<0>, timingMethod<1>, timingMethod<2>};
    kqSession first, second, third;
    kqSession* const sessions[3] = {&first, &second, &third};
    const struct {
        const char* name;
        std::function<int(int)> reg; // the i-th of three registrations
        std::function<int()> kept;
    } cases[] = {
        {"parameter function", [&](int i) { return kqRegParmFunc(functions[i]); },
         [&] { return keptOf(s_parmFunc, functions); }},
        {"library binding", [&](int i) { return kqRegZepEnvironment(functions[i]); },
         [&] { return keptOf(zepEnvironment, functions); }},
        {"timing method", [&](int i) { return kqRegTimingMethod(methods[i]); },
         [&] { return keptOf(initTimingMethod, methods); }},
        {"session", [&](int i) { return kqRegSession(sessions[i]); },
         [&] { return keptOf(pSession, sessions); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.kept(), -1);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(c.reg(i), 1);
        EXPECT_EQ(c.kept(), 2);
    }
}

TEST_F(KqRegistration, TheQKeysExistFromTheStartAndRegisteringThemKeepsThem) {
    EXPECT_TRUE(qKeys);
    EXPECT_EQ(kqRegQKeys(), 1);
    EXPECT_TRUE(qKeys);
    qKeys = false;
    EXPECT_EQ(kqRegQKeys(), 1);
    EXPECT_TRUE(qKeys);
}

} // namespace
