/*
 * Checks that every CRC entry point stays inside its buffers and checks its arguments. Inputs and
 * results are placed flush against a page made inaccessible with mprotect, so reading or writing
 * one byte outside them faults. The parameterized tests run once for each implementation in
 * zepeCrcVariants; the others use whichever implementation the library picks. The argument tests
 * prefill the result with 0xEE and check that a failing call leaves its first byte untouched.
 */
#include "crc_reference.h"
#include "crc_variants.h"
#include "zepcore.h"
#include "zepe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// A page of memory between two inaccessible pages: touching one byte before its start or past
// its end faults in every build, with or without the sanitizers.
class GuardedMemory {
public:
    GuardedMemory() {
        // Three pages are mapped, then the first and third are made inaccessible. The middle page,
        // from base_ + page_ to base_ + 2 * page_, is the only usable one.
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        base_ = static_cast<unsigned char*>(
            mmap(nullptr, 3 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(base_, page_, PROT_NONE);
        mprotect(base_ + 2 * page_, page_, PROT_NONE);
    }
    ~GuardedMemory() { munmap(base_, 3 * page_); }
    GuardedMemory(const GuardedMemory&) = delete;
    GuardedMemory& operator=(const GuardedMemory&) = delete;

    // n bytes (at most a page) ending at the guard after the page, filled with value.
    unsigned char* lastBytes(std::size_t n, unsigned char value) {
        // Starting n bytes before the upper guard makes the last byte the final one of the usable
        // page; n above a page would start in the lower guard, and memset would fault.
        return fill(base_ + 2 * page_ - n, n, value);
    }

    // n bytes (at most a page) starting at the guard before the page, filled with value.
    unsigned char* firstBytes(std::size_t n, unsigned char value) {
        // Starting right after the lower guard means that reading the byte before the start
        // faults.
        return fill(base_ + page_, n, value);
    }

private:
    static unsigned char* fill(unsigned char* start, std::size_t n, unsigned char value) {
        std::memset(start, value, n);
        return start;
    }

    // Page size from sysconf; the mapping is three of these.
    std::size_t page_ = 0;
    // Start of the whole mapping, which is the lower guard page.
    unsigned char* base_ = nullptr;
};

// Each implementation reads only its input: the folding ones read whole blocks, and go back
// over the last full block for a partial one.
class CrcBoundsUnderEachVariant : public CrcVariantTest {};

INSTANTIATE_TEST_SUITE_P(Crc, CrcBoundsUnderEachVariant, ::testing::ValuesIn(zepeCrcVariants),
                         variantName);

// Each call may touch only the bytes that hold bits offset through offset + nBits - 1. For
// example, offset 7 with 9 bits needs (7 + 9 + 7) / 8 = 2 bytes. With 0 bits at offset 0 no byte
// is used, and src points at the guard itself.
TEST_P(CrcBoundsUnderEachVariant, BitInputReadsNoByteBeyondItsLastBit) {
    GuardedMemory memory;
    for (const FixedCrc& crc : kFixedCrcs)
        for (int offset = 0; offset < 8; ++offset)
            for (int nBits : {0, 1, 7, 8, 9, 31, 64, 65, 127, 129, 1000, 2049, 8200}) {
                const std::size_t used = (offset + nBits + 7) / 8;
                const unsigned char* src = memory.lastBytes(used, 0x5A);
                // Four bytes hold a 24-bit result at destination offset 0.
                unsigned char dst[4] = {};
                EXPECT_EQ(crc.bitInput(src, offset, dst, 0, nBits), zepStsNoErr)
                    << crc.name << ", offset " << offset << ", " << nBits << " bits";
            }
}

TEST_P(CrcBoundsUnderEachVariant, ByteInputReadsExactlyItsLength) {
    GuardedMemory memory;
    // The lengths sit around the 16- and 64-byte steps and their multiples. Together they cover
    // whole blocks, partial last blocks and inputs shorter than one block.
    for (int n : {1, 7, 8, 9, 15, 16, 17, 31, 33, 63, 64, 65, 100, 255, 256, 257, 321, 4095}) {
        const struct {
            const char* where;
            unsigned char* src;
        } placements[] = {{"at the page's end", memory.lastBytes(n, 0xC3)},
                          {"at the page's start", memory.firstBytes(n, 0xC3)}};
        // The end placement faults on any read past the input. The start placement faults on any
        // read before it, such as stepping back before the first byte when going over the last
        // full block.
        for (const auto& at : placements) {
            unsigned char dst[16] = {};
            for (const FixedCrc& crc : kFixedCrcs)
                EXPECT_EQ(crc.byteInput(at.src, n, dst), zepStsNoErr)
                    << crc.name << ", " << n << " bytes " << at.where;
            // The generic form is checked too, with 0x107, a degree-8 generator.
            EXPECT_EQ(zepsCRC_8u(at.src, n, 0x107, 0, 0, dst), zepStsNoErr)
                << n << " bytes " << at.where << ", generic";
        }
    }
}

// At destination offset 7 a 24-bit result fills the 4-byte result exactly; byte input writes
// 3 or 2 bytes; the generic form ceil(W / 8).
TEST(CrcBounds, ResultsStayInsideTheirDocumentedSize) {
    GuardedMemory memory;
    const unsigned char src[2] = {0x12, 0x34};
    for (const FixedCrc& crc : kFixedCrcs) {
        // A W-bit result at bit offset 7 spans (7 + W + 7) / 8 bytes: 4 for 24 bits and 3 for 16
        // bits. The buffer ends exactly there, at the guard.
        const std::size_t bitResult = (7 + crc.width + 7) / 8;
        EXPECT_EQ(crc.bitInput(src, 0, memory.lastBytes(bitResult, 0), 7, 16), zepStsNoErr);
        // Byte input writes W / 8 bytes, so the buffer is that long and ends at the guard.
        EXPECT_EQ(crc.byteInput(src, 2, memory.lastBytes(crc.width / 8, 0)), zepStsNoErr);
    }
    // The degree is the index of the highest set bit, 63 - clzll, and it fixes the result size.
    // 0x3 gives degree 1 and one byte, 0x107 gives 8 and one byte, 0x11021 gives 16 and two bytes,
    // and 0x1F4ACFB13 gives 32 and four bytes.
    for (Zep64u poly : {Zep64u{0x3}, Zep64u{0x107}, Zep64u{0x11021}, Zep64u{0x1F4ACFB13}})
        EXPECT_EQ(zepsCRC_8u(src, 2, poly, 0, 0,
                             memory.lastBytes((63 - __builtin_clzll(poly) + 7) / 8, 0)),
                  zepStsNoErr);
}

TEST(CrcStatus, BadArgumentsGiveTheirStatusAndWriteNothing) {
    const unsigned char src[4] = {1, 2, 3, 4};
    // Each case wraps one call with a single bad argument, and the null-result lambdas ignore the
    // buffer they are given. The most negative int is written as -2147483647 - 1 because
    // 2147483648 is not an int literal.
    const struct {
        const char* label;
        std::function<ZepStatus(unsigned char*)> call;
        ZepStatus expected;
    } cases[] = {
        {"bit input, null source",
         [](unsigned char* d) { return zepsCRC24a_1u(nullptr, 0, d, 0, 8); }, zepStsNullPtrErr},
        {"bit input, null result",
         [&](unsigned char*) { return zepsCRC24b_1u(src, 0, nullptr, 0, 8); }, zepStsNullPtrErr},
        {"bit input, negative length",
         [&](unsigned char* d) { return zepsCRC24c_1u(src, 0, d, 0, -1); }, zepStsSizeErr},
        {"bit input, source offset 8",
         [&](unsigned char* d) { return zepsCRC16_1u(src, 8, d, 0, 8); }, zepStsBitOffsetErr},
        {"bit input, source offset -1",
         [&](unsigned char* d) { return zepsCRC24a_1u(src, -1, d, 0, 8); }, zepStsBitOffsetErr},
        {"bit input, result offset 8",
         [&](unsigned char* d) { return zepsCRC24a_1u(src, 0, d, 8, 8); }, zepStsBitOffsetErr},
        {"bit input, result offset -1",
         [&](unsigned char* d) { return zepsCRC16_1u(src, 0, d, -1, 8); }, zepStsBitOffsetErr},
        {"byte input, null source", [](unsigned char* d) { return zepsCRC24a_8u(nullptr, 4, d); },
         zepStsNullPtrErr},
        {"byte input, null result", [&](unsigned char*) { return zepsCRC24b_8u(src, 4, nullptr); },
         zepStsNullPtrErr},
        {"byte input, negative length", [&](unsigned char* d) { return zepsCRC24c_8u(src, -1, d); },
         zepStsSizeErr},
        {"byte input, most negative length",
         [&](unsigned char* d) { return zepsCRC16_8u(src, -2147483647 - 1, d); }, zepStsSizeErr},
        {"generic, null source",
         [](unsigned char* d) { return zepsCRC_8u(nullptr, 4, 0x11021, 0, 0, d); },
         zepStsNullPtrErr},
        {"generic, null result",
         [&](unsigned char*) { return zepsCRC_8u(src, 4, 0x11021, 0, 0, nullptr); },
         zepStsNullPtrErr},
        {"generic, negative length",
         [&](unsigned char* d) { return zepsCRC_8u(src, -5, 0x11021, 0, 0, d); }, zepStsSizeErr},
        {"generic, polynomial 0", [&](unsigned char* d) { return zepsCRC_8u(src, 4, 0, 0, 0, d); },
         zepStsPolyErr},
        {"generic, polynomial 1 (degree 0)",
         [&](unsigned char* d) { return zepsCRC_8u(src, 4, 1, 0, 0, d); }, zepStsPolyErr},
        {"generic, degree 33",
         [&](unsigned char* d) { return zepsCRC_8u(src, 4, Zep64u{1} << 33, 0, 0, d); },
         zepStsPolyErr},
        {"generic, degree 40",
         [&](unsigned char* d) { return zepsCRC_8u(src, 4, Zep64u{1} << 40, 0, 0, d); },
         zepStsPolyErr},
        {"generic, start wider than the degree",
         [&](unsigned char* d) { return zepsCRC_8u(src, 4, 0x11021, 0, 0x10000, d); },
         zepStsInitErr},
    };
    // The buffer is refilled with 0xEE for every case, so a failing call that wrote its first byte
    // would show.
    for (const auto& c : cases) {
        unsigned char dst[16];
        std::memset(dst, 0xEE, sizeof dst);
        EXPECT_EQ(c.call(dst), c.expected) << c.label;
        EXPECT_EQ(dst[0], 0xEE) << c.label;
    }
}

// Zero lengths are no error: the result is the register's start.
TEST(CrcStatus, ZeroLengthsSucceed) {
    const unsigned char src[1] = {0xFF};
    unsigned char dst[16];
    std::memset(dst, 0xEE, sizeof dst);
    // Bit input reads 0 bits at source offset 5, so it returns the register's start of 0.
    EXPECT_EQ(zepsCRC24a_1u(src, 5, dst, 0, 0), zepStsNoErr);
    EXPECT_EQ(bigEndianValue(dst, 3), 0u);
    EXPECT_EQ(zepsCRC16_8u(src, 0, dst), zepStsNoErr);
    EXPECT_EQ(bigEndianValue(dst, 2), 0u);
    // With no input, the generic result is the given start, written in the three bytes a degree-24
    // generator needs.
    EXPECT_EQ(zepsCRC_8u(src, 0, 0x1864CFB, 0, 0xABCDEF, dst), zepStsNoErr);
    EXPECT_EQ(bigEndianValue(dst, 3), 0xABCDEFu);
}

} // namespace
