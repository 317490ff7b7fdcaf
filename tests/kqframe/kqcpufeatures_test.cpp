/*
 * Tests the feature-label table: turning a comma-separated label list into a feature mask, naming
 * a mask back by label and long name, and the help text with one line per label. The last test
 * ties these together by parsing each label of the help text and parsing the label its mask names
 * back.
 */
#include "kqcpufeatures.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Each comma-separated piece is matched whole and case-sensitively. Empty pieces and repeats add
// nothing, and the masks of the pieces are ORed, as in the AVX512VBMI,QVD,FP16 case. In "SSE2,
// AVX" only SSE2 counts, since " AVX" with its blank matches no label.
TEST(CpuFeatures, ListsOfLabels) {
    const struct {
        const char* list;
        unsigned long long mask;
    } cases[] = {
        {"SSE2,AVX", 0x1df},
        {"SSE2, AVX", 0x7}, // the blank belongs to the piece: no label matches it
        {"sse2", 0},        // labels are compared case-sensitively
        {"Q0", 0x3},
        {"RWT", 0x10f3feddf},
        {"", 0},
        {",,AES,", 0x400},
        {"AVX512VBMI,QVD,FP16", 0x8000000 | 0x80000000ull | 0x110f3feddfull},
        {"SSE2x", 0},
        {"AES,AES", 0x400},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kqCpuFeatures::cpuFeatures(c.list), c.mask) << '"' << c.list << '"';
}

// A mask that matches no row, such as 0x2 or 0, gets "Undefined" and "Unknown processor".
TEST(CpuFeatures, LookupsByMaskTakeTheFirstRow) {
    const struct {
        unsigned long long mask;
        const char* label;
        const char* name;
    } cases[] = {
        {0x3, "SSE", "Tovak(R) Streaming SIMD Extensions"},
        {0x6cdf, "Q5+", "Tovak(R) ZEP Q5+ library version"},
        {0x110f3feddf, "FP16", "Tovak(R) ZEP future CPU library version"},
        {0x2, "Undefined", "Unknown processor"},
        {0, "Undefined", "Unknown processor"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(kqCpuFeatures::cpuLabel(c.mask).c_str(), c.label);
        EXPECT_STREQ(kqCpuFeatures::cpuName(c.mask).c_str(), c.name);
    }
}

// getline drops the empty piece after a final newline, so a trailing '\n' adds no element.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

TEST(CpuFeatures, TheHelpListHasALinePerLabel) {
    const std::string text = kqCpuFeatures::optimizedList().c_str();
    const std::vector<std::string> all = lines(text);
    // ASSERT rather than EXPECT, so the indexed reads below never run past the end.
    ASSERT_EQ(all.size(), 57u);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(all.front(),
              "MMX      : optimized for Tovak(R) Architecture MMX technology supported");
    // Labels are padded to nine columns before ": ". A longer label such as AVX512VPOPCNTDQ gets
    // no padding and is followed directly by the colon.
    EXPECT_EQ(all[16], "PREFETCHW: optimized for Tovak(R) PREFETCHW instruction");
    EXPECT_EQ(all[31], "AVX512VPOPCNTDQ: optimized for Tovak(R) Advanced Vector Extensions 512 "
                       "VPOPCNTDQ instruction set");
    EXPECT_EQ(all.back(), "FP16     : optimized for Tovak(R) ZEP future CPU library version");
}

// Each label of the help list selects its own mask, which names it back unless an earlier row
// has the same mask.
TEST(CpuFeatures, EveryHelpLabelSelectsItsMask) {
    for (const std::string& line : lines(kqCpuFeatures::optimizedList().c_str())) {
        // Cutting at the first blank or colon takes the label from both padded and unpadded lines.
        const std::string label = line.substr(0, line.find_first_of(" :"));
        const unsigned long long mask = kqCpuFeatures::cpuFeatures(label.c_str());
        EXPECT_NE(mask, 0u) << label;
        // Masks are compared rather than labels, so a label whose mask names an earlier row still
        // passes.
        EXPECT_EQ(kqCpuFeatures::cpuFeatures(kqCpuFeatures::cpuLabel(mask)), mask) << label;
    }
}

} // namespace
