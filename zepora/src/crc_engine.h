#pragma once
// CRC computation over bit and byte streams, and the choice of implementation.
#include "crc_tables.h"
#include "zepdefs.h"

#include <cstddef>
#include <cstdint>

namespace zep {

// Feeds n whole bytes into an aligned register.
using CrcBytesFn = std::uint32_t (*)(const CrcTables& tables, std::uint32_t reg,
                                     const unsigned char* p, std::size_t n);

// Eight bytes per step through the sliced tables, single bytes through the first slice.
std::uint32_t crcBytesSliced(const CrcTables& tables, std::uint32_t reg, const unsigned char* p,
                             std::size_t n);

// Folding with the 128-bit carry-less multiply; needs PCLMULQDQ and SSE4.1.
std::uint32_t crcBytesClmul(const CrcTables& tables, std::uint32_t reg, const unsigned char* p,
                            std::size_t n);

// Folding with the 512-bit carry-less multiply; needs VPCLMULQDQ, AVX-512 F and BW, and what
// crcBytesClmul needs.
std::uint32_t crcBytesVclmul(const CrcTables& tables, std::uint32_t reg, const unsigned char* p,
                             std::size_t n);

// The fastest implementation the enabled features allow: the one place that chooses.
CrcBytesFn crcBytesFor(Zep64u enabledFeatures);

// The register after n whole bytes, by the implementation the library's enabled features allow.
std::uint32_t crcOfBytes(const CrcTables& tables, std::uint32_t reg, const unsigned char* p,
                         std::size_t n);

// The register after bits [firstBit, firstBit + nBits) of p, bit 7 of a byte first; firstBit is
// below 8. Reads only the bytes that hold those bits.
std::uint32_t crcOfBits(const CrcTables& tables, const unsigned char* p, unsigned int firstBit,
                        std::size_t nBits);

// Writes the top width bits of an aligned value, most significant first, from bit bitOffset of
// dst on (bit 7 of dst[0] is offset 0), keeping the bits around them.
void writeCrcBits(unsigned char* dst, unsigned int bitOffset, std::uint32_t value, int width);

// Writes the top width bits of an aligned value, right-aligned in ceil(width / 8) bytes, most
// significant byte first.
void writeCrcBytes(unsigned char* dst, std::uint32_t value, int width);

} // namespace zep
