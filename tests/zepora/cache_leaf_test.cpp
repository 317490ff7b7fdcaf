/*
 * Checks how processor cache-description words are decoded and how the largest cache is found. The
 * first two tests give fixed register words to the field extractors, including words at each
 * field's limit and a size beyond 64 bits. The remaining tests pass FakeProcessor::read to the
 * walkers. That fake maps a leaf and subleaf to four register words and reads zeros for anything
 * absent. Its map is static and shared by every test, so each case rebuilds it before calling the
 * walker.
 */
#include "zepcacheleaf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <utility>
#include <vector>

namespace {

// Words of processors' cache leaves, and words at the fields' limits.
TEST(CacheLeaf, ListingSubleafFieldsAndSize) {
    const struct {
        const char* name;
        unsigned int eax;
        unsigned int ebx;
        unsigned int ecx;
        unsigned int type;
        unsigned int level;
        unsigned int ways;
        unsigned int partitions;
        unsigned int lineBytes;
        Zep64u bytes;
    } cases[] = {
        {"L1 data, 32 KiB", 0x1C004121, 0x01C0003F, 0x0000003F, 1, 1, 8, 1, 64, 32 << 10},
        {"L1 code, 48 KiB", 0x00004122, 0x02C0003F, 0x0000003F, 2, 1, 12, 1, 64, 48 << 10},
        {"L3, 12 MiB", 0x1C03C163, 0x03C0003F, 0x00002FFF, 3, 3, 16, 1, 64, 12 << 20},
        {"two partitions, 4096-byte lines", 0x43, 0x00C01FFF, 63, 3, 2, 4, 2, 4096, 2 << 20},
        {"end of the list", 0x000000E0, 0, 0, 0, 7, 1, 1, 1, 1},
        {"every field least", 0, 0, 0, 0, 0, 1, 1, 1, 1},
        {"sets above 32 bits", 0x63, 0x0000003F, 0xFFFFFFFF, 3, 3, 1, 1, 64, 64ull << 32},
        {"largest exact size", 0xFF, 0xFFFFFFFF, 0xFFFFFFFE, 31, 7, 1024, 1024, 4096,
         ~0ull - 0xFFFFFFFFull},
        {"beyond 64 bits: the most", 0xFF, 0xFFFFFFFF, 0xFFFFFFFF, 31, 7, 1024, 1024, 4096, ~0ull},
    };
    // Worked example, the first case: EAX 0x1C004121 has type 1 in bits 0-4 and level 1 in bits
    // 5-7. EBX 0x01C0003F gives 7 + 1 ways, 0 + 1 partitions and 63 + 1 line bytes. ECX 63 gives
    // 64 sets, so the size is 8 x 1 x 64 x 64 = 32 KiB.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(zepCacheType(c.eax), c.type);
        EXPECT_EQ(zepCacheLevel(c.eax), c.level);
        EXPECT_EQ(zepCacheWays(c.ebx), c.ways);
        EXPECT_EQ(zepCachePartitions(c.ebx), c.partitions);
        EXPECT_EQ(zepCacheLineBytes(c.ebx), c.lineBytes);
        // Sets are the stored value plus one, widened first so that ECX 0xFFFFFFFF gives 2^32
        // rather than wrapping to 0.
        EXPECT_EQ(zepCacheSets(c.ecx), Zep64u{c.ecx} + 1);
        // The last two cases bracket overflow. 1024 ways x 1024 partitions x 4096-byte lines is
        // 2^32, and times 2^32 - 1 sets it just fits. With 2^32 sets the size would need 2^64, and
        // the expected value there is the largest Zep64u.
        EXPECT_EQ(zepCacheBytes(c.ebx, c.ecx), c.bytes);
    }
}

TEST(CacheLeaf, AmdSizeLeafStatesL2InKibibytesAndL3InHalfMebibytes) {
    const struct {
        const char* name;
        unsigned int ecx;
        unsigned int edx;
        Zep64u l2;
        Zep64u l3;
    } cases[] = {
        {"1 MiB L2, 508 MiB L3", 0x04006140, 0x0FE09140, 1 << 20, 508ull << 20},
        {"512 KiB L2, 16 MiB L3", 0x02008140, 0x00808140, 512 << 10, 16 << 20},
        {"no L3 (Intel's reserved EDX)", 0x01006040, 0, 256 << 10, 0},
        {"the low fields alone", 0x0000FFFF, 0x0003FFFF, 0, 0},
        {"every size bit", 0xFFFF0000, 0xFFFC0000, 0xFFFFull << 10, 0x3FFFull << 19},
    };
    // L2 is ECX bits 16-31 in KiB, and L3 is EDX bits 18-31 in 512 KiB units. For example,
    // 0x0FE09140 >> 18 is 1016, and 1016 x 512 KiB is 508 MiB. The fourth case shows that bits
    // below those fields do not count.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(zepL2BytesAmd(c.ecx), c.l2);
        EXPECT_EQ(zepL3BytesAmd(c.edx), c.l3);
    }
}

using Words = std::array<unsigned int, 4>;

// Leaf-4 or leaf-0x8000001D words of one cache of the given level, type 3 (unified).
Words listed(unsigned int level, unsigned int ways, unsigned int lineBytes, unsigned int sets) {
    // Leaf fields store one less than their counts, so each count is decremented before it is
    // packed; the partitions field is left 0, meaning one partition.
    return {level << 5 | 3, (ways - 1) << 22 | (lineBytes - 1), sets - 1, 0};
}

// Each size is ways x line bytes x sets: 8 x 64 x 64 = 32 KiB, 16 x 64 x 1024 = 1 MiB, and 16 x 64
// x 32768 = 32 MiB.
const Words kL1Of32K = listed(1, 8, 64, 64);
const Words kL2Of1M = listed(2, 16, 64, 1024);
const Words kL3Of32M = listed(3, 16, 64, 32768);
// Leaf 0x80000006: 512 KiB L2 in ECX, 16 MiB L3 in EDX.
const Words kSizesOf512KAnd16M = {0, 0, 0x02008140, 0x00808140};
// Leaf 0x80000001 with the topology extensions and with every other ECX bit.
const Words kTopologyExtensions = {0, 0, ZEP_TOPOLOGY_EXTENSIONS_AMD, 0};
// Only the topology-extension bit is clear, so a reader that tested any other ECX bit would still
// see the list.
const Words kNoTopologyExtensions = {0, 0, ~ZEP_TOPOLOGY_EXTENSIONS_AMD, 0};

// A processor behind the reader: the words of each leaf and subleaf it has, zeros for the rest.
struct FakeProcessor {
    static inline std::map<std::pair<unsigned int, unsigned int>, Words> leaves;

    // A leaf or subleaf that is not in the map reads as all zeros; in a listing leaf that is a
    // type-0 word, which ends the list.
    static void read(unsigned int leaf, unsigned int subleaf, unsigned int regs[4]) {
        const auto it = leaves.find({leaf, subleaf});
        const Words words = it == leaves.end() ? Words{} : it->second;
        std::copy(words.begin(), words.end(), regs);
    }

    // The list of caches of a listing leaf, one per subleaf from 0.
    static void list(unsigned int leaf, const std::vector<Words>& caches) {
        // This only adds entries and keeps earlier ones, so callers reassign or clear the map
        // first.
        for (unsigned int i = 0; i < caches.size(); ++i)
            leaves[{leaf, i}] = caches[i];
    }
};

TEST(CacheLeaf, EachVendorsLeavesGiveTheLargestCache) {
    const struct {
        const char* name;
        bool amdDesign;
        std::vector<Words> leaf4;
        std::vector<Words> amdList;
        Words amdFeatures;
        Words amdSizes;
        Zep64u bytes;
    } cases[] = {
        {"Intel: leaf 4", false, {kL1Of32K, kL3Of32M, kL2Of1M}, {}, {}, {}, 32 << 20},
        {"Intel: AMD's leaves unread",
         false,
         {kL1Of32K},
         {kL3Of32M},
         kTopologyExtensions,
         kSizesOf512KAnd16M,
         32 << 10},
        {"Intel: no cache listed", false, {}, {kL3Of32M}, {}, kSizesOf512KAnd16M, 0},
        {"AMD: its list, before the size leaf",
         true,
         {},
         {kL1Of32K, kL2Of1M},
         kTopologyExtensions,
         kSizesOf512KAnd16M,
         1 << 20},
        {"AMD: leaf 4 unread", true, {kL3Of32M}, {}, {}, kSizesOf512KAnd16M, 16 << 20},
        {"AMD: a list without the topology extensions is reserved",
         true,
         {},
         {kL3Of32M},
         kNoTopologyExtensions,
         kSizesOf512KAnd16M,
         16 << 20},
        {"AMD: an empty list", true, {}, {}, kTopologyExtensions, kSizesOf512KAnd16M, 16 << 20},
        {"AMD: L2 above L3", true, {}, {}, {}, {0, 0, 0x04000000, 0x00040000}, 1 << 20},
        {"AMD: nothing stated", true, {kL3Of32M}, {}, kTopologyExtensions, {}, 0},
    };
    // The cases check which source wins for each vendor. Intel reads only leaf 4. AMD uses its own
    // list when the topology-extension bit is set and the list is not empty; otherwise it uses the
    // size leaf, taking the larger of L2 and L3. The first case lists L3 second, so the walk must
    // keep the maximum, not the last entry.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning the whole map drops the previous case's leaves before this case's lists are
        // added.
        FakeProcessor::leaves = {{{ZEP_FEATURES_LEAF_AMD, 0}, c.amdFeatures},
                                 {{ZEP_CACHE_SIZES_LEAF_AMD, 0}, c.amdSizes}};
        FakeProcessor::list(ZEP_CACHE_LEAF_INTEL, c.leaf4);
        FakeProcessor::list(ZEP_CACHE_LEAF_AMD, c.amdList);
        EXPECT_EQ(zepLargestCache(FakeProcessor::read, c.amdDesign), c.bytes);
    }
}

// A processor whose list never ends: the walk keeps the largest cache of the subleaves below the
// cap and reads none beyond.
TEST(CacheLeaf, AListWithoutEndIsReadUpToTheCap) {
    FakeProcessor::leaves.clear();
    FakeProcessor::list(ZEP_CACHE_LEAF_INTEL,
                        std::vector<Words>(2 * ZEP_CACHE_MAX_SUBLEAVES - 1, kL1Of32K));
    // Subleaf CAP - 1 is the last one within the cap and holds 1 MiB, while subleaf CAP holds 32
    // MiB. A 1 MiB result therefore shows the first is read and the second is not. The many L1
    // entries keep the list from ending earlier.
    FakeProcessor::leaves[{ZEP_CACHE_LEAF_INTEL, ZEP_CACHE_MAX_SUBLEAVES - 1}] = kL2Of1M;
    FakeProcessor::leaves[{ZEP_CACHE_LEAF_INTEL, ZEP_CACHE_MAX_SUBLEAVES}] = kL3Of32M;
    EXPECT_EQ(zepLargestListedCache(FakeProcessor::read, ZEP_CACHE_LEAF_INTEL), Zep64u{1} << 20);
}

} // namespace
