#include "zepcacheleaf.h"
#include "zepcore.h"
#include "zepe.h"

#include <gtest/gtest.h>

#include "processor.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <regex>
#include <string>
#include <unistd.h>

namespace {

TEST(StatusText, EveryStatusHasItsText) {
    const struct {
        ZepStatus status;
        const char* text;
    } cases[] = {
        {zepStsNoErr, "No error"},
        {zepStsNullPtrErr, "Null pointer argument"},
        {zepStsSizeErr, "Negative length"},
        {zepStsBitOffsetErr, "Bit offset outside 0..7"},
        {zepStsPolyErr, "Polynomial degree outside 1..32"},
        {zepStsInitErr, "Initial value wider than the polynomial degree"},
        {zepStsCpuFeatureErr, "Feature not supported by the processor"},
        {zepStsNumThreadsErr, "Number of threads below 1"},
        {zepStsCacheInfoErr, "Cache size not available"},
        {-2, "Unknown status"},
        {1, "Unknown status"},
        {-10, "Unknown status"},
        {INT_MIN, "Unknown status"},
        {INT_MAX, "Unknown status"},
    };
    for (const auto& c : cases) {
        const char* text = zepGetStatusString(c.status);
        ASSERT_NE(text, nullptr) << c.status;
        EXPECT_STREQ(text, c.text) << c.status;
    }
}

class NumThreads : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(zepSetNumThreads(1), zepStsNoErr); }
    static int current() {
        int n = 0;
        EXPECT_EQ(zepGetNumThreads(&n), zepStsNoErr);
        return n;
    }
};

TEST_F(NumThreads, CountIsKeptAndBadCountsAreRefused) {
    ASSERT_EQ(zepSetNumThreads(4), zepStsNoErr);
    EXPECT_EQ(current(), 4);
    for (int bad : {0, -1, INT_MIN})
        EXPECT_EQ(zepSetNumThreads(bad), zepStsNumThreadsErr) << bad;
    EXPECT_EQ(current(), 4);
    EXPECT_EQ(zepGetNumThreads(nullptr), zepStsNullPtrErr);
}

// The test's own read of a leaf, for the library's cache-leaf decoding.
void readFromTheProcessor(unsigned int leaf, unsigned int subleaf, unsigned int regs[4]) {
    const processor::Words w = processor::leafIfPresent(leaf, subleaf);
    std::copy(w.begin(), w.end(), regs);
}

// The largest cache the C library states, 0 when it states none.
Zep64u largestTheCLibraryStates() {
    return static_cast<Zep64u>(
        std::max({0L, sysconf(_SC_LEVEL1_DCACHE_SIZE), sysconf(_SC_LEVEL2_CACHE_SIZE),
                  sysconf(_SC_LEVEL3_CACHE_SIZE), sysconf(_SC_LEVEL4_CACHE_SIZE)}));
}

// The vendor's cache leaves as this process reads them, and the C library only where they state
// no size; a size beyond the int range is cut to it. Which leaves a vendor's caches are read from
// is pinned with fake processors in the cache-leaf tests.
TEST(CacheSize, LargestCacheIsWhatTheProcessorsCacheLeavesState) {
    const processor::StayOnThisProcessor oneCore;
    const std::string vendor = processor::vendor();
    SCOPED_TRACE("vendor " + vendor);
    Zep64u expected =
        zepLargestCache(readFromTheProcessor, vendor == "AuthenticAMD" || vendor == "HygonGenuine");
    if (expected == 0)
        expected = largestTheCLibraryStates();
    int size = 0;
    const ZepStatus status = zepGetMaxCacheSizeB(&size);
    if (expected == 0) {
        EXPECT_EQ(status, zepStsCacheInfoErr);
        return;
    }
    ASSERT_EQ(status, zepStsNoErr);
    EXPECT_EQ(size, static_cast<int>(std::min<Zep64u>(expected, INT_MAX)));
}

TEST(CacheSize, NullSizeIsRefused) {
    EXPECT_EQ(zepGetMaxCacheSizeB(nullptr), zepStsNullPtrErr);
}

TEST(LibraryVersion, RecordNamesTheLibrary) {
    const ZepLibraryVersion* version = zepeGetLibVersion();
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version, zepeGetLibVersion());
    EXPECT_STREQ(version->name, "zepe");
    EXPECT_STREQ(version->version, "10.0");
    EXPECT_TRUE(
        std::regex_match(version->buildDate, std::regex("[A-Z][a-z]{2} [ 1-3][0-9] 20[0-9]{2}")))
        << version->buildDate;
    EXPECT_EQ(version->major, 10);
    EXPECT_EQ(version->minor, 0);
    EXPECT_EQ(version->targetBits, static_cast<int>(8 * sizeof(void*)));
}

#if defined(__i386__)
// Callers built for i386 read the texts at fixed offsets.
TEST(LibraryVersion, TextsLieAtTheirI386Offsets) {
    const ZepLibraryVersion* version = zepeGetLibVersion();
    const char* bytes = reinterpret_cast<const char*>(version);
    const char* at[3];
    std::memcpy(at, bytes + 20, sizeof at);
    EXPECT_EQ(at[0], version->name);
    EXPECT_EQ(at[1], version->version);
    EXPECT_EQ(at[2], version->buildDate);
}
#endif

} // namespace
