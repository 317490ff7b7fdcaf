// Memory that runs out where no step of the run handles it reaches the program's last guard,
// whichever allocation it is, from the program's first on, and whether the shortage passes or
// lasts: the FATAL line stands on a line of its own on the console and in the console's copy,
// and the exit status is 1. After a passing shortage the signal file is written all the same.
#include "failing_run.h"
#include "signal_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

std::vector<std::string> listingKeys(const TempDir& dir) {
    return {"-B", "-e", "-o" + dir.file("run.txt"), "-g" + dir.file("run.end")};
}

// The console's copy, once the run opened it, ends with the console's last words too.
void expectFatalLineOnEveryConsole(const Ending& ending, const TempDir& dir) {
    EXPECT_EQ(ending.status, 1);
    EXPECT_TRUE(startsItsLine(ending.console, kFatalLine)) << ending.console;
    if (std::filesystem::exists(dir.file("run.txt"))) {
        EXPECT_TRUE(startsItsLine(dir.read("run.txt"), kFatalLine)) << dir.read("run.txt");
    }
}

void removeRunFiles(const TempDir& dir) {
    std::filesystem::remove(dir.file("run.txt"));
    std::filesystem::remove(dir.file("run.end"));
}

TEST(ProgramOutOfMemory, WhereverItRunsOutTheFatalLineStandsAloneAndTheRunIsSignalled) {
    const TempDir dir;
    const FailingRun run{Window::kFromStart, FailingAllocation::kPassing, listingKeys(dir)};
    bool sortStopped = false;
    sweepFailures(
        run, dir, [&] { removeRunFiles(dir); },
        [&](const Ending& ending) {
            // 1 only through the guard: the keys were taken before the failure.
            if (ending.status != 1)
                return;
            expectFatalLineOnEveryConsole(ending, dir);
            EXPECT_TRUE(isSignalFile(dir.read("run.end"))) << dir.read("run.end");
            sortStopped = sortStopped || ending.console.find(std::string("Sorting functions...\n") +
                                                             kFatalLine) != std::string::npos;
        });
    EXPECT_TRUE(sortStopped) << "no failing allocation stopped the sort";
}

// Before the session starts every step stops the run where memory runs out, the first ones
// before the console has joined the message stream.
TEST(ProgramOutOfMemory, AShortageAmongTheFirstAllocationsStopsTheRunWithTheFatalLine) {
    const TempDir dir;
    const FailingRun run{Window::kUpToStart, FailingAllocation::kPassing, listingKeys(dir)};
    sweepFailures(
        run, dir, [&] { removeRunFiles(dir); },
        [&](const Ending& ending) { expectFatalLineOnEveryConsole(ending, dir); });
}

// Every step of the guard, and the end of the process after it, goes on without memory. A
// shortage that begins at the signal file, the last file the run writes, leaves it unwritten: a
// failed write, as for any other reason.
TEST(ProgramOutOfMemory, AShortageThatLastsStillEndsWithTheFatalLine) {
    const TempDir dir;
    const FailingRun run{Window::kProgram, FailingAllocation::kLasting, listingKeys(dir)};
    bool atSignalFile = false;
    sweepFailures(
        run, dir, [&] { removeRunFiles(dir); },
        [&](const Ending& ending) {
            atSignalFile = atSignalFile || ending.status == 2;
            if (atSignalFile) {
                EXPECT_EQ(ending.status, 2) << "the signal file's shortages come last";
                EXPECT_FALSE(std::filesystem::exists(dir.file("run.end")));
                return;
            }
            expectFatalLineOnEveryConsole(ending, dir);
            EXPECT_EQ(ending.console.find(kFatalLine), ending.console.rfind(kFatalLine))
                << "the FATAL line stands once\n"
                << ending.console;
        });
    EXPECT_TRUE(atSignalFile) << "no shortage began at the signal file";
}

} // namespace
