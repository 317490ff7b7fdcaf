#pragma once
// Constants of the carry-less-multiply CRC variants. All arithmetic is on polynomials over GF(2)
// modulo G = x^32 + poly, the aligned 32-bit generator of crc_tables.h (a W-bit generator times
// x^(32 - W)); bit i of a word is the coefficient of x^i.
#include <cstdint>

namespace zep {

// One bit step of an aligned register, which is multiplication by x modulo G: shift, subtracting
// the generator when a one falls out.
constexpr std::uint32_t crcShift(std::uint32_t reg, std::uint32_t poly) {
    return (reg & 0x80000000u) ? (reg << 1) ^ poly : reg << 1;
}

// A folding pair {x^(d + 64) mod G, x^d mod G}: a 128-bit block B = H * x^64 + L moved d bits
// forward is congruent to H * pair[0] + L * pair[1], a product that fits in 128 bits.
using CrcFoldPair = std::uint64_t[2];

struct CrcFoldConstants {
    // d = 384, 256, 128 and 0, in this order: the four 128-bit lanes of a 64-byte block, first
    // lane first, all moved onto the position of the last.
    CrcFoldPair lanes[4];
    // d = 512 (64 bytes), 1024, 1536 and 2048 (256 bytes).
    CrcFoldPair by512;
    CrcFoldPair by1024;
    CrcFoldPair by1536;
    CrcFoldPair by2048;
    // {x^64 mod G, x^128 mod G} and x^96 mod G: a 128-bit block times x^32 to 64 bits.
    CrcFoldPair to64;
    std::uint64_t x96;
    // {floor(x^64 / G), poly}: Barrett reduction of 64 bits to the 32-bit remainder.
    CrcFoldPair barrett;
};

namespace fold_detail {

// The highest distance any constant needs, in bits.
constexpr int kHighestPower = 2048 + 64;

constexpr void setPair(CrcFoldPair& pair, const std::uint32_t* powers, int d) {
    pair[0] = powers[d + 64];
    pair[1] = powers[d];
}

// floor(x^64 / G) by long division; the quotient has degree 32.
constexpr std::uint64_t barrettQuotient(std::uint32_t poly) {
    std::uint64_t quotient = std::uint64_t{1} << 32;
    std::uint64_t remainder = std::uint64_t{poly} << 32; // x^64 minus x^32 * G
    const std::uint64_t generator = std::uint64_t{1} << 32 | poly;
    for (int bit = 63; bit >= 32; --bit)
        if ((remainder >> bit) & 1u) {
            quotient |= std::uint64_t{1} << (bit - 32);
            remainder ^= generator << (bit - 32);
        }
    return quotient;
}

} // namespace fold_detail

// Every power x^k mod G up to the highest one needed, one shift each, then the constants.
constexpr CrcFoldConstants makeCrcFoldConstants(std::uint32_t poly) {
    using namespace fold_detail;
    std::uint32_t powers[kHighestPower + 1] = {};
    for (int k = 0; k < 32; ++k)
        powers[k] = std::uint32_t{1} << k;
    powers[32] = poly;
    for (int k = 33; k <= kHighestPower; ++k)
        powers[k] = crcShift(powers[k - 1], poly);
    CrcFoldConstants c{};
    const int laneDistances[4] = {384, 256, 128, 0};
    for (int lane = 0; lane < 4; ++lane)
        setPair(c.lanes[lane], powers, laneDistances[lane]);
    setPair(c.by512, powers, 512);
    setPair(c.by1024, powers, 1024);
    setPair(c.by1536, powers, 1536);
    setPair(c.by2048, powers, 2048);
    c.to64[0] = powers[64];
    c.to64[1] = powers[128];
    c.x96 = powers[96];
    c.barrett[0] = barrettQuotient(poly);
    c.barrett[1] = poly;
    return c;
}

} // namespace zep
