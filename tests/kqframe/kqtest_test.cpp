#include "kqtest.h"

#include "capture.h"
#include "console.h"
#include "fake_fpu.h"
#include "kqbase.h"
#include "kqctrl87.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

namespace {

TEST(KqResultText, EveryCodeHasItsTextAndOtherValuesAreUnknown) {
    const struct {
        kqResult code;
        const char* text;
    } cases[] = {
        {0, "was not run"},
        {1, "successfully"},
        {2, "wrong measure accuracy"},
        {3, "modified control status"},
        {4, "test data note"},
        {5, "lib function note"},
        {6, "note"},
        {7, "accuracy fail"},
        {8, "test data fail"},
        {9, "lib function fail"},
        {10, "exception"},
        {11, "fail"},
        {12, "unknown result"},
        {-1, "unknown result"},
        {INT_MIN, "unknown result"},
        {INT_MAX, "unknown result"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(kqResultString(c.code), c.text) << c.code;
}

// The process-wide watchers over the fake registers.
class TestWideControlStatus : public ::testing::Test {
protected:
    void SetUp() override {
        if (!processorHasSse())
            GTEST_SKIP() << "no SSE";
        kqTest::initCtrlStatus();
    }
    void TearDown() override {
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
    ConsoleGuard console(OUT_WARN);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "sw 0x" << c.sw << " mxcsr 0x" << c.mxcsr);
        g_ctrl87.sw = c.sw;
        g_ssx.value = c.mxcsr;
        bool bad87 = !c.bad87;
        bool badSSX = !c.badSSX;
        EXPECT_EQ(kqTest::badCtrlStatus(bad87, badSSX), c.bad87 || c.badSSX);
        EXPECT_EQ(bad87, c.bad87);
        EXPECT_EQ(badSSX, c.badSSX);
        EXPECT_EQ(captureStdout([&] { kqTest::printCtrlStatus(bad87, badSSX); }), c.printed);

        kqTest::clearCtrlStatus();
        EXPECT_FALSE(kqTest::badCtrlStatus(bad87, badSSX));
    }
}

TEST_F(TestWideControlStatus, StatusNotesAreNotesNotErrors) {
    g_ctrl87.sw = 0x1;
    ConsoleGuard console(OUT_ERR);
    EXPECT_EQ(captureStdout([] { kqTest::printCtrlStatus(true, true); }), "");
}

TEST_F(TestWideControlStatus, InitClearsTheWatchAndAppliesTheDefaults) {
    g_ctrl87.sw = 0x8;
    g_ssx.value = 0x8;
    fpu.calls.clear();
    kqTest::initCtrlStatus();
    EXPECT_EQ(fpu.calls,
              (std::vector<FpuCall>{{4, 0, 0}, {1, 0x23B, 0xF3F}, {7, 0, 0}, {5, 0x9F80, 0xFFBF}}));
    bool bad87 = true;
    bool badSSX = true;
    EXPECT_FALSE(kqTest::badCtrlStatus(bad87, badSSX));
}

// -W sets the masks after each init; they take effect at the next one.
TEST_F(TestWideControlStatus, UnderWTheNextInitUnmasksAllButInexact) {
    is_W_flagUsed = true;
    fpu.calls.clear();
    kqTest::initCtrlStatus();
    EXPECT_EQ(fpu.calls[1], (FpuCall{1, 0x23B, 0xF3F}));
    EXPECT_EQ(fpu.calls[3], (FpuCall{5, 0x9F80, 0xFFBF}));
    EXPECT_EQ(vn87Base::Exception, 0x20u);
    EXPECT_EQ(vnSSXBase::Exception, 0x1000u);

    fpu.calls.clear();
    kqTest::initCtrlStatus();
    EXPECT_EQ(fpu.calls[1], (FpuCall{1, 0x220, 0xF3F}));
    EXPECT_EQ(fpu.calls[3], (FpuCall{5, 0x9000, 0xFFBF}));
}

// An owner that answers as told and notes what it was asked.
class Owner : public kqObject {
public:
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

} // namespace
