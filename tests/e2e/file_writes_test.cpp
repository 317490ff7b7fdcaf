// Runs whose files cannot take what is written, and runs that append to files an earlier run
// cut short: a failed write is reported and sets the exit status, the signal file comes whole
// after the others or not at all, and what is appended starts on a line of its own.
#include "veltrum_files.h"
#include "veltrum_runner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

std::string writeFailure(const std::string& name, int reason) {
    return "-- Can't write file " + name + ": " + std::strerror(reason) + "\n";
}

const char* const kFullDevice = "/dev/full"; // every write fails as on a full disk

// What the run leaves at veltrum.end. The signal file tells a waiting script that every other
// file is complete: it is written after them, whole or not at all.
enum class Signal {
    kNotNamed, // -g names no file there
    kWhole,
    kNone,
};

// The runs write the run header into their files and measure nothing, or stop at the version.
TEST(FileWrites, AFailedWriteIsReportedAndExitsWithTwo) {
    const struct {
        const char* what;
        const char* args;
        rlim_t fileSizeLimit; // the console is a pipe, which no limit holds
        std::string report;
        Signal signal;
    } cases[] = {
        // The table's header rows alone take more than the limit.
        {"a result table beyond the file-size limit", "-e -r", 300,
         writeFailure("./veltrum.csv", EFBIG), Signal::kNotNamed},
        {"a console copy on a full disk", "-e -o/dev/full", RLIM_INFINITY,
         writeFailure(kFullDevice, ENOSPC), Signal::kNotNamed},
        // Every parameter written back takes more than the limit; the ini file is rewritten as
        // the run ends, and the signal file, of 35 bytes, after it.
        {"an ini file written back beyond the file-size limit", "-I -B -g", 200,
         writeFailure("./veltrum.ini", EFBIG), Signal::kWhole},
        {"a signal file beyond the file-size limit", "-v -g", 20,
         writeFailure("./veltrum.end", EFBIG), Signal::kNone},
        {"a signal file on a full disk", "-v -g/dev/full", RLIM_INFINITY,
         writeFailure(kFullDevice, ENOSPC), Signal::kNotNamed},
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
        if (c.signal == Signal::kWhole) {
            EXPECT_TRUE(isSignalFile(program.dir.read("veltrum.end")));
        }
        if (c.signal == Signal::kNone) {
            EXPECT_FALSE(std::filesystem::exists(program.dir.file("veltrum.end")));
        }
        for (const auto& entry : std::filesystem::directory_iterator(program.dir.dir())) {
            EXPECT_FALSE(contains(entry.path().filename().string(), ".end."))
                << "a temporary file left: " << entry.path();
        }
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
