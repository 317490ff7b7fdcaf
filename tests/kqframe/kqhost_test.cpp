/*
 * Tests the host queries against a fake processor and against the running system. A fixture
 * installs FakeProcessor as the raw query for each test, so CPUID and the cache-size walk read its
 * leaves; CPUID itself must give zeros above a range's highest leaf. Other tests compare the
 * processor count and the host and system names with sysconf, gethostname and uname, and format
 * system text from a built utsname. The priority tests run as a non-root child that must never
 * change its nice value, or as root, where each level sets its own value and a reset restores the
 * earlier one.
 */
#include "kqhost.h"

#include "zepcore.h"

#include <gtest/gtest.h>

#include "hook_guard.h"
#include "priority.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using Words = std::array<unsigned int, 4>;

// Copies the four registers into an array, so a whole answer compares in one EXPECT_EQ.
Words wordsOf(const CPUID& r) {
    return {r.regs[0], r.regs[1], r.regs[2], r.regs[3]};
}

// A processor behind the raw query. It answers every leaf, however high: zeros for a leaf
// above the highest must come from the request class. The cache leaf lists caches, the
// leaf 1 gives fixed words, and any other leaf words made of its own numbers.
struct FakeProcessor {
    // Static, so the plain function query can read them. SetUp resets all of these except leaf1,
    // which each test sets before use.
    static inline unsigned int maxStandard = 0;
    static inline unsigned int maxExtended = 0;
    static inline std::vector<Words> caches; // EAX, EBX, ECX, 0 of each subleaf of leaf 4
    static inline bool endless = false;      // every subleaf repeats the first cache
    static inline Words leaf1 = {};

    // Only the request word asks for raw identification; anything else leaves regs alone.
    static ZepStatus query(Zep64u* mask, unsigned int regs[4]) {
        // Any other mask returns an error and leaves regs as they were.
        if (*mask != ZEP_CPUID_REQUEST)
            return zepStsNullPtrErr;
        // On input, regs[0] holds the leaf and regs[2] the subleaf; the answer then overwrites all
        // four registers.
        const Words answer = answerFor(regs[0], regs[2]);
        std::memcpy(regs, answer.data(), sizeof answer);
        return zepStsNoErr;
    }

    static Words answerFor(unsigned int leaf, unsigned int subleaf) {
        switch (leaf) {
        case 0:
            return {maxStandard, 0x756E6547, 0x6C65746E, 0x49656E69};
        case 0x80000000u:
            return {maxExtended, 0, 0, 0};
        case 1:
            return leaf1;
        case 4:
            // In this mode, every subleaf answers with the first cache, so a walk that stops at
            // the first empty entry never stops on its own.
            if (endless && !caches.empty())
                return caches.front();
            // Past the end of the list, all-zero words mark where the cache list ends.
            return subleaf < caches.size() ? caches[subleaf] : Words{};
        default:
            // For example, leaf 3 with subleaf 2 gives {3, 0xB0B2, 2, ~3}, which is exactly what
            // the third case expects.
            return {leaf, 0xB0B0 + subleaf, subleaf, ~leaf};
        }
    }
};

// Puts the fake processor in place of the library's raw query for one test.
class ProcessorQueries : public ::testing::Test {
protected:
    // By default, the highest standard leaf is 4 (the cache leaf), the highest extended leaf is
    // 0x80000006, and no caches are listed.
    void SetUp() override {
        FakeProcessor::maxStandard = 4;
        FakeProcessor::maxExtended = 0x80000006u;
        FakeProcessor::caches.clear();
        FakeProcessor::endless = false;
    }
    HookGuard<CPUID::RawQuery> query{kqSetCpuidQuery, FakeProcessor::query};
};

TEST_F(ProcessorQueries, ALeafAboveTheHighestOfItsRangeGivesZeros) {
    // The fake answers leaf 5 and leaf 0x7FFFFFFF too, so the zeros in those cases, and for
    // extended leaves above the extended maximum, must come from CPUID. Leaf 0 answers even when
    // its maximum is 0.
    const struct {
        unsigned int leaf;
        unsigned int subleaf;
        unsigned int maxStandard;
        unsigned int maxExtended;
        Words words;
    } cases[] = {
        {0, 0, 4, 0x80000006u, {4, 0x756E6547, 0x6C65746E, 0x49656E69}},
        {0, 0, 0, 0, {0, 0x756E6547, 0x6C65746E, 0x49656E69}},
        {3, 2, 4, 0x80000006u, {3, 0xB0B2, 2, ~3u}},
        {4, 0, 4, 0x80000006u, {}}, // no cache listed
        {5, 0, 4, 0x80000006u, {}},
        {7, 1, 0x20, 0x80000006u, {7, 0xB0B1, 1, ~7u}},
        {0x7FFFFFFFu, 0, 0x20, 0x80000006u, {}},
        {0x80000000u, 0, 4, 0x80000006u, {0x80000006u, 0, 0, 0}},
        {0x80000006u, 1, 4, 0x80000006u, {0x80000006u, 0xB0B1, 1, ~0x80000006u}},
        {0x80000008u, 0, 4, 0x80000006u, {}},
        {0x80000001u, 0, 4, 0, {}}, // no extended range
        {0xFFFFFFFFu, 0, 4, 0x80000006u, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "leaf 0x" << c.leaf << " max 0x"
                                        << c.maxStandard << " / 0x" << c.maxExtended);
        FakeProcessor::maxStandard = c.maxStandard;
        FakeProcessor::maxExtended = c.maxExtended;
        EXPECT_EQ(wordsOf(CPUID(c.leaf, c.subleaf)), c.words);
    }
}

// getBits takes bits hi to lo inclusive and shifts them down: bits 21..12 of 0x003FF000 give 0x3FF
// = 1023, and of 0xFFC00FFF give 0.
TEST_F(ProcessorQueries, BitFieldsAreCutOutOfAWordAndShiftedDown) {
    const struct {
        unsigned int word;
        int hi;
        int lo;
        unsigned int bits;
    } cases[] = {
        {0x003FF000, 21, 12, 1023},      {0xFFFFFFFF, 21, 12, 1023}, {0xFFC00FFF, 21, 12, 0},
        {0x12345678, 31, 0, 0x12345678}, {0x12345678, 31, 28, 0x1},  {0x12345678, 3, 0, 0x8},
        {0x80000000, 31, 31, 1},         {0x7FFFFFFF, 31, 31, 0},
    };
    for (const auto& c : cases) {
        FakeProcessor::leaf1 = {0, c.word, 0, 0};
        EXPECT_EQ(CPUID(1, 0).getBits(1, c.hi, c.lo), c.bits)
            << std::hex << c.word << " bits " << std::dec << c.hi << "-" << c.lo;
    }
    // getBit(1, 3) is 1 because the low digit 8 of 0x12345678 is 1000 in binary. getByte numbers
    // bytes from the low end, so byte 0 is 0x78.
    FakeProcessor::leaf1 = {0x80000001, 0x12345678, 0, 0};
    const CPUID r(1, 0);
    EXPECT_EQ(r.getBit(0, 31), 1u);
    EXPECT_EQ(r.getBit(0, 1), 0u);
    EXPECT_EQ(r.getBit(1, 3), 1u);
    EXPECT_EQ(r.getBit(1, 2), 0u);
    const unsigned int bytes[] = {0x78, 0x56, 0x34, 0x12};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(r.getByte(1, k), bytes[k]) << k;
}

// Leaf-4 words of one cache: type and level, then ways, partitions and line size, then sets,
// each field holding one less than its count.
Words cache(unsigned int typeAndLevel, unsigned int ways, unsigned int partitions,
            unsigned int lineBytes, unsigned int sets) {
    // Size is ways × partitions × line bytes × sets. The ways field starts at bit 22, partitions
    // at bit 12, and line size at bit 0, with the sets count in the third word.
    return {typeAndLevel, (ways - 1) << 22 | (partitions - 1) << 12 | (lineBytes - 1), sets - 1, 0};
}

// By that product: 8·1·64·64 = 32 KiB, 16·64·1024 = 1 MiB, 16·64·32768 = 32 MiB, 16·64·2^22 = 4
// GiB, and 4·2·4096·64 = 2 MiB.
const Words kL132k = cache(0x21, 8, 1, 64, 64);
const Words kL21m = cache(0x43, 16, 1, 64, 1024);
const Words kL332m = cache(0x63, 16, 1, 64, 32768);
const Words kBeyondInt = cache(0x63, 16, 1, 64, 1u << 22); // 4 GiB: leaves the int range
// Two partitions, and 4096-byte lines: the top bit (11) of the line-size field.
const Words kL22mAllFields = cache(0x43, 4, 2, 4096, 64);

// Functions passed to kqGetMaxCacheSizeB in place of the library's query: one gives a size, one
// gives zero, one fails but still writes a size, and one just fails.
ZepStatus librarySays1M(int* size) {
    *size = 1 << 20;
    return zepStsNoErr;
}
ZepStatus librarySaysZero(int* size) {
    *size = 0;
    return zepStsNoErr;
}
ZepStatus libraryFailsWithASize(int* size) {
    *size = 1 << 20;
    return zepStsCacheInfoErr;
}
ZepStatus libraryFails(int*) {
    return zepStsCacheInfoErr;
}

TEST_F(ProcessorQueries, TheLibrarysCacheSizeElseTheLargestOfTheCacheLeaf) {
    // A nonzero size from a successful call is used as is. A zero or a failure falls back to the
    // largest cache in leaf 4. The result is 0 with no cache leaf or an empty list. A 4 GiB cache
    // stops the walk at the 32 KiB found before it, and an endless list still ends, at 1 MiB.
    const struct {
        const char* name;
        ZepStatus (*library)(int*);
        unsigned int maxStandard;
        std::vector<Words> caches;
        bool endless;
        int size;
    } cases[] = {
        {"library answers", librarySays1M, 4, {kL132k, kL332m}, false, 1 << 20},
        {"library says 0", librarySaysZero, 4, {kL132k, kL21m, kL332m}, false, 32 << 20},
        {"library fails", libraryFailsWithASize, 4, {kL132k, kL21m, kL332m}, false, 32 << 20},
        {"largest, not last", libraryFails, 4, {kL21m, kL132k}, false, 1 << 20},
        {"every field counts", libraryFails, 4, {kL132k, kL22mAllFields}, false, 2 << 20},
        {"no cache leaf", librarySaysZero, 3, {kL132k}, false, 0},
        {"no cache listed", libraryFails, 4, {}, false, 0},
        {"a size beyond int ends the walk",
         libraryFails,
         4,
         {kL132k, kBeyondInt, kL332m},
         false,
         32 << 10},
        {"a list without end", libraryFails, 4, {kL21m}, true, 1 << 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeProcessor::maxStandard = c.maxStandard;
        FakeProcessor::caches = c.caches;
        FakeProcessor::endless = c.endless;
        EXPECT_EQ(kqGetMaxCacheSizeB(c.library), c.size);
    }
}

TEST(MachineFacts, TheLargestCacheIsTheLibrarysAnswerOnThisMachine) {
    int size = 0;
    // Skips on a machine where the library has no positive size, as there is nothing to compare
    // against.
    if (zepGetMaxCacheSizeB(&size) != zepStsNoErr || size <= 0)
        GTEST_SKIP() << "the library knows no cache size here";
    EXPECT_EQ(kqGetMaxCacheSizeB(), size);
}

TEST(MachineFacts, ProcessorCountIsTheSystemsOnlineCount) {
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    // The expected count falls back to 1 when sysconf gives no positive count.
    EXPECT_EQ(kqGetNumOfProcessors(), online > 0 ? online : 1);
}

TEST(MachineFacts, HostAndSystemNamesAreTheSystemsOwn) {
    char host[1024] = {};
    // The buffer is zeroed and one byte is kept back, so the name stays terminated even if
    // gethostname truncates it.
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    EXPECT_STREQ(kqHost(), host);

    utsname names;
    ASSERT_EQ(uname(&names), 0);
    // The expected text reads "sysname (release, machine)", for example "Linux (5.15.0, i686)".
    const std::string expected =
        std::string(names.sysname) + " (" + names.release + ", " + names.machine + ")";
    EXPECT_EQ(std::string(kqOS()), expected);
}

// As much of text as the field holds, without a terminator when it fills the field.
template <std::size_t N>
void setField(char (&field)[N], const char* text) {
    // Copies at most N bytes. Because fakeNames zeroes the struct first, a shorter text is still
    // followed by zeros.
    std::memcpy(field, text, std::min(std::strlen(text), N));
}

utsname fakeNames(const char* sysname, const char* release, const char* machine) {
    utsname names = {};
    setField(names.sysname, sysname);
    setField(names.release, release);
    setField(names.machine, machine);
    setField(names.nodename, "unused");
    return names;
}

TEST(SystemText, NameThenReleaseAndMachineInParentheses) {
    // A sysname that fills its field must be read to the field's end and no further; machine is
    // checked the same way.
    const std::string full(sizeof(utsname::sysname), 'x'); // fills the field: no terminator
    const struct {
        utsname names;
        std::string text;
    } cases[] = {
        {fakeNames("Linux", "5.15.0", "i686"), "Linux (5.15.0, i686)"},
        {fakeNames("Linux", "6.1.0-18-amd64", "x86_64"), "Linux (6.1.0-18-amd64, x86_64)"},
        {fakeNames("", "", ""), " (, )"},
        {fakeNames(full.c_str(), "r", full.c_str()), full + " (r, " + full + ")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(kqOS(c.names)), c.text);
}

// Run in a child: a process that is not root, or is no longer root, changes no priority.
void priorityStaysAsItIsForAnyUser() {
    // If still root after trying, the child exits with 2. Exit codes 3 and 4 tell whether the set
    // or the reset moved the nice value.
    if (getuid() == 0 && setresuid(65534, 65534, 65534) != 0)
        std::exit(2);
    const int before = currentNice();
    for (int p : {1, 2, 3, 4, 0}) {
        kqSetPriority(p);
        if (currentNice() != before)
            std::exit(3);
        kqResetPriority();
        if (currentNice() != before)
            std::exit(4);
    }
    std::exit(0);
}

TEST(Priority, ANonRootProcessNeverChangesItsPriority) {
    if (!canBecomeNobody())
        GTEST_SKIP()
            << "root cannot become another user here (a user namespace mapping root alone)";
    // EXPECT_EXIT runs the work in a child, so giving up root there leaves the test process
    // unchanged.
    EXPECT_EXIT(priorityStaysAsItIsForAnyUser(), testing::ExitedWithCode(0), "");
}

// Puts the process's nice value back whatever the test did.
class PriorityAsRoot : public ::testing::Test {
protected:
    // Checks that raising is allowed by trying -20 once, then puts the value back at once.
    void SetUp() override {
        if (getuid() != 0)
            GTEST_SKIP() << "raising the priority needs root";
        if (setpriority(PRIO_PROCESS, 0, -20) != 0)
            GTEST_SKIP() << "raising the priority is not permitted here";
        setpriority(PRIO_PROCESS, 0, original);
    }
    void TearDown() override {
        // Setting 0 drops any pending earlier value, so restoring original afterwards cannot be
        // undone by a later reset.
        kqSetPriority(0);
        setpriority(PRIO_PROCESS, 0, original);
    }
    // Initialised when the fixture is built, before SetUp changes the nice value.
    const int original = currentNice();
};

TEST_F(PriorityAsRoot, EachLevelSetsItsNiceValueAndResetPutsTheEarlierOneBack) {
    // From nice 5: level 1 gives -20, 2 gives 0, 3 gives 10, and 4 and 0 leave 5. Each reset
    // returns to the nice value set just before.
    const struct {
        int earlier;
        int p;
        int during;
    } cases[] = {
        {5, 1, -20}, {5, 2, 0}, {5, 3, 10}, {5, 4, 5}, {5, 0, 5}, {-1, 2, 0}, {-1, 3, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "earlier " << c.earlier << " p " << c.p);
        ASSERT_EQ(setpriority(PRIO_PROCESS, 0, c.earlier), 0);
        kqSetPriority(c.p);
        EXPECT_EQ(currentNice(), c.during);
        kqResetPriority();
        EXPECT_EQ(currentNice(), c.earlier);
    }
}

// Level 0 after level 1 keeps -20, and the reset that follows finds nothing to restore. A second
// reset after a restore does nothing either, so a later outside change to 3 stays.
TEST_F(PriorityAsRoot, ResetWithoutAPendingChangeDoesNothing) {
    kqSetPriority(1);
    kqSetPriority(0); // leaves the priority and forgets the earlier one
    kqResetPriority();
    EXPECT_EQ(currentNice(), -20);

    ASSERT_EQ(setpriority(PRIO_PROCESS, 0, 7), 0);
    kqSetPriority(2);
    kqResetPriority();
    kqResetPriority(); // only once
    ASSERT_EQ(setpriority(PRIO_PROCESS, 0, 3), 0);
    kqResetPriority();
    EXPECT_EQ(currentNice(), 3);
}

} // namespace
