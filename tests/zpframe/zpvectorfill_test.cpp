/*
 * Checks the fill routines of zpVector, over the whole vector and over single elements, by
 * comparing printed text or stored values: constant, one, min, max and default fills, ramps and
 * sequences, the Jaehne chirp, and random draws. Each case first creates its vector with fill -1,
 * so elements a fill leaves alone show the default, 2 in 8-bit types. The random seed is a shared
 * static that each draw advances; the fixture and expectFills set it to 7 so the expected strings
 * repeat, and VectorSettings restores the old seed afterwards.
 */
#include "zpvector_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class ZpVectorFill : public VectorSettings {
protected:
    ZpVectorFill() { zpVector::m_seed = 7; } // as the test's run sets it
};

struct FillCase {
    const char* what;
    zpType type;
    int length;
    // A callable lets one case chain several calls on the same vector.
    std::function<void(zpVector&)> fill;
    const char* printed;
};

void expectFills(const std::vector<FillCase>& cases) {
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The seed is set again for each case, since the previous case's draws have moved it.
        zpVector::m_seed = 7;
        zpVector v(c.type);
        ASSERT_TRUE(v.createVector(c.length, -1));
        c.fill(v);
        EXPECT_EQ(std::string(v.getString().data), c.printed);
    }
}

// The value arguments matter only for some modes: modeDefault and modeOne ignore them. modeMax
// fills both parts across the vector but only the real part of a single element, and an unknown
// mode number leaves the default 2 in place.
TEST_F(ZpVectorFill, ModesOverTheWholeVectorAndOneElement) {
    expectFills({
        {"const", zp8u, 4, [](zpVector& v) { v.setVector(modeConst, 1, 0); }, "   1   1   1   1"},
        {"default", zp8u, 2, [](zpVector& v) { v.setVector(modeDefault, 9, 9); }, "   2   2"},
        {"default float", zp32f, 1, [](zpVector& v) { v.setVector(modeDefault, 9, 9); },
         "       1.00001"},
        {"one", zp16sc, 1, [](zpVector& v) { v.setVector(modeOne, 9, 9); }, " (      1,      0)"},
        {"max both parts", zp16sc, 2, [](zpVector& v) { v.setVector(modeMax, 0, 0); },
         " (  32767,  32767) (  32767,  32767)"},
        {"max of one element: real part", zp16sc, 2,
         [](zpVector& v) {
             v.setVector(modeZero, 0, 0);
             v.setIndex(0, modeMax, 0, 0);
         },
         " (  32767,      0) (      0,      0)"},
        {"min of one element", zp8sc, 2, [](zpVector& v) { v.setIndex(1, modeMin, 0, 0); },
         " (    2,    2) ( -128,    0)"},
        {"ramp of one element", zp8sc, 1, [](zpVector& v) { v.setIndex(0, modeRamp, 5, 9); },
         " (    5,    0)"},
        {"another mode writes nothing", zp8u, 2,
         [](zpVector& v) { v.setVector(static_cast<SetMode>(9), 1, 1); }, "   2   2"},
        {"nor in one element", zp8u, 2,
         [](zpVector& v) { v.setIndex(0, static_cast<SetMode>(-1), 1, 1); }, "   2   2"},
    });
}

// The 64-bit bounds must print as exact integers: 64s max is 9223372036854775807, while 64u max
// prints 2^63. A sequence starting at 2^63 saturates at the 64s maximum, and setConst_64s keeps
// the low 16 bits, so 0x12345678 becomes 0x5678 = 22136.
TEST_F(ZpVectorFill, SixtyFourBitBoundsAreExactIntegers) {
    expectFills({
        {"64s max", zp64s, 1, [](zpVector& v) { v.setVector(modeMax, 0, 0); },
         "     9223372036854775807"},
        {"64s min", zp64s, 1, [](zpVector& v) { v.setVector(modeMin, 0, 0); },
         "    -9223372036854775808"},
        {"64sc max of one element", zp64sc, 1, [](zpVector& v) { v.setIndex(0, modeMax, 0, 0); },
         " (     9223372036854775807,                       0)"},
        {"64u max", zp64u, 1, [](zpVector& v) { v.setVector(modeMax, 0, 0); },
         "     9223372036854775808"},
        {"64s ramp at the top bound saturates", zp64s, 2,
         [](zpVector& v) { v.setSequence(0x1p63, 0x1p63, 1, false); },
         "     9223372036854775807     9223372036854775807"},
        {"32u min and max", zp32u, 2,
         [](zpVector& v) {
             v.setMaxValue();
             v.setIndex(1, modeMin, 0, 0);
         },
         " 4294967295          0"},
        {"exact integers keep their low bits", zp16s, 1,
         [](zpVector& v) { v.setConst_64s(0x12345678, 0); }, "  22136"},
    });
}

// A ramp steps by (b - a) / n and truncates: 250 to 255 over 4 elements gives 250, 251.25, 252.5,
// 253.75, which print as 250 to 253. When b is below a, every element keeps a. setSequence clamps
// each value: -500 becomes -128, adding 200 gives 72, and the next 272 is cut to 127. Past b it
// either holds b or wraps back to a.
TEST_F(ZpVectorFill, RampsStepAndWrapWithinTheTypesBounds) {
    expectFills({
        {"step (b - a) / n", zp8u, 5, [](zpVector& v) { v.setVector(modeRamp, 0, 10); },
         "   0   2   4   6   8"},
        {"fractions truncate", zp8u, 4, [](zpVector& v) { v.setVector(modeRamp, 250, 255); },
         " 250 251 252 253"},
        {"falling integer ramp", zp8u, 3, [](zpVector& v) { v.setVector(modeRamp, 10, 0); },
         "  10  10  10"},
        {"falling float ramp", zp32f, 2, [](zpVector& v) { v.setVector(modeRamp, 1, 0); },
         "             1             1"},
        {"stays at the end", zp8u, 7, [](zpVector& v) { v.setSequence(0, 4, 1, false); },
         "   0   1   2   3   4   4   4"},
        {"wraps", zp8u, 7, [](zpVector& v) { v.setSequence(0, 4, 1, true); },
         "   0   1   2   3   4   0   1"},
        {"clamped to the bounds", zp8s, 3,
         [](zpVector& v) { v.setSequence(-500, 500, 200, false); }, " -128   72  127"},
        {"from a to b", zp8u, 5, [](zpVector& v) { v.setSequence(0, 8); }, "   0   2   4   6   8"},
        {"one element holds a", zp16sc, 1, [](zpVector& v) { v.setSequence(3, 8); },
         " (      3,      0)"},
    });
}

// The chirp is centred on the type's middle, 127 for 8u and 0 for 16s. A magnitude beyond the type
// is limited to it, and a negative magnitude writes nothing, leaving the default 2.
TEST_F(ZpVectorFill, JaehneChirpAroundTheTypesMiddle) {
    expectFills({
        {"8u", zp8u, 6, [](zpVector& v) { v.setJaehne(); }, " 127 160 237 217  17 160"},
        {"16s", zp16s, 6, [](zpVector& v) { v.setJaehne(); },
         "      0   8480  28377  23170 -28377   8480"},
        {"16uc both parts", zp16uc, 2, [](zpVector& v) { v.setJaehne(100); },
         " ( 32767, 32767) ( 32838, 32838)"},
        {"magnitude limited", zp8s, 2, [](zpVector& v) { v.setJaehne(1e9); }, "    0   90"},
        // Element 2 reaches sin(pi/2) = 1 at magnitude 2^63; its neighbours are zeroed, since
        // their last bits depend on the sine's rounding.
        {"64s at the top saturates", zp64s, 4,
         [](zpVector& v) {
             v.setJaehne();
             v.setIndex(1, modeZero, 0, 0);
             v.setIndex(3, modeZero, 0, 0);
         },
         "                       0                       0     9223372036854775807"
         "                       0"},
        {"negative magnitude", zp8u, 2, [](zpVector& v) { v.setJaehne(-1); }, "   2   2"},
    });
}

// Seed 7: draws -1176842132, -1588937022, -271677650, -1382873842, ...
TEST_F(ZpVectorFill, RandomFillsFollowTheGeneratorForEachType) {
    // Each element takes one draw, and a complex element takes re then im, so two 16sc elements
    // show the four values of four 16s elements. A range wider than the type is clamped to it and
    // yields the same 8u values as 0 to 255; a given seed replaces the stored one before the first
    // draw.
    expectFills({
        {"8u", zp8u, 6, [](zpVector& v) { v.setRandom(0, 255); }, "  57  33 111  45 147  74"},
        {"8s whole range", zp8s, 4, [](zpVector& v) { v.setVector(modeRandom, 5, 5); },
         "  -70  -94  -16  -82"},
        {"16u whole range", zp16u, 4, [](zpVector& v) { v.setRandom(); },
         " 14810  8522 28622 11666"},
        {"16s whole range", zp16s, 4, [](zpVector& v) { v.setRandom(); },
         " -17957 -24245  -4145 -21101"},
        {"16sc draws re then im", zp16sc, 2, [](zpVector& v) { v.setRandom(); },
         " ( -17957, -24245) (  -4145, -21101)"},
        {"one complex element draws both", zp16sc, 1,
         [](zpVector& v) { v.setIndex(0, modeRandom, 0, 0); }, " ( -17957, -24245)"},
        {"32u whole range", zp32u, 4, [](zpVector& v) { v.setRandom(); },
         "  970641515  558546625 1875805997  764609805"},
        {"32s whole range", zp32s, 4, [](zpVector& v) { v.setRandom(); },
         " -1176842132 -1588937022  -271677650 -1382873842"},
        {"64u whole range", zp64u, 2, [](zpVector& v) { v.setRandom(); },
         "     2084436783679926272     1199469745980566528"},
        {"64s whole range", zp64s, 2, [](zpVector& v) { v.setRandom(); },
         "    -5054498469494923264    -6824432544893642752"},
        {"range clamped to the type", zp8u, 6, [](zpVector& v) { v.setRandom(-1e6, 1e6); },
         "  57  33 111  45 147  74"},
        {"seed given", zp8u, 3, [](zpVector& v) { v.setRandom(0, 255, 0); }, "   0  33  53"},
    });
}

// m_seed keeps the generator's state after the last draw, so a second fill continues the sequence
// instead of repeating it; a given seed is stored and then advanced once per element.
TEST_F(ZpVectorFill, TheSeedCarriesFromFillToFill) {
    zpVector v(zp8u);
    ASSERT_TRUE(v.createVector(6, -1));
    v.setRandom(0, 255);
    EXPECT_EQ(zpVector::m_seed, 1168307477u);
    v.setRandom(0, 255);
    EXPECT_EQ(std::string(v.getString().data), "  47 103  32 125 252 233");
    EXPECT_EQ(zpVector::m_seed, 3853152026u);
    zpVector three(zp8u);
    ASSERT_TRUE(three.createVector(3, -1));
    three.setRandom(0, 255, 0);
    EXPECT_EQ(zpVector::m_seed, 89601511u);
    zpVector empty(zp8u);
    empty.setRandom(0, 255, 5);
    EXPECT_EQ(zpVector::m_seed, 5u); // no element, no draw
}

TEST_F(ZpVectorFill, FloatRandomValuesAreExact) {
    zpVector single(zp32f);
    // Float draws are compared exactly, and the seed left after the three draws is checked too.
    ASSERT_TRUE(single.createVector(3, modeRandom, 0, 0)); // a == b: between -1 and 1
    EXPECT_EQ(single.p32f[0], -0.5480098128318787f);
    EXPECT_EQ(single.p32f[1], -0.7399064302444458f);
    EXPECT_EQ(single.p32f[2], -0.12650977075099945f);
    EXPECT_EQ(zpVector::m_seed, 1056136028u);
    zpVector::m_seed = 7;
    single.setIndex(0, modeRandom, 3, 3); // one element: the whole float range
    EXPECT_EQ(single.p32f[0], -4.0435985969252925e18f);
    zpVector wide(zp64f);
    ASSERT_TRUE(wide.createVector(2, -1));
    // Seed 7 given here starts the same draws as the fixture's seed, now scaled to the range -2 to
    // 2.
    wide.setRandom(-2, 2, 7);
    EXPECT_EQ(wide.getIndex(0), -1.0960196442902106);
    EXPECT_EQ(wide.getIndex(1), -1.4798129182308934);
}

// Without a block every fill writes nothing and data stays null. The unknown type and the zero
// count must leave all four bytes at 9.
TEST_F(ZpVectorFill, FillsWithoutABlockOrOfAnUnknownTypeWriteNothing) {
    zpVector empty(zp8u);
    empty.setVector(modeRamp, 0, 10);
    empty.setJaehne();
    empty.setIndex(0, modeOne, 0, 0);
    EXPECT_EQ(empty.data, nullptr);
    unsigned char bytes[4] = {9, 9, 9, 9};
    const zpVector unknown(static_cast<zpType>(zp8u | zpComplexBit));
    unknown.setDataConst(bytes, 2, 1, 1);
    unknown.setDataRandom(bytes, 2, 0, 255);
    unknown.setDataSequence(bytes, 2, 0, 1, 1, 1);
    unknown.setVectorJaehne(bytes, 2, 1);
    const zpVector known(zp8u);
    known.setDataConst(bytes, 0, 1, 1);
    EXPECT_EQ(std::string(zpVector::getByteString(bytes, 4).data), " 09 09 09 09");
}

} // namespace
