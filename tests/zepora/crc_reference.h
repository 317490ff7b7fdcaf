#pragma once
// A bit-at-a-time CRC, written straight from the definition, to check the library's tables by,
// and the table of the library's fixed-generator CRCs.
#include "zepe.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using Bytes = std::vector<unsigned char>;

// MSB-first, no reflection, no final XOR; poly is the generator without its x^width term.
inline std::uint32_t referenceCrc(int width, std::uint32_t poly, const Bytes& data,
                                  std::size_t firstBit, std::size_t nBits, std::uint32_t init = 0) {
    const std::uint32_t mask = width == 32 ? 0xFFFFFFFFu : (1u << width) - 1;
    std::uint32_t reg = init;
    for (std::size_t i = firstBit; i < firstBit + nBits; ++i) {
        const std::uint32_t bit = (data[i / 8] >> (7 - i % 8)) & 1u;
        const std::uint32_t feedback = ((reg >> (width - 1)) & 1u) ^ bit;
        reg = (reg << 1) & mask;
        if (feedback)
            reg ^= poly;
    }
    return reg;
}

inline std::uint32_t referenceCrc(int width, std::uint32_t poly, const Bytes& data) {
    return referenceCrc(width, poly, data, 0, 8 * data.size());
}

// The value of n bytes, most significant first.
inline std::uint32_t bigEndianValue(const unsigned char* bytes, int n) {
    std::uint32_t value = 0;
    for (int i = 0; i < n; ++i)
        value = value << 8 | bytes[i];
    return value;
}

using BitCrc = ZepStatus (*)(const unsigned char*, int, unsigned char*, int, int);
using ByteCrc = ZepStatus (*)(const unsigned char*, int, unsigned char*);

struct FixedCrc {
    const char* name;
    int width;
    std::uint32_t poly;
    BitCrc bitInput;
    ByteCrc byteInput;
};

// In the column order of the known-answer tables.
inline const FixedCrc kFixedCrcs[] = {
    {"CRC24A", 24, 0x864CFB, zepsCRC24a_1u, zepsCRC24a_8u},
    {"CRC24B", 24, 0x800063, zepsCRC24b_1u, zepsCRC24b_8u},
    {"CRC24C", 24, 0xB2B117, zepsCRC24c_1u, zepsCRC24c_8u},
    {"CRC16", 16, 0x1021, zepsCRC16_1u, zepsCRC16_8u},
};

// A valid source pointer also for empty data, whose data() may be null.
inline const unsigned char* sourceOf(const Bytes& data) {
    static const unsigned char none = 0;
    return data.empty() ? &none : data.data();
}
