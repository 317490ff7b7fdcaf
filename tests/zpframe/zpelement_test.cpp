/*
 * Checks the element helpers: the four double-to-integer conversions, storing and loading one real
 * or complex element of each zpType at an odd address, storing exact 64-bit integers and
 * formatting them, and what an unknown type does. Each test walks a table of rows under
 * SCOPED_TRACE, so a failing row names its input. The tests share no state and can run in any
 * order.
 */
#include "zpelement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
constexpr uint32_t kMaxU32 = std::numeric_limits<uint32_t>::max();
constexpr uint64_t kMaxU64 = std::numeric_limits<uint64_t>::max();

// Every width truncates toward zero and saturates; NaN gives 0. 32u goes through the int32
// below 2^31, so negative values keep the bits of their int32.
TEST(ZpElement, ConversionsTruncateAndSaturatePerWidth) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    // One row per input, with the result each width's conversion must give. Row -1.9 shows the 32u
    // rule: truncation gives the int32 -1, whose bits read as unsigned are kMaxU32, while 64u
    // clamps to 0. Row -3e9 saturates the int32 to kMin32 first, so 32u reads 0x80000000u.
    const struct {
        double value;
        int32_t to32s;
        uint32_t to32u;
        int64_t to64s;
        uint64_t to64u;
    } cases[] = {
        {1.9, 1, 1, 1, 1},
        {-1.9, -1, kMaxU32, -1, 0},
        {-0.5, 0, 0, 0, 0},
        {nan, 0, 0, 0, 0},
        {3e9, kMax32, 3000000000u, 3000000000, 3000000000u},
        {-2147483648.9, kMin32, 0x80000000u, -2147483648, 0},
        {-3e9, kMin32, 0x80000000u, -3000000000, 0},
        {0x1p63, kMax32, kMaxU32, kMax64, 0x8000000000000000u},
        {-0x1p63, kMin32, 0x80000000u, kMin64, 0},
        {-0x1p64, kMin32, 0x80000000u, kMin64, 0},
        {0x1p64, kMax32, kMaxU32, kMax64, kMaxU64},
        {inf, kMax32, kMaxU32, kMax64, kMaxU64},
        {-inf, kMin32, 0x80000000u, kMin64, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(zpToInt32(c.value), c.to32s);
        EXPECT_EQ(zpToUint32(c.value), c.to32u);
        EXPECT_EQ(zpToInt64(c.value), c.to64s);
        EXPECT_EQ(zpToUint64(c.value), c.to64u);
    }
}

// Misaligned by one byte, as a test may place its data; the bytes around stay untouched.
TEST(ZpElement, ElementsStoreAndLoadAtAnyAddress) {
    // re and im are stored; readRe and readIm are what a load must give back. For zp16uc, 70000
    // keeps its low 16 bits and reads 70000 - 65536 = 4464, and -1 reads 65535. For zp64sc, 1e300
    // saturates to 2^63 - 1. For zp32fc, -1e39 lies beyond float range and reads as minus
    // infinity.
    const struct {
        zpType type;
        double re, im;
        double readRe, readIm;
    } cases[] = {
        {zp8s, -129, 0, 127, 0}, // the low 8 bits
        {zp16uc, -1, 70000, 65535, 4464},
        {zp32u, -1, 0, 4294967295.0, 0},
        {zp64u, 0x1p63, 0, 0x1p63, 0},
        {zp64sc, -0x1p62, 1e300, -0x1p62, 0x1p63 - 1},
        {zp32fc, 0.1, -1e39, static_cast<double>(0.1f), -std::numeric_limits<double>::infinity()},
        {zp64f, 0.1, 0, 0.1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // 20 bytes leave a guard byte on each side of the largest element here, the 16-byte zp64sc
        // written at offset 1.
        unsigned char block[20];
        // The 0xEE filler lets the two guard checks below see any byte written outside the
        // element.
        std::memset(block, 0xEE, sizeof block);
        zpStoreElement(c.type, block + 1, c.re, c.im);
        double re = 0;
        double im = 0;
        // ASSERT stops the row if the type cannot be loaded, before re and im are compared.
        ASSERT_TRUE(zpLoadElement(c.type, block + 1, re, im));
        EXPECT_EQ(re, c.readRe);
        EXPECT_EQ(im, c.readIm);
        EXPECT_EQ(block[0], 0xEE);
        // The byte just past zpElementSize must be untouched, so the store writes exactly that
        // many bytes.
        EXPECT_EQ(block[1 + zpElementSize(c.type)], 0xEE);
    }
}

// zpStoreElement_64s takes the value as a long long rather than a double. 0x1FF as 8u prints 255.
// 0x180000000 as 32s keeps the low 32 bits 0x80000000 and prints -2147483648. kMax64 as 64f can
// only print rounded.
TEST(ZpElement, ExactIntegersKeepTheLowBitsOfTheirWidth) {
    const struct {
        zpType type;
        long long value;
        const char* printed;
    } cases[] = {
        {zp8u, 0x1FF, " 255"},
        {zp32s, 0x180000000LL, " -2147483648"},
        {zp64sc, kMin64, " (    -9223372036854775808,    -9223372036854775808)"},
        {zp64f, kMax64, "   9.22337203685e+18"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Zeroed and 16 bytes long, enough for the widest type in the table, zp64sc.
        unsigned char block[16] = {};
        zpStoreElement_64s(c.type, block, c.value, c.value);
        char text[kElementTextSize];
        zpFormatElement(c.type, block, text);
        EXPECT_STREQ(text, c.printed);
    }
}

// zp8u with the complex bit set is no defined type. Both stores leave the bytes as they were, its
// size is 0, and formatting overwrites "stale" with an empty string.
TEST(ZpElement, AnUnknownTypeHasNoSizeAndIsNeitherStoredNorPrinted) {
    const zpType unknown = static_cast<zpType>(zp8u | zpComplexBit);
    unsigned char block[4] = {1, 2, 3, 4};
    zpStoreElement(unknown, block, 9, 9);
    zpStoreElement_64s(unknown, block, 9, 9);
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(block[1], 2);
    EXPECT_EQ(zpElementSize(unknown), 0);
    EXPECT_EQ(zpElementSize(zpUndef), 0);
    char text[kElementTextSize] = "stale";
    zpFormatElement(unknown, block, text);
    EXPECT_STREQ(text, "");
}

} // namespace
