#include "capture.h"
#include "crc_unit.h"
#include "domain_parameters.h"
#include "entry_points_guard.h"
#include "fake_run.h"
#include "kqcond.h"
#include "kqdata.h"
#include "kqreg.h"
#include "kqtestlist.h"
#include "zptest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The session's parameter columns, "Parm0" to "Parm8": the scale factor's cell is the last.
constexpr int kParmColumns = 9;
constexpr int kLengthColumn = 3;
constexpr int kUnitCell = 2; // of the result cells: comment, clocks, unit, ...

std::vector<std::string> names(const kqTestList& list) {
    std::vector<std::string> seen;
    for (const kqTest* test : list)
        seen.emplace_back(test->funcName.c_str());
    return seen;
}

// The registered tests in a list of their own, so sorting leaves the registration alone.
void copyRegistered(kqTestList& copy) {
    for (kqTest* test : *pTestList)
        copy.insert(copy.sentinel, test);
}

// The -d list's VectorLength for one test; the default definition is given back at the end, to
// the list and to the parameter.
constexpr char kDefaultLengths[] = "32; 32768; *4";

class VectorLengthOverride {
public:
    explicit VectorLengthOverride(const char* values) { g_istrm.data.set("VectorLength", values); }
    ~VectorLengthOverride() {
        g_istrm.data.set("VectorLength", kDefaultLengths);
        g_vectorLength.translate(kDefaultLengths);
    }
    VectorLengthOverride(const VectorLengthOverride&) = delete;
    VectorLengthOverride& operator=(const VectorLengthOverride&) = delete;
};

} // namespace

// The units start before the framework, the bit-input unit first, and the domain unit last.
TEST(CrcRegistration, NineTestsInRegistrationOrder) {
    const struct {
        const char* name;
        const char* testClass;
        const char* source;
    } cases[] = {
        {"zepsCRC24a_1u", "Crc1uTest", "p_crc_1u_ml"},
        {"zepsCRC24b_1u", "Crc1uTest", "p_crc_1u_ml"},
        {"zepsCRC24c_1u", "Crc1uTest", "p_crc_1u_ml"},
        {"zepsCRC16_1u", "Crc1uTest", "p_crc_1u_ml"},
        {"zepsCRC24a_8u", "Crc8uTest", "p_crc_8u_ml"},
        {"zepsCRC24b_8u", "Crc8uTest", "p_crc_8u_ml"},
        {"zepsCRC24c_8u", "Crc8uTest", "p_crc_8u_ml"},
        {"zepsCRC16_8u", "Crc8uTest", "p_crc_8u_ml"},
        {"zepsCRC_8u", "Crc8uTest", "p_crc_8u_ml"},
    };
    ASSERT_NE(pTestList, nullptr);
    ASSERT_EQ(names(*pTestList).size(), std::size(cases));
    auto test = pTestList->begin();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ((*test)->funcName, c.name);
        EXPECT_EQ((*test)->testInfo.testName, c.testClass);
        EXPECT_EQ((*test)->srcName, c.source);
        EXPECT_EQ((*test)->regInfo().find("ZP_REG") != kqString::npos, true);
        ++test;
    }
    EXPECT_EQ(zepEnvironment, zpSetZepEnvironment);
    ASSERT_NE(zepVersionList, nullptr);
    std::vector<kqZepVersionQuery> versions;
    for (kqZepVersionQuery query : *zepVersionList)
        versions.push_back(query);
    EXPECT_EQ(versions, std::vector<kqZepVersionQuery>(3, zpGetZepVersion_zepe));
}

// A bit-input form compares equal to its byte form and keeps the registration order.
TEST(CrcRegistration, SortedOrder) {
    kqTestList sorted;
    copyRegistered(sorted);
    sorted.sortFunc();
    EXPECT_EQ(names(sorted),
              (std::vector<std::string>{"zepsCRC_8u", "zepsCRC16_1u", "zepsCRC16_8u",
                                        "zepsCRC24a_1u", "zepsCRC24a_8u", "zepsCRC24b_1u",
                                        "zepsCRC24b_8u", "zepsCRC24c_1u", "zepsCRC24c_8u"}));
}

TEST(CrcRegistration, HotNamesAreNoneOfTheCrcs) {
    ASSERT_NE(g_pHotList, nullptr);
    std::vector<std::string> hot;
    for (const kqString& name : *g_pHotList)
        hot.emplace_back(name.c_str());
    EXPECT_EQ(hot, (std::vector<std::string>{
                       "zepsAdd_32f", "zepsConv_32f", "zepsCopy_8u", "zepsCrossCorr_32f",
                       "zepsDFTFwd_CToC_32f", "zepsDotProd_32f", "zepsFFTFwd_CToC_32f",
                       "zepsFilterMedian_32f_I", "zepsFIR_32f", "zepsIIR_32f", "zepsMul_32fc"}));
}

// Bit input: n bits in (n >> 3) + 1 bytes; byte input: n bytes. Every byte is 1.
TEST(CrcData, SourceSizedByTheInputKind) {
    namedDomainParameters();
    const struct {
        const char* name;
        bool bitInput;
        const char* length;
        int bytes;
    } cases[] = {
        {"zepsCRC24a_1u", true, "32", 5},
        {"zepsCRC16_1u", true, "32768", 4097},
        {"zepsCRC24a_8u", false, "32", 32},
        {"zepsCRC_8u", false, "32768", 32768},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CrcUnit unit(c.bitInput);
        CrcTest test(unit, nullptr, nullptr, nullptr, c.name, "sources/zepe/perf/p_crc_x",
                     "Crc//ZP_REG");
        VectorLengthOverride length(c.length);
        ASSERT_TRUE(test.canStart());
        g_vectorLength.fromIStream(g_istrm);
        ASSERT_TRUE(g_vectorLength.firstValue());
        ASSERT_TRUE(test.initData());
        EXPECT_EQ(unit.len, g_vectorLength.value());
        EXPECT_EQ(unit.src.length, c.bytes);
        ASSERT_EQ(unit.pSrc, unit.src.data);
        EXPECT_EQ(std::vector<unsigned char>(unit.pSrc, unit.pSrc + c.bytes),
                  std::vector<unsigned char>(c.bytes, 1));
        EXPECT_EQ(test.getDivisor(), g_vectorLength.value());
        EXPECT_EQ(test.getUnit(), "e");
        test.flushData();
        EXPECT_EQ(unit.src.data, nullptr);
    }
}

// What the session does before its run, by hand: the binding, the parameters, the -d list and
// the CSV columns; then the nine real tests over two lengths.
TEST(CrcRun, NineRealTestsGiveUsableResultsAndFullRows) {
    namedDomainParameters();
    RunSandbox sandbox(OUT_INFO);
    EntryPointsGuard entryPoints;
    zpSetZepEnvironment();
    kqTest::m_numParmsColm = kParmColumns;
    g_tool.setMethodAuto();
    VectorLengthOverride length("32; 128");
    kqTestList list;
    copyRegistered(list);
    kqConditions all;
    std::string shown;
    shown = captureStdout([&] { EXPECT_FALSE(list.runTests(all)); });
    EXPECT_EQ(list.total, 9);
    EXPECT_EQ(list.count[kqResultSuccess] + list.count[kqResultNote], 9) << shown;
    std::istringstream rows(sandbox.table());
    int rowCount = 0;
    for (std::string row; std::getline(rows, row); ++rowCount) {
        SCOPED_TRACE(row);
        std::vector<std::string> cells;
        std::istringstream fields(row);
        for (std::string cell; std::getline(fields, cell, ',');)
            cells.push_back(cell);
        // The function's three cells open the parameter columns; the result cells follow.
        ASSERT_EQ(cells.size(), std::size_t{kParmColumns + RunSandbox::kResultColumns});
        EXPECT_EQ(cells[0].rfind("zepsCRC", 0), 0u);
        EXPECT_EQ(cells[kLengthColumn], rowCount % 2 == 0 ? "32" : "128");
        EXPECT_EQ(cells[kParmColumns - 1], "-") << "the unscaled factor's empty cell";
        EXPECT_EQ(cells[kParmColumns + kUnitCell], "e");
    }
    EXPECT_EQ(rowCount, 9 * 2);
    int sourceLines = 0;
    for (std::size_t at = shown.find("Src [i] =    1\n"); at != std::string::npos;
         at = shown.find("Src [i] =    1\n", at + 1))
        ++sourceLines;
    EXPECT_EQ(sourceLines, 9) << "once per test";
}
