// Runs whose files cannot take what is written, and runs that append to files an earlier run
// cut short: a failed write is reported and sets the exit status, and what is appended starts
// on a line of its own.
#include "veltrum_runner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

std::string writeFailure(const std::string& name, int reason) {
    return "-- Can't write file " + name + ": " + std::strerror(reason) + "\n";
}

const char* const kFullDevice = "/dev/full"; // every write fails as on a full disk

// The runs list the tests: they write the run header into their files and measure nothing.
TEST(FileWrites, AFailedWriteIsReportedAndExitsWithTwo) {
    const struct {
        const char* what;
        const char* args;
        rlim_t fileSizeLimit; // the console is a pipe, which no limit holds
        std::string report;
    } cases[] = {
        // The table's header rows alone take more than the limit.
        {"a result table beyond the file-size limit", "-e -r", 300,
         writeFailure("./veltrum.csv", EFBIG)},
        {"a console copy on a full disk", "-e -o/dev/full", RLIM_INFINITY,
         writeFailure(kFullDevice, ENOSPC)},
        // Every parameter written back takes more than the limit; the ini file is rewritten as
        // the run ends.
        {"an ini file written back beyond the file-size limit", "-I -B", 200,
         writeFailure("./veltrum.ini", EFBIG)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.fileSizeLimit == RLIM_INFINITY && access(kFullDevice, W_OK) != 0)
            GTEST_SKIP() << kFullDevice << " is missing, so no file fails its writes";
        VeltrumDir program;
        program.fileSizeLimit = c.fileSizeLimit;
        const RunOutcome outcome = program.run(c.args);
        EXPECT_TRUE(contains(outcome.console, c.report)) << outcome.console;
        EXPECT_EQ(outcome.exitStatus, 2) << outcome.console;
    }
}

// An earlier run stopped in the middle of a line of each file; the run that appends to them
// leaves that piece on a line of its own and starts below it.
TEST(FileWrites, AppendingStartsBelowALineCutShort) {
    const struct {
        const char* file;
        std::string old;
        std::string firstAppended;
    } files[] = {
        {"veltrum.csv", "CPU,old\nzepsCRC_8u,-,-,32,-,-,", "CPU,"},
        {"veltrum_sum.csv", "CPU,old\nzepsCRC_8u,Timing,", "CPU,"},
        {"veltrum.txt", "| Function  : zeps", "Command line options: \n"},
    };
    const VeltrumDir program;
    for (const auto& f : files)
        program.dir.write(f.file, f.old);
    const RunOutcome outcome = program.run("-e -R -U -O");
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.console;
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        const std::string expected = f.old + "\n" + f.firstAppended;
        EXPECT_EQ(program.dir.read(f.file).substr(0, expected.size()), expected);
    }
}

} // namespace
