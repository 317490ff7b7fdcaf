/*
 * Checks how zpSetZepEnvironment binds the library's entry points. A fake feature query stands in
 * for the processor, so each case picks whether the RDTSCP pair or the plain TSC pair gets bound,
 * and the fake also records whether every request was well formed. EntryPointsGuard and HookGuard
 * put the pointers and the query hook back after each case. A last test ties the version query to
 * the library's own record.
 */
#include "entry_points_guard.h"
#include "hook_guard.h"
#include "kqentrypoints.h"
#include "zpe.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A case that answers this leaf with this same value reports no leaf 0x80000001 to ask.
constexpr unsigned int kHighestExtendedLeaf = 0x80000000;
constexpr unsigned int kExtendedFeatures = 0x80000001;
constexpr unsigned int kRdtscp = 1u << 27; // EDX of the extended features

// What the fake processor answers, and what it was asked.
struct FakeProcessor {
    static inline ZepStatus status = zepStsNoErr;
    static inline unsigned int highestExtendedLeaf = 0;
    static inline unsigned int extendedEdx = 0;
    // Only ever goes false within a case, so one ill-formed request anywhere in a binding shows;
    // each case sets it back to true first.
    static inline bool wellAsked = true; // every request was raw, subleaf 0, words zeroed

    static ZepStatus query(Zep64u* mask, unsigned int regs[4]) {
        wellAsked =
            wellAsked && *mask == ZEP_CPUID_REQUEST && regs[1] == 0 && regs[2] == 0 && regs[3] == 0;
        // Only these two leaves get an answer; any other leaf gets its registers back as they
        // came.
        if (regs[0] == kHighestExtendedLeaf)
            regs[0] = highestExtendedLeaf;
        else if (regs[0] == kExtendedFeatures)
            regs[3] = extendedEdx;
        return status;
    }
};

// These two functions only need to differ from the library's own functions.
ZepStatus otherStatus(int*) {
    return zepStsNoErr;
}
Zep64u otherTicks() {
    return 0;
}

} // namespace

TEST(Binding, TheWaitingPairOnlyWhereTheProcessorHasIt) {
    const struct {
        const char* what;
        ZepStatus status;
        unsigned int highestExtendedLeaf;
        unsigned int extendedEdx;
        bool waiting;
    } cases[] = {
        {"RDTSCP", zepStsNoErr, 0x80000008, kRdtscp, true},
        {"no RDTSCP", zepStsNoErr, 0x80000008, ~kRdtscp, false},
        {"the query failed", zepStsCpuFeatureErr, 0x80000008, kRdtscp, false},
        {"no extended features leaf", zepStsNoErr, kHighestExtendedLeaf, kRdtscp, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EntryPointsGuard entryPoints;
        HookGuard<zpFeatureQuery> query(zpSetFeatureQuery, FakeProcessor::query);
        FakeProcessor::status = c.status;
        FakeProcessor::highestExtendedLeaf = c.highestExtendedLeaf;
        FakeProcessor::extendedEdx = c.extendedEdx;
        FakeProcessor::wellAsked = true;
        zpSetZepEnvironment();
        EXPECT_EQ(zep_StartCpuClocks, c.waiting ? zepStartTscp : zepStartTsc);
        EXPECT_EQ(zep_StopCpuClocks, c.waiting ? zepStopTscp : zepStopTsc);
        EXPECT_TRUE(FakeProcessor::wellAsked);
    }
}

TEST(Binding, EveryCallFillsAllTenEntryPoints) {
    EntryPointsGuard entryPoints;
    HookGuard<zpFeatureQuery> query(zpSetFeatureQuery, FakeProcessor::query);
    FakeProcessor::status = zepStsNoErr;
    FakeProcessor::highestExtendedLeaf = 0x80000008;
    // EDX 0 means no RDTSCP, so the plain TSC pair is expected.
    FakeProcessor::extendedEdx = 0;
    zpSetZepEnvironment();
    // Two pointers are replaced and one is cleared after a first binding; the second call must set
    // all of them again, including the ones it finds non-null.
    zep_GetMaxCacheSizeB = otherStatus;
    zep_StartCpuClocks = otherTicks;
    zep_GetCpuFeatures = nullptr;
    zpSetZepEnvironment();
    EXPECT_EQ(zep_GetCpuFeatures, zepGetCpuFeatures);
    EXPECT_EQ(zep_GetEnabledCpuFeatures, zepGetEnabledCpuFeatures);
    EXPECT_EQ(zep_Init, zepInit);
    EXPECT_EQ(zep_SetCpuFeatures, zepSetCpuFeatures);
    EXPECT_EQ(zep_GetMaxCacheSizeB, zepGetMaxCacheSizeB);
    EXPECT_EQ(zep_GetStatusString, zepGetStatusString);
    EXPECT_EQ(zep_StartCpuClocks, zepStartTsc);
    EXPECT_EQ(zep_StopCpuClocks, zepStopTsc);
    EXPECT_EQ(zep_SetNumThreads, zepSetNumThreads);
    EXPECT_EQ(zep_GetNumThreads, zepGetNumThreads);
}

TEST(Binding, VersionIsTheLibrarysRecord) {
    const ZepLibraryVersion* version = zpGetZepVersion_zepe();
    ASSERT_EQ(version, zepeGetLibVersion());
    EXPECT_STREQ(version->name, "zepe");
}
