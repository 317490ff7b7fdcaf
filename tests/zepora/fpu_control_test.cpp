#include "zepcore.h"

#include <gtest/gtest.h>

#include "processor.h"

#include <cfenv>
#include <cstdlib>
#include <initializer_list>

namespace {

constexpr unsigned int kFlags = 0x3F;

unsigned int op(unsigned int operation, unsigned int value = 0, unsigned int mask = 0) {
    return zepFpuSsx4VN(operation, value, mask);
}

// Raises the x87 zero-divide flag: long double arithmetic runs on the x87 in both builds, and the
// exception is masked, so only the flag is set.
void divideByZeroOnX87() {
    volatile long double zero = 0.0L;
    volatile long double quotient = 1.0L / zero;
    (void)quotient;
}

// Harmless x87 arithmetic: waiting instructions, which raise an exception still pending.
void addOnX87() {
    volatile long double one = 1.0L;
    volatile long double sum = one + one;
    (void)sum;
}

// Each test finds the registers as the process left them and leaves them so: the whole of MXCSR,
// whose writable bits above 15 differ between processors.
class FpuControl : public ::testing::Test {
protected:
    void SetUp() override {
        savedControl = op(zepFpuGetControl);
        savedMxcsr = op(zepSsxGetControl);
        hasSse = (features() & zepCPUID_SSE) != 0;
    }
    void TearDown() override {
        op(zepFpuClearFlags);
        op(zepFpuSetControl, savedControl, 0xFFFF);
        op(zepSsxSetControl, savedMxcsr, 0xFFFFFFFF);
        EXPECT_EQ(op(zepFpuGetControl), savedControl);
        EXPECT_EQ(op(zepSsxGetControl), savedMxcsr);
    }
    static Zep64u features() {
        Zep64u mask = 0;
        zepGetCpuFeatures(&mask, nullptr);
        return mask;
    }
    unsigned int savedControl = 0;
    unsigned int savedMxcsr = 0;
    bool hasSse = false;
};

// One write of a control register: value where mask has ones.
struct MaskedWrite {
    unsigned int value;
    unsigned int mask;
};

// Each write, through the set operation, changes the register only where its mask has ones and
// gives the register as the get operation then reads it.
void expectEachWriteChangesOnlyUnderItsMask(unsigned int set, unsigned int get,
                                            std::initializer_list<MaskedWrite> writes) {
    for (const MaskedWrite& w : writes) {
        const unsigned int expected = (op(get) & ~w.mask) | (w.value & w.mask);
        EXPECT_EQ(op(set, w.value, w.mask), expected) << std::hex << w.value << "/" << w.mask;
        EXPECT_EQ(op(get), expected) << std::hex << w.value << "/" << w.mask;
    }
}

TEST_F(FpuControl, X87ControlWordChangesOnlyUnderTheMask) {
    expectEachWriteChangesOnlyUnderItsMask(zepFpuSetControl, zepFpuGetControl,
                                           {
                                               {0xC00, 0xC00},   // round toward zero
                                               {0x200, 0x300},   // 53-bit precision
                                               {0x3B, 0x3F},     // zero-divide unmasked
                                               {0x23B, 0xF3F},   // the watch's defaults
                                               {0xFFFF, 0},      // nothing
                                               {0x0000, 0x0C00}, // round to nearest
                                           });
}

TEST_F(FpuControl, X87RoundingReachesTheProcessor) {
    op(zepFpuSetControl, 0xC00, 0xC00);
    EXPECT_EQ(std::fegetround(), FE_TOWARDZERO);
    op(zepFpuSetControl, 0x400, 0xC00);
    EXPECT_EQ(std::fegetround(), FE_DOWNWARD);
}

TEST_F(FpuControl, X87FlagsAreReadAndCleared) {
    op(zepFpuClearFlags);
    EXPECT_EQ(op(zepFpuGetStatus) & kFlags, 0u);
    divideByZeroOnX87();
    EXPECT_EQ(op(zepFpuGetStatus) & kFlags, 0x4u);
    EXPECT_EQ(op(zepFpuClearFlags), 0u);
    EXPECT_EQ(op(zepFpuGetStatus) & kFlags, 0u);
}

using FpuControlDeathTest = FpuControl;

// A flag raised while masked and then unmasked pends until the next waiting x87 instruction; the
// clear must not be one, or the watch's clear between runs would raise it.
TEST_F(FpuControlDeathTest, X87ClearDropsAPendingExceptionWithoutRaisingIt) {
    EXPECT_EXIT(
        {
            op(zepFpuClearFlags);
            divideByZeroOnX87();
            op(zepFpuSetControl, 0, 0x4);
            op(zepFpuClearFlags);
            addOnX87();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(FpuControl, MxcsrChangesOnlyUnderTheMask) {
    if (!hasSse)
        GTEST_SKIP() << "no SSE";
    expectEachWriteChangesOnlyUnderItsMask(
        zepSsxSetControl, zepSsxGetControl,
        {
            {0x8000, 0x8000}, // flush to zero
            {0x6000, 0x6000}, // round toward zero
            {0x1F80, 0x1F80}, // all exceptions masked
            {0x1F80, 0xFFBF}, // the watch's defaults, flags cleared
            {0x0000, 0x0000}, // nothing
        });
}

// LDMXCSR faults on a bit the processor does not accept: the write keeps to the ones FXSAVE
// names, which may reach above bit 15 (AMD's misaligned-SSE mode, bit 17).
TEST_F(FpuControl, MxcsrWriteOfEveryBitKeepsToTheAcceptedOnes) {
    if (!hasSse)
        GTEST_SKIP() << "no SSE";
    const unsigned int accepted = processor::mxcsrWritableMask();
    const unsigned int written = op(zepSsxSetControl, 0xFFFFFFFF, 0xFFFFFFFF);
    EXPECT_EQ(written, accepted) << std::hex << written;
    EXPECT_EQ(op(zepSsxGetControl), written);
    // Back to the defaults, every exception masked: the bits above 15 clear again too.
    EXPECT_EQ(op(zepSsxSetControl, 0x1F80, 0xFFFFFFFF), 0x1F80u);
    EXPECT_EQ(op(zepSsxGetControl), 0x1F80u);
}

TEST_F(FpuControl, MxcsrFlagsAreClearedAndSeenByTheCLibrary) {
    if (!hasSse)
        GTEST_SKIP() << "no SSE";
    op(zepFpuClearFlags);
    op(zepSsxSetControl, 0x1F80 | kFlags, 0x1F80 | kFlags);
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), FE_ALL_EXCEPT);
    const unsigned int cleared = op(zepSsxClearFlags);
    EXPECT_EQ(cleared & kFlags, 0u);
    EXPECT_EQ(cleared, op(zepSsxGetControl));
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
}

TEST_F(FpuControl, UnknownOperationsDoNothing) {
    op(zepSsxSetControl, 0x1, 0x1);
    const unsigned int control = op(zepFpuGetControl);
    const unsigned int mxcsr = op(zepSsxGetControl);
    for (unsigned int unknown : {0u, 8u, 99u, 0xFFFFFFFFu})
        EXPECT_EQ(op(unknown, 0xFFFF, 0xFFFF), 0u) << unknown;
    EXPECT_EQ(op(zepFpuGetControl), control);
    EXPECT_EQ(op(zepSsxGetControl), mxcsr);
}

} // namespace
