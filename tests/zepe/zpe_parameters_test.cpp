/*
 * Checks the domain's parameters as regTestParameters registers them: their order in the parameter
 * list, their names and the values each one steps through, the refusal of a VectorLength below
 * one, and the reading and writing of a region of interest as text. namedDomainParameters runs the
 * registration once per program, so every test here sees the same list.
 */
#include "capture.h"
#include "console.h"
#include "domain_parameters.h"
#include "kqdata.h"
#include "kqreg.h"
#include "zpe.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

// Walks a parameter from firstValue until nextValue reports no more values, collecting each value;
// VectorLength's default "32; 32768; *4" gives 32, 128, 512, 2048, 8192, 32768.
std::vector<int> sequence(kqStepIterator<int>& parm) {
    std::vector<int> seen;
    for (bool more = parm.firstValue(); more; more = parm.nextValue())
        seen.push_back(parm.value());
    return seen;
}

} // namespace

TEST(DomainParameters, RegisteredInOrderAndStepped) {
    namedDomainParameters();
    std::vector<kqParameter*> registered;
    for (kqParameter* parm : *g_pParmList)
        registered.push_back(parm);
    const struct {
        kqStepIterator<int>& parm;
        const char* name;
        std::vector<int> values;
    } cases[] = {
        {g_vectorLength, "VectorLength", {32, 128, 512, 2048, 8192, 32768}},
        {g_corrLength, "Corr_Length", {8, 32, 128, 512, 2048, 8192, 32768}},
        {g_fftOrder, "FFT_Order", {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {g_firOrder, "FIR_Order", {8, 32, 128}},
        {g_iirOrder, "IIR_Order", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {g_nearestLength, "FindNearest_TableLength", {32, 128, 512, 2048, 8192, 32768}},
    };
    // The count is checked first so that registered[i] below stays in range.
    ASSERT_EQ(registered.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(registered[i], &c.parm);
        EXPECT_EQ(c.parm.name(), c.name);
        EXPECT_EQ(sequence(c.parm), c.values);
    }
    EXPECT_EQ(g_vectorLength.description(),
              "for (VectorLength = 32; VectorLength <= 32768; VectorLength *= 4)");
    EXPECT_EQ(g_vectorLength.defaultString(), "32; 32768; *4");
    EXPECT_EQ(s_parmFunc, regTestParameters);
}

// VectorLength sizes a buffer: none below one element is taken, whichever way it is given.
TEST(DomainParameters, VectorLengthBelowOneIsRefused) {
    namedDomainParameters();
    // A zero or negative value must be reported whether it is given alone, as the end of a pair,
    // or as the start of a stepped range.
    for (const char* text : {"0", "-8", "32; 0", "0; 32; *2"}) {
        SCOPED_TRACE(text);
        ConsoleGuard console(OUT_INFO);
        kqIStream in;
        in.data.set("VectorLength", text);
        const std::string shown = captureStdout([&] { g_vectorLength.fromIStream(in); });
        EXPECT_NE(shown.find("Invalid value of VectorLength = "), std::string::npos)
            << "shown: " << shown;
    }
}

TEST(Roi, ReadFromText) {
    const struct {
        const char* text;
        int width;
        int height;
        bool error;
    } cases[] = {
        {"(16, 32)", 16, 32, false},
        {"{16;32}", 16, 32, false},
        {"16", 16, 0, true},
        {"", 0, 0, true},
        {"(0, 32)", 0, 32, true},
        {"(16, -1)", 16, -1, true},
        // A word that is not a number, a blank one too, keeps the value the region held (5, 6),
        // and the text is not read even so.
        {"(a, 3)", 5, 3, true},
        {"(16, b)", 16, 6, true},
        {"(a, b)", 5, 6, true},
        {"a", 5, 0, true},
        {"(16, \t)", 16, 6, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        kqString text(c.text);
        // The region starts at (5, 6) so that a case can tell a field left alone from one that was
        // read; "(16, -1)" still stores both numbers and sets the error.
        ZepsROI roi{5, 6};
        roi << text;
        EXPECT_EQ(roi.width, c.width);
        EXPECT_EQ(roi.height, c.height);
        EXPECT_EQ(text.error, c.error);
    }
}

TEST(Roi, WrittenAsAPair) {
    kqString text("roi ");
    // Appended after the text already there, in the form "(width, height)".
    text << ZepsROI{16, 32};
    EXPECT_EQ(text, "roi (16, 32)");
}
