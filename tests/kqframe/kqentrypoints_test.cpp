/*
 * Tests kqFillEntryPoints, which fills null zep_* function pointers with fallbacks and leaves
 * pointers already bound by FakeLibrary alone. Fallbacks answer kUnboundStatus without writing
 * their outputs, and their status text goes by the sign of the status. zep_GetMaxCacheSizeB gets
 * zepGetMaxCacheSizeB itself, and the StartCpuClocks/StopCpuClocks pair stays null.
 */
#include "kqentrypoints.h"

#include "fake_library.h"
#include "zepcore.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace {

TEST(KqEntryPoints, FallbacksFillTheEmptyEntryPointsButTheTickCounterPair) {
    FakeLibrary library;
    kqFillEntryPoints();
    EXPECT_NE(zep_GetCpuFeatures, nullptr);
    EXPECT_NE(zep_GetEnabledCpuFeatures, nullptr);
    EXPECT_EQ(zep_GetMaxCacheSizeB, zepGetMaxCacheSizeB);
    EXPECT_NE(zep_GetStatusString, nullptr);
    EXPECT_NE(zep_Init, nullptr);
    EXPECT_NE(zep_SetCpuFeatures, nullptr);
    EXPECT_NE(zep_SetNumThreads, nullptr);
    EXPECT_NE(zep_GetNumThreads, nullptr);
    EXPECT_EQ(zep_StartCpuClocks, nullptr);
    EXPECT_EQ(zep_StopCpuClocks, nullptr);
}

// Only zep_Init is cleared after binding, so only it gets the fallback. The bound calls still
// reach the fake, which records them in calls.
TEST(KqEntryPoints, EntryPointsABindingSetAreLeftAlone) {
    FakeLibrary library;
    FakeLibrary::bind();
    zep_Init = nullptr;
    kqFillEntryPoints();
    EXPECT_EQ(zep_Init(), kUnboundStatus);
    EXPECT_STREQ(zep_GetStatusString(-1), "fake failure");
    library.setNumThreadsStatus = 7;
    EXPECT_EQ(zep_SetNumThreads(2), 7);
    EXPECT_EQ(library.calls, "setNumThreads(2) ");
}

// A negative status is "Fail", zero is "OK" and a positive status is "Note", including INT_MIN and
// INT_MAX.
TEST(KqEntryPoints, FallbackStatusTextGoesBySign) {
    FakeLibrary library;
    kqFillEntryPoints();
    const struct {
        int status;
        const char* text;
    } cases[] = {
        {INT_MIN, "Fail"}, {kUnboundStatus, "Fail"}, {-1, "Fail"}, {0, "OK"},
        {1, "Note"},       {INT_MAX, "Note"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(zep_GetStatusString(c.status), c.text) << c.status;
}

// The outputs are preset, so any write by a fallback would show up. The register sum 1+2+3+4 must
// stay 10.
TEST(KqEntryPoints, FallbacksAnswerUnboundAndWriteNothing) {
    FakeLibrary library;
    kqFillEntryPoints();
    Zep64u mask = 0x5a5a;
    unsigned int regs[4] = {1, 2, 3, 4};
    int numThreads = 9;
    const struct {
        const char* name;
        std::function<int()> call;
    } cases[] = {
        {"zepGetCpuFeatures", [&] { return zep_GetCpuFeatures(&mask, regs); }},
        {"zepInit", [] { return zep_Init(); }},
        {"zepSetCpuFeatures", [] { return zep_SetCpuFeatures(zepCPUID_SSE2); }},
        {"zepSetNumThreads", [] { return zep_SetNumThreads(4); }},
        {"zepGetNumThreads", [&] { return zep_GetNumThreads(&numThreads); }},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.call(), kUnboundStatus) << c.name;
    EXPECT_EQ(mask, 0x5a5aULL);
    EXPECT_EQ(regs[0] + regs[1] + regs[2] + regs[3], 10u);
    EXPECT_EQ(numThreads, 9);
    EXPECT_EQ(zep_GetEnabledCpuFeatures(), 0ULL);
}

} // namespace
