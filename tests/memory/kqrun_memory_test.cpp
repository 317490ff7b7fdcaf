// Memory that runs out where no step of the run handles it reaches the program's last guard,
// whichever allocation it is, from the program's first on, and whether the shortage passes or
// lasts: the FATAL line stands whole on a line of its own on the console and in the console's
// copy, also where the copy shares standard output's file, and the exit status is 1. After a
// passing shortage the signal file is written all the same; a lasting one names it unwritten.
#include "failing_run.h"
#include "signal_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

namespace {

// Where the console's copy goes: a file of its own, or standard output's own file, the
// console.txt of the run, which -o or -O then shares with standard output.
struct ConsoleCopy {
    const char* name;
    std::string (*key)(const TempDir& dir);
    bool ownFile;
};

const ConsoleCopy kCopies[] = {
    {"AFileOfItsOwn", [](const TempDir& dir) { return "-o" + dir.file("run.txt"); }, true},
    {"StandardOutputsFileAsDevStdout", [](const TempDir&) { return std::string("-o/dev/stdout"); },
     false},
    {"StandardOutputsFileByItsPathToAppend",
     [](const TempDir& dir) { return "-O" + dir.file("console.txt"); }, false},
};

void PrintTo(const ConsoleCopy& copy, std::ostream* out) {
    *out << copy.name;
}

std::vector<std::string> listingKeys(const TempDir& dir, const ConsoleCopy& copy) {
    return {"-B", "-e", copy.key(dir), "-g" + dir.file("run.end")};
}

// The console's copy, once the run opened it, ends with the console's last words too.
void expectFatalLineOnEveryConsole(const Ending& ending, const TempDir& dir) {
    EXPECT_EQ(ending.status, 1);
    EXPECT_TRUE(startsItsLine(ending.console, kFatalLine)) << ending.console;
    expectWholeFatalLines(ending.console);
    if (std::filesystem::exists(dir.file("run.txt"))) {
        EXPECT_TRUE(startsItsLine(dir.read("run.txt"), kFatalLine)) << dir.read("run.txt");
        expectWholeFatalLines(dir.read("run.txt"));
    }
}

// Each writer of the console's file writes the FATAL line once: the console, and a copy that
// shares the file once it opened. The key echo, which every writer of the file writes by then,
// tells how many there are; a run stopped before the echo may have met the copy open or not.
void expectOneFatalLinePerWriter(const std::string& console, int mostWriters) {
    const int fatalLines = timesStartingALine(console, kFatalLine);
    const int echoes = timesStartingALine(console, "Command line options: \n");
    if (echoes > 0) {
        EXPECT_EQ(fatalLines, echoes) << console;
        return;
    }
    EXPECT_GE(fatalLines, 1) << console;
    EXPECT_LE(fatalLines, mostWriters) << console;
}

void removeRunFiles(const TempDir& dir) {
    std::filesystem::remove(dir.file("run.txt"));
    std::filesystem::remove(dir.file("run.end"));
}

TEST(ProgramOutOfMemory, WhereverItRunsOutTheFatalLineStandsAloneAndTheRunIsSignalled) {
    const TempDir dir;
    const FailingRun run{Window::kFromStart, FailingAllocation::kPassing,
                         listingKeys(dir, kCopies[0])};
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

class ProgramOutOfMemoryWithTheConsoleCopiedTo : public testing::TestWithParam<ConsoleCopy> {};

// Before the session starts every step stops the run where memory runs out, the first ones
// before the console has joined the message stream.
TEST_P(ProgramOutOfMemoryWithTheConsoleCopiedTo,
       AShortageAmongTheFirstAllocationsStopsTheRunWithTheFatalLine) {
    const TempDir dir;
    const FailingRun run{Window::kUpToStart, FailingAllocation::kPassing,
                         listingKeys(dir, GetParam())};
    sweepFailures(
        run, dir, [&] { removeRunFiles(dir); },
        [&](const Ending& ending) { expectFatalLineOnEveryConsole(ending, dir); });
}

// Every step of the guard, and the end of the process after it, goes on without memory. A
// shortage that begins at the signal file, the last file the run writes, leaves it unwritten: a
// failed write, as for any other reason, and named as one. The FATAL line stands once for each
// writer of a file; standard output's file shared with the copy has two writers.
TEST_P(ProgramOutOfMemoryWithTheConsoleCopiedTo, AShortageThatLastsStillEndsWithTheFatalLine) {
    const TempDir dir;
    const FailingRun run{Window::kProgram, FailingAllocation::kLasting,
                         listingKeys(dir, GetParam())};
    const std::string signalUnwritten =
        "-- Can't write file " + dir.file("run.end") + ": Cannot allocate memory\n";
    bool atSignalFile = false;
    sweepFailures(
        run, dir, [&] { removeRunFiles(dir); },
        [&](const Ending& ending) {
            atSignalFile = atSignalFile || ending.status == 2;
            if (atSignalFile) {
                EXPECT_EQ(ending.status, 2) << "the signal file's shortages come last";
                EXPECT_FALSE(std::filesystem::exists(dir.file("run.end")));
                EXPECT_TRUE(startsItsLine(ending.console, signalUnwritten)) << ending.console;
                return;
            }
            expectFatalLineOnEveryConsole(ending, dir);
            expectOneFatalLinePerWriter(ending.console, GetParam().ownFile ? 1 : 2);
            if (std::filesystem::exists(dir.file("run.txt"))) {
                EXPECT_EQ(timesStartingALine(dir.read("run.txt"), kFatalLine), 1)
                    << dir.read("run.txt");
            }
        });
    EXPECT_TRUE(atSignalFile) << "no shortage began at the signal file";
}

// Wherever memory begins to run out for good from the footer on: a stop through the guard leaves
// the ini file unwritten, as any stop does, and a shortage that begins at the end's writes, the
// ini file's rewrite or the signal file, ends with the exit status 2. Either way every file the
// shortage left unwritten is named on the console.
TEST(ProgramOutOfMemory, AShortageThatLastsNamesEveryFileItLeftUnwritten) {
    const TempDir dir;
    const std::string oldIniText = "[s]\nk=1\n";
    const FailingRun run{
        Window::kEnd,
        FailingAllocation::kLasting,
        {"-B", "-f=NOTHING", "-I" + dir.file("run.ini"), "-g" + dir.file("run.end")}};
    const auto unwritten = [&](const char* name) {
        return "-- Can't write file " + dir.file(name) + ": Cannot allocate memory\n";
    };
    bool iniUnwritten = false;
    bool signalFileAlone = false;
    sweepFailures(
        run, dir,
        [&] {
            dir.write("run.ini", oldIniText);
            std::filesystem::remove(dir.file("run.end"));
        },
        [&](const Ending& ending) {
            const bool iniKept = dir.read("run.ini") == oldIniText;
            EXPECT_FALSE(std::filesystem::exists(dir.file("run.end"))) << "memory stays short";
            EXPECT_TRUE(startsItsLine(ending.console, unwritten("run.end"))) << ending.console;
            if (ending.status == 1) {
                EXPECT_TRUE(startsItsLine(ending.console, kFatalLine)) << ending.console;
                EXPECT_TRUE(iniKept);
                return;
            }
            EXPECT_EQ(ending.status, 2) << ending.console;
            EXPECT_EQ(iniKept, startsItsLine(ending.console, unwritten("run.ini")))
                << ending.console;
            iniUnwritten = iniUnwritten || iniKept;
            signalFileAlone = signalFileAlone || !iniKept;
        });
    EXPECT_TRUE(iniUnwritten) << "no shortage began at the ini file's rewrite";
    EXPECT_TRUE(signalFileAlone) << "no shortage began at the signal file";
}

// -I naming a symbolic link: wherever one allocation of the end's writes fails, realpath's own
// among them, the link stays a link. The file it leads to takes the new text; where the rewrite
// is refused for want of memory it keeps its old one and is named by the link's name, and a stop
// through the guard before the rewrite leaves it as any stop does.
TEST(ProgramOutOfMemory, ARewriteThroughALinkKeepsTheLink) {
    const TempDir dir;
    const std::string oldIniText = "[Veltrum]\nMethod=Auto\n";
    const FailingRun run{
        Window::kEnd, FailingAllocation::kPassing, {"-B", "-f=NOTHING", "-I" + dir.file("kl.ini")}};
    const std::string unwritten =
        "-- Can't write file " + dir.file("kl.ini") + ": Cannot allocate memory\n";
    bool refused = false;
    sweepFailures(
        run, dir,
        [&] {
            dir.write("k.ini", oldIniText);
            std::filesystem::remove(dir.file("kl.ini"));
            std::filesystem::create_symlink("k.ini", dir.file("kl.ini"));
        },
        [&](const Ending& ending) {
            EXPECT_TRUE(std::filesystem::is_symlink(dir.file("kl.ini"))) << ending.console;
            const std::string target = dir.read("k.ini");
            if (ending.status == 0) {
                EXPECT_EQ(target.rfind("\n[Veltrum]\n", 0), 0u) << target;
                return;
            }
            EXPECT_EQ(target, oldIniText);
            if (ending.status == 1) {
                EXPECT_TRUE(startsItsLine(ending.console, kFatalLine)) << ending.console;
                return;
            }
            EXPECT_EQ(ending.status, 2) << ending.console;
            EXPECT_TRUE(startsItsLine(ending.console, unwritten)) << ending.console;
            refused = true;
        });
    EXPECT_TRUE(refused) << "no shortage met the rewrite";
}

INSTANTIATE_TEST_SUITE_P(ProgramOutOfMemory, ProgramOutOfMemoryWithTheConsoleCopiedTo,
                         testing::ValuesIn(kCopies),
                         [](const testing::TestParamInfo<ConsoleCopy>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
