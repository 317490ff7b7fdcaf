// Every implementation gives the table code's result, bit for bit: at every length across the
// folding variants' block sizes (16 bytes, four blocks, 64-byte registers, four registers) and
// their partial last block, at every source alignment, for any generator and register start.
#include "crc_calls.h"
#include "crc_reference.h"
#include "crc_variants.h"
#include "zepe.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>

namespace {

// Past four 256-byte registers and the 64-byte steps after them.
constexpr std::size_t kEveryLengthUpTo = 1100;

class CrcVariantAgreesWithTable : public CrcVariantTest {
protected:
    std::mt19937 generator{20240};
    // Room for the longest length at every start within a 64-byte register.
    const Bytes data = randomBytes(generator, 40000 + 64);
};

INSTANTIATE_TEST_SUITE_P(Crc, CrcVariantAgreesWithTable, ::testing::ValuesIn(zepeCrcVariants),
                         variantName);

TEST_P(CrcVariantAgreesWithTable, FixedCrcsAtEveryLengthAndAlignment) {
    for (const FixedCrc& crc : kFixedCrcs)
        for (std::size_t n = 0; n <= kEveryLengthUpTo; ++n) {
            const unsigned char* src = data.data() + n % 64;
            EXPECT_EQ(byteCrc(crc, src, n), underTable([&] { return byteCrc(crc, src, n); }))
                << crc.name << ", " << n << " bytes from offset " << n % 64;
        }
}

TEST_P(CrcVariantAgreesWithTable, FixedCrcsOfLongInputs) {
    for (const FixedCrc& crc : kFixedCrcs)
        for (std::size_t n : {4095, 4096, 4097, 4111, 4112, 4159, 4160, 4351, 4352, 32768, 40000}) {
            const unsigned char* src = data.data() + n % 7;
            EXPECT_EQ(byteCrc(crc, src, n), underTable([&] { return byteCrc(crc, src, n); }))
                << crc.name << ", " << n << " bytes";
        }
}

// Uniform data: all-ones blocks set every bit the folding multiplies.
TEST_P(CrcVariantAgreesWithTable, FixedCrcsOfUniformData) {
    for (unsigned char value : {0x00, 0xFF, 0x80, 0x01})
        for (const FixedCrc& crc : kFixedCrcs)
            for (std::size_t n : {16, 17, 64, 65, 256, 257, 1000}) {
                const Bytes uniform(n, value);
                EXPECT_EQ(byteCrc(crc, uniform), underTable([&] { return byteCrc(crc, uniform); }))
                    << crc.name << ", " << n << " bytes of " << int{value};
            }
}

// The generic form brings every width, a generator without built-in constants and a register
// start that the folding must place over the first bytes.
TEST_P(CrcVariantAgreesWithTable, GenericCrcForAnyWidthGeneratorAndStart) {
    std::uniform_int_distribution<std::size_t> length(0, kEveryLengthUpTo);
    for (int width = 1; width <= 32; ++width) {
        const std::uint32_t mask = width == 32 ? 0xFFFFFFFFu : (1u << width) - 1;
        for (int round = 0; round < 12; ++round) {
            const Zep64u poly = (Zep64u{1} << width) | (generator() & mask);
            const unsigned int init = round == 0 ? mask : generator() & mask;
            const std::size_t n = round < 4 ? std::size_t{16} << (2 * round) : length(generator);
            const unsigned char* src = data.data() + round;
            EXPECT_EQ(genericCrc(src, n, poly, init),
                      underTable([&] { return genericCrc(src, n, poly, init); }))
                << "width " << width << ", generator 0x" << std::hex << poly << ", start 0x" << init
                << std::dec << ", " << n << " bytes";
        }
    }
}

// The bit-input forms send their whole bytes through the same implementation.
TEST_P(CrcVariantAgreesWithTable, BitInputAtEveryOffset) {
    std::uniform_int_distribution<int> length(0, 8 * 1100);
    for (const FixedCrc& crc : kFixedCrcs)
        for (int offset = 0; offset < 8; ++offset)
            for (int round = 0; round < 16; ++round) {
                const int nBits = length(generator);
                const Bytes bits(data.begin(), data.begin() + (offset + nBits + 7) / 8);
                EXPECT_EQ(bitCrc(crc, bits, offset, nBits),
                          underTable([&] { return bitCrc(crc, bits, offset, nBits); }))
                    << crc.name << ", offset " << offset << ", " << nBits << " bits";
            }
}

} // namespace
