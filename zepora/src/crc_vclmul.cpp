// The 512-bit carry-less-multiply variant of the byte CRC: each register holds four 16-byte
// blocks, folded as the 128-bit variant folds one.
#include "crc_engine.h"
#include "crc_fold128.h"

#include <cstddef>
#include <cstdint>

// Built for these instructions only; the caller checks the enabled features and the processor.
#define ZEP_VCLMUL_TARGET __attribute__((target("avx512f,avx512bw,vpclmulqdq,pclmul,sse4.1")))

namespace zep {

namespace {

// Bytes of one 512-bit register.
constexpr std::size_t kWide = 64;

// This compiler's unmasked broadcast, lane shuffle and extract intrinsics warn of an uninitialised
// operand: broadcasts are built from scalars, and the others take a mask of all lanes.
constexpr __mmask8 kAllQwords = 0xFF;
constexpr __mmask8 kAllDwordsOfLane = 0xF;

ZEP_VCLMUL_TARGET inline __m512i broadcastPair(const CrcFoldPair& pair) {
    const auto low = static_cast<long long>(pair[0]);
    const auto high = static_cast<long long>(pair[1]);
    return _mm512_set4_epi64(high, low, high, low);
}

// Four blocks, each read most significant byte first, the first in the lowest lane.
ZEP_VCLMUL_TARGET inline __m512i loadWide(const unsigned char* p) {
    const __m512i reversal = _mm512_set4_epi32(0x00010203, 0x04050607, 0x08090A0B, 0x0C0D0E0F);
    return _mm512_shuffle_epi8(_mm512_loadu_si512(p), reversal);
}

// Every lane moved forward by the distance of its pair, plus the data; 0x96 is a three-way xor.
ZEP_VCLMUL_TARGET inline __m512i foldWide(__m512i a, __m512i pairs, __m512i data) {
    return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(a, pairs, 0x01),
                                     _mm512_clmulepi64_epi128(a, pairs, 0x10), data, 0x96);
}

// The four lanes moved onto the last one and summed: one 128-bit accumulator.
ZEP_VCLMUL_TARGET inline __m128i narrow(__m512i a, const CrcFoldConstants& k) {
    const __m512i lanes = _mm512_loadu_si512(k.lanes);
    const __m512i moved = _mm512_xor_si512(_mm512_clmulepi64_epi128(a, lanes, 0x01),
                                           _mm512_clmulepi64_epi128(a, lanes, 0x10));
    // Lanes swapped as 2 3 0 1, then 1 0 3 2: lane 0 ends up with the sum of all four.
    const __m512i halves =
        _mm512_xor_si512(moved, _mm512_maskz_shuffle_i64x2(kAllQwords, moved, moved, 0x4E));
    const __m512i sum =
        _mm512_xor_si512(halves, _mm512_maskz_shuffle_i64x2(kAllQwords, halves, halves, 0xB1));
    return _mm512_maskz_extracti32x4_epi32(kAllDwordsOfLane, sum, 0);
}

} // namespace

ZEP_VCLMUL_TARGET
std::uint32_t crcBytesVclmul(const CrcTables& tables, std::uint32_t reg, const unsigned char* p,
                             std::size_t n) {
    if (n < kWide)
        return crcBytesClmul(tables, reg, p, n);
    const CrcFoldConstants& k = tables.fold;
    __m512i a = _mm512_xor_si512(
        loadWide(p), _mm512_inserti32x4(_mm512_setzero_si512(), fold128::registerBlock(reg), 0));
    p += kWide;
    n -= kWide;
    if (n >= 3 * kWide) {
        // Four independent accumulators hide the multiply's latency: each folds 256 bytes on.
        __m512i b = loadWide(p);
        __m512i c = loadWide(p + kWide);
        __m512i d = loadWide(p + 2 * kWide);
        p += 3 * kWide;
        n -= 3 * kWide;
        const __m512i by2048 = broadcastPair(k.by2048);
        for (; n >= 4 * kWide; n -= 4 * kWide, p += 4 * kWide) {
            a = foldWide(a, by2048, loadWide(p));
            b = foldWide(b, by2048, loadWide(p + kWide));
            c = foldWide(c, by2048, loadWide(p + 2 * kWide));
            d = foldWide(d, by2048, loadWide(p + 3 * kWide));
        }
        a = foldWide(a, broadcastPair(k.by1536), foldWide(b, broadcastPair(k.by1024), d));
        a = foldWide(c, broadcastPair(k.by512), a);
    }
    const __m512i by512 = broadcastPair(k.by512);
    for (; n >= kWide; n -= kWide, p += kWide)
        a = foldWide(a, by512, loadWide(p));
    return fold128::finish(narrow(a, k), p, n, k);
}

} // namespace zep
