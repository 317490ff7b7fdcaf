/*
 * Tests zpTest, the product test built on kqTest. It covers checkStatus and its console lines, the
 * three report cells of a function name, ordering against plain and product tests, float
 * detection, the rewritten registration tag, cache parameter wrapping, the seed and errors-only
 * reset that a run performs, and the listing of memory blocks. Shared globals are saved and
 * restored by the sandbox classes: the status-text hook, the current result, the errors-only flag
 * and the cache flag. Console output is taken with captureStdout, and ConsoleGuard sets the output
 * level inside the capture.
 */
#include "capture.h"
#include "console.h"
#include "fake_run.h"
#include "kqbase.h"
#include "kqcstream.h"
#include "kqentrypoints.h"
#include "kqtrace.h"
#include "zp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A product test with a scripted operation count; it measures nothing.
class ProductTest : public zpTest {
public:
    // The value getFlops reports. Tests set it per row, because isFloatFunction depends on it.
    double flops = 0;

    explicit ProductTest(const char* name, const char* tag = "Crc//ZP_REG")
        : zpTest(nullptr, nullptr, nullptr, nullptr, name, "src/p_unit.cpp", tag) {}
    // Returning the scripted count lets a row choose the operation count without measuring
    // anything.
    double getFlops() override { return flops; }
};

// The status-text entry point and the running test's worst result, put back after each test.
class StatusSandbox {
public:
    // Saves the hook, the current result and the errors-only flag, then installs the given text
    // function. The destructor puts all three back, so each row starts from the same globals.
    explicit StatusSandbox(const char* (*statusText)(int))
        : saved(zep_GetStatusString), savedResult(kqTest::m_currentResult),
          savedErrorsOnly(zpTest::m_checkErrorsOnly) {
        zep_GetStatusString = statusText;
    }
    ~StatusSandbox() {
        zep_GetStatusString = saved;
        kqTest::m_currentResult = savedResult;
        zpTest::m_checkErrorsOnly = savedErrorsOnly;
    }
    StatusSandbox(const StatusSandbox&) = delete;
    StatusSandbox& operator=(const StatusSandbox&) = delete;

private:
    const char* (*saved)(int);
    int savedResult;
    bool savedErrorsOnly;
};

// The failure text holds format sequences, so the expected console lines prove it is printed as
// text, not used as a format.
const char* libraryText(int status) {
    return status < 0 ? "Size error %s%n" : "Fake note";
}

// Gives no text, which the table shows prints the same as installing no hook at all.
const char* noText(int) {
    return nullptr;
}

// returned is checkStatus's result. resultBefore and resultAfter are kqTest::m_currentResult
// around the call.
struct StatusCase {
    int status;
    bool errorsOnly;
    OutputLevel level;
    const char* function;
    int resultBefore;
    const char* (*statusText)(int);
    int returned;
    const char* console;
    int resultAfter;
};

// The library's text is data: a format sequence in it prints as it stands.
const StatusCase kStatusCases[] = {
    {0, false, OUT_INFO, "zepsCRC16_8u", 0, libraryText, 1, "", 0},
    {0, false, OUT_INFO, "zepsCRC16_8u", 4, libraryText, 1, "", 4},
    {3, true, OUT_INFO, "zepsCRC16_8u", 0, libraryText, 1, "", 0},
    {-5, false, OUT_INFO, "", 0, libraryText, 9, "--ZEP FAIL. status = -5: Size error %s%n\n", 9},
    {-5, false, OUT_INFO, "zepsCRC16_8u", 1, libraryText, 9,
     "--ZEP FAIL. status = -5 in zepsCRC16_8u: Size error %s%n\n", 9},
    {-5, true, OUT_ERR, "f", 0, libraryText, 9, "--ZEP FAIL. status = -5 in f: Size error %s%n\n",
     9},
    {3, false, OUT_WARN, "zepsCRC16_8u", 0, libraryText, 5,
     "--ZEP NOTE. status = 3 in zepsCRC16_8u: Fake note\n", 5},
    {3, false, OUT_WARN, "f", 9, libraryText, 5, "--ZEP NOTE. status = 3 in f: Fake note\n", 9},
    {3, false, OUT_ERR, "f", 0, libraryText, 5, "", 1},
    {-1, false, OUT_ERR, "f", 0, noText, 9, "--ZEP FAIL. status = -1 in f: \n", 9},
    {-1, false, OUT_ERR, "f", 0, nullptr, 9, "--ZEP FAIL. status = -1 in f: \n", 9},
};

// The rows show that status 0, or a positive status with errorsOnly set, returns 1 silently. A
// negative status returns 9 and prints a FAIL line, with " in f" only when a function is named. A
// positive status returns 5 and prints a NOTE at OUT_WARN. The current result rises to the
// returned value but stays when it was already higher, as the 9 before the note shows.
TEST(ProductTestStatus, CheckStatus) {
    for (const StatusCase& c : kStatusCases) {
        SCOPED_TRACE(std::to_string(c.status) + " at level " + std::to_string(c.level) + " from " +
                     std::to_string(c.resultBefore));
        // Declared inside the loop, so the globals are restored after every row rather than once
        // at the end.
        const StatusSandbox sandbox(c.statusText);
        zpTest::m_checkErrorsOnly = c.errorsOnly;
        kqTest::m_currentResult = c.resultBefore;
        int returned = 0;
        const std::string console = captureStdout([&] {
            const ConsoleGuard guard(c.level);
            returned = zpTest::checkStatus(c.status, c.function);
        });
        EXPECT_EQ(returned, c.returned);
        EXPECT_EQ(console, c.console);
        EXPECT_EQ(kqTest::m_currentResult, c.resultAfter);
    }
}

// The member form reports the test's own function name. Together with the -5 row it shows that 9
// is kqResultLibFuncFail.
TEST(ProductTestStatus, MemberFormNamesTheTestsFunction) {
    const StatusSandbox sandbox(libraryText);
    ProductTest test("zepsCRC16_8u");
    const std::string console = captureStdout([&] {
        const ConsoleGuard guard(OUT_INFO);
        EXPECT_EQ(test.checkStatus(-5), kqResultLibFuncFail);
    });
    EXPECT_EQ(console, "--ZEP FAIL. status = -5 in zepsCRC16_8u: Size error %s%n\n");
}

struct CellsCase {
    const char* name;
    std::vector<std::string> cells;
};

// The cells are prefix with base, the type text, and the descriptor. A name without a prefix, such
// as "Blend", fills only the first cell.
TEST(ProductTestCells, ThreeFunctionCells) {
    const CellsCase cases[] = {
        {"zepsCRC16_1u", {"zepsCRC16", "1u", ""}},
        {"zepsCRC_8u", {"zepsCRC", "8u", ""}},
        {"zepsFoo_16s_Sfs", {"zepsFoo", "16s", "Sfs"}},
        {"zepiAdd_8u16s_C1IR", {"zepiAdd", "8u16s", "C1IR"}},
        {"Blend", {"Blend", "", ""}},
    };
    for (const CellsCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProductTest test(c.name);
        // The shared stream keeps its column count across calls, so it is reset before each name
        // is written.
        g_cstrm.numColm = 0;
        test.funcToCstrm();
        ASSERT_EQ(g_cstrm.numColm, 3);
        std::vector<std::string> cells;
        for (int i = 0; i < 3; ++i)
            cells.push_back(g_cstrm.colm[i].c_str());
        EXPECT_EQ(cells, c.cells);
    }
    // Flushes the shared table so the cells written here do not reach a later test.
    g_cstrm.tableFlush();
}

int sign(int value) {
    return (value > 0) - (value < 0);
}

// Either side of a comparison may be the product test: the two agree, so the sort does not
// depend on which test it asks.
TEST(ProductTestOrder, CompareWithAnyTest) {
    struct Case {
        const char* product;
        const char* other;
        int order;
    } cases[] = {
        {"zepsCRC16_8u", "__kqTovakCpu", 1},  {"zepsAdd_8u", "zepsAdd_16s", -1},
        {"zepsCRC16_1u", "zepsCRC16_8u", 0}, // bit input is read as 8u
        {"zepsCRC24a_8u", "zepsCRC16_8u", 1}, {"zepsCRC16_8u", "zepsCRC16_8u", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.product) + " against " + c.other);
        ProductTest product(c.product);
        kqTest plain(nullptr, nullptr, nullptr, nullptr, c.other, "src/kq.cpp", "Cpu//KQ_REG");
        ProductTest otherProduct(c.other);
        // The second check asks the other side, a product test built from the other name, so both
        // directions must agree. "zepsCRC16_1u" and "zepsCRC16_8u" compare equal because the bit
        // input reads as 8u.
        EXPECT_EQ(sign(product.compareFunc(&plain)), c.order);
        EXPECT_EQ(sign(otherProduct.compareFunc(&product)), -c.order);
    }
    ProductTest product("zepsCRC16_8u");
    kqTest plain(nullptr, nullptr, nullptr, nullptr, "__kqTovakCpu", "src/kq.cpp", "Cpu//KQ_REG");
    // A plain kqTest asking about a product test gives the opposite sign of the first row.
    EXPECT_LT(plain.compareFunc(&product), 0);
}

// The rows show a function counts as floating only with a float token and a positive operation
// count. zepsAdd_32f with 0 or -1 is not floating, and zepsCRC16_8u with 2 is not floating either.
TEST(ProductTestFloat, OnlyFloatTypesCountOperations) {
    struct Case {
        const char* name;
        double flops;
        bool floating;
    } cases[] = {
        {"zepsAdd_32f", 0, false}, {"zepsAdd_32f", -1, false}, {"zepsAdd_32f", 2, true},
        {"zepsAdd_64fc", 2, true}, {"zepsCRC16_8u", 2, false}, {"zepsConvert_16s32f", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.flops));
        ProductTest test(c.name);
        test.flops = c.flops;
        EXPECT_EQ(test.isFloatFunction(), c.floating);
    }
}

// Only the first "KQ_" after "//" becomes "ZP_", so "KQ_KQ_REG" keeps its second one, and a tag
// without a macro is shown as it is. expected.kqTest::regInfo skips the override, so expected
// prints its tag unchanged.
TEST(ProductTestRegistration, FirstFrameworkMacroPrefixBecomesTheProducts) {
    struct Case {
        const char* tag;
        const char* shownAs;
    } cases[] = {
        {"Crc//ZP_REG", "Crc//ZP_REG"},
        {"Add//KQ_REG", "Add//ZP_REG"},
        {"Add//KQ_KQ_REG", "Add//ZP_KQ_REG"},
        {"Add//", "Add//"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        ProductTest test("zepsCRC16_8u", c.tag);
        ProductTest expected("zepsCRC16_8u", c.shownAs);
        EXPECT_STREQ(test.regInfo().c_str(), expected.kqTest::regInfo().c_str());
    }
}

// Keeps -C and removes what a registration attached; the test deletes its cache iterator.
class CacheKeySandbox {
public:
    // Installs the given cache flag and restores the saved one on scope exit, even when an
    // expectation fails.
    explicit CacheKeySandbox(bool on) : saved(kqTest::m_cache) { kqTest::m_cache = on; }
    ~CacheKeySandbox() { kqTest::m_cache = saved; }
    CacheKeySandbox(const CacheKeySandbox&) = delete;
    CacheKeySandbox& operator=(const CacheKeySandbox&) = delete;

private:
    bool saved;
};

// With the flag off, regCacheParm registers the iterator itself and sets no cacheIterator. With it
// on, the first call wraps the iterator in a kqCacheIteratorSize that holds the image as its
// object. The second call registers its iterator as is, behind the wrapped one.
TEST(ProductTestCacheParm, OnlyTheFirstSizeUnderTheCacheKeyIsWrapped) {
    kqIterator<ZepiSize> first;
    kqIterator<ZepiSize> second;
    zpImage image;
    {
        const CacheKeySandbox key(false);
        ProductTest test("zepiAdd_8u_C1R");
        test.regCacheParm(first, image, nullptr);
        EXPECT_EQ(test.cacheIterator, nullptr);
        EXPECT_EQ(test.parms.head->value, &first);
    }
    const CacheKeySandbox key(true);
    ProductTest test("zepiAdd_8u_C1R");
    test.regCacheParm(first, image, nullptr);
    test.regCacheParm(second, nullptr);
    auto* wrapped = dynamic_cast<kqCacheIteratorSize*>(test.cacheIterator);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(wrapped->cacheParm, &first);
    EXPECT_EQ(wrapped->object, &image);
    EXPECT_EQ(test.parms.head->value, wrapped);
    EXPECT_EQ(test.parms.head->next->value, &second);
}

TEST(ProductTestCacheParm, WithoutAnImageTheIteratorHasNoObject) {
    const CacheKeySandbox key(true);
    kqIterator<ZepiSize> size;
    ProductTest test("zepiAdd_8u_C1R");
    test.regCacheParm(size, nullptr);
    ASSERT_NE(test.cacheIterator, nullptr);
    // Without an image the wrapper still exists, and its object is null.
    EXPECT_EQ(test.cacheIterator->object, nullptr);
}

// Records the first random fill that its probe makes, and the errors-only flag it found.
class FillingTest : public ProductTest {
public:
    std::vector<int> fill;
    bool errorsOnlySeen = true;

    FillingTest() : ProductTest("zepsAdd_32s") {}
    // Records the errors-only flag and one random fill at the point the run asks whether it can
    // start, then returns false.
    bool canStart() override {
        errorsOnlySeen = m_checkErrorsOnly;
        fill = randomFill();
        return false;
    }

    // Eight zp32s values drawn by setRandom, starting from the current zpVector::m_seed.
    static std::vector<int> randomFill() {
        zpVector vector(zp32s);
        vector.createVector(8, 0);
        vector.setRandom();
        return std::vector<int>(vector.p32s, vector.p32s + vector.length);
    }
};

TEST(ProductTestRun, EveryRunStartsFromTheSameSeedWithErrorsChecked) {
    const unsigned savedSeed = zpVector::m_seed;
    zpVector::m_seed = 7;
    // The fill for seed 7 is the reference that both runs must reproduce.
    const std::vector<int> fromSeven = FillingTest::randomFill();
    const RunSandbox sandbox(OUT_ERR);
    FillingTest first;
    FillingTest second;
    // 12345 is set before the runs, so matching fills prove that a run itself sets the seed back
    // to 7.
    zpVector::m_seed = 12345;
    captureStdout([&] {
        // Set to true before each run. second seeing false proves that run clears it before
        // canStart.
        zpTest::m_checkErrorsOnly = true;
        first.run();
        zpTest::m_checkErrorsOnly = true;
        second.run();
    });
    EXPECT_EQ(first.fill, fromSeven);
    EXPECT_EQ(second.fill, fromSeven);
    EXPECT_FALSE(second.errorsOnlySeen);
    // The global seed is restored so later tests draw as before.
    zpVector::m_seed = savedSeed;
}

// A buffer-sized object that is not a vector.
class FakeImage : public zpImage {
public:
    // Gives the listing a non-vector owner whose description is fixed, so the expected console
    // text is known.
    kqString objectInfo() const override { return "Image 2x1"; }
};

// Frees every block the listing test recorded.
class BlockSandbox {
public:
    // Frees the recorded blocks in the destructor, so the allocations do not remain after the test
    // even when an expectation fails.
    ~BlockSandbox() {
        for (void* block : blocks)
            kqFree(block);
    }
    // Records every block it allocates, so the destructor can free them all.
    unsigned char* add(int size, kqObject* owner) {
        auto* block = static_cast<unsigned char*>(kqMalloc(size, 0, 0, owner));
        blocks.push_back(block);
        return block;
    }

private:
    std::vector<void*> blocks;
};

// At OUT_PERF the listing returns 0, prints nothing and adds nothing to the trace log, even with
// an owned block present.
TEST(ProductTestListing, RefusedBelowTheDataLevel) {
    ProductTest test("zepsCRC16_8u");
    BlockSandbox blocks;
    blocks.add(2, MEM_OBJECT_IS_BUFFER);
    const kqString traceBefore = g_trace.log;
    int listed = -1;
    const std::string console = captureStdout([&] {
        const ConsoleGuard guard(OUT_PERF);
        listed = test.printAllMemoryBlocks("before function calls");
    });
    EXPECT_EQ(listed, 0);
    EXPECT_EQ(console, "");
    EXPECT_STREQ(g_trace.log.c_str(), traceBefore.c_str());
}

// Unowned and sub-object blocks are neither listed nor counted; a vector prints its elements,
// any other owner its bytes.
TEST(ProductTestListing, ListsOwnedBlocksInAllocationOrder) {
    // The listing walks every block allocated so far, so a block left by an earlier test would
    // shift the object numbers.
    ASSERT_EQ(kqMallocFirst(nullptr, nullptr), nullptr) << "blocks left by another test";
    ProductTest test("zepsCRC16_8u");
    BlockSandbox blocks;
    zpVector vector(zp8u);
    FakeImage image;
    int listed = -1;
    const std::string console = captureStdout([&] {
        // Five blocks are allocated, but only three are listed: the buffer, the vector's storage
        // from createVector and the image's pixels. The unowned block and the sub-object block are
        // skipped.
        blocks.add(4, nullptr);
        unsigned char* buffer = blocks.add(2, MEM_OBJECT_IS_BUFFER);
        buffer[0] = 0x0A;
        buffer[1] = 0xFF;
        blocks.add(8, MEM_OBJECT_IS_SUBOBJECT);
        vector.createVector(3, 0);
        vector.setSequence(1, 3);
        unsigned char* pixels = blocks.add(2, &image);
        pixels[0] = 0x01;
        pixels[1] = 0x80;
        // The level is raised only after the allocations, inside the capture, so only the
        // listing's own output reaches the expected text.
        const ConsoleGuard guard(OUT_DATA);
        listed = test.printAllMemoryBlocks("before function calls");
    });
    EXPECT_EQ(listed, 3);
    EXPECT_EQ(console, "======== OBJECTS OUTPUT START === before function calls === OBJECTS "
                       "OUTPUT START ========\n"
                       "======== Object 1: \n"
                       " 0A FF\n"
                       "\n"
                       "======== Object 2: Vector 8u len=3\n" +
                           std::string(vector.getString().c_str()) +
                           "\n"
                           "\n"
                           "======== Object 3: Image 2x1\n"
                           " 01 80\n"
                           "\n"
                           "======== OBJECTS OUTPUT END === before function calls === OBJECTS "
                           "OUTPUT END ========\n");
}

TEST(ProductTestListing, BlockLineWithoutAnOwnerGivesTheSize) {
    ProductTest test("zepsCRC16_8u");
    const std::string console = captureStdout([&] {
        const ConsoleGuard guard(OUT_DATA);
        // Block index 4 has no owner, so the line gives the byte count, 96, in place of an object
        // description.
        test.printFirstBlockLine(4, nullptr, 96);
    });
    EXPECT_EQ(console, "======== Object 4: MemoryBlock size=96\n");
}

} // namespace
