/*
 * Tests the test record and the process-wide helpers it runs on: the watch over the fake x87 and
 * SSX status registers, the passes over all allocated vectors, splitting a test tag, building and
 * resetting a test record, hot-list selection, the quiet probe, and buffer allocation with
 * alignment and running shift. The fixtures use fakes for the FPU, console, conditions and test
 * records. Several tests set globals such as the FPU registers, `m_hot`, `g_pHotList`,
 * `m_currentResult` and the allocator's vector settings. Each fixture's teardown, destructor or
 * sandbox puts those back or clears them, so later tests start from a known state.
 */
#include "kqtest.h"

#include "capture.h"
#include "console.h"
#include "fake_fpu.h"
#include "fake_tests.h"
#include "kqbase.h"
#include "kqcacheiter.h"
#include "kqctrl87.h"
#include "kqexcept.h"
#include "kqiterator.h"
#include "kqtrace.h"
#include "zepcore.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

// The process-wide watchers over the fake registers.
class TestWideControlStatus : public ::testing::Test {
protected:
    void SetUp() override {
        // The control-status helpers depend on SSX, so on a processor without it every test of
        // this fixture is skipped rather than failed.
        if (!processorHasSse())
            GTEST_SKIP() << "no SSE";
        kqTest::initCtrlStatus();
    }
    void TearDown() override {
        // Turns off the -W behaviour, which later inits would otherwise act on, and clears
        // whatever status the test left behind.
        is_W_flagUsed = false;
        kqTest::clearCtrlStatus();
    }
    FakeFpu fpu;
};

TEST_F(TestWideControlStatus, OnlyFlagsOtherThanInexactAreBadAndPrinted) {
    const struct {
        unsigned int sw;
        unsigned int mxcsr;
        bool bad87;
        bool badSSX;
        const char* printed;
    } cases[] = {
        {0x0, 0x9F80, false, false, ""},
        {0x20, 0x9FA0, false, false, ""},
        {0x24, 0x9F80, true, false, "-- Status    87: ?Zerodivide _Inexact \n"},
        {0x0, 0x9F81, false, true, "-- Status    SSX: ?Invalid \n"},
        {0x8, 0x30, true, true,
         "-- Status    87: ?Overflow \n-- Status    SSX: ?Underflow _Inexact \n"},
    };
    // The console level must let these status lines through, so that the expected text can be
    // compared.
    ConsoleGuard console(OUT_WARN);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "sw 0x" << c.sw << " mxcsr 0x" << c.mxcsr);
        g_ctrl87.sw = c.sw;
        g_ssx.value = c.mxcsr;
        // Both outputs start as the opposite of the expected answer, so the checks below pass only
        // if `badCtrlStatus` writes both of them.
        bool bad87 = !c.bad87;
        bool badSSX = !c.badSSX;
        EXPECT_EQ(kqTest::badCtrlStatus(bad87, badSSX), c.bad87 || c.badSSX);
        EXPECT_EQ(bad87, c.bad87);
        EXPECT_EQ(badSSX, c.badSSX);
        EXPECT_EQ(captureStdout([&] { kqTest::printCtrlStatus(bad87, badSSX); }), c.printed);

        // After a clear, the same registers must no longer count as bad, so each case starts from
        // a clean watch.
        kqTest::clearCtrlStatus();
        EXPECT_FALSE(kqTest::badCtrlStatus(bad87, badSSX));
    }
}

TEST_F(TestWideControlStatus, StatusNotesAreNotesNotErrors) {
    g_ctrl87.sw = 0x1;
    ConsoleGuard console(OUT_ERR);
    // At `OUT_ERR` the status lines are held back even when both registers are flagged bad, so the
    // status report is emitted below error level.
    EXPECT_EQ(captureStdout([] { kqTest::printCtrlStatus(true, true); }), "");
}

TEST_F(TestWideControlStatus, InitClearsTheWatchAndAppliesTheDefaults) {
    g_ctrl87.sw = 0x8;
    g_ssx.value = 0x8;
    // Only the calls made by this init are compared; the ones from `SetUp` are dropped.
    fpu.calls.clear();
    kqTest::initCtrlStatus();
    EXPECT_EQ(fpu.calls,
              (std::vector<FpuCall>{{4, 0, 0}, {1, 0x23B, 0xF3F}, {7, 0, 0}, {5, 0x9F80, 0xFFBF}}));
    bool bad87 = true;
    bool badSSX = true;
    // The registers were set dirty before init, and init must clear the watch, so nothing is
    // reported afterwards.
    EXPECT_FALSE(kqTest::badCtrlStatus(bad87, badSSX));
}

// -W sets the masks after each init; they take effect at the next one.
TEST_F(TestWideControlStatus, UnderWTheNextInitUnmasksAllButInexact) {
    is_W_flagUsed = true;
    fpu.calls.clear();
    kqTest::initCtrlStatus();
    // With -W set, the first init still applies the default values; it only records the new
    // exception masks.
    EXPECT_EQ(fpu.calls[1], (FpuCall{1, 0x23B, 0xF3F}));
    EXPECT_EQ(fpu.calls[3], (FpuCall{5, 0x9F80, 0xFFBF}));
    EXPECT_EQ(vn87Base::Exception, 0x20u);
    EXPECT_EQ(vnSSXBase::Exception, 0x1000u);

    fpu.calls.clear();
    kqTest::initCtrlStatus();
    // The second init picks up the masks recorded by the first, so its values differ from the
    // defaults above.
    EXPECT_EQ(fpu.calls[1], (FpuCall{1, 0x220, 0xF3F}));
    EXPECT_EQ(fpu.calls[3], (FpuCall{5, 0x9000, 0xFFBF}));
}

// An owner that answers as told and notes what it was asked.
class Owner : public kqObject {
public:
    // The answer is the same for both kinds of request, so one owner stands for either a true
    // count or a refusal.
    explicit Owner(bool answer) : answer(answer) {}
    bool reserveCopy() override {
        asked += "reserve ";
        return answer;
    }
    bool setReservedCopy() override {
        asked += "reset ";
        return answer;
    }
    bool answer;
    std::string asked;
};

class AllVectors : public ::testing::Test {
protected:
    // Requires that the allocator has no block at the start, so the counts below only see blocks
    // made by this test.
    void SetUp() override { ASSERT_EQ(kqMallocFirst(nullptr, nullptr), nullptr); }
    void TearDown() override {
        for (void* block : blocks)
            kqFree(block);
    }
    void allocate(void* owner) { blocks.push_back(kqMalloc(16, 0, 0, owner)); }
    std::vector<void*> blocks;
};

TEST_F(AllVectors, WithNoBlockNothingIsCounted) {
    EXPECT_EQ(kqTest::reserveAllVectors(), 0);
    EXPECT_EQ(kqTest::resetAllVectors(), 0);
}

// Six blocks: two owned by `copies`, one by `refuses`, and three carry no owner object (null, the
// buffer tag and the subobject tag). Only the three real owners are asked. The two true answers
// from `copies` give a count of 2, and the false answer from `refuses` adds nothing.
TEST_F(AllVectors, EachOwnedBlockAsksItsOwnerAndTheTrueAnswersCount) {
    Owner copies(true);
    Owner refuses(false);
    allocate(&copies);
    allocate(nullptr);
    allocate(MEM_OBJECT_IS_BUFFER);
    allocate(&refuses);
    allocate(MEM_OBJECT_IS_SUBOBJECT);
    allocate(&copies); // a second block of the same owner asks it again
    const struct {
        const char* name;
        std::function<int()> operation;
        std::string askedOnce;
    } cases[] = {
        {"reserveAllVectors", kqTest::reserveAllVectors, "reserve "},
        {"resetAllVectors", kqTest::resetAllVectors, "reset "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        copies.asked.clear();
        refuses.asked.clear();
        EXPECT_EQ(c.operation(), 2);
        EXPECT_EQ(copies.asked, c.askedOnce + c.askedOnce);
        EXPECT_EQ(refuses.asked, c.askedOnce);
    }
}

// Only the first two slashes split the tag. For example "t/d/m/x/" gives name "t", description "d"
// and macro "m/x/". Missing parts come out empty, as in "/d/", which has no name.
TEST(KqTestInfo, TheTagSplitsAtItsFirstTwoSlashes) {
    const struct {
        const char* tag;
        const char* testName;
        const char* description;
        const char* macroName;
    } cases[] = {
        {"Crc1uTest//ZP_REG", "Crc1uTest", "", "ZP_REG"},
        {"__kqTovakCpuTest/Tovak CPU information", "__kqTovakCpuTest", "Tovak CPU information", ""},
        {"Crc8uTest", "Crc8uTest", "", ""},
        {"", "", "", ""},
        {"t/d/m", "t", "d", "m"},
        {"t/d/m/x/", "t", "d", "m/x/"},
        {"//", "", "", ""},
        {"/d/", "", "d", ""},
        {"t/", "t", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const kqTestInfo info(c.tag);
        EXPECT_STREQ(info.testName.c_str(), c.testName);
        EXPECT_STREQ(info.description.c_str(), c.description);
        EXPECT_STREQ(info.macroName.c_str(), c.macroName);
    }
}

// Stub callbacks: only their addresses matter, so the test can check that each constructor stores
// them in the right slot.
kqResult loopTimer(int, long long*) {
    return kqResultSuccess;
}
kqResult statTimer(int*, long long*, int) {
    return kqResultSuccess;
}
int callFunc() {
    return 0;
}
int initFunc() {
    return 0;
}
kqResult oldTimer(kqTool&, int) {
    return kqResultSuccess;
}

// `srcName` keeps only the last path component, whether the separator is '/' or '\\'. For example
// "sources\\zepe\\perf\\p_crc_8u_ml" becomes "p_crc_8u_ml". A new record has its start time set
// and its stop time equal to it, has not run yet, is on its first pass and has no parameters or
// cache iterator.
TEST(KqTestRecord, EachConstructorKeepsItsCallbacksAndTheFileNameOfTheSource) {
    const kqTest pseudo(loopTimer, statTimer, "__kqTovakCpu", "vnkit/kqframe/src/kq",
                        "__kqTovakCpuTest/Tovak CPU information");
    const kqTest product(callFunc, initFunc, loopTimer, statTimer, "zepsCRC16_8u",
                         "sources\\zepe\\perf\\p_crc_8u_ml", "Crc8uTest//ZP_REG");
    const kqTest old(oldTimer, "zepsOld", "p_old", "OldTest");
    const struct {
        const char* name;
        const kqTest& test;
        const char* srcName;
        const char* testName;
        kqLoopTimer loop;
        kqStatTimer stat;
        kqCallFunc call;
        kqInitFunc init;
        kqOldTimer old;
    } cases[] = {
        {"__kqTovakCpu", pseudo, "kq", "__kqTovakCpuTest", loopTimer, statTimer, nullptr, nullptr,
         nullptr},
        {"zepsCRC16_8u", product, "p_crc_8u_ml", "Crc8uTest", loopTimer, statTimer, callFunc,
         initFunc, nullptr},
        {"zepsOld", old, "p_old", "OldTest", nullptr, nullptr, nullptr, nullptr, oldTimer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.test.funcName.c_str(), c.name);
        EXPECT_STREQ(c.test.srcName.c_str(), c.srcName);
        EXPECT_STREQ(c.test.testInfo.testName.c_str(), c.testName);
        EXPECT_EQ(c.test.loopMethod, c.loop);
        EXPECT_EQ(c.test.statMethod, c.stat);
        EXPECT_EQ(c.test.funcCall, c.call);
        EXPECT_EQ(c.test.funcInit, c.init);
        EXPECT_EQ(c.test.oldMethod, c.old);
        EXPECT_NE(c.test.date.startTime, 0);
        EXPECT_EQ(c.test.date.stopTime, c.test.date.startTime);
        EXPECT_EQ(c.test.result, kqResultNotRun);
        EXPECT_TRUE(c.test.firstPass);
        EXPECT_TRUE(c.test.parms.isEmpty());
        EXPECT_EQ(c.test.cacheIterator, nullptr);
    }
}

// Base answers with no unit: a flop count of -1 (so not a floating-point function), a divisor of 1
// and a one-space unit. `compareFunc` gives a negative, positive or zero result, as for an
// ordering by name.
TEST(KqTestRecord, TheBaseAnswersOfATestWithoutAUnit) {
    kqTest test(nullptr, nullptr, "zepsB", "b", "BTest");
    kqTest later(nullptr, nullptr, "zepsC", "c", "CTest");
    EXPECT_TRUE(test.canStart());
    EXPECT_TRUE(test.initData());
    EXPECT_EQ(test.getFlops(), -1.0);
    EXPECT_FALSE(test.isFloatFunction());
    EXPECT_EQ(test.getDivisor(), 1.0);
    EXPECT_STREQ(test.getUnit().c_str(), " ");
    EXPECT_EQ(test.printAllMemoryBlocks("before function calls"), 0);
    EXPECT_LT(test.compareFunc(&later), 0);
    EXPECT_GT(later.compareFunc(&test), 0);
    EXPECT_EQ(test.compareFunc(&test), 0);
}

// Floating-point as its operation count says.
class FlopsTest : public kqTest {
public:
    // Overrides only `getFlops`, so the test shows that `isFloatFunction` is derived from it.
    explicit FlopsTest(double flops) : kqTest(nullptr, nullptr, "f", "f", "F"), flops(flops) {}
    double getFlops() override { return flops; }
    double flops;
};

TEST(KqTestRecord, OnlyAPositiveOperationCountMakesAFloatingPointFunction) {
    const struct {
        double flops;
        bool isFloat;
    } cases[] = {{-1.0, false}, {0.0, false}, {0.5, true}, {4.0, true}};
    for (const auto& c : cases) {
        FlopsTest test(c.flops);
        EXPECT_EQ(test.isFloatFunction(), c.isFloat) << c.flops;
    }
}

// The state a run or a probe starts from. The cache iterator is dropped, not deleted: it lives
// on the stack here, so deleting it would be caught.
TEST(KqTestRecord, BeginningATestStartsFromCleanSettingsAndKeepsTheParameters) {
    kqDefault<int> length(32, "Len", "");
    kqCacheIteratorInt cache(length, nullptr);
    kqTest test(nullptr, nullptr, "zepsA", "a", "ATest");
    // Every flag that `beginTest` resets is set first, so each check below shows a real change.
    test.bad87Seen = test.badSSXSeen = test.cacheRetry = test.deprecatedFlag = true;
    test.firstPass = false;
    test.cacheIterator = &cache;
    // The parameter list holds the iterator without owning it. Emptying the list must leave the
    // parameter's value ("32") as it was.
    test.parms.insert(test.parms.sentinel, &cache);
    kqTest::m_currentResult = kqResultException;

    test.beginTest();
    EXPECT_FALSE(test.bad87Seen || test.badSSXSeen || test.cacheRetry || test.deprecatedFlag);
    EXPECT_TRUE(test.firstPass);
    EXPECT_EQ(test.cacheIterator, nullptr);
    EXPECT_TRUE(test.parms.isEmpty());
    // The current result is a static shared by all tests, and beginning a test resets it as well.
    EXPECT_EQ(kqTest::m_currentResult, kqResultNotRun);
    EXPECT_EQ(length.valueString(), kqString("32"));
}

// A cache iterator that notes its deletion.
class NotedCacheIterator : public kqCacheIteratorInt {
public:
    NotedCacheIterator(kqParameter& size, bool& deleted)
        : kqCacheIteratorInt(size, nullptr), deleted(deleted) {}
    ~NotedCacheIterator() override { deleted = true; }
    bool& deleted;
};

// The test owns its cache iterator and deletes it, which the flag records. The parameters are only
// referenced, so `length`, which lives on the stack, is left untouched.
TEST(KqTestRecord, DeletingATestDeletesItsCacheIteratorButNotItsParameters) {
    kqDefault<int> length(32, "Len", "");
    bool deleted = false;
    auto* test = new kqTest(nullptr, nullptr, "zepsA", "a", "ATest");
    test->cacheIterator = new NotedCacheIterator(length, deleted);
    test->parms.insert(test->parms.sentinel, test->cacheIterator);
    test->parms.insert(test->parms.sentinel, &length);
    delete test;
    EXPECT_TRUE(deleted);
    EXPECT_EQ(length.valueString(), kqString("32"));
}

// The test's constant data are printed inside their own trace step.
class ConstTest : public kqTest {
public:
    ConstTest() : kqTest(nullptr, nullptr, "zepsK", "k", "KTest") {}
    void constToOstrm() override { stepDuring = g_trace.getCurName().c_str(); }
    std::string stepDuring;
};

// `outputConst` steps into a "constToOstrm" trace step around `constToOstrm` and steps back out,
// so the trace name afterwards is the caller's again.
TEST(KqTestRecord, TheConstantDataArePrintedInTheirOwnTraceStep) {
    ConstTest test;
    g_trace.traceIn("loopData");
    test.outputConst();
    EXPECT_EQ(test.stepDuring, "constToOstrm");
    EXPECT_STREQ(g_trace.getCurName().c_str(), "loopData");
    g_trace.traceOut("loopData");
}

class KqTestSelection : public ::testing::Test {
protected:
    // The sandbox is there because these tests change global selection state.
    TestRecordSandbox sandbox;
    kqStringList hotNames;
};

TEST_F(KqTestSelection, UnderHotOnlyOnlyFunctionsOfTheHotListRun) {
    // The hot list holds one name. `isHotLine` is checked against the list's head, which holds for
    // a one-name list.
    hotNames.insert(hotNames.sentinel, "zepsCRC16_8u");
    const struct {
        const char* name;
        int hot;
        kqStringList* hotList;
        const char* funcName;
        bool selected;
    } cases[] = {
        {"without -H every selected test runs", 0, nullptr, "zepsCRC16_8u", true},
        {"-H alone selects as without it", 1, &hotNames, "zepsCRC24a_8u", true},
        {"-HONLY, a hot function", kqTest::kHotOnly, &hotNames, "zepsCRC16_8u", true},
        {"-HONLY, names compare exactly", kqTest::kHotOnly, &hotNames, "zepsCRC16_8", false},
        {"-HONLY, a function not in the list", kqTest::kHotOnly, &hotNames, "zepsCRC24a_8u", false},
        {"-HONLY without a list", kqTest::kHotOnly, nullptr, "zepsCRC16_8u", false},
    };
    FakeConditions all;
    FakeConditions none;
    // One condition that no function meets. `tobeRun` checks the conditions before the hot list,
    // so even a hot function is rejected.
    none.add<RunCondition_fEqual>("nothing");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kqTest::m_hot = c.hot;
        g_pHotList = c.hotList;
        FakeTest test(c.funcName);
        EXPECT_EQ(test.tobeRun(all.set), c.selected);
        EXPECT_EQ(test.isHotLine(), c.hotList != nullptr && c.hotList->head->value == c.funcName);
        EXPECT_FALSE(test.tobeRun(none.set)) << "the conditions come first";
    }
}

// The probe, as the selection of the parameters in use runs it.
class KqTestProbe : public ::testing::Test {
protected:
    TestRecordSandbox sandbox;
    ConsoleGuard console{OUT_PERF};
    FakeTest test{"zepsCRC16_8u"};
    kqDefault<int> length{32, "Len", ""};
};

TEST_F(KqTestProbe, TheProbeIsQuietAndLeavesTheAttachedParametersToTheCaller) {
    int levelDuring = 0;
    // Runs inside the probe: it records the output level then in force, writes a line that should
    // not show, and attaches a parameter as a `canStart` would.
    test.onCanStart = [&](FakeTest& t) {
        levelDuring = g_ostrm.outLevel;
        g_ostrm << MSG_PERF << "performance line\n" << MSG_END;
        t.parms.insert(t.parms.sentinel, &length);
    };
    test.bad87Seen = true;
    kqTest::m_currentResult = kqResultException;
    EXPECT_EQ(captureStdout([&] { test.startAndStop(); }), "");
    // During the probe the level is lowered to `OUT_ERR`, so the performance line is dropped.
    // Afterwards the fixture's `OUT_PERF` is back.
    EXPECT_EQ(levelDuring, OUT_ERR);
    EXPECT_EQ(g_ostrm.outLevel, OUT_PERF);
    EXPECT_FALSE(test.bad87Seen) << "the probe begins the test";
    EXPECT_EQ(kqTest::m_currentResult, kqResultNotRun);
    ASSERT_FALSE(test.parms.isEmpty());
    // The probe leaves the parameters that `canStart` attached, because the caller goes on to
    // select over them.
    EXPECT_EQ(test.parms.head->value, &length);
    EXPECT_EQ(vnSignal::m_pointValid, 0) << "no return point is left in force";
}

TEST_F(KqTestProbe, AnExceptionOrAFaultInTheProbeIsReportedAndTheLevelComesBack) {
    const struct {
        const char* name;
        std::function<void()> fault;
        std::string message;
    } cases[] = {
        {"exception", [] { throw kqException(kqString("Invalid value of Len = x")); },
         "--ZEP. Exception: Invalid value of Len = x in startAndStop of zepsCRC16_8u test\n"},
        {"caught signal", [] { std::raise(SIGFPE); },
         "--ZEP. Signal: FP fail, such as overflow, division by zero, invalid operation. in "
         "startAndStop of zepsCRC16_8u test\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // `canStart` throws or raises, so the fault happens inside the probe's guarded call.
        test.onCanStart = [&](FakeTest&) { c.fault(); };
        kqTest::initCtrlStatus();
        // The control word is read after a fresh init. The signal handler may change it, and the
        // probe must put it back after catching the fault.
        const unsigned int x87 = zepFpuSsx4VN(zepFpuGetControl, 0, 0);
        // Each fault is reported as one line naming its cause, the method `startAndStop` and the
        // function.
        EXPECT_EQ(captureStdout([&] { test.startAndStop(); }), c.message);
        EXPECT_EQ(g_ostrm.outLevel, OUT_PERF);
        EXPECT_EQ(vnSignal::m_pointValid, 0);
        EXPECT_EQ(zepFpuSsx4VN(zepFpuGetControl, 0, 0), x87)
            << "the handler's control word must not outlast the caught fault";
    }
}

// After the probe the caller's return point is in force again: a later fault comes back to
// the caller, not into the probe's ended frame.
TEST_F(KqTestProbe, AFaultAfterTheProbeComesBackToTheCallersPoint) {
    std::string caught;
    try {
        // Sets the caller's own return point before the probe. The SIGSEGV raised after the probe
        // must unwind to this catch as a `kqException`.
        VN_SIGNAL_GUARD();
        test.startAndStop();
        std::raise(SIGSEGV);
    } catch (const kqException& e) {
        caught = e.msg();
    }
    EXPECT_EQ(caught, "--ZEP. Signal: Illegal storage access.");
}

} // namespace

// Keeps the allocator's vector settings and the running shift and count of one test.
class TestBuffers : public ::testing::Test {
protected:
    // Frees the buffers taken through `kqTest::allocate`, then restores the allocator settings and
    // the two static counters saved when the fixture was built.
    ~TestBuffers() override {
        for (void* p : blocks)
            kqTest::deallocate(p);
        kqSetVectorAlign(savedAlign);
        kqSetAlignSrc(savedAlignSrc);
        kqSetVectorShift(savedShift);
        kqTest::m_vectorShift = savedRunningShift;
        kqTest::m_vectorNum = savedNum;
    }
    void* take(int size, int align, void* owner = nullptr) {
        void* p = kqTest::allocate(size, align, owner);
        blocks.push_back(p);
        return p;
    }
    static int misalignment(void* p) {
        // Offset within a 64-byte line. The vector alignments used below stay under 64, so the
        // remainder shows the requested misalignment.
        return static_cast<int>(reinterpret_cast<uintptr_t>(p) % 64);
    }

    const int savedAlign = kqGetVectorAlign();
    const bool savedAlignSrc = kqGetAlignSrc();
    const int savedShift = kqGetVectorShift();
    const int savedRunningShift = kqTest::m_vectorShift;
    const int savedNum = kqTest::m_vectorNum;
    std::vector<void*> blocks;
};

// With vector align 3, a negative align of -2 asks for twice 3, so the offset is 6. When only the
// source is misaligned, the second vector comes back aligned (0). A positive align of 5 is used as
// it is, and with source-only it too applies only to the first vector.
TEST_F(TestBuffers, ANegativeAlignAsksForMultiplesOfTheMisalignmentOnTheFirstVectorOrOnEvery) {
    const struct {
        bool sourceOnly;
        int align;
        int firstMisalignment;
        int secondMisalignment;
    } cases[] = {
        {true, -2, 6, 0},  // -s3 twice; only the source vector is misaligned
        {false, -2, 6, 6}, // every vector
        {false, 5, 5, 5},  // a plain align is taken as it is
        {true, 5, 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "source only " << c.sourceOnly << " align " << c.align);
        kqSetVectorAlign(3);
        kqSetAlignSrc(c.sourceOnly);
        // Resets the count so the first take is the first vector, which is the one source-only
        // misaligns. Both takes add to the count.
        kqTest::m_vectorNum = 0;
        EXPECT_EQ(misalignment(take(16, c.align)), c.firstMisalignment);
        EXPECT_EQ(misalignment(take(16, c.align)), c.secondMisalignment);
        EXPECT_EQ(kqTest::m_vectorNum, 2);
    }
}

// Each buffer adds the 512 step to the running shift. Starting at 0x8000-1024 gives 0x8000-512
// after the first take, and the next take wraps to 0 instead of reaching 0x8000.
TEST_F(TestBuffers, TheRunningShiftGrowsPerBufferAndWrapsBefore32KiB) {
    kqSetVectorShift(512);
    kqTest::m_vectorShift = 0x8000 - 1024;
    take(16, 0);
    EXPECT_EQ(kqTest::m_vectorShift, 0x8000 - 512);
    take(16, 0);
    EXPECT_EQ(kqTest::m_vectorShift, 0);
}

TEST_F(TestBuffers, ABufferIsRecordedWithItsOwnerOrThePlainBufferTag) {
    Owner owner(false);
    // An owned buffer records its owner, and an unowned one records the `MEM_OBJECT_IS_BUFFER` tag
    // in place of a null owner.
    void* owned = take(32, 0, &owner);
    void* plain = take(32, 0);
    void* recorded = nullptr;
    ASSERT_TRUE(kqMallocInfo(owned, nullptr, &recorded));
    EXPECT_EQ(recorded, &owner);
    ASSERT_TRUE(kqMallocInfo(plain, nullptr, &recorded));
    EXPECT_EQ(recorded, MEM_OBJECT_IS_BUFFER);
}

TEST_F(TestBuffers, AFailedRequestCountsNothingAndDeallocateFreesTheRecord) {
    const ConsoleGuard console(OUT_ERR);
    kqTest::m_vectorNum = 0;
    const int shiftBefore = kqTest::m_vectorShift;
    // A negative size fails and returns null. The error text goes into the capture so it does not
    // show, and neither the vector count nor the shift moves.
    captureStdout([&] { EXPECT_EQ(kqTest::allocate(-1, 0, nullptr), nullptr); });
    EXPECT_EQ(kqTest::m_vectorNum, 0);
    EXPECT_EQ(kqTest::m_vectorShift, shiftBefore);
    void* p = kqTest::allocate(8, 0);
    kqTest::deallocate(p);
    // After `deallocate` the allocator no longer knows the block, so the record itself is gone and
    // not just the memory.
    EXPECT_FALSE(kqMallocInfo(p, nullptr, nullptr));
}
