/*
 * Wraps the library's CRC calls for tests. Each helper passes a zeroed result buffer, expects
 * zepStsNoErr, and reads the result back as a big-endian number as wide as the CRC.
 */
#pragma once
// The library's CRC calls, each checked for success and giving the value it wrote.
#include "crc_reference.h"
#include "zepe.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>

inline std::uint32_t byteCrc(const FixedCrc& crc, const unsigned char* src, std::size_t n) {
    unsigned char dst[16] = {};
    // The length is narrowed to the library's int, so n must fit in an int.
    EXPECT_EQ(crc.byteInput(src, static_cast<int>(n), dst), zepStsNoErr);
    return bigEndianValue(dst, crc.width / 8);
}

inline std::uint32_t byteCrc(const FixedCrc& crc, const Bytes& data) {
    return byteCrc(crc, sourceOf(data), data.size());
}

inline std::uint32_t bitCrc(const FixedCrc& crc, const Bytes& data, int offset, int nBits) {
    unsigned char dst[4] = {};
    EXPECT_EQ(crc.bitInput(sourceOf(data), offset, dst, 0, nBits), zepStsNoErr);
    return bigEndianValue(dst, crc.width / 8);
}

inline std::uint32_t genericCrc(const unsigned char* src, std::size_t n, Zep64u poly,
                                unsigned int init) {
    unsigned char dst[16] = {};
    EXPECT_EQ(zepsCRC_8u(src, static_cast<int>(n), poly, 0, init, dst), zepStsNoErr);
    // The degree is the index of the highest set bit: 0x11021 gives 16 and two result bytes, and
    // 0x107 gives 8 and one byte.
    const int width = 63 - __builtin_clzll(poly);
    return bigEndianValue(dst, (width + 7) / 8);
}

inline std::uint32_t genericCrc(const Bytes& data, Zep64u poly, unsigned int init) {
    return genericCrc(sourceOf(data), data.size(), poly, init);
}

inline Bytes randomBytes(std::mt19937& generator, std::size_t n) {
    Bytes bytes(n);
    for (unsigned char& b : bytes)
        b = static_cast<unsigned char>(generator());
    return bytes;
}
