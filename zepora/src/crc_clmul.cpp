// The 128-bit carry-less-multiply variant of the byte CRC.
#include "crc_engine.h"
#include "crc_fold128.h"

#include <cstddef>
#include <cstdint>

namespace zep {

namespace {

// The folding needs one whole block: a partial last block is read as the last 16 bytes.
constexpr std::size_t kFoldThreshold = fold128::kBlock;

} // namespace

ZEP_CLMUL_TARGET
std::uint32_t crcBytesClmul(const CrcTables& tables, std::uint32_t reg, const unsigned char* p,
                            std::size_t n) {
    using namespace fold128;
    if (n < kFoldThreshold)
        return crcBytesSliced(tables, reg, p, n);
    const CrcFoldConstants& k = tables.fold;
    __m128i a = _mm_xor_si128(loadBlock(p), registerBlock(reg));
    p += kBlock;
    n -= kBlock;
    if (n >= 3 * kBlock) {
        // Four independent accumulators hide the multiply's latency: each folds 64 bytes on.
        __m128i b = loadBlock(p);
        __m128i c = loadBlock(p + kBlock);
        __m128i d = loadBlock(p + 2 * kBlock);
        p += 3 * kBlock;
        n -= 3 * kBlock;
        const __m128i by512 = loadPair(k.by512);
        for (; n >= 4 * kBlock; n -= 4 * kBlock, p += 4 * kBlock) {
            a = _mm_xor_si128(fold(a, by512), loadBlock(p));
            b = _mm_xor_si128(fold(b, by512), loadBlock(p + kBlock));
            c = _mm_xor_si128(fold(c, by512), loadBlock(p + 2 * kBlock));
            d = _mm_xor_si128(fold(d, by512), loadBlock(p + 3 * kBlock));
        }
        a = _mm_xor_si128(
            _mm_xor_si128(fold(a, loadPair(k.lanes[0])), fold(b, loadPair(k.lanes[1]))),
            _mm_xor_si128(fold(c, loadPair(k.lanes[2])), d));
    }
    return finish(a, p, n, k);
}

} // namespace zep
