#pragma once
// Fakes for the test record and the test list. FakeTest runs nothing: its run gives a scripted
// result, its probe attaches scripted parameters, and both leave the function's name in a
// shared log. TestRecordSandbox puts back the process-wide settings the record reads.
#include "kqcond.h"
#include "kqreg.h"
#include "kqtest.h"
#include "kqtestlist.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class FakeTest : public kqTest {
public:
    static inline std::string log; // "run:NAME " and "probe:NAME " in call order

    kqResult runResult = kqResultSuccess;
    bool skippedByPressing = false; // run as -P does for a function without an ini section
    int key = 0;                    // the sort key, when keyed
    bool keyed = false;             // compare by key instead of by function name
    std::function<void(FakeTest&)> onCanStart;

    explicit FakeTest(const char* name, const char* testName = "FakeTest",
                      const char* source = "tests/unit.cpp")
        : kqTest(nullptr, nullptr, name, source,
                 std::string(testName).append("//FAKE_REG").c_str()) {}

    int run() override {
        log += std::string("run:") + funcName.c_str() + " ";
        if (skippedByPressing) {
            result = kqResultSuccess;
            return kqResultNotRun;
        }
        result = runResult;
        return result;
    }
    bool canStart() override {
        log += std::string("probe:") + funcName.c_str() + " ";
        if (onCanStart)
            onCanStart(*this);
        return true;
    }
    int compareFunc(const kqTest* other) const override {
        if (!keyed)
            return kqTest::compareFunc(other);
        return key - static_cast<const FakeTest*>(other)->key;
    }
};

// Owns fake tests and lists their pointers in a test list, in the order made.
class FakeTestList {
public:
    kqTestList list;
    std::vector<std::unique_ptr<FakeTest>> tests;

    FakeTest& add(const char* name, const char* testName = "FakeTest",
                  const char* source = "tests/unit.cpp") {
        tests.push_back(std::make_unique<FakeTest>(name, testName, source));
        list.insert(list.sentinel, tests.back().get());
        return *tests.back();
    }
    // The function names in list order, each followed by a blank.
    std::string names() const {
        std::string text;
        for (const kqTest* test : list)
            text += std::string(test->funcName.c_str()) + " ";
        return text;
    }
};

// Owns run conditions and lists them in a condition set.
class FakeConditions {
public:
    kqConditions set;

    template <class Condition>
    FakeConditions& add(const char* pattern) {
        owned.push_back(std::make_unique<Condition>(pattern));
        set.insert(set.sentinel, owned.back().get());
        return *this;
    }

private:
    std::vector<std::unique_ptr<RunCondition>> owned;
};

// Keeps the hot-function list, -H, -F and the fake log of one test, and puts them back.
class TestRecordSandbox {
public:
    TestRecordSandbox() : hotList(g_pHotList), hot(kqTest::m_hot) {
        g_pHotList = nullptr;
        FakeTest::log.clear();
    }
    ~TestRecordSandbox() {
        g_pHotList = hotList;
        kqTest::m_hot = hot;
        kqTestList::m_startFunc = "";
        FakeTest::log.clear();
    }
    TestRecordSandbox(const TestRecordSandbox&) = delete;
    TestRecordSandbox& operator=(const TestRecordSandbox&) = delete;

private:
    kqStringList* hotList;
    int hot;
};
