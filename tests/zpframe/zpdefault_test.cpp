/*
 * Tests the default parameter iterators. zpScaleIterator takes its scale parameter's name and
 * values from a function's descriptor and writes its value into a CSV cell. kqCacheIteratorSize
 * rescales a ZepiSize parameter toward a target size, both through its static updateValue and
 * while iterating against a fixed 1000-byte cache. ZepiSize is also read from text, singly or as a
 * list. Tests that touch the shared kqTest::m_numParmsColm, g_cstrm or the cache-size query
 * restore, flush or guard them before they end.
 */
#include "hook_guard.h"
#include "kqcstream.h"
#include "kqtest.h"
#include "zpdefault.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace {

// The whole value list, read through the iterator's kqList<int> view rather than one value at a
// time, so a test can compare it in one step.
std::vector<int> valuesOf(const zpScaleIterator& scale) {
    std::vector<int> values;
    for (const int value : static_cast<const kqList<int>&>(scale))
        values.push_back(value);
    return values;
}

// A function name, the scale parameter name it should give (empty when it is not scaled), and the
// value list that should follow.
struct ScaleCase {
    const char* funcName;
    const char* name;
    std::vector<int> values;
};

// The descriptor alone decides: a mark in the base or in the type text does not scale.
const ScaleCase kScaleCases[] = {
    {"zepsFoo_16s_Sfs", "ScaleFactor", {0, 1, 2, -1}},
    {"zepsFoo_16s_Fix", "ScaleFactor", {0, 1, 2, -1}},
    {"zepiFoo_8u_C1RSfs", "ScaleFactor", {0, 1, 2, -1}},
    {"zepsCRC16_8u", "", {0}},
    {"zepsFooSfs_16s", "", {0}},
    {"zepsFix_32f", "", {0}},
};

TEST(ScaleIterator, InitNamesAndValuesFromTheDescriptor) {
    for (const ScaleCase& c : kScaleCases) {
        SCOPED_TRACE(c.funcName);
        zpScaleIterator scale;
        scale.init(c.funcName);
        // scaled must hold exactly when a name is expected. Here that means the two
        // descriptor-marked Sfs and Fix names and the image function, but not CRC16 or names with
        // the mark elsewhere.
        EXPECT_EQ(scale.scaled, std::string(c.name).size() > 0);
        EXPECT_STREQ(scale.name().c_str(), c.name);
        EXPECT_STREQ(scale.m_prompt.c_str(), c.name);
        EXPECT_EQ(valuesOf(scale), c.values);
        EXPECT_EQ(scale.value(), 0);
    }
}

// Whatever the first set-up and its use left behind, the second init starts afresh.
TEST(ScaleIterator, SecondInitReplacesTheFirst) {
    // Each step below leaves state that a fresh iterator lacks: the iteration is started and
    // advanced, settable is cleared, a flag is set, and a deprecated value and text are added and
    // put in force.
    zpScaleIterator scale;
    scale.init("zepsFoo_16s_Sfs");
    ASSERT_TRUE(scale.firstValue());
    ASSERT_TRUE(scale.nextValue());
    scale.settable = false;
    scale.flags = kqParameter::kFlagCsvQuoted;
    scale.deprecatedValues.insert(scale.deprecatedValues.sentinel, 1);
    scale.deprecatedTexts.insert(scale.deprecatedTexts.sentinel, "old");
    ASSERT_TRUE(scale.setDeprecatedFlag(true));

    // The second init uses an unscaled function, so the four-value list must shrink to the lone 0.
    scale.init("zepsCRC16_8u");

    EXPECT_FALSE(scale.scaled);
    EXPECT_STREQ(scale.name().c_str(), "");
    EXPECT_EQ(valuesOf(scale), std::vector<int>{0});
    EXPECT_EQ(scale.value(), 0);
    // The iteration must read as not started, even though nextValue ran before this init.
    EXPECT_FALSE(scale.iterStarted);
    EXPECT_TRUE(scale.settable);
    EXPECT_EQ(scale.flags, 0);
    EXPECT_FALSE(scale.deprecatedInForce);
    EXPECT_FALSE(scale.isDeprecatedParm());
    // With the single value 0, firstValue succeeds and nextValue has nothing to move to.
    EXPECT_TRUE(scale.firstValue());
    EXPECT_FALSE(scale.nextValue());
}

// init is held as a std::function so that each case can call a different overload of init, with
// one to six values.
struct ValuesCase {
    const char* funcName;
    std::function<void(zpScaleIterator&, const char*)> init;
    std::vector<int> values;
};

// Given values replace the default {0, 1, 2, -1} for the Sfs and Fix descriptors. For the unscaled
// CRC16 name, the values 3 and 4 are ignored and the list stays {0}.
TEST(ScaleIterator, GivenValuesReplaceTheListOnlyWhenScaled) {
    const ValuesCase cases[] = {
        {"zepsFoo_16s_Sfs", [](zpScaleIterator& s, const char* f) { s.init(f, 3); }, {3}},
        {"zepsFoo_16s_Sfs", [](zpScaleIterator& s, const char* f) { s.init(f, 3, 4); }, {3, 4}},
        {"zepsFoo_16s_Sfs",
         [](zpScaleIterator& s, const char* f) { s.init(f, 3, 4, 5); },
         {3, 4, 5}},
        {"zepsFoo_16s_Sfs",
         [](zpScaleIterator& s, const char* f) { s.init(f, 3, 4, 5, 6); },
         {3, 4, 5, 6}},
        {"zepsFoo_16s_Fix",
         [](zpScaleIterator& s, const char* f) { s.init(f, 3, 4, 5, 6, 7); },
         {3, 4, 5, 6, 7}},
        {"zepsFoo_16s_Fix",
         [](zpScaleIterator& s, const char* f) { s.init(f, -3, 4, 5, 6, 7, 8); },
         {-3, 4, 5, 6, 7, 8}},
        {"zepsCRC16_8u", [](zpScaleIterator& s, const char* f) { s.init(f, 3, 4); }, {0}},
    };
    for (const ValuesCase& c : cases) {
        // The function name repeats across cases, so the trace joins it with the value count, as
        // in zepsFoo_16s_Sfs2.
        SCOPED_TRACE(c.funcName + std::to_string(c.values.size()));
        zpScaleIterator scale;
        c.init(scale, c.funcName);
        EXPECT_EQ(valuesOf(scale), c.values);
    }
}

// A subclass may widen what counts as scaled; init asks through the virtual.
TEST(ScaleIterator, InitAsksTheVirtualIsScaled) {
    // The expectation holds only if init calls isScaled through the virtual, since CRC16 is
    // otherwise unscaled.
    struct AlwaysScaled : zpScaleIterator {
        bool isScaled(zpFunc) override { return true; }
    } scale;
    scale.init("zepsCRC16_8u");
    EXPECT_STREQ(scale.name().c_str(), "ScaleFactor");
}

// The cell goes to the last parameter column whatever was written before it, and the next free
// column stays where the cells before it left it.
TEST(ScaleIterator, CsvCellInTheLastParameterColumn) {
    // The global column count is saved so it can be restored at the end. With 9 parameter columns,
    // the last one is index 8.
    const int savedColumns = kqTest::m_numParmsColm;
    kqTest::m_numParmsColm = 9;
    struct Case {
        const char* funcName;
        const char* cell;
    } cases[] = {{"zepsFoo_16s_Sfs", "2"}, {"zepsCRC16_8u", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.funcName);
        zpScaleIterator scale;
        scale.init(c.funcName);
        scale.firstValue();
        // Walks to the value 2 for the scaled case. The unscaled list {0} stops at its first
        // nextValue and keeps 0.
        while (scale.value() != 2 && scale.nextValue()) {
        }
        // The stream starts empty and "stale" sits at column 8. The two setNextColm calls bring
        // the next free column to 2, and toCStream must not move it.
        g_cstrm.numColm = 0;
        g_cstrm.setColm(8, "stale");
        g_cstrm.setNextColm("zepsFoo");
        g_cstrm.setNextColm("16s");
        scale.toCStream(g_cstrm);
        EXPECT_EQ(g_cstrm.numColm, 2);
        kqString cell;
        ASSERT_TRUE(g_cstrm.getColm(8, cell));
        // The scaled case writes "2". The unscaled one must still overwrite "stale", with an empty
        // cell.
        EXPECT_STREQ(cell.c_str(), c.cell);
    }
    // Flushing drops the cells written here, so later tests start from an empty table.
    g_cstrm.tableFlush();
    kqTest::m_numParmsColm = savedColumns;
}

struct RescaleCase {
    const char* what;
    ZepiSize before;
    int size;
    int target;
    bool step;
    bool rescaled;
    ZepiSize after;
};

// Rescaling doubles width and height in turn, width first, while the area stays within target over
// size. For 64x64 with 100 and 1000, that gives 128x64, 128x128, then 256x128, which is 8 times
// the area; a further doubling (16 times, 1600) would pass 1000. 1x1 with target INT_MAX stops at
// 2^30, 32768x32768. A false return, seen in the last six rows, leaves the size unchanged.
const RescaleCase kRescaleCases[] = {
    {"area x8, width first", {64, 64}, 100, 1000, false, true, {256, 128}},
    {"area /4", {64, 64}, 1000, 300, false, true, {32, 32}},
    {"area x1: already just below", {64, 64}, 600, 1000, false, true, {64, 64}},
    {"whole int range", {1, 1}, 1, INT_MAX, false, true, {32768, 32768}},
    {"step up doubles the smaller", {64, 32}, 100, 1000, true, true, {64, 64}},
    {"step up on a tie doubles the width", {64, 64}, 100, 1000, true, true, {128, 64}},
    {"step down halves the larger", {128, 64}, 1000, 100, true, true, {64, 64}},
    {"step down on a tie halves the height", {64, 64}, 1000, 100, true, true, {64, 32}},
    {"step down to nothing", {1, 1}, 1000, 100, true, false, {1, 1}},
    {"size 0 without step", {64, 64}, 0, 1000, false, false, {64, 64}},
    {"negative size without step", {64, 64}, -8, 1000, false, false, {64, 64}},
    {"target 0 would halve for ever", {64, 64}, 100, 0, false, false, {64, 64}},
    {"negative target with step", {64, 64}, 100, -5, true, false, {64, 64}},
    {"width past the int range", {1 << 30, 1}, 1, 8, false, false, {1 << 30, 1}},
    {"step past the int range", {1 << 30, INT_MAX}, 1, 8, true, false, {1 << 30, INT_MAX}},
};

TEST(CacheIteratorSize, UpdateValue) {
    for (const RescaleCase& c : kRescaleCases) {
        SCOPED_TRACE(c.what);
        ZepiSize s = c.before;
        // The static form works on a copy, so each row starts from its own before size.
        EXPECT_EQ(kqCacheIteratorSize::updateValue(s, c.size, c.target, c.step), c.rescaled);
        EXPECT_EQ(s.width, c.after.width);
        EXPECT_EQ(s.height, c.after.height);
    }
}

TEST(CacheIteratorSize, SetNewValueToParmStoresTheNewSize) {
    kqIterator<ZepiSize> size;
    size.init({64, 64}, "Size", "");
    kqCacheIteratorSize cache(size, nullptr);
    // Uses the same numbers as the first table row, so the parameter is set to 256x128. The
    // refused target 0 that follows must keep it.
    EXPECT_TRUE(cache.setNewValueToParm(100, 1000, false));
    EXPECT_STREQ(size.valueString().c_str(), "256x128");
    EXPECT_FALSE(cache.setNewValueToParm(100, 0, false));
    EXPECT_STREQ(size.valueString().c_str(), "256x128");
}

TEST(CacheIteratorSize, AnotherParameterTypeIsNotResized) {
    kqIterator<int> length;
    length.init(64, "Length", "");
    kqCacheIteratorSize cache(length, nullptr);
    // Only a ZepiSize parameter is rescaled. For an int one, the call fails and the value stays
    // 64.
    EXPECT_FALSE(cache.setNewValueToParm(100, 1000, false));
    EXPECT_EQ(length.value(), 64);
}

struct SizeTextCase {
    const char* text;
    bool error;
    ZepiSize read;
};

TEST(SizeText, ReadsWidthByHeight) {
    const SizeTextCase cases[] = {
        {"64x32", false, {64, 32}},     {" 8 X 4 ", false, {8, 4}},      {"-1x0", false, {-1, 0}},
        {"64", true, {7, 7}},           {"64x", true, {7, 7}},           {"x32", true, {7, 7}},
        {"64x32z", true, {7, 7}},       {"64 32", true, {7, 7}},         {"", true, {7, 7}},
        {"4294967296x1", true, {7, 7}}, {"1x-2147483649", true, {7, 7}},
    };
    for (const SizeTextCase& c : cases) {
        SCOPED_TRACE(c.text);
        kqString text = c.text;
        // 7x7 is a marker: a read that sets text.error must write neither field. Inputs must be
        // whole, in int range, and joined by x or X, with spaces allowed around the parts.
        ZepiSize size{7, 7};
        size << text;
        EXPECT_EQ(text.error, c.error);
        EXPECT_EQ(size.width, c.read.width);
        EXPECT_EQ(size.height, c.read.height);
    }
}

TEST(SizeText, ValueListOfSizes) {
    kqIterator<ZepiSize> size;
    size.init({1, 1}, "Size", "");
    // Items are separated by semicolons. A list with one bad item throws kqException and keeps the
    // earlier default string.
    size.translate("64x32; 128x64");
    EXPECT_STREQ(size.defaultString().c_str(), "64x32; 128x64");
    EXPECT_THROW(size.translate("64x32; 128"), kqException);
    EXPECT_STREQ(size.defaultString().c_str(), "64x32; 128x64");
}

} // namespace

namespace {

// A largest cache of 1000 bytes: the in-cache window is 100 to 900 bytes, the out-of-cache
// one from 1050.
int cacheOf1000(int* size) {
    *size = 1000;
    return 0;
}

// An image of one byte per element whose size is the size parameter's value.
class SizedImage : public zpImage {
public:
    explicit SizedImage(const kqIterator<ZepiSize>& parm) : parm(parm) {}
    // The image reads the parameter through a reference, so each resize the iterator makes changes
    // objectSize. The parameter must outlive the image.
    int objectSize() const override { return parm.value().width * parm.value().height; }

private:
    const kqIterator<ZepiSize>& parm;
};

struct WindowCase {
    kqCacheIterator::Mode mode;
    ZepiSize start;
    // Sizes are separated by spaces. The first is the start, then each repeat follows, and the
    // last one lies inside the window.
    const char* sizes; // every size tried, the last one fitting
};

// 4x4 is 16 bytes. The first repeat multiplies the area by 4, to 8x8 = 64, still below 100; the
// next doubles the width, to 16x8 = 128. Out of cache, 16x16 = 256 grows fourfold to 32x32 = 1024,
// short of 1050, and then to 64x32 = 2048.
TEST(CacheIteratorSize, ResizesIntoTheModesWindow) {
    const HookGuard<kqCacheSizeQuery> cache(kqSetCacheSizeQuery, cacheOf1000);
    const WindowCase cases[] = {
        {kqCacheIterator::kInCache, {16, 16}, "16x16"},
        {kqCacheIterator::kInCache, {4, 4}, "4x4 8x8 16x8"},
        // 64 is already the largest power-of-two multiple below 100: only the step moves it.
        {kqCacheIterator::kInCache, {1, 64}, "1x64 1x64 2x64"},
        {kqCacheIterator::kOutOfCache, {16, 16}, "16x16 32x32 64x32"},
        {kqCacheIterator::kOutOfCache, {2, 2}, "2x2 32x32 64x32"},
    };
    for (const WindowCase& c : cases) {
        kqIterator<ZepiSize> size;
        size.init({0, 0}, "Size", "");
        size.add(c.start);
        SizedImage image(size);
        kqCacheIteratorSize iterator(size, &image);
        ASSERT_TRUE(iterator.firstValue());
        // The out-of-cache cases reach their mode through nextValue after firstValue.
        if (c.mode == kqCacheIterator::kOutOfCache) {
            ASSERT_TRUE(iterator.nextValue());
        }
        kqString tried = size.valueString();
        // Collects every size tried until validateSize accepts one or repeatValue gives up.
        while (!iterator.validateSize() && iterator.repeatValue())
            tried << " " << size.valueString();
        EXPECT_STREQ(tried.c_str(), c.sizes) << "mode " << c.mode;
        EXPECT_TRUE(iterator.validateSize());
    }
}

} // namespace
