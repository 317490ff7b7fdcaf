// The default batch run with every output file the keys can produce, at the default console
// level: the report, its text copy, the three CSV tables and the signal file.
#include "processor.h"
#include "veltrum_expect.h"
#include "veltrum_files.h"
#include "veltrum_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The run reaches the header, whose frequency estimate takes seconds: one run serves the suite.
class BatchRun : public testing::Test {
protected:
    static void SetUpTestSuite() {
        program = std::make_unique<VeltrumDir>();
        outcome = program->run("-B -o -r -q -u -g");
    }
    static void TearDownTestSuite() { program.reset(); }

    static std::string file(const std::string& name) { return program->dir.read(name); }

    static inline std::unique_ptr<VeltrumDir> program;
    static inline RunOutcome outcome;
};

TEST_F(BatchRun, ReportsTheProcessorThenEveryCrcWithoutPerMeasurementLines) {
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.console;
    std::vector<std::string> order = {kHeader};
    for (const std::string& name : kReportOrder) {
        order.push_back("| Function  : " + name + " ");
        order.push_back("| -");
        order.push_back(" " + name + " ");
    }
    order.insert(order.end(), {"| KQ Summary ", "| .Number of tests : 10 "});
    EXPECT_NE(findInOrder(outcome.console, order), std::string::npos) << outcome.console;
    // Errors only until -L asks for more: no parameter, result or registration lines.
    for (const char* perMeasurement : {"perf=", "acc=", "VectorLength=32 ", "Test has been"})
        EXPECT_FALSE(contains(outcome.console, perMeasurement)) << perMeasurement;
    const bool sse2 = processor::hasBit(1, processor::kEdx, 26);
    for (const std::string& text : {std::string("    Tovak(R) Processor Identification\n"),
                                    "Vendor-ID      " + processor::vendor() + "\n",
                                    // Without -T the library enables every feature it detects.
                                    featureRow("zepCPUID_SSE2", sse2, sse2)})
        EXPECT_TRUE(contains(outcome.console, text)) << text << outcome.console;
}

// The text copy holds what the console showed through the report stream; only the sorting
// progress line goes to standard output alone. The signal file: elapsed time, end date.
TEST_F(BatchRun, TheTextCopyAndTheSignalFile) {
    std::string console = outcome.console;
    const std::string progress = "Sorting functions...\n";
    console.erase(console.find(progress), progress.size());
    const std::string copy = file("veltrum.txt");
    EXPECT_EQ(copy, console);
    for (const std::string& line : linesOf(copy)) {
        if (!line.empty() && (line[0] == '|' || line[0] == '+')) {
            EXPECT_EQ(boxFault(line), "") << line;
        }
    }
    const std::string text = file("veltrum.end");
    EXPECT_TRUE(isSignalFile(text)) << text;
}

TEST_F(BatchRun, TheResultAndNameTablesHaveTheirLinesPerCrc) {
    std::set<std::pair<std::string, std::string>> measured;
    for (const std::vector<std::string>& row : rowsAfter(file("veltrum.csv"), kResultTitles)) {
        ASSERT_EQ(row.size(), 14u) << row[0];
        // The function name in its base and type columns, the length in its own column.
        measured.emplace(row[0] + "_" + row[1], row[3]);
        EXPECT_EQ(row[11], "e");
        EXPECT_NE(row[10], "-") << "no clocks for " << row[0] << " " << row[3];
    }
    std::set<std::pair<std::string, std::string>> expected;
    for (size_t i = 1; i < kReportOrder.size(); ++i)
        for (const std::string& length : kDefaultLengths)
            expected.emplace(kReportOrder[i], length);
    EXPECT_EQ(measured, expected);
    std::vector<std::string> functions;
    for (const std::vector<std::string>& row : rowsAfter(file("veltrum_name.csv"), kResultTitles)) {
        ASSERT_EQ(row.size(), 14u) << row[0];
        functions.push_back(row[0] + "_" + row[1]);
        EXPECT_EQ(row[3], "VectorLength");
        EXPECT_EQ(row[9], "parmNames");
    }
    // The processor report has no parameters and no line.
    EXPECT_EQ(functions, std::vector<std::string>(kReportOrder.begin() + 1, kReportOrder.end()));
}

TEST_F(BatchRun, TheSummaryTableHasARowPerTestAndTheCounters) {
    const std::string summary = file("veltrum_sum.csv");
    EXPECT_EQ(summary.rfind("CPU,", 0), 0u) << summary;
    std::vector<std::string> functions;
    for (const std::vector<std::string>& row : rowsAfter(summary, kSummaryTitles)) {
        if (row[0] == "END_DATA")
            break;
        ASSERT_EQ(row.size(), 11u) << row[0];
        functions.push_back(row[0]);
        EXPECT_EQ(row[1], functions.size() == 1 ? "Information" : "Timing");
        EXPECT_EQ(row[10], "veltrum");
    }
    EXPECT_EQ(functions, kReportOrder);
    EXPECT_TRUE(contains(summary, "\nEND_DATA\n.Number of tests,10\n.Successes      ,")) << summary;
    EXPECT_TRUE(
        std::regex_search(summary, std::regex("\n\\.Total time     ,\\d\\d:\\d\\d:\\d\\d\n$")))
        << summary;
}

} // namespace
