/*
 * Checks zpVector end to end: the typed view, element size, store conversions and printed format
 * of each type; how a name and type come from a function's channel token; allocation, refusal and
 * its error text; reserved copies; per-type bounds; and how the allocator's alignment and shift
 * settings reach a block's address. Each test runs in the VectorSettings fixture, so the global
 * settings and counters it changes are put back when it ends. Most cases are table rows walked in
 * a loop under SCOPED_TRACE, so a failure names its row.
 */
#include "capture.h"
#include "console.h"
#include "zpvector_fixture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

using ZpVector = VectorSettings;

// Exactly the view of the vector's type holds the block; without a block every view is null.
void expectOnlyView(const zpVector& v, int view) {
    // The view index follows the fixed order of views(), so a row's view column must match it;
    // passing -1 matches no index and demands every pointer be null.
    const auto all = views(v);
    for (int k = 0; k < static_cast<int>(all.size()); ++k)
        EXPECT_EQ(all[k], k == view ? static_cast<const void*>(v.data) : nullptr) << "view " << k;
}

// The kqString's text is copied into a std::string so EXPECT_EQ compares characters rather than
// pointers.
std::string text(const kqString& s) {
    return s.data;
}

// Each row gives the view index, the bytes per element and two values stored with modeConst.
// Stores wrap to the type's width, as the printed columns show: zp8s stores 200 as 200 - 256 =
// -56, zp16s stores 40000 as -25536, and zp16uc keeps 65536 as 0 in its imaginary part.
TEST_F(ZpVector, EachTypeStoresItsConversionsAndPrintsInItsFormat) {
    const struct {
        zpType type;
        int view;
        int item;
        double re0, im0, re1, im1;
        const char* printed;
    } cases[] = {
        {zp8u, 0, 1, 2, 0, 300, 0, "   2  44"}, // the low 8 bits of 300
        {zp16u, 1, 2, 65535, 0, -1, 0, " 65535 65535"},
        {zp32u, 2, 4, -1, 0, 3e9, 0, " 4294967295 3000000000"},
        {zp64u, 3, 8, 0x1p63, 0, 5, 0, "     9223372036854775808                       5"},
        {zp8s, 4, 1, 200, 0, -5, 0, "  -56   -5"},
        {zp16s, 5, 2, 40000, 0, -32768, 0, " -25536 -32768"},
        {zp32s, 6, 4, -2147483648.0, 0, 7, 0, " -2147483648           7"},
        {zp64s, 7, 8, -1e18, 0, 42, 0, "    -1000000000000000000                      42"},
        {zp8sc, 8, 2, 3, -4, 130, 0, " (    3,   -4) ( -126,    0)"},
        {zp16sc, 9, 4, 3, -4, -32768, 32767, " (      3,     -4) ( -32768,  32767)"},
        {zp16uc, 10, 4, 1, 65536, -1, 2, " (     1,     0) ( 65535,     2)"},
        {zp32sc, 11, 8, -1, 2, 2147483647, 0,
         " (          -1,           2) (  2147483647,           0)"},
        {zp64sc, 12, 16, 1, -1, 0x1p62, -0x1p62,
         " (                       1,                      -1) (     4611686018427387904,    "
         "-4611686018427387904)"},
        {zp32f, 13, 4, 1.00001, 0, -0.5, 0, "       1.00001          -0.5"},
        {zp64f, 14, 8, 1.0 / 3, 0, 1e300, 0, "      0.333333333333              1e+300"},
        {zp32fc, 15, 8, 0.25, 1.00001, -3, 1e-5,
         " (          0.25,       1.00001) (            -3,         1e-05)"},
        {zp64fc, 16, 16, 0.1, -2, 123456789.123, 0,
         " (                 0.1,                  -2) (       123456789.123,                   "
         "0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(text(zpFunc::typeToString(c.type)));
        zpVector v(c.type);
        ASSERT_TRUE(v.createVector(2, 0));
        expectOnlyView(v, c.view);
        EXPECT_EQ(zpVector::item(v.name), c.item);
        // size() counts bytes, so two elements take 2 × item.
        EXPECT_EQ(v.size(), 2 * c.item);
        v.setIndex(0, modeConst, c.re0, c.im0);
        v.setIndex(1, modeConst, c.re1, c.im1);
        EXPECT_EQ(text(v.getString()), c.printed);
        // The member form at element 1 must print the same text as the static form given data +
        // item, which ties getPointerAt(1) to one element past the start.
        EXPECT_EQ(text(v.getDataString(v.getPointerAt(1), 1)),
                  text(zpVector::getDataString(c.type, v.data + c.item, 1)));
        // After deleteVector no view may still point at the freed block, and the length drops to
        // 0.
        v.deleteVector();
        expectOnlyView(v, -1);
        EXPECT_EQ(v.length, 0);
    }
}

// The name is built from the type code and the channel part that the argument picks: the source of
// "_16s32f_C3P3R" is 16s with C3, its destination 32f with P3.
TEST_F(ZpVector, TheNameComesFromTheTypeAndTheChannelToken) {
    const struct {
        const char* function; // null: a default-constructed vector
        zpArg arg;
        const char* name;
        zpType type;
        int item;
    } cases[] = {
        {nullptr, argSrc, "_undef_", zpUndef, 0},
        {"zepsCRC16_8u", argSrc, "_8u_", zp8u, 1},
        {"zepsCRC16_1u", argSrc, "_8u_", zp8u, 1}, // bit input is bytes
        {"zepiFoo_16s32f_C3P3R", argSrc, "_16s_C3", zp16s, 2},
        {"zepiFoo_16s32f_C3P3R", argDst, "_32f_P3", zp32f, 4},
        {"zepsFoo_8uc", argSrc, "_undef_", zpUndef, 0}, // a token without a code
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function ? c.function : "default");
        const zpVector v = c.function ? zpVector(zpFunc(c.function), c.arg) : zpVector();
        EXPECT_EQ(text(v.name), c.name);
        EXPECT_EQ(v.type, c.type);
        EXPECT_EQ(zpVector::item(v.name), c.item);
        EXPECT_EQ(v.size(), 0);
        EXPECT_EQ(text(v.getString()), "");
        expectOnlyView(v, -1);
    }
    // The integer 2 selects the same channel as argDst does above.
    const zpVector byIndex(zpFunc("zepiFoo_16s32f_C3P3R"), 2);
    EXPECT_EQ(text(byIndex.name), "_32f_P3");
}

TEST_F(ZpVector, AVectorOfEightBytesHoldsTheDefaultFillAndDescribesItself) {
    zpVector v(zpFunc("zepsCRC16_8u"), argSrc);
    // A fill of -1 writes the default value, which for 8u is 2 in each of the four elements.
    ASSERT_TRUE(v.createVector(4, -1));
    ASSERT_NE(v.data, nullptr);
    expectOnlyView(v, 0);
    EXPECT_EQ(v.length, 4);
    EXPECT_EQ(v.objectSize(), 4);
    EXPECT_EQ(text(v.objectInfo()), "Vector 8u len=4");
    EXPECT_EQ(text(v.getString()), "   2   2   2   2");
    EXPECT_EQ(v.getPointerAt(3), v.data + 3);
    EXPECT_EQ(v.getDataConst(), v.data);
    // Changing the type never keeps the block.
    v.init(zp16s);
    EXPECT_EQ(v.data, nullptr);
    // objectInfo follows the new type and reports length 0 once the block is gone.
    EXPECT_EQ(text(v.objectInfo()), "Vector 16s len=0");
    EXPECT_EQ(v.getPointerAt(0), nullptr);
}

// Sizes are counted in 64 bits; the allocator's own failure is reported once, by the allocator.
TEST_F(ZpVector, RefusedSizesAndFailedAllocationsLeaveTheVectorEmpty) {
    // Requested bytes are length × item counted in 64 bits: 16s at INT_MAX asks for 2 × 2147483647
    // = 4294967294, 64fc at INT_MAX / 8 asks for 268435455 × 16 = 4294967280. The undefined type
    // has item 0, so 4 elements ask for 0 bytes, and a negative length is printed unchanged.
    const struct {
        zpType type;
        int length;
        int runningShift; // below 0 the allocator cannot place the block
        const char* message;
    } cases[] = {
        {zp8u, 0, 0, "-- Memory fail: can't allocate 0 bytes\n"},
        {zpUndef, 4, 0, "-- Memory fail: can't allocate 0 bytes\n"},
        {zp8u, -3, 0, "-- Memory fail: can't allocate -3 bytes\n"},
        {zp16s, INT_MAX, 0, "-- Memory fail: can't allocate 4294967294 bytes\n"},
        {zp64fc, INT_MAX / 8, 0, "-- Memory fail: can't allocate 4294967280 bytes\n"},
        {zp16s, 2, -64, "-- Memory fault: can't allocate 4 bytes\n"},
    };
    // The console setting is held at OUT_ERR for the whole loop, while captureStdout collects each
    // message.
    const ConsoleGuard console(OUT_ERR);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        zpVector v(c.type);
        ASSERT_TRUE(v.type != zpUndef ? v.createVector(1, 0) : true);
        kqTest::m_vectorShift = c.runningShift;
        // The vector count starts at 0 and must still be 0 afterwards, so a failed create is never
        // counted.
        kqTest::m_vectorNum = 0;
        const std::string printed =
            captureStdout([&] { EXPECT_FALSE(v.createVector(c.length, 0)); });
        EXPECT_EQ(printed, c.message);
        EXPECT_EQ(v.data, nullptr); // the earlier block is gone too
        EXPECT_EQ(v.length, 0);
        expectOnlyView(v, -1);
        EXPECT_EQ(kqTest::m_vectorNum, 0);
    }
}

// Both calls fail while no block exists; once a ramp is stored, the copy survives a zero fill and
// setReservedCopy writes the earlier text back.
TEST_F(ZpVector, AReservedCopyPutsTheBlockBack) {
    zpVector v(zp16sc);
    EXPECT_FALSE(v.reserveCopy());
    EXPECT_FALSE(v.setReservedCopy());
    ASSERT_TRUE(v.createVector(3, modeRamp, 1, 4));
    const std::string before = text(v.getString());
    ASSERT_TRUE(v.reserveCopy());
    ASSERT_NE(v.getReservedData(), nullptr);
    v.setVector(modeZero, 0, 0);
    EXPECT_NE(text(v.getString()), before);
    EXPECT_TRUE(v.setReservedCopy());
    EXPECT_EQ(text(v.getString()), before);
    // The copy comes from the C heap, not the test allocator.
    EXPECT_FALSE(kqMallocInfo(v.getReservedData(), nullptr, nullptr));
    v.deleteVector();
    EXPECT_EQ(v.getReservedData(), nullptr);
    // A block without elements has nothing to copy.
    ASSERT_TRUE(v.allocateVector(8, 0, nullptr));
    EXPECT_FALSE(v.reserveCopy());
}

TEST_F(ZpVector, ElementsReadByTypeAndAnUnknownTypeWritesNothing) {
    zpVector complexVector(zp32sc);
    ASSERT_TRUE(complexVector.createVector(1, modeConst, -7, 9));
    double re = 5;
    double im = 5;
    complexVector.getIndex(0, re, im);
    EXPECT_EQ(re, -7);
    EXPECT_EQ(im, 9);

    zpVector realVector(zp64u);
    ASSERT_TRUE(realVector.createVector(1, modeMax, 0, 0));
    im = 5;
    realVector.getIndex(0, re, im);
    EXPECT_EQ(re, 0x1p63); // unsigned: 2^63 does not read back negative
    EXPECT_EQ(im, 5);

    const unsigned char bytes[16] = {1, 2, 3, 4};
    // Setting the complex bit on 8u gives a type that none of the element routines accept, as the
    // expectations below show: re and im keep 5, getElement returns 0 and the text is empty.
    const zpVector unknown(static_cast<zpType>(zp8u | zpComplexBit));
    re = 5;
    im = 5;
    unknown.getElement(bytes, re, im);
    EXPECT_EQ(re, 5);
    EXPECT_EQ(im, 5);
    EXPECT_EQ(unknown.getElement(bytes), 0);
    EXPECT_EQ(text(zpVector::getDataString(unknown.type, bytes, 2)), "");
}

TEST_F(ZpVector, BytesAndElementTextsAreEmptyWithoutDataOrCount) {
    const unsigned char bytes[] = {0x0A, 0xFF};
    // Each byte prints as a space and two uppercase hex digits; a zero count or a null pointer
    // gives empty text.
    EXPECT_EQ(text(zpVector::getByteString(bytes, 2)), " 0A FF");
    EXPECT_EQ(text(zpVector::getByteString(bytes, 0)), "");
    EXPECT_EQ(text(zpVector::getByteString(nullptr, 2)), "");
    EXPECT_EQ(text(zpVector::getDataString(zp8u, bytes, 2)), "  10 255");
    EXPECT_EQ(text(zpVector::getDataString(zp8u, bytes, 0)), "");
    EXPECT_EQ(text(zpVector::getDataString(zp8u, nullptr, 2)), "");
}

// Integer types report their exact bounds, with the 64-bit ones at ±2^63 since that is the double
// nearest 2^63 - 1. Float types report the MAXABS bounds checked in the next test and their
// smallest normal value as minAbs, and unknown types give 0 to 1 with minAbs 0.
TEST_F(ZpVector, TheBoundsOfEachType) {
    const double max64 = 0x1p63;
    const struct {
        zpType type;
        double min, max, minAbs;
    } cases[] = {
        {zp8u, 0, 255, 1},
        {zp16u, 0, 65535, 1},
        {zp16uc, 0, 65535, 1},
        {zp32u, 0, 4294967295.0, 1},
        {zp64u, 0, max64, 1},
        {zp8s, -128, 127, 1},
        {zp8sc, -128, 127, 1},
        {zp16s, -32768, 32767, 1},
        {zp16sc, -32768, 32767, 1},
        {zp32s, -2147483648.0, 2147483647.0, 1},
        {zp32sc, -2147483648.0, 2147483647.0, 1},
        {zp64s, -max64, max64, 1},
        {zp64sc, -max64, max64, 1},
        {zp32f, -0x1.999998p62, 0x1.999998p62, FLT_MIN},
        {zp32fc, -0x1.999998p62, 0x1.999998p62, FLT_MIN},
        {zp64f, -5.3631231719770384e153, 5.3631231719770384e153, DBL_MIN},
        {zp64fc, -5.3631231719770384e153, 5.3631231719770384e153, DBL_MIN},
        {zpUndef, 0, 1, 0},
        {static_cast<zpType>(zp8u | zpComplexBit), 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(zpVector::getMinValue(c.type), c.min);
        EXPECT_EQ(zpVector::getMaxValue(c.type), c.max);
        EXPECT_EQ(zpVector::getMinAbsValue(c.type), c.minAbs);
    }
}

TEST_F(ZpVector, TheFloatBoundsAreTwoFifthsOfTheSquareRootOfTheLargestValue) {
    const double sqrtMax64 = std::sqrt(DBL_MAX);
    // Exact equality holds because the constant is the same 0.4 × sqrt product in double; the
    // 32-bit one is computed in double and then rounded to float.
    EXPECT_EQ(MAXABS_64F, 0.4 * sqrtMax64);
    const double sqrtMax32 = std::sqrt(static_cast<double>(FLT_MAX));
    EXPECT_EQ(MAXABS_32F, static_cast<float>(0.4 * sqrtMax32));
}

// With vector align 3 and source alignment on, an align of -1 takes the setting: 3 bytes when
// counting by byte, otherwise 3 elements, so zp16s sits at 3 × 2 = 6 and zp32fc at 3 × 8 = 24. An
// align of 0 or above is used as given.
TEST_F(ZpVector, TheMisalignmentSettingReachesTheVectorsAddress) {
    const struct {
        bool byByte;
        zpType type;
        int align;
        int misalignment; // of the block's address past a 64-byte boundary
    } cases[] = {
        {true, zp16s, -1, 3},                          // 3 bytes
        {false, zp16s, -1, 6},                         // 3 elements of 2 bytes
        {false, zp32fc, -1, 24},                       // 3 elements of 8 bytes
        {true, zp16s, 0, 0},     {false, zp16s, 5, 5}, // a plain align passes as it is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "by byte " << c.byByte << " align " << c.align);
        kqSetVectorAlign(3);
        kqSetAlignByByte(c.byByte);
        kqSetAlignSrc(true);
        // Resetting the count makes each case's vector the first one created, which is the one the
        // source misalignment applies to.
        kqTest::m_vectorNum = 0;
        zpVector v(c.type);
        ASSERT_TRUE(v.createVector(4, c.align));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(v.data) % 64, static_cast<uintptr_t>(c.misalignment));
    }
}

TEST_F(ZpVector, EachVectorIsRecordedAsItsOwnerAndShiftsTheNext) {
    kqSetVectorAlign(3);
    kqSetAlignSrc(true);
    kqSetAlignByByte(true);
    // Each created vector adds this shift of 512 to the running shift, so it goes 1024 to 1536 to
    // 2048.
    kqSetVectorShift(512);
    kqTest::m_vectorNum = 0;
    kqTest::m_vectorShift = 1024;
    zpVector source(zp8u);
    zpVector second(zp8u);
    ASSERT_TRUE(source.createVector(16, modeConst, 1, 0));
    EXPECT_EQ(kqTest::m_vectorShift, 1536);
    ASSERT_TRUE(second.createVector(16, modeConst, 1, 0));
    EXPECT_EQ(kqTest::m_vectorShift, 2048);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(source.data) % 64, 3u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(second.data) % 64, 0u); // only the source is misaligned
    int size = 0;
    void* owner = nullptr;
    // The allocator records the block's byte size and its owner, which by default is the vector
    // itself seen as a kqObject.
    ASSERT_TRUE(kqMallocInfo(source.data, &size, &owner));
    EXPECT_EQ(size, 16);
    EXPECT_EQ(owner, static_cast<kqObject*>(&source));
    // A given owner is recorded instead, and the test reaches the vector through it.
    zpVector third(zp8u);
    ASSERT_TRUE(third.createVector(4, 0, &source));
    ASSERT_TRUE(kqMallocInfo(third.data, nullptr, &owner));
    EXPECT_EQ(owner, static_cast<kqObject*>(&source));
    unsigned char* block = source.data;
    source.deleteVector();
    // After deleteVector the allocator no longer knows the address.
    EXPECT_FALSE(kqMallocInfo(block, nullptr, nullptr));
}

} // namespace
