#pragma once
// Lookup tables of MSB-first CRCs. Every CRC here keeps its W-bit register in the top W bits of a
// 32-bit word, the bits below zero, so one set of code serves every width from 1 to 32.
#include "crc_fold_constants.h"

#include <cstdint>

namespace zep {

// Bytes a sliced step consumes.
constexpr int kCrcSlices = 8;

struct CrcTables {
    // The generator without its x^W term, shifted left by 32 - W.
    std::uint32_t poly;
    // slice[k][b]: the register after byte b followed by k zero bytes, from a zero register.
    std::uint32_t slice[kCrcSlices][256];
    // The carry-less-multiply variants' constants.
    CrcFoldConstants fold;
};

constexpr CrcTables makeCrcTables(std::uint32_t poly) {
    CrcTables tables{};
    tables.poly = poly;
    for (std::uint32_t b = 0; b < 256; ++b) {
        std::uint32_t reg = b << 24;
        for (int bit = 0; bit < 8; ++bit)
            reg = crcShift(reg, poly);
        tables.slice[0][b] = reg;
    }
    for (int k = 1; k < kCrcSlices; ++k)
        for (int b = 0; b < 256; ++b) {
            const std::uint32_t prev = tables.slice[k - 1][b];
            tables.slice[k][b] = (prev << 8) ^ tables.slice[0][prev >> 24];
        }
    tables.fold = makeCrcFoldConstants(poly);
    return tables;
}

// The generators of the channel-coding CRCs, aligned as above.
constexpr std::uint32_t kCrc24aPoly = 0x864CFBu << 8;
constexpr std::uint32_t kCrc24bPoly = 0x800063u << 8;
constexpr std::uint32_t kCrc24cPoly = 0xB2B117u << 8;
constexpr std::uint32_t kCrc16Poly = 0x1021u << 16;

extern const CrcTables kCrc24aTables;
extern const CrcTables kCrc24bTables;
extern const CrcTables kCrc24cTables;
extern const CrcTables kCrc16Tables;

// The prebuilt tables of an aligned generator, null when none are built in.
const CrcTables* builtInCrcTables(std::uint32_t poly);

} // namespace zep
