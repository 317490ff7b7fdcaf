/*
 * Computes MSB-first CRC registers, kept in the top bits of a 32-bit word, over byte runs and bit
 * runs, and writes them out. crcOfBits feeds a partial first byte bit by bit, hands the whole
 * bytes to crcOfBytes, then feeds a partial last byte. crcOfBytes asks crcBytesFor on every call,
 * and crcBytesFor walks zepeCrcVariants in order, taking the first variant whose needs are met.
 * kVariantBytes must stay parallel to that list. writeCrcBits and writeCrcBytes turn the aligned
 * register into output bits or bytes.
 */
#include "crc_engine.h"
#include "zepcore.h"
#include "zepecrcvariants.h"

#include <cstring>
#include <iterator>

namespace zep {

namespace {

std::uint32_t loadBigEndian32(const unsigned char* p) {
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return __builtin_bswap32(word);
}

// Feeds the top count bits of a byte, one bit step each.
std::uint32_t crcOfByteBits(std::uint32_t reg, std::uint32_t poly, unsigned int byte,
                            unsigned int count) {
    // Keeps only the top count bits of the byte. For count 3, 0xFF00 >> 3 is 0x1FE0, masked to
    // 0xE0, bits 7 to 5. Each shift below moves one register bit out, so after count shifts no
    // lower bit has acted.
    const unsigned int used = byte & (0xFF00u >> count) & 0xFFu;
    reg ^= static_cast<std::uint32_t>(used) << 24;
    for (unsigned int i = 0; i < count; ++i)
        reg = crcShift(reg, poly);
    return reg;
}

// Asked once: the answer cannot change while the program runs.
bool processorHasVpclmulqdq() {
    // A function-local static is set once, on the first call, even when several threads call at
    // the same time.
    static const bool present = zepeCrcHasVpclmulqdq() != 0;
    return present;
}

// The implementation behind each entry of zepeCrcVariants, in the same order.
constexpr CrcBytesFn kVariantBytes[] = {crcBytesVclmul, crcBytesClmul, crcBytesSliced};
// Keeps both arrays the same length, so that index i means the same variant in each.
static_assert(std::size(kVariantBytes) == std::size(zepeCrcVariants),
              "one implementation for each variant");

bool variantRuns(const ZepeCrcVariant& variant, Zep64u enabledFeatures) {
    // The features a variant needs must all be enabled. VPCLMULQDQ has no bit in the mask, so it
    // is asked of the processor apart.
    return (variant.features & ~enabledFeatures) == 0 &&
           (!variant.needsVpclmulqdq || processorHasVpclmulqdq());
}

} // namespace

std::uint32_t crcBytesSliced(const CrcTables& tables, std::uint32_t reg, const unsigned char* p,
                             std::size_t n) {
    const auto& s = tables.slice;
    for (; n >= kCrcSlices; n -= kCrcSlices, p += kCrcSlices) {
        // The register is MSB-first, so it is xored onto the first four bytes read big-endian. The
        // byte at hi >> 24 has seven bytes after it, so it goes through s[7], and the last byte
        // goes through s[0].
        const std::uint32_t hi = reg ^ loadBigEndian32(p);
        const std::uint32_t lo = loadBigEndian32(p + 4);
        reg = s[7][hi >> 24] ^ s[6][(hi >> 16) & 0xFF] ^ s[5][(hi >> 8) & 0xFF] ^ s[4][hi & 0xFF] ^
              s[3][lo >> 24] ^ s[2][(lo >> 16) & 0xFF] ^ s[1][(lo >> 8) & 0xFF] ^ s[0][lo & 0xFF];
    }
    for (; n > 0; --n, ++p)
        reg = (reg << 8) ^ s[0][(reg >> 24) ^ *p];
    return reg;
}

CrcBytesFn crcBytesFor(Zep64u enabledFeatures) {
    for (std::size_t i = 0; i < std::size(zepeCrcVariants); ++i)
        if (variantRuns(zepeCrcVariants[i], enabledFeatures))
            return kVariantBytes[i];
    // The last entry, the sliced variant, needs no special instructions.
    return kVariantBytes[std::size(kVariantBytes) - 1];
}

std::uint32_t crcOfBytes(const CrcTables& tables, std::uint32_t reg, const unsigned char* p,
                         std::size_t n) {
    return crcBytesFor(zepGetEnabledCpuFeatures())(tables, reg, p, n);
}

std::uint32_t crcOfBits(const CrcTables& tables, const unsigned char* p, unsigned int firstBit,
                        std::size_t nBits) {
    std::uint32_t reg = 0;
    if (firstBit != 0 && nBits != 0) {
        // The number of bits before the next byte boundary, capped at nBits. For firstBit 5 and
        // nBits 10, head is 3: bits 2 to 0 are shifted to the top, 7 bits remain, wholeBytes is 0,
        // and the tail is 7 bits of the following byte.
        const unsigned int head =
            nBits < 8 - firstBit ? static_cast<unsigned int>(nBits) : 8 - firstBit;
        reg = crcOfByteBits(reg, tables.poly, (*p << firstBit) & 0xFFu, head);
        nBits -= head;
        ++p;
    }
    const std::size_t wholeBytes = nBits / 8;
    reg = crcOfBytes(tables, reg, p, wholeBytes);
    const unsigned int tail = nBits % 8;
    if (tail != 0)
        reg = crcOfByteBits(reg, tables.poly, p[wholeBytes], tail);
    return reg;
}

void writeCrcBits(unsigned char* dst, unsigned int bitOffset, std::uint32_t value, int width) {
    // Puts the value's top bit at bit 63 - bitOffset, which is bit 7 - bitOffset of dst[0]. keep
    // is zero on the width bits being written. For bitOffset 3 and width 24, those are bits 60 to
    // 37, and nBytes is 4.
    const std::uint64_t bits = static_cast<std::uint64_t>(value) << 32 >> bitOffset;
    const std::uint64_t keep = ~(~std::uint64_t{0} << (64 - width) >> bitOffset);
    const unsigned int nBytes = (bitOffset + width + 7) / 8;
    for (unsigned int i = 0; i < nBytes; ++i) {
        const int shift = 56 - 8 * static_cast<int>(i);
        dst[i] = static_cast<unsigned char>((dst[i] & (keep >> shift)) | (bits >> shift));
    }
}

void writeCrcBytes(unsigned char* dst, std::uint32_t value, int width) {
    const int nBytes = (width + 7) / 8;
    // For width 12, the value is shifted right by 20 into two bytes, and the top 4 bits of dst[0]
    // are zero.
    const std::uint32_t rightAligned = value >> (32 - width);
    for (int i = 0; i < nBytes; ++i)
        dst[i] = static_cast<unsigned char>(rightAligned >> (8 * (nBytes - 1 - i)));
}

} // namespace zep
