// One real measurement from end to end: the stand-in library's CRC timed through a test object
// with the real tick counter. Only the shape of the lines and rows is checked, not the figures.
#include "capture.h"
#include "fake_run.h"
#include "zepcore.h"
#include "zepe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

class Crc16Test : public kqTest {
public:
    static inline std::vector<unsigned char> source;
    std::unique_ptr<kqIterator<int>> len = listParm("Len", {64, 256});

    Crc16Test()
        : kqTest(nullptr, nullptr, timeCalls, nullptr, "zepsCRC16_8u", "tests/crc.cpp",
                 "Crc8uTest//ZP_REG") {}

    bool canStart() override {
        parms.insert(parms.sentinel, len.get());
        return true;
    }
    bool initData() override {
        source.assign(len->value(), 0x5A);
        return true;
    }
    void flushData() override { source.clear(); }
    double getDivisor() override { return len->value(); }
    kqString getUnit() override { return "byte"; }

    // The fewest ticks of one call among n, as the test units time.
    static kqResult timeCalls(int n, long long* ticks) {
        unsigned char crc[2];
        ZepStatus status = zepStsNoErr;
        long long best = 0;
        for (int i = 0; i < n; ++i) {
            const Zep64u t0 = zep_StartCpuClocks();
            status = zepsCRC16_8u(source.data(), static_cast<int>(source.size()), crc);
            const long long span = static_cast<long long>(zep_StopCpuClocks() - t0);
            best = i == 0 ? span : std::min(best, span);
        }
        *ticks = best;
        return status == zepStsNoErr ? kqResultSuccess : kqResultLibFuncFail;
    }
};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(TestRunEndToEnd, ARealCrcGivesAParameterLineAResultLineAndARowPerLength) {
    RunSandbox sandbox(OUT_PERF);
    zep_StartCpuClocks = zepStartTsc; // the sandbox puts the fake counter's predecessor back
    zep_StopCpuClocks = zepStopTsc;
    kqCpuTicker::m_freqMHz = 1000; // set: no two-second estimate
    g_tool.setMethodLoop(100);
    Crc16Test test;

    const std::string out = captureStdout([&] { EXPECT_LE(test.run(), kqResultNote); });

    const std::regex resultLine(
        R"(  nLps=100    perf= *[0-9.e+]+/ *[0-9.e+]+= *[0-9.e+-]+ clocks)");
    std::vector<std::string> measured;
    for (const std::string& line : linesOf(out))
        if (line.rfind("Len=", 0) == 0 || std::regex_match(line, resultLine))
            measured.push_back(line.rfind("Len=", 0) == 0 ? line : "result");
    EXPECT_EQ(measured, (std::vector<std::string>{"Len=64 ", "result", "Len=256 ", "result"}))
        << out;

    const std::regex row(R"(zepsCRC16_8u,(64|256),-,nLps=100,[0-9.e+-]+,byte,[0-9.e+-]+,-)");
    const std::vector<std::string> rows = linesOf(sandbox.table());
    ASSERT_EQ(rows.size(), 2u) << sandbox.table();
    for (const std::string& line : rows)
        EXPECT_TRUE(std::regex_match(line, row)) << line;
    EXPECT_EQ(rows[0].substr(0, 16), "zepsCRC16_8u,64,");
}

} // namespace
