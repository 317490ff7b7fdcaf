// The real veltrum, built with the sanitizers, measuring every test on a short VectorLength
// list: it ends normally with every test a success, its files whole, and no sanitizer report
// (an error stops the program with a report; a leak is reported at the exit). Only the sanitizer
// build has the test: the other builds would measure the same run without the checks.
#include "veltrum_files.h"
#include "veltrum_runner.h"

#include <gtest/gtest.h>

#include <string>

#if defined(__SANITIZE_ADDRESS__)

namespace {

constexpr int kTests = 10;   // the processor report and the nine CRCs
constexpr int kLengths = 2;  // of the list below
constexpr int kMeasured = 9; // the processor report writes no row

TEST(SanitizedRun, MeasuresEveryTestCleanly) {
    const VeltrumDir program;
    const RunOutcome outcome = program.run("-B '-dVectorLength=32; 2048' -u -r -g");
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.console;
    for (const char* report : {"Sanitizer", "runtime error"})
        EXPECT_EQ(outcome.console.find(report), std::string::npos) << outcome.console;
    EXPECT_NE(outcome.console.find("| .Number of tests : " + std::to_string(kTests) + " "),
              std::string::npos)
        << outcome.console;

    const SummaryFile summary = readSummary(program.dir.read("veltrum_sum.csv"));
    EXPECT_EQ(summary.results.size(), static_cast<size_t>(kTests));
    for (const auto& [function, tag] : summary.results)
        EXPECT_EQ(tag, "OK") << function;
    EXPECT_EQ(summary.counts.at(".Number of tests"), std::to_string(kTests));
    EXPECT_EQ(summary.counts.at(".Successes"), std::to_string(kTests));
    EXPECT_EQ(summary.counts.at(".Failures"), "0");
    EXPECT_EQ(rowsAfter(program.dir.read("veltrum.csv"), kResultTitles).size(),
              static_cast<size_t>(kMeasured * kLengths));
    EXPECT_TRUE(isSignalFile(program.dir.read("veltrum.end")));
}

} // namespace

#endif
