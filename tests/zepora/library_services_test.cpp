#include "zepcore.h"
#include "zepe.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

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

// The kernel's largest cache of the first processor, in bytes; 0 when it does not say.
long long kernelLargestCache() {
    long long largest = 0;
    const std::filesystem::path caches("/sys/devices/system/cpu/cpu0/cache");
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(caches, error)) {
        std::ifstream in(entry.path() / "size");
        long long kilobytes = 0;
        if (in >> kilobytes)
            largest = std::max(largest, kilobytes * 1024);
    }
    return largest;
}

TEST(CacheSize, LargestCacheMatchesTheKernel) {
    int size = 0;
    ASSERT_EQ(zepGetMaxCacheSizeB(&size), zepStsNoErr);
    EXPECT_GT(size, 0);
    const long long kernel = kernelLargestCache();
    if (kernel > 0) {
        EXPECT_EQ(size, std::min<long long>(kernel, INT_MAX));
    }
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
