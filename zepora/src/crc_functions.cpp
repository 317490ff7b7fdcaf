// The library's CRC entry points: argument checks, then the shared engine.
#include "crc_engine.h"
#include "zepe.h"

#include <cstddef>
#include <cstdint>

namespace {

using zep::CrcTables;

// Register widths of the fixed CRCs. kMaxWidth is the width of the aligned register word.
constexpr int kCrc24Width = 24;
constexpr int kCrc16Width = 16;
constexpr int kMaxWidth = 32;

bool validBitOffset(int offset) {
    return offset >= 0 && offset <= 7;
}

// Checks run in order: null pointers, then a negative length, then offsets outside 0 to 7. Output
// is written only after every check passes. The register starts at zero, so lenBits 0 writes width
// zero bits at dstBitOffset.
ZepStatus crcOfBitInput(const CrcTables& tables, int width, const unsigned char* pSrc,
                        int srcBitOffset, unsigned char* pDst, int dstBitOffset, int lenBits) {
    if (pSrc == nullptr || pDst == nullptr)
        return zepStsNullPtrErr;
    if (lenBits < 0)
        return zepStsSizeErr;
    if (!validBitOffset(srcBitOffset) || !validBitOffset(dstBitOffset))
        return zepStsBitOffsetErr;
    const std::uint32_t crc = zep::crcOfBits(tables, pSrc, static_cast<unsigned int>(srcBitOffset),
                                             static_cast<std::size_t>(lenBits));
    zep::writeCrcBits(pDst, static_cast<unsigned int>(dstBitOffset), crc, width);
    return zepStsNoErr;
}

ZepStatus byteInputStatus(const unsigned char* pSrc, int len, const unsigned char* pDst) {
    if (pSrc == nullptr || pDst == nullptr)
        return zepStsNullPtrErr;
    if (len < 0)
        return zepStsSizeErr;
    return zepStsNoErr;
}

void writeCrcOfBytes(const CrcTables& tables, int width, std::uint32_t init,
                     const unsigned char* pSrc, int len, unsigned char* pDst) {
    // Moves init to the top of the register. Width 16 with init 0xFFFF gives 0xFFFF0000.
    const std::uint32_t crc =
        zep::crcOfBytes(tables, init << (kMaxWidth - width), pSrc, static_cast<std::size_t>(len));
    zep::writeCrcBytes(pDst, crc, width);
}

ZepStatus crcOfByteInput(const CrcTables& tables, int width, const unsigned char* pSrc, int len,
                         unsigned char* pDst) {
    const ZepStatus status = byteInputStatus(pSrc, len, pDst);
    if (status == zepStsNoErr)
        writeCrcOfBytes(tables, width, 0, pSrc, len, pDst);
    return status;
}

// Index of the highest set bit; -1 for 0.
int highestBit(Zep64u value) {
    // Zero is handled apart, because __builtin_clzll of 0 is undefined.
    return value == 0 ? -1 : 63 - __builtin_clzll(value);
}

} // namespace

extern "C" {

// The bit-input entry points differ only in their tables and width.
ZepStatus zepsCRC24a_1u(const unsigned char* pSrc, int srcBitOffset, unsigned char* pDst,
                        int dstBitOffset, int lenBits) {
    return crcOfBitInput(zep::kCrc24aTables, kCrc24Width, pSrc, srcBitOffset, pDst, dstBitOffset,
                         lenBits);
}

ZepStatus zepsCRC24b_1u(const unsigned char* pSrc, int srcBitOffset, unsigned char* pDst,
                        int dstBitOffset, int lenBits) {
    return crcOfBitInput(zep::kCrc24bTables, kCrc24Width, pSrc, srcBitOffset, pDst, dstBitOffset,
                         lenBits);
}

ZepStatus zepsCRC24c_1u(const unsigned char* pSrc, int srcBitOffset, unsigned char* pDst,
                        int dstBitOffset, int lenBits) {
    return crcOfBitInput(zep::kCrc24cTables, kCrc24Width, pSrc, srcBitOffset, pDst, dstBitOffset,
                         lenBits);
}

ZepStatus zepsCRC16_1u(const unsigned char* pSrc, int srcBitOffset, unsigned char* pDst,
                       int dstBitOffset, int lenBits) {
    return crcOfBitInput(zep::kCrc16Tables, kCrc16Width, pSrc, srcBitOffset, pDst, dstBitOffset,
                         lenBits);
}

// The byte-input entry points start from a zero register, and each writes ceil(width / 8) bytes.
ZepStatus zepsCRC24a_8u(const unsigned char* pSrc, int len, unsigned char* pDst) {
    return crcOfByteInput(zep::kCrc24aTables, kCrc24Width, pSrc, len, pDst);
}

ZepStatus zepsCRC24b_8u(const unsigned char* pSrc, int len, unsigned char* pDst) {
    return crcOfByteInput(zep::kCrc24bTables, kCrc24Width, pSrc, len, pDst);
}

ZepStatus zepsCRC24c_8u(const unsigned char* pSrc, int len, unsigned char* pDst) {
    return crcOfByteInput(zep::kCrc24cTables, kCrc24Width, pSrc, len, pDst);
}

ZepStatus zepsCRC16_8u(const unsigned char* pSrc, int len, unsigned char* pDst) {
    return crcOfByteInput(zep::kCrc16Tables, kCrc16Width, pSrc, len, pDst);
}

// Generators without built-in tables get theirs built for the call.
ZepStatus zepsCRC_8u(const unsigned char* pSrc, int len, Zep64u poly, unsigned int /*optPoly*/,
                     unsigned int init, unsigned char* pDst) {
    const ZepStatus status = byteInputStatus(pSrc, len, pDst);
    if (status != zepStsNoErr)
        return status;
    // poly includes its x^W term, so W is the index of its highest bit. 0x11021 gives 16. A poly
    // of 1 gives 0, and bits above bit 32 give more than 32, and both are refused.
    const int width = highestBit(poly);
    if (width < 1 || width > kMaxWidth)
        return zepStsPolyErr;
    // At width 32 every init fits. The shift is skipped there, because shifting a 32-bit value by
    // 32 is undefined.
    if (width < kMaxWidth && (init >> width) != 0)
        return zepStsInitErr;
    // The x^W term lands on bit 32 and is dropped by the cast. 0x11021 << 16 is 0x110210000, which
    // becomes 0x10210000, equal to kCrc16Poly.
    const std::uint32_t aligned = static_cast<std::uint32_t>(poly << (kMaxWidth - width));
    // The tables depend only on the aligned generator, so a match reuses the compile-time tables.
    // Otherwise slices and folding constants are built locally for this call alone.
    if (const CrcTables* builtIn = zep::builtInCrcTables(aligned)) {
        writeCrcOfBytes(*builtIn, width, init, pSrc, len, pDst);
    } else {
        const CrcTables built = zep::makeCrcTables(aligned);
        writeCrcOfBytes(built, width, init, pSrc, len, pDst);
    }
    return zepStsNoErr;
}

} // extern "C"
