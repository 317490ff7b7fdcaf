/*
 * Checks CRC results under each implementation the library may choose. Known answers pin down
 * byte, bit and generic input. Random data is then compared with the bit-at-a-time referenceCrc,
 * and the input forms are compared with each other. The generator is seeded the same in every
 * test, so the data is the same on each run.
 */
#include "crc_calls.h"
#include "crc_reference.h"
#include "crc_variants.h"
#include "zepcore.h"
#include "zepe.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>

namespace {

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

Bytes repeated(std::size_t n, unsigned char value) {
    return Bytes(n, value);
}

// "123456789" preceded by three zero bits: read from bit 3 it is the plain text again.
Bytes checkTextAfterThreeBits() {
    const Bytes plain = text("123456789");
    Bytes shifted(plain.size() + 1, 0);
    // Each byte is split across two: its top five bits go into the low five bits of byte i, and
    // its low three bits into the top of byte i + 1. So byte 0 begins with three zero bits, and
    // the 72 text bits end at bit 75 of 80.
    for (std::size_t i = 0; i < plain.size(); ++i) {
        shifted[i] |= plain[i] >> 3;
        shifted[i + 1] |= static_cast<unsigned char>(plain[i] << 5);
    }
    return shifted;
}

using Expected = std::array<std::uint32_t, 4>; // CRC24A, CRC24B, CRC24C, CRC16

// Every CRC test runs under each implementation the library may choose.
class CrcUnderEachVariant : public CrcVariantTest {
protected:
    // A fixed seed means each test draws the same data on every run, so a failure repeats.
    std::mt19937 generator{12345};
};

INSTANTIATE_TEST_SUITE_P(Crc, CrcUnderEachVariant, ::testing::ValuesIn(zepeCrcVariants),
                         variantName);

struct ByteCase {
    const char* label;
    Bytes data;
    Expected expected;
};

TEST_P(CrcUnderEachVariant, ByteInputGivesTheKnownAnswers) {
    // Empty and all-zero inputs give 0: the register starts at 0, and a 0 bit meeting a 0 top bit
    // feeds nothing back, with no final XOR.
    const ByteCase cases[] = {
        {"check text", text("123456789"), {0xCDE703, 0x23EF52, 0xF48279, 0x31C3}},
        {"empty", {}, {0, 0, 0, 0}},
        {"4 zero bytes", repeated(4, 0x00), {0, 0, 0, 0}},
        {"1 byte 0xFF", repeated(1, 0xFF), {0xDD8538, 0x003E3E, 0x7AF4F4, 0x1EF0}},
        {"4 bytes 0xFF", repeated(4, 0xFF), {0xB75584, 0x8FFC1F, 0xD38071, 0x99CF}},
        {"32 bytes 0xFF", repeated(32, 0xFF), {0x5F01A1, 0xE3FCD6, 0x56642C, 0x84B4}},
        {"1 byte 0x80", repeated(1, 0x80), {0x3347A4, 0x802121, 0xC78E8E, 0x9188}},
        {"32 x 0x01", repeated(32, 0x01), {0x82DA4A, 0x60C4D9, 0xD4E34C, 0x02BF}},
        {"128 x 0x01", repeated(128, 0x01), {0x7CB644, 0xA6327C, 0x2FA44F, 0x413F}},
        {"512 x 0x01", repeated(512, 0x01), {0x0794CA, 0xCD1565, 0x6F2D8F, 0xE3AE}},
        {"2048 x 0x01", repeated(2048, 0x01), {0x12460B, 0xBBCD31, 0x3AB1A6, 0x5EEF}},
        {"8192 x 0x01", repeated(8192, 0x01), {0x41D21D, 0x9DAF3E, 0xD2FDE9, 0x3630}},
        {"32768 x 0x01", repeated(32768, 0x01), {0x1E53DB, 0x1C73A0, 0x78B5D2, 0xE03E}},
    };
    // k walks kFixedCrcs and the expected columns together.
    for (const ByteCase& c : cases)
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_EQ(byteCrc(kFixedCrcs[k], c.data), c.expected[k])
                << kFixedCrcs[k].name << " of " << c.label;
}

struct BitCase {
    const char* label;
    Bytes data;
    int offset;
    int nBits;
    Expected expected;
};

TEST_P(CrcUnderEachVariant, BitInputGivesTheKnownAnswers) {
    // Worked example, the first case: from a zero register the single 1 bit makes feedback 1, the
    // shift leaves 0, and the XOR leaves the generator. In another case, reading 12 bits from
    // offset 4 of 0xAB 0xCD takes 0xBCD.
    const BitCase cases[] = {
        {"one 1 bit gives the generator", {0x80}, 0, 1, {0x864CFB, 0x800063, 0xB2B117, 0x1021}},
        {"one 0 bit", {0x00}, 0, 1, {0, 0, 0, 0}},
        {"no bits", {0xFF}, 0, 0, {0, 0, 0, 0}},
        {"12 bits", {0xAB, 0xCD}, 0, 12, {0x3D423A, 0x82BA59, 0x58D8C4, 0x899C}},
        {"12 bits from offset 4",
         {0xAB, 0xCD, 0x00},
         4,
         12,
         {0x0DBD3B, 0x02E4DA, 0x28E423, 0xD41B}},
        {"check text as 72 bits", text("123456789"), 0, 72, {0xCDE703, 0x23EF52, 0xF48279, 0x31C3}},
        {"first 71 bits of the check text",
         text("123456789"),
         0,
         71,
         {0x25D5FC, 0x91F7A9, 0x2319B7, 0x10F1}},
        {"check text from offset 3",
         checkTextAfterThreeBits(),
         3,
         72,
         {0xCDE703, 0x23EF52, 0xF48279, 0x31C3}},
        {"32 bits of 0x01", repeated(5, 0x01), 0, 32, {0x55C336, 0x425246, 0xCFEFCC, 0x6294}},
        {"128 bits of 0x01", repeated(17, 0x01), 0, 128, {0xCB0E0F, 0x1D3C72, 0x8CE4EA, 0x1557}},
        {"512 bits of 0x01", repeated(65, 0x01), 0, 512, {0x5DBB19, 0x5D1B4A, 0x96CA74, 0x9348}},
        {"2048 bits of 0x01", repeated(257, 0x01), 0, 2048, {0x18DB6C, 0x125731, 0xA4381E, 0xD034}},
        {"8192 bits of 0x01",
         repeated(1025, 0x01),
         0,
         8192,
         {0xB09106, 0xD5F51C, 0xDAFDFA, 0x4148}},
        {"32768 bits of 0x01",
         repeated(4097, 0x01),
         0,
         32768,
         {0x9B1E32, 0x2A04D1, 0xF20E4E, 0xE20F}},
    };
    for (const BitCase& c : cases)
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_EQ(bitCrc(kFixedCrcs[k], c.data, c.offset, c.nBits), c.expected[k])
                << kFixedCrcs[k].name << " of " << c.label;
}

TEST_P(CrcUnderEachVariant, GenericCrcGivesTheKnownAnswers) {
    // Generic generators include their top term: 0x11021 is CRC16's 0x1021 plus x^16, and
    // 0x1864CFB is CRC24A's generator plus x^24.
    const struct {
        const char* label;
        Bytes data;
        Zep64u poly;
        unsigned int init;
        std::uint32_t expected;
    } cases[] = {
        {"CRC16 from 0", text("123456789"), 0x11021, 0, 0x31C3},
        {"CRC16 from 0xFFFF", text("123456789"), 0x11021, 0xFFFF, 0x29B1},
        {"CRC24A", text("123456789"), 0x1864CFB, 0, 0xCDE703},
        {"8-bit 0x07, no built-in tables", text("123456789"), 0x107, 0, 0xF4},
        {"CRC16 of 32 x 0x01", repeated(32, 0x01), 0x11021, 0, 0x02BF},
        {"CRC16 of nothing is the start", {}, 0x11021, 0x1234, 0x1234},
    };
    // The start value is the register's initial content, so 0xFFFF changes the CRC16 result and
    // empty input returns the start itself.
    for (const auto& c : cases)
        EXPECT_EQ(genericCrc(c.data, c.poly, c.init), c.expected) << c.label;
}

TEST_P(CrcUnderEachVariant, ByteInputAgreesWithTheBitwiseDefinition) {
    // Lengths around 8, 16 and 64 bytes cross the byte, 16-byte and 64-byte steps.
    for (const FixedCrc& crc : kFixedCrcs)
        for (std::size_t n : {1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 200, 1000}) {
            const Bytes data = randomBytes(generator, n);
            EXPECT_EQ(byteCrc(crc, data), referenceCrc(crc.width, crc.poly, data))
                << crc.name << ", " << n << " bytes";
        }
}

TEST_P(CrcUnderEachVariant, BitInputAgreesWithTheBitwiseDefinitionAtEveryOffset) {
    // Lengths run from 0 to 300 bits, and each buffer holds just (offset + nBits + 7) / 8 bytes.
    std::uniform_int_distribution<int> length(0, 300);
    for (const FixedCrc& crc : kFixedCrcs)
        for (int offset = 0; offset < 8; ++offset)
            for (int round = 0; round < 8; ++round) {
                const int nBits = length(generator);
                const Bytes data = randomBytes(generator, (offset + nBits + 7) / 8);
                EXPECT_EQ(bitCrc(crc, data, offset, nBits),
                          referenceCrc(crc.width, crc.poly, data, offset, nBits))
                    << crc.name << ", offset " << offset << ", " << nBits << " bits";
            }
}

TEST_P(CrcUnderEachVariant, GenericCrcAgreesWithTheBitwiseDefinitionForAnyGenerator) {
    for (int width = 1; width <= 32; ++width) {
        // Width 32 takes the full mask because 1u << 32 is undefined.
        const std::uint32_t mask = width == 32 ? 0xFFFFFFFFu : (1u << width) - 1;
        const std::uint32_t poly = static_cast<std::uint32_t>(generator()) & mask;
        const unsigned int init = static_cast<unsigned int>(generator()) & mask;
        const Bytes data = randomBytes(generator, 37);
        // The generic call gets the generator with its x^width bit, and the reference gets it
        // without. A random part of 0 still leaves a valid generator of degree width.
        EXPECT_EQ(genericCrc(data, (Zep64u{1} << width) | poly, init),
                  referenceCrc(width, poly, data, 0, 8 * data.size(), init))
            << "width " << width << ", generator " << std::hex << poly;
    }
}

TEST_P(CrcUnderEachVariant, BitAndByteInputAgreeOnWholeBytes) {
    for (const FixedCrc& crc : kFixedCrcs)
        for (std::size_t n : {0, 1, 3, 8, 17, 64, 333}) {
            Bytes data = randomBytes(generator, n);
            const std::uint32_t bytes = byteCrc(crc, data);
            // Bit input over 8n bits from offset 0 must equal byte input over n bytes, including n
            // = 0.
            EXPECT_EQ(bitCrc(crc, data, 0, static_cast<int>(8 * n)), bytes)
                << crc.name << ", " << n << " bytes";
        }
}

TEST_P(CrcUnderEachVariant, AppendingTheCrcLeavesZero) {
    for (const FixedCrc& crc : kFixedCrcs)
        for (std::size_t n : {0, 1, 3, 17, 64, 1000}) {
            Bytes data = randomBytes(generator, n);
            unsigned char dst[16] = {};
            ASSERT_EQ(crc.byteInput(sourceOf(data), static_cast<int>(n), dst), zepStsNoErr);
            data.insert(data.end(), dst, dst + crc.width / 8);
            // With the CRC appended most significant byte first, the whole message is a multiple
            // of the generator, so its CRC is 0. This holds because the register starts at 0 and
            // has no final XOR.
            EXPECT_EQ(byteCrc(crc, data), 0u) << crc.name << ", " << n << " bytes";
        }
}

TEST_P(CrcUnderEachVariant, GenericCrcEqualsTheFixedOnesForTheirGenerators) {
    for (const FixedCrc& crc : kFixedCrcs) {
        // Each fixed CRC's generator gains its x^width term to become a generic generator.
        const Zep64u poly = (Zep64u{1} << crc.width) | crc.poly;
        for (std::size_t n : {0, 5, 8, 100, 4096}) {
            const Bytes data = randomBytes(generator, n);
            EXPECT_EQ(genericCrc(data, poly, 0), byteCrc(crc, data))
                << crc.name << ", " << n << " bytes";
        }
    }
}

// The result goes in at any bit offset of the destination; the bits around it stay.
TEST_P(CrcUnderEachVariant, BitInputWritesItsResultAtTheDestinationOffset) {
    const Bytes data = text("123456789");
    for (const FixedCrc& crc : kFixedCrcs)
        for (int offset = 0; offset < 8; ++offset) {
            unsigned char dst[5] = {0xA5, 0xA5, 0xA5, 0xA5, 0xA5};
            ASSERT_EQ(crc.bitInput(data.data(), 0, dst, offset, 72), zepStsNoErr);
            const std::uint64_t before = 0xA5A5A5A5A5ull;
            std::uint64_t after = 0;
            for (unsigned char b : dst)
                after = after << 8 | b;
            // The five 0xA5 bytes form a 40-bit word, and the result sits width bits wide,
            // starting offset bits from the top. Its low end is therefore bit 40 - offset - width;
            // CRC24 at offset 7 spans bits 9 to 32.
            const int shift = 40 - offset - crc.width;
            const std::uint64_t field = ((std::uint64_t{1} << crc.width) - 1) << shift;
            // Bits outside the field must keep 0xA5, and the field itself must hold the reference
            // CRC.
            EXPECT_EQ(after & ~field, before & ~field) << crc.name << " at offset " << offset;
            EXPECT_EQ((after & field) >> shift, referenceCrc(crc.width, crc.poly, data))
                << crc.name << " at offset " << offset;
        }
}

} // namespace
