/*
 * Tests the x87 and SSE control and status wrappers against FakeFpu, which logs each register call
 * as {operation, value, mask} in calls and keeps the register words in cw, sw and mxcsr. The first
 * group decodes words into field names and checks which flags make badStatus true. The second
 * checks the exact calls each operation issues, alone and as steps of the kq87 and kqSSX watchers.
 * It also follows how flags collected between start and stop outlive later spans until clear, and
 * what copying and a missing SSE unit do. The last group runs the process-wide g_ctrl87 and g_ssx
 * on the real processor, including after a trapped division.
 */
#include "kqctrl87.h"

#include "fake_fpu.h"
#include "fp_traps.h"
#include "hook_guard.h"
#include "kqexcept.h"
#include "kqtest.h"
#include "zepcore.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>
#include <xmmintrin.h>

namespace {

using Calls = std::vector<FpuCall>;

// The defaults as written: x87 53-bit precision, nearest, all but zero-divide masked under the
// exception, precision and rounding fields; MXCSR all masked, nearest, flush-to-zero under
// every field but denormals-are-zero.
const FpuCall kX87Clear = {4, 0, 0};
// 0x23B is 53-bit precision 0x200 plus the mask bits 0x3B, which is every mask in 0x3F but
// zero-divide's 0x04.
const FpuCall kX87Defaults = {1, 0x23B, 0xF3F};
// 0x9F80 is flush-to-zero 0x8000 plus every mask in 0x1F80. The mask 0xFFBF leaves bit 0x40 as the
// register had it.
const FpuCall kSsxDefaults = {5, 0x9F80, 0xFFBF};
// The only call an SSE start issues.
const FpuCall kSsxSpan = {7, 0, 0};

enum class Word { X87Control, X87Status, SsxControl, SsxStatus };

// Decoding works as follows. Flags marked "?" make badStatus true, while "_Inexact" alone does
// not. x87 status keeps only bits 0x3F, so 0x3884 reads as zero-divide. The x87 rounding field
// 0xC00 reads 0 Near, 0x400 Down, 0x800 Up, 0xC00 Zero. The precision field 0x300 reads 0 as 24,
// 0x200 as 53 and 0x300 as 64. The SSE rounding field is 0x6000, and SSE status 0x12 is denormal
// 0x02 plus underflow 0x10.
TEST(ControlStatusNames, WordsReadAsTheirFieldNamesAndOnlyQuestionMarkedFlagsAreBad) {
    const struct {
        Word word;
        unsigned int value;
        const char* text;
        bool bad;
    } cases[] = {
        {Word::X87Status, 0x0, "Ok", false},
        {Word::X87Status, 0x20, "_Inexact ", false},
        {Word::X87Status, 0x21, "?Invalid _Inexact ", true},
        {Word::X87Status, 0x40, "Ok", false}, // stack fault alone
        {Word::X87Status, 0x3F, "?Invalid ?Denormal ?Zerodivide ?Overflow ?Underflow _Inexact ",
         true},
        {Word::X87Status, 0x3884, "?Zerodivide ", true}, // stack top and summary bits ignored
        {Word::X87Control, 0x23B, "Near 53 Invalid Denormal Overflow Underflow Inexact ", false},
        {Word::X87Control, 0x37F, "Near 64 Invalid Denormal Zerodivide Overflow Underflow Inexact ",
         false},
        {Word::X87Control, 0xD00, "Zero ", false}, // precision 0x100 has no name
        {Word::X87Control, 0x800, "Up 24 ", false},
        {Word::X87Control, 0x404, "Down 24 Zerodivide ", false},
        {Word::SsxControl, 0x9F80,
         "Near Invalid Denormal Zerodivide Overflow Underflow Inexact FlushToZero ", false},
        {Word::SsxControl, 0x1F80,
         "Near Invalid Denormal Zerodivide Overflow Underflow Inexact NoFlushToZero ", false},
        {Word::SsxControl, 0x6040, "Zero NoFlushToZero ", false},
        {Word::SsxControl, 0x4000, "Up NoFlushToZero ", false},
        {Word::SsxControl, 0xA200, "Down Zerodivide FlushToZero ", false},
        {Word::SsxStatus, 0x9F80, "Ok", false},
        {Word::SsxStatus, 0x40, "Ok", false}, // denormals-are-zero is no flag
        {Word::SsxStatus, 0x9FA0, "_Inexact ", false},
        {Word::SsxStatus, 0x1F84, "?Zerodivide ", true},
        {Word::SsxStatus, 0x12, "?Denormal ?Underflow ", true},
    };
    FakeFpu fpu;
    kq87 x87;
    kqSSX sse(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "word " << static_cast<int>(c.word) << " 0x" << std::hex << c.value);
        // The decoders read the stored words, not the registers, so one value loaded into all
        // three serves whichever decoder the case selects.
        x87.cw = x87.sw = sse.value = c.value;
        switch (c.word) {
        case Word::X87Control:
            EXPECT_STREQ(x87.strCW().c_str(), c.text);
            break;
        case Word::X87Status:
            EXPECT_STREQ(x87.strSW().c_str(), c.text);
            EXPECT_EQ(x87.badStatus(), c.bad);
            break;
        case Word::SsxControl:
            EXPECT_STREQ(sse.strCW().c_str(), c.text);
            break;
        case Word::SsxStatus:
            EXPECT_STREQ(sse.strExceptionState().c_str(), c.text);
            EXPECT_EQ(sse.badStatus(), c.bad);
            break;
        }
    }
}

// Worked numbers: x87 disableInexactException reads status 0x05 and writes 0x25, which is 0x05
// with inexact's 0x20, under 0x3F. The SSE one reads 0x8A85 and writes 0x1A80, the set mask bits
// 0xA80 plus inexact's 0x1000, under 0x1F80.
TEST(ControlStatusAccess, EachOperationIssuesItsRegisterCalls) {
    const struct {
        const char* name;
        std::function<void(vn87Base&, vnSSXBase&)> action;
        Calls calls;
    } cases[] = {
        {"x87 setDefault",
         [](vn87Base& a, vnSSXBase&) { a.setDefault(); },
         {kX87Clear, kX87Defaults}},
        {"x87 clear", [](vn87Base& a, vnSSXBase&) { a.clear(); }, {kX87Clear}},
        {"x87 getCW", [](vn87Base& a, vnSSXBase&) { a.getCW(); }, {{2, 0, 0}}},
        {"x87 getSW", [](vn87Base& a, vnSSXBase&) { a.getSW(); }, {{3, 0, 0}}},
        {"x87 set",
         [](vn87Base& a, vnSSXBase&) { a.set(0xC00, 0xC00); },
         {kX87Clear, {1, 0xC00, 0xC00}}},
        {"x87 enableExceptions",
         [](vn87Base& a, vnSSXBase&) { a.enableExceptions(); },
         {{1, 0, 0x3F}}},
        {"x87 disableExceptions",
         [](vn87Base& a, vnSSXBase&) { a.disableExceptions(); },
         {{1, 0x3F, 0x3F}}},
        {"x87 disableInexactException",
         [](vn87Base& a, vnSSXBase&) { a.disableInexactException(); },
         {{3, 0, 0}, {1, 0x25, 0x3F}}},
        {"SSE setDefault", [](vn87Base&, vnSSXBase& s) { s.setDefault(); }, {kSsxDefaults}},
        {"SSE destroy", [](vn87Base&, vnSSXBase& s) { s.destroy(); }, {kSsxSpan}},
        {"SSE clear", [](vn87Base&, vnSSXBase& s) { s.clear(); }, {{5, 0, 0x3F}}},
        {"SSE get", [](vn87Base&, vnSSXBase& s) { s.get(); }, {{6, 0, 0}}},
        {"SSE set", [](vn87Base&, vnSSXBase& s) { s.set(0x6000, 0x6000); }, {{5, 0x6000, 0x6000}}},
        {"SSE enableExceptions",
         [](vn87Base&, vnSSXBase& s) { s.enableExceptions(); },
         {{5, 0, 0x1F80}}},
        {"SSE disableExceptions",
         [](vn87Base&, vnSSXBase& s) { s.disableExceptions(); },
         {{5, 0x1F80, 0x1F80}}},
        {"SSE disableInexactException",
         [](vn87Base&, vnSSXBase& s) { s.disableInexactException(); },
         {{6, 0, 0}, {5, 0x1A80, 0x1F80}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFpu fpu;
        vn87Base x87;
        vnSSXBase sse(true);
        fpu.sw = 0x05;      // invalid and zero-divide flags
        fpu.mxcsr = 0x8A85; // zero-divide and overflow unmasked, two flags
        // The watchers' construction issues calls of its own, so the log is emptied and only the
        // action's calls are compared.
        fpu.calls.clear();
        c.action(x87, sse);
        EXPECT_EQ(fpu.calls, c.calls);
    }
}

// A test that puts null in puts the library's call back, so that no register access of the
// watch goes through a null pointer.
TEST(ControlStatusAccess, NullPutsTheLibrarysRegisterCallBack) {
    const FakeFpu fpu;
    const HookGuard<kqFpuSsxCall> library(kqSetFpuSsxCall, nullptr);
    // After null went in, the call in place is the library's zepFpuSsx4VN.
    EXPECT_EQ(kqSetFpuSsxCall(nullptr), &zepFpuSsx4VN);
}

TEST(ControlStatusWatch, BuildingAndEachStepIssueTheirRegisterCalls) {
    FakeFpu fpu;
    kq87 x87;
    // Building a kq87 issues clear and defaults twice over; building a kqSSX issues defaults, a
    // span and defaults again.
    EXPECT_EQ(fpu.calls, (Calls{kX87Clear, kX87Defaults, kX87Clear, kX87Defaults}));
    fpu.calls.clear();
    kqSSX sse(true);
    EXPECT_EQ(fpu.calls, (Calls{kSsxDefaults, kSsxSpan, kSsxDefaults}));

    const struct {
        const char* name;
        std::function<void()> step;
        Calls calls;
    } steps[] = {
        {"x87 init", [&] { x87.init(); }, {kX87Clear, kX87Defaults}},
        {"x87 start", [&] { x87.start(); }, {kX87Clear}},
        {"x87 stop", [&] { x87.stop(); }, {{3, 0, 0}, {2, 0, 0}}},
        {"x87 clear", [&] { x87.clear(); }, {kX87Clear}},
        {"SSE init", [&] { sse.init(); }, {kSsxSpan, kSsxDefaults}},
        {"SSE start", [&] { sse.start(); }, {kSsxSpan}},
        {"SSE stop", [&] { sse.stop(); }, {{6, 0, 0}}},
        {"SSE clear", [&] { sse.clear(); }, {kSsxSpan, {5, 0, 0x3F}}},
        {"x87 restoreDefaults", [&] { x87.restoreDefaults(); }, {kX87Clear, kX87Defaults}},
        {"SSE restoreDefaults", [&] { sse.restoreDefaults(); }, {kSsxDefaults}},
    };
    // x87 start only clears, and stop reads status then control. SSE start issues the span call,
    // and stop reads MXCSR once.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        fpu.calls.clear();
        s.step();
        EXPECT_EQ(fpu.calls, s.calls);
    }
}

// A parameter set: two timed runs, the first raising overflow, the second nothing.
TEST(ControlStatusWatch, AFlagOfAnEarlierRunKeepsTheSetBadUntilCleared) {
    FakeFpu fpu;
    kq87 x87;
    kqSSX sse(true);
    x87.init();
    sse.init();

    x87.start();
    sse.start();
    // Overflow, 0x8 in both words, is raised inside the first span.
    fpu.sw |= 0x8;
    fpu.mxcsr |= 0x8;
    x87.stop();
    sse.stop();

    x87.start();
    sse.start();
    // The second start cleared the register flags, yet the stop after it keeps the earlier
    // overflow in the collected words.
    EXPECT_EQ(fpu.sw & 0x3F, 0u);
    EXPECT_EQ(fpu.mxcsr & 0x3F, 0u);
    x87.stop();
    sse.stop();
    // As after a caught fault, whose handler left the start-up words: the registers get the
    // defaults back, the collected words stay.
    fpu.cw = 0x37F;
    fpu.mxcsr = 0x1F80;
    // restoreDefaults rewrites only the registers: control goes back to 0x23B and MXCSR to 0x9F80,
    // while the collected status still says "?Overflow".
    x87.restoreDefaults();
    sse.restoreDefaults();
    EXPECT_EQ(fpu.cw & 0xF3F, 0x23Bu);
    EXPECT_EQ(fpu.mxcsr, 0x9F80u);

    EXPECT_TRUE(x87.badStatus());
    EXPECT_TRUE(sse.badStatus());
    EXPECT_STREQ(x87.strSW().c_str(), "?Overflow ");
    EXPECT_STREQ(sse.strExceptionState().c_str(), "?Overflow ");
    EXPECT_STREQ(x87.strCW().c_str(), "Near 53 Invalid Denormal Overflow Underflow Inexact ");
    EXPECT_STREQ(sse.strCW().c_str(),
                 "Near Invalid Denormal Zerodivide Overflow Underflow Inexact FlushToZero ");

    // clear zeroes the collected words as well, and only then is the set no longer bad.
    x87.clear();
    sse.clear();
    EXPECT_EQ(x87.getCW(), 0u);
    EXPECT_EQ(x87.getSW(), 0u);
    EXPECT_EQ(sse.get(), 0u);
    EXPECT_FALSE(x87.badStatus());
    EXPECT_FALSE(sse.badStatus());
}

TEST(ControlStatusWatch, WithoutSseNothingReachesMxcsrAndNothingIsBad) {
    FakeFpu fpu;
    fpu.mxcsr = 0x1F85; // flags the watch must never see
    // With false, no operation of either object reaches MXCSR: reads give 0, badStatus stays false
    // and the texts say the extension is missing.
    vnSSXBase access(false);
    kqSSX sse(false);
    sse.setExceptionValue(0x1000);
    sse.init();
    sse.start();
    sse.stop();
    const unsigned int read = access.get();
    access.set(0, 0xFFFF);
    access.enableExceptions();
    access.disableInexactException();
    sse.clear();
    sse.stop();

    EXPECT_FALSE(fpu.touchedSse()) << testing::PrintToString(fpu.calls);
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(sse.get(), 0u);
    EXPECT_FALSE(sse.badStatus());
    EXPECT_STREQ(sse.strExceptionState().c_str(), "cpu has not SSX extension");
    EXPECT_STREQ(sse.strCW().c_str(), "cpu has not SSX extension");
    EXPECT_STREQ(access.strExceptionState(0x3F).c_str(), "cpu has not SSX extension");
}

TEST(ControlStatusWatch, ANewExceptionValueWaitsForTheNextInit) {
    FakeFpu fpu;
    kq87 x87;
    kqSSX sse(true);
    fpu.calls.clear();
    // setExceptionValue only stores the new masks; the registers keep 0x23B and 0x9F80 until init.
    x87.setExceptionValue(0x20);
    sse.setExceptionValue(0x1000);
    EXPECT_TRUE(fpu.calls.empty());
    EXPECT_EQ(fpu.cw & 0xF3F, 0x23Bu);
    EXPECT_EQ(fpu.mxcsr, 0x9F80u);

    x87.init();
    sse.init();
    // Worked numbers: the x87 masks 0x20 replace 0x3B beside precision 0x200, giving 0x220. The
    // SSE masks 0x1000 replace 0x1F80 beside flush-to-zero 0x8000, giving 0x9000.
    EXPECT_EQ(fpu.calls, (Calls{kX87Clear, {1, 0x220, 0xF3F}, kSsxSpan, {5, 0x9000, 0xFFBF}}));
}

TEST(ControlStatusWatch, ACopyAppliesTheDefaultsThenTakesTheWords) {
    FakeFpu fpu;
    kq87 x87;
    kqSSX sse(true);
    x87.cw = 0x37F;
    x87.sw = 0x8;
    sse.value = 0x1F81;

    fpu.cw = 0xF7F;
    fpu.mxcsr = 0x7F80;
    // Copy construction writes the defaults back into registers spoiled to 0xF7F and 0x7F80, then
    // takes the source's collected words.
    kq87 x87Copy(x87);
    kqSSX sseCopy(sse);
    EXPECT_EQ(fpu.cw & 0xF3F, 0x23Bu);
    EXPECT_EQ(fpu.mxcsr, 0x9F80u);
    EXPECT_EQ(x87Copy.getCW(), 0x37Fu);
    EXPECT_EQ(x87Copy.getSW(), 0x8u);
    EXPECT_EQ(sseCopy.get(), 0x1F81u);

    kq87 x87Assigned;
    kqSSX sseAssigned(false);
    fpu.cw = 0xF7F;
    fpu.mxcsr = 0x7F80;
    x87Assigned = x87;
    // Assignment does the same. The watcher built without SSE then reports the copied 0x1F81 and
    // counts its invalid flag 0x01 as bad.
    sseAssigned = sse;
    EXPECT_EQ(fpu.cw & 0xF3F, 0x23Bu);
    EXPECT_EQ(fpu.mxcsr, 0x9F80u);
    EXPECT_EQ(x87Assigned.getSW(), 0x8u);
    EXPECT_EQ(sseAssigned.get(), 0x1F81u);
    EXPECT_TRUE(sseAssigned.badStatus());
}

// The real registers, through the process-wide watchers. Each test leaves the masks and the
// registers as start-up set them.
class ControlStatusOnTheProcessor : public ::testing::Test {
protected:
    void SetUp() override {
        if (!processorHasSse())
            GTEST_SKIP() << "no SSE";
    }
    void TearDown() override {
        // The static masks saved at construction come back first, so the init that follows writes
        // the start-up words and clear drops collected flags for later tests.
        vn87Base::Exception = saved87;
        vnSSXBase::Exception = savedSSX;
        kqTest::initCtrlStatus();
        kqTest::clearCtrlStatus();
    }
    // These read the real registers through the library call, not through the watchers.
    static unsigned int control() { return zepFpuSsx4VN(zepFpuGetControl, 0, 0); }
    static unsigned int mxcsr() { return zepFpuSsx4VN(zepSsxGetControl, 0, 0); }

    const unsigned int saved87 = vn87Base::Exception;
    const unsigned int savedSSX = vnSSXBase::Exception;
};

// Volatile operands keep the compiler from folding the divisions, so they run and raise flags at
// run time.
volatile long double x87Zero = 0.0L;
volatile float sseZero = 0.0f;
volatile float sseThree = 3.0f;

// Stand-ins for measured functions. Long double arithmetic runs on the x87 in every build;
// the SSE ones use the SSE unit explicitly, which the i386 build does not use by itself.
void x87DivideByZero() {
    volatile long double quotient = 1.0L / x87Zero;
    (void)quotient;
}

// The target attribute lets the SSE intrinsics compile in a build whose default does not enable
// SSE; _mm_div_ss divides in an SSE register.
__attribute__((target("sse"))) void sseDivide(float dividend, float divisor) {
    volatile float quotient = _mm_cvtss_f32(_mm_div_ss(_mm_set_ss(dividend), _mm_set_ss(divisor)));
    (void)quotient;
}

// 1 + 0 on the x87 and 3 / 3 on SSE are both exact, so neither raises a flag.
void exactArithmetic() {
    volatile long double sum = 1.0L + x87Zero;
    sseDivide(3.0f, sseThree);
    (void)sum;
}

TEST_F(ControlStatusOnTheProcessor, ASpanCollectsTheFlagsItsFunctionRaises) {
    const struct {
        const char* name;
        void (*measured)();
        const char* x87Text;
        const char* sseText;
        bool bad;
    } cases[] = {
        {"x87 division by zero", x87DivideByZero, "?Zerodivide ", "Ok", true},
        {"SSE division by zero", [] { sseDivide(1.0f, sseZero); }, "Ok", "?Zerodivide ", true},
        {"SSE inexact result", [] { sseDivide(1.0f, sseThree); }, "Ok", "_Inexact ", false},
        {"exact arithmetic", exactArithmetic, "Ok", "Ok", false},
    };
    // Every exception masked, so that a raised flag does not trap.
    const char* const allMasked = "Near 53 Invalid Denormal Zerodivide Overflow Underflow Inexact ";
    // Every mask set, 0x3F and 0x1F80, so a raised flag is recorded instead of trapping; TearDown
    // restores the earlier masks.
    g_ctrl87.setExceptionValue(0x3F);
    g_ssx.setExceptionValue(0x1F80);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Init before each case clears the flags the previous case left.
        kqTest::initCtrlStatus();
        EXPECT_EQ(g_ctrl87.getSW(), 0u);
        g_ctrl87.start();
        g_ssx.start();
        c.measured();
        g_ctrl87.stop();
        g_ssx.stop();
        EXPECT_STREQ(g_ctrl87.strSW().c_str(), c.x87Text);
        EXPECT_STREQ(g_ssx.strExceptionState().c_str(), c.sseText);
        bool bad87 = false;
        bool badSSX = false;
        // 1 / 3 on SSE sets only inexact, which is not bad, so badCtrlStatus returns false for it.
        EXPECT_EQ(kqTest::badCtrlStatus(bad87, badSSX), c.bad);
        EXPECT_STREQ(g_ctrl87.strCW().c_str(), allMasked);
    }
}

TEST_F(ControlStatusOnTheProcessor, InitAppliesTheDefaultsToTheProcessor) {
    // Both registers are spoiled away from the defaults, so the checks below can only pass if init
    // rewrote them.
    zepFpuSsx4VN(zepFpuSetControl, 0xF7F, 0xF3F);
    zepFpuSsx4VN(zepSsxSetControl, 0x7F80, 0xFFBF);
    kqTest::initCtrlStatus();
    EXPECT_EQ(control() & 0xF3F, 0x23Bu);
    EXPECT_EQ(mxcsr() & 0xFFBF, 0x9F80u);
    EXPECT_STREQ(vn87Base::strCW(control()).c_str(),
                 "Near 53 Invalid Denormal Overflow Underflow Inexact ");
}

// The default control word unmasks zero-divide: the division traps. The catcher's jump leaves
// the registers as the signal handler had them; the next init puts the defaults back and
// clears the flag still pending, so x87 arithmetic goes on without a fault.
__attribute__((noinline)) bool divisionTraps() {
    try {
        VN_SIGNAL_GUARD();
        x87DivideByZero();
    } catch (const kqException&) {
        return true;
    }
    return false;
}

TEST_F(ControlStatusOnTheProcessor, InitRestoresTheDefaultsAfterACaughtFault) {
    SKIP_UNLESS_X87_FAULTS_TRAP();
    kqTest::initCtrlStatus();
    // These settings differ from the defaults on purpose, so matching words after the second init
    // come from that init.
    zepFpuSsx4VN(zepFpuSetControl, 0x800, 0xC00); // round up, unlike the defaults
    zepFpuSsx4VN(zepSsxSetControl, 0, 0x8000);    // flush-to-zero off
    ASSERT_TRUE(divisionTraps());
    kqTest::initCtrlStatus();
    EXPECT_EQ(control() & 0xF3F, 0x23Bu);
    EXPECT_EQ(mxcsr() & 0xFFBF, 0x9F80u);
    // Arithmetic after the fault raises nothing, so the zero-divide flag still pending from the
    // trap is gone.
    g_ctrl87.start();
    exactArithmetic();
    g_ctrl87.stop();
    EXPECT_STREQ(g_ctrl87.strSW().c_str(), "Ok");
}

} // namespace
