#pragma once
// The 128-bit steps of carry-less-multiply CRC folding, shared by both folding variants.
//
// A 16-byte block read most significant byte first is a polynomial of degree below 128. The
// folding keeps an accumulator congruent, modulo the aligned generator G, to the message read
// so far, moves it forward by multiplying with x^d mod G, adds the next block, and at the end
// reduces accumulator * x^32 to the 32-bit aligned register.
#include "crc_fold_constants.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

// Built for these instructions only; the caller checks the enabled features first.
#define ZEP_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))

namespace zep::fold128 {

// Bytes of one block.
constexpr std::size_t kBlock = 16;

// Byte shuffle masks for a shift by r bytes (1..15): from kShiftMasks + 16 - r the mask moves
// byte i - r to byte i (zero below r); from kShiftMasks + 32 - r it moves the top r bytes down to
// the bottom (zero above). 0x80 makes a byte zero.
alignas(16) inline constexpr unsigned char kShiftMasks[48] = {
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   14,   15,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};

ZEP_CLMUL_TARGET inline __m128i byteReversal() {
    return _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

ZEP_CLMUL_TARGET inline __m128i loadPair(const CrcFoldPair& pair) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pair));
}

// 16 bytes as a polynomial: the first byte's bit 7 is the coefficient of x^127.
ZEP_CLMUL_TARGET inline __m128i loadBlock(const unsigned char* p) {
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), byteReversal());
}

// A register start, placed over the first 32 bits of the message.
ZEP_CLMUL_TARGET inline __m128i registerBlock(std::uint32_t reg) {
    return _mm_slli_si128(_mm_cvtsi32_si128(static_cast<int>(reg)), 12);
}

// a * x^d mod G as a 128-bit congruent value, for the folding pair of d.
ZEP_CLMUL_TARGET inline __m128i fold(__m128i a, __m128i pair) {
    return _mm_xor_si128(_mm_clmulepi64_si128(a, pair, 0x01), _mm_clmulepi64_si128(a, pair, 0x10));
}

// The accumulator followed by the last r (1..15) message bytes, which end at end. The 16 bytes
// before end are read again, so nothing outside the message is touched; the message has at
// least 16 bytes.
ZEP_CLMUL_TARGET inline __m128i appendPartial(__m128i a, const unsigned char* end, std::size_t r,
                                              const CrcFoldConstants& k) {
    const __m128i last = loadBlock(end - kBlock);
    const __m128i shiftUp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kShiftMasks + 16 - r));
    const __m128i topDown = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kShiftMasks + 32 - r));
    // a * x^(8r) = top * x^128 + (low bytes moved up), the new bytes filling the bottom.
    const __m128i low = _mm_blendv_epi8(_mm_shuffle_epi8(a, shiftUp), last, shiftUp);
    const __m128i top = _mm_shuffle_epi8(a, topDown);
    return _mm_xor_si128(fold(top, loadPair(k.lanes[2])), low);
}

// (a * x^32) mod G: the 32-bit aligned register.
ZEP_CLMUL_TARGET inline std::uint32_t reduce(__m128i a, const CrcFoldConstants& k) {
    // a * x^32 = h1 x^128 + h0 x^96 + l1 x^64 + l0 x^32 in 32-bit pieces: the three upper ones
    // multiplied by their power mod G give 63-bit products, which sum to a 64-bit value r.
    const __m128i odd = _mm_srli_epi64(a, 32);                          // l1, h1
    const __m128i even = _mm_and_si128(a, _mm_set_epi32(0, -1, 0, -1)); // l0, h0
    const __m128i powers = loadPair(k.to64);                            // x^64, x^128
    const __m128i x96 = _mm_cvtsi32_si128(static_cast<int>(k.x96));
    __m128i r = _mm_xor_si128(_mm_clmulepi64_si128(odd, powers, 0x00),  // l1 * x^64
                              _mm_clmulepi64_si128(odd, powers, 0x11)); // h1 * x^128
    r = _mm_xor_si128(r, _mm_clmulepi64_si128(even, x96, 0x01));        // h0 * x^96
    r = _mm_xor_si128(r, _mm_slli_epi64(even, 32));                     // l0 * x^32
    // Barrett: the quotient q = floor(floor(r / x^32) * floor(x^64 / G) / x^32), and r - q G
    // has only its 32 low bits left, where q x^32 adds nothing.
    const __m128i barrett = loadPair(k.barrett);
    const __m128i q =
        _mm_srli_epi64(_mm_clmulepi64_si128(_mm_srli_epi64(r, 32), barrett, 0x00), 32);
    r = _mm_xor_si128(r, _mm_clmulepi64_si128(q, barrett, 0x10));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(r));
}

// The register after the accumulator and then the n bytes at p, which end the message.
ZEP_CLMUL_TARGET inline std::uint32_t finish(__m128i a, const unsigned char* p, std::size_t n,
                                             const CrcFoldConstants& k) {
    const __m128i by128 = loadPair(k.lanes[2]);
    for (; n >= kBlock; n -= kBlock, p += kBlock)
        a = _mm_xor_si128(fold(a, by128), loadBlock(p));
    if (n != 0)
        a = appendPartial(a, p + n, n, k);
    return reduce(a, k);
}

} // namespace zep::fold128
