// Memory that runs out while a test starts ends that test with an exception; its summary row
// still has every column, the function's name and class first, wherever the test stopped.
#include "failing_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> fieldsOf(const std::string& row) {
    std::vector<std::string> fields;
    std::istringstream in(row);
    for (std::string field; std::getline(in, field, ',');)
        fields.push_back(field);
    return fields;
}

// The rows of the summary file: every line before "END_DATA", as the run header is left out.
std::vector<std::string> summaryRows(const std::string& text) {
    std::vector<std::string> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line) && line != "END_DATA";)
        rows.push_back(line);
    return rows;
}

constexpr char kSelected[] = "zepsCRC_8u"; // the one test the run selects, of class Timing

TEST(SummaryOutOfMemory, ATestStoppedAnywhereInItsStartHasItsWholeRow) {
    const TempDir dir;
    const FailingRun run{Window::kTestStart,
                         FailingAllocation::kPassing,
                         {"-B", std::string("-f=") + kSelected, "-u" + dir.file("s.csv")}};
    bool stoppedBeforeTitle = false;
    sweepFailures(
        run, dir, [&] { std::filesystem::remove(dir.file("s.csv")); },
        [&](const Ending& ending) {
            for (const std::string& row : summaryRows(dir.read("s.csv"))) {
                const std::vector<std::string> fields = fieldsOf(row);
                ASSERT_EQ(fields.size(), 11U) << row;
                ASSERT_EQ(fields[0], kSelected) << row;
                EXPECT_EQ(fields[1], "Timing") << row;
                const bool titled =
                    ending.console.find("| Function  : " + fields[0] + " ") != std::string::npos;
                stoppedBeforeTitle = stoppedBeforeTitle || (fields[9] == "EXCPTFAIL" && !titled);
            }
        });
    EXPECT_TRUE(stoppedBeforeTitle) << "no failing allocation stopped a test before its title";
}

} // namespace
