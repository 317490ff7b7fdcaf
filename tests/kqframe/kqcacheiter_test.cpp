/*
 * Tests the cache iterator. It wraps a size parameter, steps through two modes (data in the cache
 * and data out of it), derives a size window for the current mode from the cache size, and asks
 * for the wrapped size to be rescaled until the recorded data fit that window. Each test replaces
 * the cache size query with fakeQuery through HookGuard and starts with no recorded blocks.
 * FakeVector owns one recorded block so that it has an object size. The tests drive validateSize
 * and repeatValue the way a test's parameter loop does, and they check the window bounds, the
 * power-of-two rescaling, the give-up rules and the performance notes.
 */
#include "kqcacheiter.h"

#include "capture.h"
#include "console.h"
#include "hook_guard.h"
#include "temp_dir.h"
#include "zepcore.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

constexpr int kMib = 1024 * 1024;
constexpr int kQueryFails = -1;
// Any nonzero status must be treated as a failure, so a value other than -1 is returned to check
// that.
constexpr int kQueryError = -10; // any status but 0 is a failure

// The cache the seam reports, or kQueryFails.
int fakeCache = kMib;

// The size is written before the status is checked, so a caller that used the size after a failed
// query would see 12345 rather than 0.
int fakeQuery(int* pSize) {
    *pSize = 12345; // a failed query's size must not be used
    if (fakeCache == kQueryFails)
        return kQueryError;
    *pSize = fakeCache;
    return 0;
}

// A data object owning one recorded block.
class FakeVector : public kqObject {
public:
    ~FakeVector() override { release(); }
    void allocate(int bytes) {
        release();
        // The vector records itself as the block's owner, which is how its bytes are counted apart
        // from the other recorded blocks.
        block = kqMalloc(bytes, 0, 0, this);
        size = bytes;
    }
    void release() {
        // The block may still be null; freeing null writes and changes nothing.
        kqFree(block);
        block = nullptr;
        size = 0;
    }
    int objectSize() const override { return size; }

private:
    void* block = nullptr;
    int size = 0;
};

// Every test starts with no recorded blocks and the fake cache query, and puts the query it
// replaced back.
class CacheIteratorTest : public testing::Test {
protected:
    kqStepIterator<int> len;

    CacheIteratorTest() {
        kqFreeAll();
        fakeCache = kMib;
        // The name "Len" reappears in the iterator's description, its prompt and its stream
        // output.
        len.init(0, "Len", "");
    }
    ~CacheIteratorTest() override { kqFreeAll(); }

    // Puts the iterator into the mode, as the test's parameter loop does.
    static void enterMode(kqCacheIterator& iter, int mode) {
        // firstValue enters the in-cache mode, and one nextValue moves on to the out-of-cache
        // mode.
        ASSERT_TRUE(iter.firstValue());
        if (mode == kqCacheIterator::kOutOfCache) {
            ASSERT_TRUE(iter.nextValue());
        }
        ASSERT_EQ(iter.value(), mode);
    }

private:
    // Declared last, so it installs fakeQuery when the fixture is built, and the fixture's
    // destructor then puts back the query it replaced.
    HookGuard<kqCacheSizeQuery> query{kqSetCacheSizeQuery, fakeQuery};
};

TEST_F(CacheIteratorTest, WindowsOfBothModes) {
    const struct {
        const char* what;
        int cache;
        int mode;
        double lowFactor;
        int low, high;
    } cases[] = {
        {"in cache", kMib, kqCacheIterator::kInCache, 0.1, 104857, 943718},
        {"in cache, widened", kMib, kqCacheIterator::kInCache, 0.01, 10485, 943718},
        {"out of cache: no upper bound", kMib, kqCacheIterator::kOutOfCache, 0.1, 1101004, INT_MAX},
        {"the lower factor is only for in-cache data", kMib, kqCacheIterator::kOutOfCache, 0.01,
         1101004, INT_MAX},
        {"a failed query gives 0 for every bound", kQueryFails, kqCacheIterator::kInCache, 0.1, 0,
         0},
        {"a failed query out of cache", kQueryFails, kqCacheIterator::kOutOfCache, 0.1, 0, INT_MAX},
        {"the largest cache", INT_MAX, kqCacheIterator::kInCache, 0.1, 214748364, 1932735282},
        {"beyond the largest cache the bound stays in range", INT_MAX, kqCacheIterator::kOutOfCache,
         0.1, INT_MAX, INT_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fakeCache = c.cache;
        kqCacheIteratorInt iter(len, nullptr);
        iter.m_value = c.mode;
        iter.lowFactor = c.lowFactor;
        EXPECT_EQ(iter.cacheSize(), c.cache == kQueryFails ? 0 : c.cache);
        EXPECT_EQ(iter.lowSize(), c.low);
        EXPECT_EQ(iter.highSize(), c.high);
    }
}

TEST(KqCacheIteratorInt, UpdateValueRescalesByPowersOfTwo) {
    // The value is doubled or halved until size times the new value over the old one is the
    // largest below the target. For example, 1 and 100 against 1000 give 8, because 16 would give
    // 1600. With step set, the value doubles or halves once. A value shifted down to 0 fails, and
    // so does a scaling past the int range.
    const struct {
        const char* what;
        int v, size, target;
        bool step;
        bool result;
        int after;
    } cases[] = {
        {"to the largest doubling below the target", 1, 100, 1000, false, true, 8},
        {"to the largest halving below the target", 16, 20000, 9000, false, true, 4},
        {"a size at the target is halved", 8, 1000, 1000, false, true, 4},
        {"a size just below the target stays", 8, 65536, 104857, false, true, 8},
        {"a step below the target doubles", 8, 100, 1000, true, true, 16},
        {"a step above the target halves", 8, 1000, 100, true, true, 4},
        {"a step at the target halves", 8, 1000, 1000, true, true, 4},
        {"a step may double from size 0", 8, 0, 1000, true, true, 16},
        {"without step a size of 0 cannot be rescaled", 8, 0, 1000, false, false, 8},
        {"nor a negative size", 8, -5, 1000, false, false, 8},
        {"a target of 0 cannot be met", 8, 100, 0, false, false, 8},
        {"nor with step", 8, 100, 0, true, false, 8},
        {"nor a negative target", 8, 100, -1, false, false, 8},
        {"a value halved to 0 fails", 1, 1000, 100, true, false, 0},
        {"a value shifted out fails", 3, 20000, 9000, false, false, 0},
        {"a doubling past the int range fails", 0x40000000, 100, 1000, true, false, 0x40000000},
        {"a scaling past the int range fails", 0x01000000, 1, 1000, false, false, 0x01000000},
        {"the largest size still rescales", 1 << 20, INT_MAX, 1 << 20, false, true, 512},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int v = c.v;
        EXPECT_EQ(kqCacheIteratorInt::updateValue(v, c.size, c.target, c.step), c.result);
        EXPECT_EQ(v, c.after);
    }
}

// One mode of a test's parameter loop: build the data with the wrapped size, check it, free
// it, and resize until it fits or the iterator gives up.
struct ModeRun {
    std::vector<int> tried;
    bool fitted = false;
    std::string notes;
};

class CacheLoopTest : public CacheIteratorTest {
protected:
    static constexpr int kElementBytes = 4;
    // Stops a loop that never fits and never gives up from running forever.
    static constexpr int kRoundCap = 40; // more than the iterator ever tries

    ModeRun runMode(kqCacheIterator& iter, FakeVector* vector, int extraBytes) {
        ModeRun run;
        const ConsoleGuard console(OUT_PERF);
        run.notes = captureStdout([&] {
            for (int round = 0; round < kRoundCap; ++round) {
                // The wrapped parameter's value is recorded before each attempt, so a repeat shows
                // up as the same value twice.
                run.tried.push_back(len.value());
                const int bytes = len.value() * kElementBytes;
                void* buffer = nullptr;
                // With an object, the data are its owned block; without one, they are a buffer
                // tagged MEM_OBJECT_IS_BUFFER.
                if (vector != nullptr)
                    vector->allocate(bytes);
                else
                    buffer = kqMalloc(bytes, 0, 0, MEM_OBJECT_IS_BUFFER);
                void* extra = extraBytes > 0 ? kqMalloc(extraBytes, 0, 0, nullptr) : nullptr;
                // The check runs while every block is still recorded, since its notes report the
                // sizes of those blocks.
                run.fitted = iter.validateSize();
                if (vector != nullptr)
                    vector->release();
                kqFree(buffer);
                kqFree(extra);
                // A fit ends the mode; so does repeatValue returning false, which means the
                // iterator gives up.
                if (run.fitted || !iter.repeatValue())
                    return;
            }
        });
        return run;
    }
};

TEST_F(CacheLoopTest, DataAreResizedUntilTheyFitTheModesWindow) {
    const struct {
        const char* what;
        int cache;
        int mode;
        int start;
        bool object;
        int extraBytes;
        std::vector<int> tried;
        bool fitted;
        std::string notes;
    } cases[] = {
        {"too small: kept on the first attempt, doubled on the second",
         kMib,
         kqCacheIterator::kInCache,
         16384,
         true,
         0,
         {16384, 16384, 32768},
         true,
         "      inCache try: cacheParm=16384 objectSize=65536 < 104857\n"
         "      inCache try: cacheParm=16384 objectSize=65536 < 104857\n"},
        {"without an object all blocks count",
         kMib,
         kqCacheIterator::kInCache,
         16384,
         false,
         0,
         {16384, 16384, 32768},
         true,
         "      inCache try: cacheParm=16384 totalSize=65536 < 104857\n"
         "      inCache try: cacheParm=16384 totalSize=65536 < 104857\n"},
        {"too big: below the upper bound at once",
         kMib,
         kqCacheIterator::kInCache,
         1048576,
         true,
         0,
         {1048576, 131072},
         true,
         "      inCache try: cacheParm=1048576 totalSize=4194304 > 943718\n"},
        {"out of cache: scaled up, then doubled",
         kMib,
         kqCacheIterator::kOutOfCache,
         16384,
         true,
         0,
         {16384, 262144, 524288},
         true,
         "      outofCache try: cacheParm=16384 objectSize=65536 < 1101004\n"
         "      outofCache try: cacheParm=262144 objectSize=1048576 < 1101004\n"},
        {"out of cache nothing is too big",
         kMib,
         kqCacheIterator::kOutOfCache,
         1048576,
         true,
         0,
         {1048576},
         true,
         ""},
        {"a failed cache query: in-cache data never fit and the iterator gives up",
         kQueryFails,
         kqCacheIterator::kInCache,
         16384,
         true,
         0,
         {16384},
         false,
         "      inCache try: cacheParm=16384 totalSize=65536 > 0\n"},
        {"the object too small while all data are too big",
         kMib,
         kqCacheIterator::kInCache,
         16384,
         true,
         2 * kMib,
         {16384, 4096, 2048},
         false,
         "      inCache try: cacheParm=16384 objectSize=65536 < 104857\n"
         "      inCache try: cacheParm=16384 totalSize=2162688 > 943718\n"
         "      inCache try: cacheParm=4096 totalSize=2113536 > 943718\n"
         "      inCache try: cacheParm=2048 objectSize=8192 < 10485\n"
         "      inCache try: cacheParm=2048 totalSize=2105344 > 943718\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fakeCache = c.cache;
        // translate sets the wrapped parameter's range to the single start value.
        len.translate(std::to_string(c.start).c_str());
        FakeVector vector;
        kqCacheIteratorInt iter(len, c.object ? &vector : nullptr);
        enterMode(iter, c.mode);
        const ModeRun run = runMode(iter, c.object ? &vector : nullptr, c.extraBytes);
        EXPECT_EQ(run.tried, c.tried);
        EXPECT_EQ(run.fitted, c.fitted);
        EXPECT_EQ(run.notes, c.notes);
        // On a fit the kept notes are cleared; on giving up they stay.
        EXPECT_EQ(iter.info.data, c.fitted ? "" : c.notes) << "a fit clears the notes";
    }
}

// A test that puts null in puts the library's query back.
TEST_F(CacheIteratorTest, NullPutsTheLibrarysQueryBack) {
    const HookGuard<kqCacheSizeQuery> library(kqSetCacheSizeQuery, nullptr);
    // Installing null returns the query in force before it, which shows that null installed the
    // library's own query.
    EXPECT_EQ(kqSetCacheSizeQuery(nullptr), &zepGetMaxCacheSizeB);
}

// The check's rules for a window that proves too narrow, one check from a given state.
TEST_F(CacheIteratorTest, ATooNarrowWindowIsWidenedOnceThenGivenUp) {
    const struct {
        const char* what;
        int objectBytes, extraBytes, attempts;
        bool lastTooBig;
        double lowFactor;
        bool result;
        double lowFactorAfter;
        int attemptsAfter;
        bool lastTooBigAfter;
    } cases[] = {
        {"a fit", 131072, 0, 3, true, 0.1, true, 0.1, 0, true},
        {"jumping across: widened and checked again", 65536, 0, 2, true, 0.1, true, 0.01, 0, true},
        {"jumping across a widened window", 8192, 0, 2, true, 0.01, false, 0.01, 12, false},
        {"too small on the first resize", 65536, 0, 1, true, 0.1, false, 0.1, 1, false},
        {"too small twice", 65536, 0, 2, false, 0.1, false, 0.1, 2, false},
        {"too small and too big: widened", 65536, 2 * kMib, 1, false, 0.1, false, 0.01, 1, true},
        {"too small and too big in a widened window", 8192, 2 * kMib, 1, false, 0.01, false, 0.01,
         12, true},
        {"too big", 4 * kMib, 0, 0, false, 0.1, false, 0.1, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeVector vector;
        vector.allocate(c.objectBytes);
        void* extra = c.extraBytes > 0 ? kqMalloc(c.extraBytes, 0, 0, nullptr) : nullptr;
        kqCacheIteratorInt iter(len, &vector);
        iter.m_value = kqCacheIterator::kInCache;
        iter.attempts = c.attempts;
        iter.lastTooBig = c.lastTooBig;
        iter.lowFactor = c.lowFactor;
        EXPECT_EQ(iter.validateSize(), c.result);
        EXPECT_EQ(iter.lowFactor, c.lowFactorAfter);
        EXPECT_EQ(iter.attempts, c.attemptsAfter);
        EXPECT_EQ(iter.lastTooBig, c.lastTooBigAfter);
        kqFree(extra);
    }
}

struct ResizeCall {
    kqParameter* parm;
    int size, target;
    bool step;
};
// Shared by recordResize and cleared at the start of the test that uses it.
std::vector<ResizeCall> resizeCalls;

bool recordResize(kqParameter* parm, int size, int target, bool step) {
    resizeCalls.push_back({parm, size, target, step});
    // Reports success without changing anything, so the data never fit.
    return true;
}

// A resize callback that never helps: the first resize does not step, the later ones do,
// and the twelfth attempt gives up.
TEST_F(CacheIteratorTest, AResizeCallbackIsCalledUntilTheIteratorGivesUp) {
    resizeCalls.clear();
    FakeVector vector;
    vector.allocate(1000);
    // The callback takes the place of the iterator's own rescaling, so len's value is never
    // changed.
    kqCacheIteratorInt iter(len, &vector, recordResize);
    iter.m_value = kqCacheIterator::kInCache;
    int repeats = 0;
    while (!iter.validateSize() && iter.repeatValue() && repeats < 40)
        ++repeats;
    // Eleven repeats, each one calling the callback, come before the twelfth attempt gives up.
    EXPECT_EQ(repeats, 11);
    ASSERT_EQ(resizeCalls.size(), 11u);
    for (size_t i = 0; i < resizeCalls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(resizeCalls[i].parm, &len);
        EXPECT_EQ(resizeCalls[i].size, 1000);
        // 104857 is the in-cache lower bound for the 1 MiB fake cache. The 1000 bytes are always
        // below it.
        EXPECT_EQ(resizeCalls[i].target, 104857);
        EXPECT_EQ(resizeCalls[i].step, i > 0);
    }
}

TEST_F(CacheIteratorTest, OnlyAnIntParameterCanBeResized) {
    FakeVector vector;
    vector.allocate(1000);
    kqMapDefault<bool> choice;
    kqCacheIterator plain(len, &vector);
    kqCacheIteratorInt ofChoice(choice, &vector);
    // Neither the base iterator nor an int iterator over a bool parameter can resize, so both fail
    // the check and refuse to repeat.
    for (kqCacheIterator* iter : std::initializer_list<kqCacheIterator*>{&plain, &ofChoice}) {
        iter->m_value = kqCacheIterator::kInCache;
        EXPECT_FALSE(iter->validateSize());
        EXPECT_FALSE(iter->repeatValue());
    }
}

TEST_F(CacheIteratorTest, ModesStartTheWrappedParameterAfresh) {
    len.translate("32; 128; *2");
    kqCacheIteratorInt iter(len, nullptr);
    EXPECT_STREQ(iter.name().data, "cacheIterator");
    EXPECT_STREQ(iter.getComment().data, "inCache");
    ASSERT_TRUE(iter.firstValue());
    EXPECT_STREQ(iter.getComment().data, "inCache");
    EXPECT_EQ(len.value(), 32);
    // len is advanced to 64 and the iterator's state is changed, to show that nextValue starts len
    // over at 32 and resets the state.
    ASSERT_TRUE(len.nextValue());
    iter.attempts = 5;
    iter.info = "note";
    iter.lowFactor = 0.01;
    ASSERT_TRUE(iter.nextValue());
    EXPECT_STREQ(iter.getComment().data, "outofCache");
    EXPECT_EQ(len.value(), 32);
    EXPECT_EQ(iter.attempts, 0);
    EXPECT_STREQ(iter.info.data, "");
    // A new mode resets the attempt count, the notes and the lower factor back to 0.1.
    EXPECT_EQ(iter.lowFactor, 0.1);
    EXPECT_FALSE(iter.nextValue());
    // A value that is neither mode has no comment.
    iter.m_value = 2;
    EXPECT_STREQ(iter.getComment().data, "");

    kqIterator<int> empty;
    kqCacheIteratorInt overEmpty(empty, nullptr);
    // A wrapped parameter with no values gives the iterator no mode to start.
    EXPECT_FALSE(overEmpty.firstValue()) << "no size, no mode";
}

TEST_F(CacheIteratorTest, TheWrappedParameterIsReadShownAndWritten) {
    len.translate("32; 128; *2");
    len.firstValue();
    kqCacheIteratorInt iter(len, nullptr);
    EXPECT_STREQ(iter.valueString().data, "32");
    // Everything below is taken from the wrapped parameter, except the iterator's own name in the
    // first table column.
    EXPECT_STREQ(iter.defaultString().data, "32; 128; *2");
    EXPECT_STREQ(iter.description().data, "for (Len = 32; Len <= 128; Len *= 2)");
    EXPECT_STREQ(iter.prompt().data, "for Len");
    EXPECT_STREQ(iter.validString().data, "");

    kqCStream table;
    iter.nameToCStream(table);
    iter.toCStream(table);
    EXPECT_STREQ(table.colm[0].data, "cacheIterator");
    EXPECT_STREQ(table.colm[1].data, "32");

    kqOStream stream(OUT_PERF);
    // The stream writes to the console only once c_out is attached to it.
    stream.insert(stream.sentinel, &c_out);
    EXPECT_EQ(captureStdout([&] { iter.toOStream(stream); }), "Len=32 ");

    kqIStream in;
    in.data.set("Len=64; 256");
    // Reading from a stream writes the new range into the wrapped parameter.
    iter.fromIStream(in);
    EXPECT_STREQ(len.defaultString().data, "64; 256");
}

// A note is a performance message: a console that shows only errors does not show it, the
// message kind in force before comes back, and the note is kept for outputInfo either way.
TEST_F(CacheIteratorTest, NotesAreWrittenAtThePerformanceLevel) {
    const std::string note = "      inCache try: cacheParm=16384 objectSize=65536 < 104857\n";
    const struct {
        OutputLevel level;
        std::string shown;
    } cases[] = {
        {OUT_ERR, ""},
        {OUT_WARN, ""},
        {OUT_PERF, note},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        len.translate("16384");
        len.firstValue();
        FakeVector vector;
        vector.allocate(65536);
        kqCacheIteratorInt iter(len, &vector);
        iter.m_value = kqCacheIterator::kInCache;
        const ConsoleGuard console(c.level);
        // The message kind is set before the check so that the test can show it comes back
        // unchanged afterwards.
        g_ostrm.setMsgLevel(MSG_FAIL);
        // 65536 bytes are below 104857, so the check fails and writes its note.
        EXPECT_EQ(captureStdout([&] { EXPECT_FALSE(iter.validateSize()); }), c.shown);
        EXPECT_EQ(g_ostrm.msgLevel, MSG_FAIL);
        EXPECT_EQ(iter.info.data, note);
    }
}

TEST_F(CacheIteratorTest, NotesAreRepeatedAsAnErrorWhenTheConsoleDidNotShowThem) {
    const struct {
        OutputLevel level;
        std::string shown;
    } cases[] = {
        {OUT_ERR, "      inCache try: note\n"},
        {OUT_WARN, "      inCache try: note\n"},
        {OUT_PERF, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        kqCacheIteratorInt iter(len, nullptr);
        iter.info = "      inCache try: note\n";
        const ConsoleGuard console(c.level);
        // outputInfo writes the kept notes only when the console's level would have hidden them
        // when they were first made.
        EXPECT_EQ(captureStdout([&] { iter.outputInfo(); }), c.shown);
    }
}

} // namespace
