/*
 * Tests zpFunc, which splits a function name into prefix, base, type tokens and descriptor and
 * derives from them element types, channel layouts, planar and alpha flags, mode marks and three
 * orderings. Most tests are tables walked under SCOPED_TRACE. CorrectedName overrides the three
 * update hooks to show which answers pass through them. A merge sort over kqList sorts registered
 * names with zpFunc::compare and keeps the order of equal names, which the last test checks.
 */
#include "zpfunc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reduces a comparison result to -1, 0 or 1, so rows only state the sign.
int sign(int value) {
    return (value > 0) - (value < 0);
}

// Gives every descriptor test the same prefix, base and type, so only the descriptor varies. With
// an empty descriptor the name ends in "_", which the split test shows still yields an empty
// descriptor.
zpFunc withDescr(const char* descr) {
    return zpFunc((std::string("zepiFoo_8u_") + descr).c_str());
}

struct OrderCase {
    const char* a;
    const char* b;
    int order; // the sign of a's order against b
};

// Each pair both ways round: only the sign counts, and swapping the two must flip it.
template <typename Compare>
void expectOrders(const std::vector<OrderCase>& cases, Compare compare) {
    // Each row is checked as written and swapped, so a comparison that is not antisymmetric fails
    // here.
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(sign(compare(c.a, c.b)), c.order);
        EXPECT_EQ(sign(compare(c.b, c.a)), -c.order);
    }
}

TEST(ZpFunc, NamesSplitIntoTheirPieces) {
    // The rows pin down the edge cases. "zepz" is not taken as a prefix. A last piece that is no
    // valid type list, such as "8" or "u8u", stays in the base. One token fills t1 to t3, two
    // tokens repeat the last, and only three are read from "8u16s32f64f". An unknown token such as
    // "X" leaves the later slots empty. "2sided" is taken as the type text, with only "2s" as t1.
    const struct {
        const char* name;
        const char* prefix;
        const char* base;
        const char* types;
        const char* descr;
        const char* t1;
        const char* t2;
        const char* t3;
    } cases[] = {
        {"zepsCRC24a_1u", "zeps", "CRC24a", "1u", "", "1u", "1u", "1u"},
        {"zepsCRC_8u", "zeps", "CRC", "8u", "", "8u", "8u", "8u"},
        {"zepsFoo_Bar_8u", "zeps", "Foo_Bar", "8u", "", "8u", "8u", "8u"},
        {"zepsX_12_8u", "zeps", "X_12", "8u", "", "8u", "8u", "8u"},
        {"zeps_8u", "zeps", "", "8u", "", "8u", "8u", "8u"},
        {"__kqTovakCpuTest", "", "__kqTovakCpuTest", "", "", "", "", ""},
        {"zepzAdd_8u", "", "zepzAdd", "8u", "", "8u", "8u", "8u"},
        {"zepi", "zepi", "", "", "", "", "", ""},
        {"", "", "", "", "", "", "", ""},
        {"zepsX_8", "zeps", "X_8", "", "", "", "", ""},
        {"zepsX_u8u", "zeps", "X_u8u", "", "", "", "", ""},
        {"zepsX_8u32f", "zeps", "X", "8u32f", "", "8u", "32f", "32f"},
        {"zepsX_8u16s32f", "zeps", "X", "8u16s32f", "", "8u", "16s", "32f"},
        {"zepsX_8u16s32f64f", "zeps", "X", "8u16s32f64f", "", "8u", "16s", "32f"},
        {"zepsX_16sc32fc", "zeps", "X", "16sc32fc", "", "16sc", "32fc", "32fc"},
        {"zepsX_8uX", "zeps", "X", "8uX", "", "8u", "", ""},
        {"zepsX_8uc", "zeps", "X", "8uc", "", "8uc", "8uc", "8uc"},
        {"zepsFoo_2sided_8u", "zeps", "Foo", "2sided", "8u", "2s", "", ""},
        {"zepiFilter_8u_C3P3R_Sfs", "zepi", "Filter", "8u", "C3P3R_Sfs", "8u", "8u", "8u"},
        {"zepsX_8u_", "zeps", "X", "8u", "", "8u", "8u", "8u"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const zpFunc name(c.name);
        EXPECT_STREQ(name.prefix().data, c.prefix);
        EXPECT_STREQ(name.baseName().data, c.base);
        EXPECT_STREQ(name.typeName().data, c.types);
        EXPECT_STREQ(name.descrName().data, c.descr);
        // Every output starts as "stale", so each row proves that parseFunction overwrites all
        // five, with empty strings too.
        kqString base("stale"), t1("stale"), t2("stale"), t3("stale"), descr("stale");
        name.parseFunction(base, t1, t2, t3, descr);
        EXPECT_STREQ(base.data, c.base);
        EXPECT_STREQ(t1.data, c.t1);
        EXPECT_STREQ(t2.data, c.t2);
        EXPECT_STREQ(t3.data, c.t3);
        EXPECT_STREQ(descr.data, c.descr);
    }
}

// "1u" maps to the same code as "8u". Unknown tokens, including "24u", "8uc", the upper-case "8U"
// and the empty token, give code 0, which prints as "undef" and has library value 0. The split
// test still keeps "8uc" as a token.
TEST(ZpFunc, TypeTokensMapToCodesTextsAndLibraryValues) {
    const struct {
        const char* token;
        int code;
        const char* text;
        int zepValue;
    } cases[] = {
        {"1u", 0x008, "8u", 1},      {"8u", 0x008, "8u", 1},      {"8s", 0x108, "8s", 3},
        {"8sc", 0x508, "8sc", 4},    {"16u", 0x010, "16u", 5},    {"16uc", 0x410, "16uc", 6},
        {"16s", 0x110, "16s", 7},    {"16sc", 0x510, "16sc", 8},  {"32u", 0x020, "32u", 9},
        {"32s", 0x120, "32s", 11},   {"32sc", 0x520, "32sc", 12}, {"32f", 0x220, "32f", 13},
        {"32fc", 0x620, "32fc", 14}, {"64u", 0x040, "64u", 15},   {"64s", 0x140, "64s", 17},
        {"64sc", 0x540, "64sc", 18}, {"64f", 0x240, "64f", 19},   {"64fc", 0x640, "64fc", 20},
        {"24u", 0, "undef", 0},      {"8uc", 0, "undef", 0},      {"8U", 0, "undef", 0},
        {"", 0, "undef", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        const zpType code = zpFunc::stringToType(c.token);
        EXPECT_EQ(code, c.code);
        EXPECT_STREQ(zpFunc::typeToString(code).data, c.text);
        EXPECT_EQ(zpFunc::zepType(code), c.zepValue);
    }
    // The complex bit on zp8u gives a code that is not in the table, so it is treated like an
    // unknown token.
    const zpType complex8u = static_cast<zpType>(zp8u | zpComplexBit);
    EXPECT_STREQ(zpFunc::typeToString(complex8u).data, "undef");
    EXPECT_EQ(zpFunc::zepType(complex8u), 0);
}

// Two tokens make src2 follow src and dst take the second token. Three give src, src2 and dst.
// Some exact base names change the types: Magnitude and Real drop the complex part of dst,
// PolarToCart and RealToCplx add it. RealX and the zepi Magnitude keep theirs. An image Sum or
// Mean writes 64f, a masked ("M") descriptor makes src2 8u, and CompareC writes 8u.
TEST(ZpFunc, ArgumentTypesFollowTheTokensAndTheLibrarysCorrections) {
    const struct {
        const char* name;
        zpType src, src2, dst, dst2;
    } cases[] = {
        {"zepsCRC24a_1u", zp8u, zp8u, zp8u, zp8u},
        {"zepsX_8u32f", zp8u, zp8u, zp32f, zp32f},
        {"zepsX_8u16s32f", zp8u, zp16s, zp32f, zp32f},
        {"zepsX_8uX", zp8u, zp8u, zpUndef, zpUndef},
        {"zepsFoo_2sided_8u", zpUndef, zpUndef, zpUndef, zpUndef},
        {"__kqTovakCpuTest", zpUndef, zpUndef, zpUndef, zpUndef},
        {"zepsMagnitude_32fc", zp32fc, zp32fc, zp32f, zp32f},
        {"zepsReal_16sc", zp16sc, zp16sc, zp16s, zp16s},
        {"zepsPolarToCart_32fc", zp32f, zp32f, zp32fc, zp32fc},
        {"zepsRealToCplx_32f", zp32f, zp32f, zp32fc, zp32fc},
        {"zepsDotProd_32f32fc", zp32f, zp32fc, zp32fc, zp32fc},
        {"zepsDotProd_16s32f", zp16s, zp16s, zp32f, zp32f},
        {"zepsDotProd_32fc64fc", zp32fc, zp32fc, zp64fc, zp64fc},
        {"zepsPowerSpectr_32fc", zp32fc, zp32fc, zp32f, zp32f},
        {"zepsMul_16u16s_Sfs", zp16u, zp16s, zp16s, zp16s},
        {"zepsGoertz_32f", zp32f, zp32f, zp32fc, zp32fc},
        {"zepsRealX_32fc", zp32fc, zp32fc, zp32fc, zp32fc},
        {"zepiSum_8u_C1R", zp8u, zp8u, zp64f, zp64f},
        {"zepiMean_16u_C3R", zp16u, zp16u, zp64f, zp64f},
        {"zepiCopy_16u_C1MR", zp16u, zp8u, zp16u, zp16u},
        {"zepiSet_32f_C1MR", zp32f, zp8u, zp32f, zp32f},
        {"zepiCompareC_32f_C1R", zp32f, zp32f, zp8u, zp8u},
        {"zepsSum_32f", zp32f, zp32f, zp32f, zp32f},
        {"zepiMagnitude_32fc_C1R", zp32fc, zp32fc, zp32fc, zp32fc},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const zpFunc name(c.name);
        zpType src, src2, dst, dst2;
        name.getTypes(src, src2, dst, dst2);
        EXPECT_EQ(src, c.src);
        EXPECT_EQ(src2, c.src2);
        EXPECT_EQ(dst, c.dst);
        EXPECT_EQ(dst2, c.dst2);
        EXPECT_EQ(name.srcType(), c.src);
        EXPECT_EQ(name.src2Type(), c.src2);
        EXPECT_EQ(name.dstType(), c.dst);
        EXPECT_EQ(name.dst2Type(), c.dst2);
        // argSrc | argDst names no single argument, so type() gives zpUndef for every row.
        EXPECT_EQ(name.type(static_cast<zpArg>(argSrc | argDst)), zpUndef);
    }
}

// type(1) to type(3) are t1 to t3. type(0) is the type that ends the base, such as 64f in
// "Conv16u64f", or t1 when the base ends in none. "1u" in "To1u" does not count as one. Any index
// outside 0 to 3 gives zpUndef.
TEST(ZpFunc, TypeByIndexReadsTheTokensOrTheBase) {
    const struct {
        const char* name;
        zpType fromBase, type0, type1, type2, type3;
    } cases[] = {
        {"zepsCRC24a_1u", zpUndef, zp8u, zp8u, zp8u, zp8u},
        {"zepsX_8u16s32f", zpUndef, zp8u, zp8u, zp16s, zp32f},
        {"zepsConv32sc_16s", zp32sc, zp32sc, zp16s, zp16s, zp16s},
        {"zepsConv16u64f_32f", zp64f, zp64f, zp32f, zp32f, zp32f},
        {"zeps8u_16s", zp8u, zp8u, zp16s, zp16s, zp16s},
        {"zepsTo1u_8s", zpUndef, zp8s, zp8s, zp8s, zp8s},
        {"zepsMagnitude_32fc", zpUndef, zp32fc, zp32fc, zp32fc, zp32fc},
        {"__kqTovakCpuTest", zpUndef, zpUndef, zpUndef, zpUndef, zpUndef},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const zpFunc name(c.name);
        EXPECT_EQ(name.typeFromBase(), c.fromBase);
        EXPECT_EQ(name.type(0), c.type0);
        EXPECT_EQ(name.type(1), c.type1);
        EXPECT_EQ(name.type(2), c.type2);
        EXPECT_EQ(name.type(3), c.type3);
        EXPECT_EQ(name.type(4), zpUndef);
        EXPECT_EQ(name.type(-1), zpUndef);
    }
}

// A bare "P" takes the count of the "C" before it and makes both sides planar. "C3PR" gives P3
// twice. A second bare "C" repeats the source. Only the first two tokens count, "RAC1" is still
// found after the R, and "_" is no barrier. "C5R" yields no token and a count of 0. argSrc2 and
// argDst2 share the source and destination layouts. Index 0 always has 1 channel. zepChannels
// gives 0 for index 3 and for a missing token.
TEST(ZpFunc, ChannelTokensComeFromTheDescriptor) {
    const struct {
        const char* descr;
        const char* src;
        const char* dst;
        int srcCount, dstCount;
        int zepSrc, zepDst;
    } cases[] = {
        {"", "", "", 0, 0, 0, 0},
        {"C3P3R", "C3", "P3", 3, 3, 3, 6},
        {"AC4IRSfs", "AC4", "AC4", 4, 4, 9, 9},
        {"C3CR", "C3", "C3", 3, 3, 3, 3},
        {"C3PR", "P3", "P3", 3, 3, 6, 6},
        {"AC4P", "AP4", "AP4", 4, 4, 11, 11},
        {"P3C3R", "P3", "C3", 3, 3, 6, 3},
        {"C3AC4R", "C3", "AC4", 3, 4, 3, 9},
        {"C1C3C4R", "C1", "C3", 1, 3, 1, 3},
        {"RAC1", "AC1", "AC1", 1, 1, 8, 8},
        {"C2R_P2", "C2", "P2", 2, 2, 2, 5},
        {"C5R", "", "", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.descr);
        const zpFunc name = withDescr(c.descr);
        kqString src, dst;
        name.getChannelsName(src, dst);
        EXPECT_STREQ(src.data, c.src);
        EXPECT_STREQ(dst.data, c.dst);
        EXPECT_STREQ(name.channelsName(1).data, c.src);
        EXPECT_STREQ(name.channelsName(2).data, c.dst);
        EXPECT_STREQ(name.channelsName(argSrc2).data, c.src);
        EXPECT_STREQ(name.channelsName(argDst2).data, c.dst);
        EXPECT_STREQ(name.srcChannelsName().data, c.src);
        EXPECT_STREQ(name.dstChannelsName().data, c.dst);
        EXPECT_STREQ(name.channelsName(3).data, "");
        EXPECT_EQ(name.channels(1), c.srcCount);
        EXPECT_EQ(name.channels(2), c.dstCount);
        EXPECT_EQ(name.channels(argSrc2), c.srcCount);
        EXPECT_EQ(name.dstChannels(), c.dstCount);
        EXPECT_EQ(name.channels(0), 1);
        EXPECT_EQ(name.channels(static_cast<zpArg>(0)), 1);
        EXPECT_EQ(name.zepChannels(1), c.zepSrc);
        EXPECT_EQ(name.zepChannels(2), c.zepDst);
        EXPECT_EQ(name.zepChannels(3), 0);
    }
}

// plane(1) and plane(2) read the tokens, while getPlanes reads the descriptor's first "C" and "P".
// The two can differ: "C3PR" has the planar token P3 on both sides, but the source is not planar.
TEST(ZpFunc, PlanarAndAlphaLayouts) {
    const struct {
        const char* descr;
        bool plane1, plane2;     // from the tokens
        bool srcPlane, dstPlane; // from the descriptor's first "C" and "P"
        bool alpha1, alpha2;
    } cases[] = {
        {"", false, false, false, false, false, false},
        {"C3P3R", false, true, false, true, false, false},
        {"C3PR", true, true, false, true, false, false},
        {"P3C3R", true, false, true, false, false, false},
        {"P3R", true, true, true, true, false, false},
        {"AC4IRSfs", false, false, false, false, true, true},
        {"AP4R", true, true, true, true, true, true},
        {"C3AC4R", false, false, false, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.descr);
        const zpFunc name = withDescr(c.descr);
        EXPECT_EQ(name.plane(1), c.plane1);
        EXPECT_EQ(name.plane(2), c.plane2);
        EXPECT_FALSE(name.plane(3));
        // Each output starts at the opposite of its expected value, so the row proves getPlanes
        // writes both.
        bool src = !c.srcPlane, dst = !c.dstPlane;
        name.getPlanes(src, dst);
        EXPECT_EQ(src, c.srcPlane);
        EXPECT_EQ(dst, c.dstPlane);
        EXPECT_EQ(name.plane(argSrc2), c.srcPlane);
        EXPECT_EQ(name.dstPlane(), c.dstPlane);
        EXPECT_EQ(name.alpha(1), c.alpha1);
        EXPECT_EQ(name.alpha(2), c.alpha2);
        EXPECT_EQ(name.srcAlpha(), c.alpha1);
        EXPECT_EQ(name.alpha(argDst2), c.alpha2);
        EXPECT_FALSE(name.alpha(0));
    }
}

// In these rows "I" marks in-place, "M" a mask, "R" a region and "Sfs" scaling. A bare second "C"
// sets coi, and so does a channel count that yields no token, as "C5R" and "C0R" show.
TEST(ZpFunc, ModeMarks) {
    const struct {
        const char* descr;
        bool inplace, mask, roi, scale, coi;
    } cases[] = {
        {"", false, false, false, false, false},      {"C3P3R", false, false, true, false, false},
        {"AC4IRSfs", true, false, true, true, false}, {"C1MR", false, true, true, false, false},
        {"C3CR", false, false, true, false, true},    {"C3C", false, false, false, false, true},
        {"C5R", false, false, true, false, true},     {"C0R", false, false, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.descr);
        const zpFunc name = withDescr(c.descr);
        EXPECT_EQ(name.inplace(), c.inplace);
        EXPECT_EQ(name.mask(), c.mask);
        EXPECT_EQ(name.roi(), c.roi);
        EXPECT_EQ(name.scale(), c.scale);
        EXPECT_EQ(name.coi(), c.coi);
    }
}

// Corrects every answer its hooks reach, so that it shows which members pass through them.
class CorrectedName : public zpFunc {
public:
    using zpFunc::zpFunc;
    // The hooks force answers that the name itself never gives: 64fc destinations, two source
    // channels and planar layouts on both sides.
    void updateTypes(zpType&, zpType&, zpType& dst, zpType& dst2) const override {
        dst = dst2 = zp64fc;
    }
    void updateChannels(int& src, int&) const override { src = 2; }
    void updatePlanes(bool& src, bool& dst) const override { src = dst = true; }
};

// dstType, srcChannels and srcPlane go through the hooks. type(3), channels(1) and plane(1) read
// the tokens directly and keep 8u, 3 and false.
TEST(ZpFunc, HooksCorrectTheArgumentAnswersButNotTheTokenAnswers) {
    const CorrectedName name("zepsX_8u_C3R");
    EXPECT_EQ(name.dstType(), zp64fc);
    EXPECT_EQ(name.type(3), zp8u);
    EXPECT_EQ(name.srcChannels(), 2);
    EXPECT_EQ(name.channels(1), 3);
    EXPECT_TRUE(name.srcPlane());
    EXPECT_FALSE(name.plane(1));
}

// For a zepi Compare, getChannels corrects the destination to one channel. channels(2) still reads
// the token C3, and the zeps form of the same name gets no correction.
TEST(ZpFunc, AnImageComparisonWritesOneChannel) {
    const zpFunc name("zepiCompare_8u_C3R");
    int src = 0, dst = 0;
    name.getChannels(src, dst);
    EXPECT_EQ(src, 3);
    EXPECT_EQ(dst, 1);
    EXPECT_EQ(name.channels(2), 3);
    EXPECT_EQ(zpFunc("zepsCompare_8u_C3R").dstChannels(), 3);
}

// Every pair in the list is checked both ways, so the whole order is fixed, including the empty
// text before the unknown "24u".
TEST(ZpFunc, TypesSortUnsignedThenSignedThenFloatRealBeforeComplex) {
    const std::vector<const char*> order = {"",     "24u", "8u",   "16u",  "16uc", "32u",  "64u",
                                            "8s",   "8sc", "16s",  "16sc", "32s",  "32sc", "64s",
                                            "64sc", "32f", "32fc", "64f",  "64fc"};
    for (size_t i = 0; i < order.size(); ++i) {
        for (size_t j = i + 1; j < order.size(); ++j) {
            SCOPED_TRACE(std::string(order[i]) + " before " + order[j]);
            EXPECT_LT(zpFunc::compareTypes(order[i], order[j]), 0);
            EXPECT_GT(zpFunc::compareTypes(order[j], order[i]), 0);
        }
    }
}

// "1u" equals "8u", and unknown tokens equal each other. A shorter list sorts first when it is a
// prefix of the longer one. Only three tokens take part, so a differing fourth gives 0, and the
// unknown "X" is dropped from "8uX".
TEST(ZpFunc, TypeTextsCompareTokenByToken) {
    expectOrders(
        {
            {"1u", "8u", 0},
            {"24u", "8uc", 0},
            {"8u", "8u32f", -1},
            {"16s", "16sc", -1},
            {"8s", "16u", 1},
            {"8u32f", "8u16s", 1},
            {"8u16s32f", "8u16s64f", -1},
            {"8u16s32f64f", "8u16s32f8u", 0},
            {"8uX", "8u", 0},
        },
        zpFunc::compareTypes);
}

// The empty descriptor sorts first. In-place sorts after not in-place, and this outranks alpha:
// "C1IR" sorts after "AC4R". Alpha sorts after no alpha ("AC4R" after "C4R"), and otherwise the
// text decides ("AC4R" before "P3R").
TEST(ZpFunc, DescriptorsCompareInPlaceLastThenAlphaThenAsText) {
    expectOrders(
        {
            {"", "", 0},
            {"C1R", "C1R", 0},
            {"", "C1R", -1},
            {"C1R", "C1IR", -1},
            {"C1IR", "AC4R", 1},
            {"AC4R", "C4R", 1},
            {"AC4R", "P3R", -1},
            // A cycle: the order is not transitive, which is why tests sort with a merge sort.
            {"AC4R", "C1R", 1},
            {"C1R", "AP4R", 1},
            {"AP4R", "AC4R", 1},
        },
        zpFunc::compareDescr);
}

// The base compares before the types, so "CRC" sorts before "CRC16" whatever its tokens. The rows
// also show zepi before zeps for the same base and type, and a name with no prefix before both. A
// descriptor such as "Sfs" sorts after none.
TEST(ZpFunc, NamesCompareByBaseThenTypesThenDescriptor) {
    expectOrders(
        {
            {"zepsCRC_8u", "zepsCRC16_1u", -1},
            {"zepsCRC16_8u", "zepsCRC24a_1u", -1},
            {"zepsCRC24a_1u", "zepsCRC24a_8u", 0},
            {"zepsCRC24b_8u", "zepsCRC24a_8u", 1},
            {"zepiAdd_8u_C1R", "zepsAdd_8u", -1},
            {"zepsFoo_Bar_8u", "zepsFoo_8u", 1},
            {"zepsAdd_8u", "zepsAdd_8u16s", -1},
            {"zepsAdd_32f", "zepsAdd_16s", 1},
            {"zepiAdd_8u_C1IR", "zepiAdd_8u_C1R", 1},
            {"zepiAdd_8u_AC4R", "zepiAdd_8u_C3R", 1},
            {"zepsAdd_8u_Sfs", "zepsAdd_8u", 1},
            {"__kqTovakCpuTest", "zepsCRC_8u", -1},
        },
        [](const char* a, const char* b) { return zpFunc(a).compare(b); });
}

// A strict less-than for kqList::merge. Names that compare equal give false, so merge keeps the
// receiving list's element first.
bool runsBefore(kqString& a, kqString& b) {
    return zpFunc(a).compare(b) < 0;
}

// Splits the list in halves, sorts each and merges them back; merge keeps the receiving list's
// element first among equals, so names that compare equal keep their order.
void mergeSort(kqList<kqString>& names) {
    // Slow and fast pointers find the middle. With two names, fast starts at the head, its next is
    // not the sentinel, so middle moves to the second name. With three names it moves once as
    // well, so back takes names two and three.
    kqList<kqString>::iterator middle = names.head;
    for (auto fast = names.head; fast != names.sentinel && fast->next != names.sentinel;
         fast = fast->next->next)
        middle = middle->next;
    if (middle == names.head)
        return; // fewer than two names
    kqList<kqString> back;
    // Moves each node from the middle to the end into back in order. erase returns the following
    // node, which keeps the walk going.
    while (middle != names.sentinel) {
        back.insert(back.sentinel, middle->value);
        middle = names.erase(middle);
    }
    mergeSort(names);
    mergeSort(back);
    names.merge(back, runsBefore);
}

// Builds the list in registration order, because that order is what the sort must keep among equal
// names.
std::vector<std::string> sorted(const std::vector<std::string>& registered) {
    kqList<kqString> names;
    for (const std::string& name : registered)
        names.insert(names.sentinel, name.c_str());
    mergeSort(names);
    std::vector<std::string> result;
    for (const kqString& name : names)
        result.push_back(name.data);
    return result;
}

// "_1u" compares equal to "_8u" for the same base, so only registration decides between them.
// Forward registration gives _1u first, and reversed registration gives _8u first.
TEST(ZpFunc, TheNineCrcFunctionsSortByNameKeepingRegistrationOrderAmongEquals) {
    const std::vector<std::string> registered = {"zepsCRC24a_1u", "zepsCRC24b_1u", "zepsCRC24c_1u",
                                                 "zepsCRC16_1u",  "zepsCRC24a_8u", "zepsCRC24b_8u",
                                                 "zepsCRC24c_8u", "zepsCRC16_8u",  "zepsCRC_8u"};
    const struct {
        std::vector<std::string> registered;
        std::vector<std::string> order;
    } cases[] = {
        {registered,
         {"zepsCRC_8u", "zepsCRC16_1u", "zepsCRC16_8u", "zepsCRC24a_1u", "zepsCRC24a_8u",
          "zepsCRC24b_1u", "zepsCRC24b_8u", "zepsCRC24c_1u", "zepsCRC24c_8u"}},
        {{registered.rbegin(), registered.rend()},
         {"zepsCRC_8u", "zepsCRC16_8u", "zepsCRC16_1u", "zepsCRC24a_8u", "zepsCRC24a_1u",
          "zepsCRC24b_8u", "zepsCRC24b_1u", "zepsCRC24c_8u", "zepsCRC24c_1u"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.registered.front());
        EXPECT_EQ(sorted(c.registered), c.order);
    }
}

} // namespace
