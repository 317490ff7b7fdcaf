/*
 * Tests the recorded allocator. kqMalloc returns a pointer placed by misalignment and shift past a
 * start aligned to KQ_ALIGN_MAX, and keeps a record of each block; kqFree drops the record;
 * kqMallocFirst and kqMallocNext walk the records through one shared cursor; kqFreeAll forgets
 * every record. The fixture clears the records before each test, and afterwards frees what is left
 * and puts every setting back. allocate reads the block's aligned start from the line kqMalloc
 * writes at the memory level. expectInBounds finds the C allocation through the address kept 128
 * bytes before that start.
 */
#include "kqbase.h"

#include "capture.h"
#include "console.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <regex>
#include <string>
#include <vector>

namespace {

// Formats the pointer through kqString, so it can be compared with the alignedPointer text of a
// memory line in the same format.
std::string addressText(const void* p) {
    kqString text;
    text << p;
    return text.data;
}

// Every test starts with no records and the initial settings, and frees what it left.
class KqMallocTest : public testing::Test {
protected:
    KqMallocTest() { kqFreeAll(); }
    ~KqMallocTest() override {
        // Each kqFree drops the first record, so the loop ends when kqMallocFirst finds none;
        // kqFreeAll then also resets the walk's cursor.
        while (void* p = kqMallocFirst(nullptr, nullptr))
            kqFree(p);
        kqFreeAll();
        // These values are the initial ones that KqMallocSettings.InitialValuesAndSetters expects,
        // so a test that changes a setting does not affect the next test.
        kqSetAlignMax(KQ_ALIGN_DEF);
        kqSetVectorShift(512);
        kqSetVectorAlign(0);
        kqSetAlignSrc(true);
        kqSetAlignByByte(true);
    }

    // A block and what its memory line says about it.
    struct Block {
        char* ptr = nullptr;
        uintptr_t start = 0;
        std::string line;
    };

    Block allocate(int size, int misalign, int shift, void* owner = nullptr) {
        Block block;
        // kqMalloc writes its line only at OUT_MEMORY (see
        // MemoryLinesAreWrittenOnlyAtTheMemoryLevel), so the guard raises the level for the call
        // being captured.
        ConsoleGuard console(OUT_MEMORY);
        block.line = captureStdout(
            [&] { block.ptr = static_cast<char*>(kqMalloc(size, misalign, shift, owner)); });
        static const std::regex format(
            " - kqMalloc: size:(-?\\d+)  address:([0-9A-F]+)  alignedPointer:([0-9A-F]+)\n");
        std::smatch parts;
        EXPECT_TRUE(std::regex_match(block.line, parts, format)) << block.line;
        // After a failed match parts is empty, so the groups are read only when all three are
        // there.
        if (parts.size() == 4) {
            EXPECT_EQ(parts[1], std::to_string(size));
            EXPECT_EQ(parts[3], addressText(block.ptr));
            // The text is the address widened with its sign; the low bits are the address.
            block.start = static_cast<uintptr_t>(std::stoull(parts[2], nullptr, 16));
        }
        return block;
    }

    // The block lies inside its C allocation, whose address is kept 128 bytes before start;
    // writing all of it lets the sanitizer build check the bounds too.
    static void expectInBounds(const Block& block, int size) {
        void* raw = nullptr;
        // start is a multiple of 64, so start - 128 is a readable, aligned word inside the C
        // allocation.
        std::memcpy(&raw, reinterpret_cast<void*>(block.start - 128), sizeof raw);
        const uintptr_t begin = reinterpret_cast<uintptr_t>(raw);
        const uintptr_t end = begin + malloc_usable_size(raw);
        const uintptr_t ptr = reinterpret_cast<uintptr_t>(block.ptr);
        // The kept word must lie after the allocation's first byte, and the padding added before
        // start can be at most 128 plus one alignment; with KQ_ALIGN_MAX 64, start lies at most
        // 192 bytes past begin.
        EXPECT_GT(block.start - 128, begin);
        EXPECT_LE(block.start, begin + 128 + KQ_ALIGN_MAX);
        EXPECT_GE(ptr, begin);
        EXPECT_LE(ptr + size, end);
        // For size 0 nothing is written, and only the pointer checks above apply.
        std::memset(block.ptr, 0xA5, static_cast<size_t>(size));
    }
};

TEST_F(KqMallocTest, AlignmentShiftAndMisalignment) {
    // Misalignment is taken modulo 64 (67 gives 3, INT_MAX gives 63, INT_MIN gives 0) and added
    // past the shifted start. A shift of 100 is rounded up to 128, and 3 with shift 512 gives 515.
    // A negative m gives 64 + m past a boundary, whose place relative to start the next test
    // covers.
    const struct {
        int misalign;
        int shift;
        int offsetMod64; // the pointer's distance past a 64-byte boundary
        int pastStart;   // the pointer's distance from the aligned start; -1: not pinned
    } cases[] = {
        {0, 0, 0, 0},       {3, 0, 3, 3},         {67, 0, 3, 3},      {64, 0, 0, 0},
        {0, 512, 0, 512},   {3, 512, 3, 515},     {63, 512, 63, 575}, {0, 100, 0, 128},
        {3, 100, 3, 131},   {0, 64, 0, 64},       {-1, 0, 63, -1},    {-3, 0, 61, -1},
        {-33, 512, 31, -1}, {-63, 1024, 1, -1},   {-64, 0, 0, 0},     {-67, 0, 61, -1},
        {INT_MIN, 0, 0, 0}, {INT_MAX, 0, 63, 63},
    };
    // Size 0 must still give a non-null, aligned pointer.
    for (const int size : {1000, 0, 1}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "size " << size << " misalign " << c.misalign << " shift " << c.shift);
            const Block block = allocate(size, c.misalign, c.shift);
            ASSERT_NE(block.ptr, nullptr);
            EXPECT_EQ(block.start % 64, 0u);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block.ptr) % 64,
                      static_cast<uintptr_t>(c.offsetMod64));
            if (c.pastStart >= 0) {
                EXPECT_EQ(reinterpret_cast<uintptr_t>(block.ptr) - block.start,
                          static_cast<uintptr_t>(c.pastStart));
            }
            expectInBounds(block, size);
            kqFree(block.ptr);
        }
    }
}

// A negative misalignment m keeps the bit just above the alignment clear: the pointer is
// 64 + m bytes past the boundary below, which lies before the shifted start when that start has
// the bit set. Blocks of growing size move the starts until both placements have been seen.
TEST_F(KqMallocTest, NegativeMisalignmentMayPlaceThePointerBeforeTheShiftedStart) {
    bool seenBefore = false;
    bool seenAfter = false;
    // The size grows by 16 bytes each round, which moves where the C allocation lands and so
    // whether the shifted start has the 64 bit set. The loop stops as soon as both placements have
    // been seen.
    for (int i = 0; i < 64 && !(seenBefore && seenAfter); ++i) {
        for (const int shift : {0, 512}) {
            for (const int m : {-1, -33, -63}) {
                const int size = 16 * i;
                SCOPED_TRACE(testing::Message()
                             << "size " << size << " misalign " << m << " shift " << shift);
                const Block block = allocate(size, m, shift);
                ASSERT_NE(block.ptr, nullptr);
                const uintptr_t shifted = block.start + static_cast<uintptr_t>(shift);
                const uintptr_t ptr = reinterpret_cast<uintptr_t>(block.ptr);
                // A shifted start of 0x1040 with m = -1 gives 0x1000 + 63 = 0x103F, before the
                // start. A shifted start of 0x1000 gives 0x103F as well, which is after it.
                EXPECT_EQ(ptr, (shifted & ~uintptr_t{64}) + static_cast<uintptr_t>(64 + m));
                (ptr < shifted ? seenBefore : seenAfter) = true;
                expectInBounds(block, size);
            }
        }
    }
    EXPECT_TRUE(seenBefore);
    EXPECT_TRUE(seenAfter);
}

// After kqSetAlignMax, a misalignment of alignment + 5 reduces to 5 past the start. Zero, a
// negative value and 48 all leave 64 in force. The fixture puts KQ_ALIGN_DEF back.
TEST_F(KqMallocTest, LargerAlignmentAppliesToLaterBlocks) {
    const struct {
        int setTo;
        int alignment; // what KQ_ALIGN_MAX is afterwards
    } cases[] = {
        {128, 128}, {4096, 4096}, {64, 64}, {0, 64}, {-64, 64}, {48, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setTo);
        kqSetAlignMax(c.setTo);
        EXPECT_EQ(KQ_ALIGN_MAX, c.alignment);
        const Block block = allocate(1000, c.alignment + 5, 0);
        ASSERT_NE(block.ptr, nullptr);
        EXPECT_EQ(block.start % static_cast<uintptr_t>(c.alignment), 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block.ptr) - block.start, 5u);
        expectInBounds(block, 1000);
        kqFree(block.ptr);
    }
}

TEST_F(KqMallocTest, RequestThatCannotBeMetFailsWithTheMessageAndRecordsNothing) {
    struct Case {
        int size;
        int shift;
    };
    // A negative size, the smallest int and a negative shift must all fail.
    std::vector<Case> cases = {{-1, 0}, {INT_MIN, 0}, {100, -64}};
    // Only with a 32-bit size_t can INT_MAX plus INT_MAX no longer fit.
    if (sizeof(size_t) == 4)
        cases.push_back({INT_MAX, INT_MAX}); // the sum no longer fits the address space
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " shift " << c.shift);
        ConsoleGuard console(OUT_MEMORY);
        // p starts as a non-null address, so the check below shows that kqMalloc really returned
        // null.
        void* p = &console;
        const std::string out = captureStdout([&] { p = kqMalloc(c.size, 0, c.shift, nullptr); });
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(out, "-- Memory fault: can't allocate " + std::to_string(c.size) + " bytes\n");
        // A failed request must leave no record behind.
        EXPECT_EQ(kqMallocFirst(nullptr, nullptr), nullptr);
    }
}

TEST_F(KqMallocTest, MemoryLinesAreWrittenOnlyAtTheMemoryLevel) {
    ConsoleGuard console(OUT_INFO);
    void* p = nullptr;
    // At OUT_INFO, allocating and freeing write nothing, but the fault line below is still
    // written.
    EXPECT_EQ(captureStdout([&] { p = kqMalloc(100, 0, 0, nullptr); }), "");
    EXPECT_EQ(captureStdout([&] { kqFree(p); }), "");
    EXPECT_EQ(captureStdout([&] { kqMalloc(-1, 0, 0, nullptr); }),
              "-- Memory fault: can't allocate -1 bytes\n");
}

TEST_F(KqMallocTest, OtherFormRecordsNoOwnerAndStoresThePointer) {
    void* out = nullptr;
    // kqMalloc(out, size, misalign, shift) also stores the block in out, and records no owner.
    void* p = kqMalloc(out, 100, 3, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(out, p);
    int size = 0;
    // owner starts out non-null, so reading null afterwards shows that kqMallocInfo wrote it.
    void* owner = &size;
    EXPECT_TRUE(kqMallocInfo(p, &size, &owner));
    EXPECT_EQ(size, 100);
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 3u);
}

TEST_F(KqMallocTest, FreeWritesTheBlocksLineAndForgetsIt) {
    const Block block = allocate(100, 0, 0);
    // The free line repeats the allocation line's description after its own prefix.
    const std::string description = block.line.substr(std::strlen(" - kqMalloc: "));
    ConsoleGuard console(OUT_MEMORY);
    EXPECT_EQ(captureStdout([&] { kqFree(block.ptr); }), " - kqFree: " + description);
    EXPECT_FALSE(kqMallocInfo(block.ptr, nullptr, nullptr));
    EXPECT_EQ(kqMallocFirst(nullptr, nullptr), nullptr);
}

TEST_F(KqMallocTest, PointersWithoutARecordAreLeftAlone) {
    ConsoleGuard console(OUT_MEMORY);
    int notABlock = 0;
    // With no records at all, kqFree writes nothing, not even an empty line.
    EXPECT_EQ(captureStdout([&] { kqFree(&notABlock); }), "") << "no records yet";
    void* p = nullptr;
    captureStdout([&] { p = kqMalloc(100, 0, 0, nullptr); });
    const struct {
        const char* name;
        void* pointer;
        std::string line;
    } cases[] = {
        {"unknown pointer", &notABlock, " - kqFree: \n"},
        {"inside a block", static_cast<char*>(p) + 1, " - kqFree: \n"},
        {"null", nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(captureStdout([&] { kqFree(c.pointer); }), c.line);
        // After each bad free, the list still holds p alone.
        EXPECT_EQ(kqMallocFirst(nullptr, nullptr), p);
        EXPECT_EQ(kqMallocNext(nullptr, nullptr), nullptr);
    }
}

// The block's record, not the word before it, says what to free: a function that writes
// before its data must not turn the free into a wild one.
TEST_F(KqMallocTest, OverwrittenWordBeforeTheBlockStillFreesTheRightMemory) {
    const Block block = allocate(100, 0, 0);
    // The 128 bytes before start include the word that expectInBounds reads as the C address.
    std::memset(reinterpret_cast<void*>(block.start - 128), 0x5A, 128);
    kqFree(block.ptr);
    EXPECT_FALSE(kqMallocInfo(block.ptr, nullptr, nullptr));
}

TEST_F(KqMallocTest, InfoGivesSizeAndOwnerOfLiveBlocks) {
    kqObject vector;
    void* a = kqMalloc(10, 0, 0, MEM_OBJECT_IS_BUFFER);
    void* b = kqMalloc(20, 0, 512, &vector);
    const struct {
        void* p;
        bool live;
        int size;
        void* owner;
    } cases[] = {
        {a, true, 10, MEM_OBJECT_IS_BUFFER},
        {b, true, 20, &vector},
        {static_cast<char*>(a) + 1, false, -1, nullptr},
        {nullptr, false, -1, nullptr},
    };
    for (const auto& c : cases) {
        // size and owner start at sentinel values, so a miss must leave them untouched.
        int size = -1;
        void* owner = nullptr;
        EXPECT_EQ(kqMallocInfo(c.p, &size, &owner), c.live);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(owner, c.owner);
        // Null output pointers are accepted.
        EXPECT_EQ(kqMallocInfo(c.p, nullptr, nullptr), c.live);
    }
}

// A walk from the start to its end: the pointers in order, then null.
std::vector<void*> walk() {
    // The walk moves the shared cursor, so it ends any walk already under way.
    std::vector<void*> seen;
    for (void* p = kqMallocFirst(nullptr, nullptr); p != nullptr;
         p = kqMallocNext(nullptr, nullptr))
        seen.push_back(p);
    return seen;
}

TEST_F(KqMallocTest, WalkGoesInAllocationOrderWithSizesAndOwners) {
    EXPECT_EQ(kqMallocFirst(nullptr, nullptr), nullptr) << "no records";
    EXPECT_EQ(kqMallocNext(nullptr, nullptr), nullptr) << "no records";
    kqObject vector;
    void* blocks[] = {kqMalloc(30, 0, 0, MEM_OBJECT_IS_BUFFER), kqMalloc(10, 3, 512, &vector),
                      kqMalloc(20, 0, 1024, nullptr)};
    const int sizes[] = {30, 10, 20};
    void* const owners[] = {MEM_OBJECT_IS_BUFFER, &vector, nullptr};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        int size = 0;
        void* owner = &size;
        // Step 0 starts the walk and the later steps go on from the cursor, each filling size and
        // owner.
        void* p = i == 0 ? kqMallocFirst(&size, &owner) : kqMallocNext(&size, &owner);
        EXPECT_EQ(p, blocks[i]);
        EXPECT_EQ(size, sizes[i]);
        EXPECT_EQ(owner, owners[i]);
    }
    EXPECT_EQ(kqMallocNext(nullptr, nullptr), nullptr);
    // Past the end, each further call still gives null until kqMallocFirst starts a new walk.
    EXPECT_EQ(kqMallocNext(nullptr, nullptr), nullptr) << "the cursor stays at the end";
    EXPECT_EQ(kqMallocFirst(nullptr, nullptr), blocks[0]) << "a new walk starts over";
}

// Freeing during a walk: the block at the cursor, the one just given, or another; the walk
// goes on over the blocks still live.
TEST_F(KqMallocTest, FreeingDuringAWalkKeepsTheWalkSound) {
    const struct {
        const char* name;
        int freed; // index of the block freed after the first step of the walk
        std::vector<int> rest;
    } cases[] = {
        {"the block at the cursor", 1, {2, 3}},
        {"the block just given", 0, {1, 2, 3}},
        {"a later block", 2, {1, 3}},
        {"the last block", 3, {1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<void*> blocks;
        for (int i = 0; i < 4; ++i)
            blocks.push_back(kqMalloc(16, 0, 0, nullptr));
        ASSERT_EQ(kqMallocFirst(nullptr, nullptr), blocks[0]);
        // After the first step has given blocks[0], the cursor stands at blocks[1]. Each case
        // frees a block either at that place or at another, and then finishes the walk.
        kqFree(blocks[c.freed]);
        std::vector<void*> rest;
        while (void* p = kqMallocNext(nullptr, nullptr))
            rest.push_back(p);
        std::vector<void*> expected;
        for (int i : c.rest)
            expected.push_back(blocks[i]);
        EXPECT_EQ(rest, expected);
        // The block already freed has no record left, so freeing it again is a pointer without a
        // record and is left alone.
        for (void* p : blocks)
            kqFree(p);
        EXPECT_TRUE(walk().empty());
    }
}

TEST_F(KqMallocTest, FreeingEveryBlockAtTheCursorEmptiesTheList) {
    for (int i = 0; i < 3; ++i)
        kqMalloc(16, 0, 0, nullptr);
    // Each block is freed right after the walk gives it, and the walk still goes on to the next
    // one.
    void* p = kqMallocFirst(nullptr, nullptr);
    while (p != nullptr) {
        kqFree(p);
        p = kqMallocNext(nullptr, nullptr);
    }
    EXPECT_TRUE(walk().empty());
}

TEST_F(KqMallocTest, FreeAllForgetsTheRecordsAndALaterAllocationStartsAnew) {
    void* kept = kqMalloc(100, 0, 0, nullptr);
    std::memset(kept, 1, 100);
    // kqFreeAll forgets the records without freeing the memory, so kept can still be read below.
    kqFreeAll();
    EXPECT_EQ(kqMallocFirst(nullptr, nullptr), nullptr);
    EXPECT_FALSE(kqMallocInfo(kept, nullptr, nullptr));
    {
        ConsoleGuard console(OUT_MEMORY);
        EXPECT_EQ(captureStdout([&] { kqFree(kept); }), "") << "no records: nothing at all";
    }
    void* fresh = kqMalloc(10, 0, 0, nullptr);
    EXPECT_EQ(walk(), std::vector<void*>{fresh});
    EXPECT_EQ(static_cast<char*>(kept)[99], 1) << "the forgotten block stays allocated";
}

// The blocks kqFreeAll leaves are no leak report at exit (the sanitizer build checks at exit
// and ends a leaking process with an error status).
TEST(KqMallocDeathTest, BlocksLeftAtExitAreNoLeak) {
    // The block runs in a child process, so its unfreed blocks do not reach this process's
    // records. Only an exit status of 0 passes.
    EXPECT_EXIT(
        {
            for (int i = 0; i < 3; ++i)
                kqMalloc(1000, i, 0, MEM_OBJECT_IS_BUFFER);
            kqFreeAll();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// This test has no fixture, so it expects the initial values to be in force on entry, and it puts
// back what it changes.
TEST(KqMallocSettings, InitialValuesAndSetters) {
    EXPECT_EQ(KQ_ALIGN_MAX, 64);
    EXPECT_EQ(kqGetVectorShift(), 512);
    EXPECT_EQ(kqGetVectorAlign(), 0);
    EXPECT_TRUE(kqGetAlignSrc());
    EXPECT_TRUE(kqGetAlignByByte());
    kqSetVectorShift(1024);
    kqSetAlignSrc(false);
    kqSetAlignByByte(false);
    EXPECT_EQ(kqGetVectorShift(), 1024);
    EXPECT_FALSE(kqGetAlignSrc());
    EXPECT_FALSE(kqGetAlignByByte());
    kqSetVectorShift(512);
    kqSetAlignSrc(true);
    kqSetAlignByByte(true);
}

TEST(KqMallocSettings, VectorAlignIsStoredModuloTheAlignment) {
    const struct {
        int set;
        int stored;
    } cases[] = {{70, 6}, {-1, -1}, {64, 0}, {-70, -6}, {5, 5}, {128, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        kqSetVectorAlign(c.set);
        EXPECT_EQ(kqGetVectorAlign(), c.stored);
    }
    kqSetVectorAlign(0);
}

TEST(KqObject, OwnerTagsAreDistinctPlainObjects) {
    EXPECT_NE(MEM_OBJECT_IS_BUFFER, nullptr);
    EXPECT_NE(MEM_OBJECT_IS_SUBOBJECT, nullptr);
    EXPECT_NE(MEM_OBJECT_IS_BUFFER, MEM_OBJECT_IS_SUBOBJECT);
    // Both tags must answer every kqObject query with a neutral value: size 0, empty info, and no
    // reserved copy.
    for (kqObject* tag : {MEM_OBJECT_IS_BUFFER, MEM_OBJECT_IS_SUBOBJECT}) {
        EXPECT_EQ(tag->objectSize(), 0);
        EXPECT_STREQ(tag->objectInfo().c_str(), "");
        EXPECT_FALSE(tag->reserveCopy());
        EXPECT_FALSE(tag->setReservedCopy());
        tag->deleteReservedCopy();
    }
}

} // namespace
