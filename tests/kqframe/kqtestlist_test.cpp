/*
 * Checks the test list's sorting, its moving of underscore tests to the front, result counting,
 * running and common-parameter selection, using fake tests. Each case fills a FakeTestList with
 * named tests and sets their keys, run results or probe hooks. It then calls one kqTestList method
 * on list.list and compares names(), the counters, the returned flag or the common list.
 * FakeTest::log records the "run:" and "probe:" calls in the order they happen, so it shows which
 * tests ran or were probed. The fixture's FakeConditions with nothing added serves as the
 * selection that lets every test through.
 */
#include "kqtestlist.h"

#include "capture.h"
#include "console.h"
#include "fake_tests.h"
#include "kqcacheiter.h"
#include "kqiterator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

class KqTestListTest : public ::testing::Test {
protected:
    TestRecordSandbox sandbox;
    FakeTestList tests;
    FakeConditions all;
};

// Keys given as digits: test i gets the name "t<i>k<key>", so the order shows both.
std::vector<int> keysOf(const char* digits) {
    // Each character is read as one key from '0' to '9', so "97531246" gives the keys 9 7 5 3 1 2
    // 4 6; the name built from index and key then shows both where a test ended up and which came
    // first among equal keys.
    std::vector<int> keys;
    for (const char* c = digits; *c != '\0'; ++c)
        keys.push_back(*c - '0');
    return keys;
}

// Builds the expected names by stable-sorting indexes on their keys: for "21" the keys are 2 and
// 1, so the result is "t1k1 t0k2 ", each name followed by the space that names() also writes.
std::string stableOrder(const std::vector<int>& keys) {
    std::vector<int> order(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        order[i] = static_cast<int>(i);
    // Only the keys are compared, so std::stable_sort leaves equal keys in index order, which is
    // the order the list's sort has to reproduce.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[a] < keys[b]; });
    std::string names;
    for (int i : order)
        names += "t" + std::to_string(i) + "k" + std::to_string(keys[i]) + " ";
    return names;
}

TEST_F(KqTestListTest, SortingIsStableWhateverTheRunsOfTheMergeSort) {
    // Thirty-seven keys cycling 0 2 4 1 3 through (i * 7) % 5: an odd length with many equal keys
    // spread apart, so runs of different lengths and ties meet in one sort.
    std::string many;
    for (int i = 0; i < 37; ++i)
        many += static_cast<char>('0' + (i * 7) % 5);
    const char* const cases[] = {"",    "5",       "21",      "12",       "11",
                                 "321", "1111111", "3131313", "97531246", many.c_str()};
    for (const char* digits : cases) {
        SCOPED_TRACE(digits);
        FakeTestList list;
        const std::vector<int> keys = keysOf(digits);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const std::string name = "t" + std::to_string(i) + "k" + std::to_string(keys[i]);
            FakeTest& test = list.add(name.c_str());
            // Without keyed the list orders on function names, and "t0k2" before "t1k1" would hide
            // whether keys were used at all.
            test.keyed = true;
            test.key = keys[i];
        }
        list.list.sortFunc();
        EXPECT_EQ(list.names(), stableOrder(keys));
    }
}

// Unkeyed tests sort by name in byte order: '_' comes before 'z', and "zepsCRC16" and "zepsCRC24a"
// come before "zepsCRC_8u" because the digits '1' and '2' are below '_'.
TEST_F(KqTestListTest, TheBaseSortKeyIsTheFunctionName) {
    tests.add("zepsCRC_8u");
    tests.add("__kqTovakCpu");
    tests.add("zepsCRC16_1u");
    tests.add("zepsCRC16_1u");
    tests.add("zepsCRC24a_8u");
    tests.list.sortFunc();
    EXPECT_EQ(tests.names(), "__kqTovakCpu zepsCRC16_1u zepsCRC16_1u zepsCRC24a_8u zepsCRC_8u ");
    // tests[2] is the first of the two "zepsCRC16_1u" added, and it has to be the second node,
    // right after "__kqTovakCpu".
    EXPECT_EQ(tests.list.head->next->value, tests.tests[2].get()) << "equal names keep their order";
}

// startWithCpuTest moves each test whose name starts with '_' to the front, keeping the order
// among the moved tests and among the rest; an underscore elsewhere, as in "a_", moves nothing,
// and an empty list stays empty.
TEST_F(KqTestListTest, TestsBeginningWithAnUnderscoreMoveToTheFrontInTheirOrder) {
    const struct {
        std::vector<const char*> names;
        const char* order;
    } cases[] = {
        {{"_first", "b", "_third", "d"}, "_first _third b d "},
        {{"a", "b", "__kqTovakCpu"}, "__kqTovakCpu a b "},
        {{"a", "b"}, "a b "},
        {{"_a", "_b"}, "_a _b "},
        {{"a_", "b"}, "a_ b "},
        {{}, ""},
    };
    for (const auto& c : cases) {
        FakeTestList list;
        for (const char* name : c.names)
            list.add(name);
        list.list.startWithCpuTest();
        EXPECT_EQ(list.names(), c.order);
    }
}

// plus adds one to total and to the count of r; a note code is also counted under kqResultNote and
// a failure code under kqResultInternalFail, while NotRun, Success, Note and InternalFail count
// only under themselves.
TEST_F(KqTestListTest, EachResultCountsUnderItsCodeAndNotesAndFailuresAlsoInTheirTotals) {
    const struct {
        kqResult r;
        int counted; // the element besides r's own, or -1
    } cases[] = {
        {kqResultNotRun, -1},
        {kqResultSuccess, -1},
        {kqResultWrongAccuracy, kqResultNote},
        {kqResultModifiedCtrlStatus, kqResultNote},
        {kqResultTestDataNote, kqResultNote},
        {kqResultLibFuncNote, kqResultNote},
        {kqResultNote, -1},
        {kqResultAccuracyFail, kqResultInternalFail},
        {kqResultTestDataFail, kqResultInternalFail},
        {kqResultLibFuncFail, kqResultInternalFail},
        {kqResultException, kqResultInternalFail},
        {kqResultInternalFail, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.r);
        kqTestList list;
        list.plus(c.r);
        for (int code = 0; code < kqResultCodeCount; ++code)
            EXPECT_EQ(list.count[code], code == c.r || code == c.counted ? 1 : 0) << code;
        EXPECT_EQ(list.total, 1);
    }
}

// A code that a derived test's run may give outside the codes is not written past the
// counters.
TEST_F(KqTestListTest, AnUnknownCodeCountsInTheTotalOnly) {
    // All four values lie outside the counter indexes 0 to kqResultCodeCount - 1, so total reaches
    // 4 while every counter stays at zero.
    kqTestList list;
    for (kqResult r : {kqResultCodeCount, -1, INT_MAX, INT_MIN})
        list.plus(r);
    EXPECT_EQ(list.total, 4);
    for (int code = 0; code < kqResultCodeCount; ++code)
        EXPECT_EQ(list.count[code], 0) << code;
}

// The log shows all four tests run in list order, the pressed one included, but the pressed one
// adds nothing: the total is 3, and the data note counts both under its own code and under
// kqResultNote.
TEST_F(KqTestListTest, RunningCountsEveryResultButThoseOfFunctionsThatPressingSkips) {
    tests.add("passes").runResult = kqResultSuccess;
    tests.add("pressed").skippedByPressing = true;
    tests.add("notRun").runResult = kqResultNotRun;
    tests.add("noted").runResult = kqResultTestDataNote;
    // runTests returns false here because none of the counted results is a failure.
    EXPECT_FALSE(tests.list.runTests(all.set));
    EXPECT_EQ(FakeTest::log, "run:passes run:pressed run:notRun run:noted ");
    EXPECT_EQ(tests.list.total, 3);
    EXPECT_EQ(tests.list.count[kqResultNotRun], 1);
    EXPECT_EQ(tests.list.count[kqResultSuccess], 1);
    EXPECT_EQ(tests.list.count[kqResultTestDataNote], 1);
    EXPECT_EQ(tests.list.count[kqResultNote], 1);

    // The first test now ends in kqResultException, a failure code, so the next pass returns true.
    tests.tests.front()->runResult = kqResultException;
    EXPECT_TRUE(tests.list.runTests(all.set)) << "a failure has been counted";
}

// Of the three names only zepsCRC16_8u contains "CRC16", and it alone runs, giving a total of 1.
TEST_F(KqTestListTest, OnlyTheSelectedTestsRun) {
    tests.add("zepsCRC24a_8u");
    tests.add("zepsCRC16_8u");
    tests.add("zepsCRC_8u");
    FakeConditions crc16;
    crc16.add<RunCondition_f>("CRC16");
    tests.list.runTests(crc16.set);
    EXPECT_EQ(FakeTest::log, "run:zepsCRC16_8u ");
    EXPECT_EQ(tests.list.total, 1);
}

TEST_F(KqTestListTest, AStartNameSkipsTheTestsBeforeTheFirstSelectedOneThatContainsIt) {
    tests.add("zepsCRC24a_8u");
    tests.add("zepsCRC16_1u");
    tests.add("zepsCRC16_8u");
    tests.add("zepsCRC24b_8u");
    FakeConditions bytes;
    bytes.add<RunCondition_f>("_8u");
    const struct {
        const char* startName;
        const kqConditions& conditions;
        const char* runs;
        const char* pendingAfter;
    } cases[] = {
        {"", all.set, "run:zepsCRC24a_8u run:zepsCRC16_1u run:zepsCRC16_8u run:zepsCRC24b_8u ", ""},
        {"CRC16", all.set, "run:zepsCRC16_1u run:zepsCRC16_8u run:zepsCRC24b_8u ", ""},
        {"CRC16", bytes.set, "run:zepsCRC16_8u run:zepsCRC24b_8u ", ""},
        {"CRC24b", all.set, "run:zepsCRC24b_8u ", ""},
        {"crc16", all.set, "", "crc16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.startName);
        FakeTest::log.clear();
        // m_startFunc is static and runTests clears it once a selected test containing it is
        // reached, so each case sets it again; with bytes, zepsCRC16_1u contains "CRC16" but is
        // not selected, so running starts at zepsCRC16_8u.
        kqTestList::m_startFunc = c.startName;
        tests.list.runTests(c.conditions);
        EXPECT_EQ(FakeTest::log, c.runs);
        // A start name that no selected test contains, such as lowercase "crc16", runs nothing and
        // stays set for a later run.
        EXPECT_STREQ(kqTestList::m_startFunc.c_str(), c.pendingAfter);
    }
}

// The registered common parameters, as the session holds them.
class KqCommonParms : public KqTestListTest {
protected:
    // Holds the console at the performance level; the failing-probe case checks that level is back
    // after its exception.
    ConsoleGuard console{OUT_PERF};
    kqDefault<int> a{1, "A", ""};
    kqDefault<int> b{2, "B", ""};
    kqDefault<int> c{3, "C", ""};
    // The common list as the session holds it, A B C in that order; selectCommonParms removes each
    // parameter no probed test attached.
    kqList<kqParameter*> common;

    KqCommonParms() {
        for (kqParameter* parm : {&a, &b, &c})
            common.insert(common.sentinel, parm);
    }
    // The test's probe attaches these parameters.
    void attaches(FakeTest& test, std::vector<kqParameter*> parms) {
        // The hook runs when the test's probe calls it and appends each parameter to the test's
        // own parms; parms is captured by value so the vector outlives this call.
        test.onCanStart = [parms](FakeTest& t) {
            for (kqParameter* parm : parms)
                t.parms.insert(t.parms.sentinel, parm);
        };
    }
    std::string commonNames() const {
        std::string names;
        for (const kqParameter* parm : common)
            names += std::string(parm->m_name.c_str()) + " ";
        return names;
    }
};

// Only zepsX and zepsY are selected and probed; B, attached only by the unselected test, is
// removed and stays not settable, while A and C keep the common list's order although zepsY
// attached C first.
TEST_F(KqCommonParms, OnlyTheParametersThatSelectedTestsAttachAreKept) {
    attaches(tests.add("zepsX"), {&a});
    attaches(tests.add("unselected"), {&b});
    attaches(tests.add("zepsY"), {&c, &a});
    FakeConditions selected;
    selected.add<RunCondition_f>("zeps");
    tests.list.selectCommonParms(selected.set, common);
    EXPECT_EQ(commonNames(), "A C ");
    EXPECT_TRUE(a.settable && c.settable);
    EXPECT_FALSE(b.settable);
    EXPECT_EQ(FakeTest::log, "probe:zepsX probe:zepsY ");
    // After the walk every test's parms list is empty again, so probing leaves nothing attached.
    for (const auto& test : tests.tests)
        EXPECT_TRUE(test->parms.isEmpty()) << test->funcName.c_str();
}

// The probe's cache iterator stands for the size parameter it wraps and is deleted after it.
TEST_F(KqCommonParms, ACacheIteratorStandsForTheParameterItWraps) {
    // The probe attaches a cache iterator wrapping b instead of b itself; the walk keeps B for it
    // and leaves the test without the iterator.
    tests.add("zepsX").onCanStart = [&](FakeTest& t) {
        t.cacheIterator = new kqCacheIteratorInt(b, nullptr);
        t.parms.insert(t.parms.sentinel, t.cacheIterator);
    };
    tests.list.selectCommonParms(all.set, common);
    EXPECT_EQ(commonNames(), "B ");
    EXPECT_EQ(tests.tests.back()->cacheIterator, nullptr);
    EXPECT_TRUE(tests.tests.back()->parms.isEmpty());
}

// The walk ends at the first test that finds every parameter already found before it.
TEST_F(KqCommonParms, TheProbesStopOnceEveryParameterWasFound) {
    // After first and second, A, B and C have all been found; third finds only A again, so the
    // walk ends there and fourth is never probed.
    attaches(tests.add("first"), {&a, &b});
    attaches(tests.add("second"), {&c});
    attaches(tests.add("third"), {&a});
    attaches(tests.add("fourth"), {&b});
    tests.list.selectCommonParms(all.set, common);
    EXPECT_EQ(commonNames(), "A B C ");
    EXPECT_EQ(FakeTest::log, "probe:first probe:second probe:third ");
}

// The first probe's exception is caught and printed with the test's name, the walk goes on to the
// second test, and since neither attaches anything the common list ends empty.
TEST_F(KqCommonParms, ProbesThatFailOrAttachNothingLeaveAnEmptyList) {
    tests.add("faults").onCanStart = [](FakeTest&) {
        throw kqException(kqString("Invalid value of A = x"));
    };
    tests.add("attachesNothing");
    const std::string shown = captureStdout([&] { tests.list.selectCommonParms(all.set, common); });
    EXPECT_EQ(shown, "--ZEP. Exception: Invalid value of A = x in startAndStop of faults test\n");
    EXPECT_EQ(commonNames(), "");
    EXPECT_EQ(g_ostrm.outLevel, OUT_PERF);
}

} // namespace
