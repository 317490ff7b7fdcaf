// Runs under a memory limit: a file too large to hold is a read error like any other, reported
// with the system's reason. An ini file is left out and the run goes on and writes its files; a
// response file or the .cfg file stops the run, which leaves every file as it was. Memory that
// runs out after a file was read whole stops nothing by an abort: the rewrite of an ini file is
// a failed write, and keys that cannot be taken are a FATAL stop.
#include "veltrum_runner.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Far above what a run takes (a few MiB), far below what a line as long as a line may be
// takes: the line and its copy as a text, 32 MiB.
constexpr rlim_t kMemoryLimit = rlim_t{24} << 20;
const std::string kLongLine(std::size_t{16} << 20, 'x');

const char kOutputFatal[] = "FATAL FAIL: can't open output file for writing\n";

// Why this build's runs cannot be held to the limit, or null when they can.
const char* whyNoMemoryLimit() {
#if defined(__SANITIZE_ADDRESS__)
    return "AddressSanitizer reserves more address space at start than the limit allows";
#endif
    if (std::string(VELTRUM_RUNNER).empty())
        return nullptr;
    return "the limit would hold the emulator that runs the program, " VELTRUM_RUNNER;
}

struct MemoryCase {
    const char* what;
    const char* file; // holds the long line
    std::string text;
    const char* args;
    std::vector<std::string> shown; // in this order
    int exitStatus;
    bool resultsWritten;
};

const std::vector<std::string> kResults = {"veltrum.txt", "veltrum.csv", "veltrum_sum.csv"};

TEST(VeltrumMemoryLimit, AFileTooLargeToHoldIsAReadError) {
    if (const char* reason = whyNoMemoryLimit())
        GTEST_SKIP() << reason;
    const MemoryCase cases[] = {
        {"an ini file",
         "long.ini",
         "[Veltrum]\nAccuracy=" + kLongLine + "\n",
         "-B -f=zepsCRC16_8u -dVectorLength=32 -ilong.ini -o -r -u",
         {"-- Can't read file ./long.ini: Cannot allocate memory\n", kHeader,
          "| Function  : zepsCRC16_8u "},
         0,
         true},
        {"a response file",
         "long.rsp",
         "-B\n-dName=" + kLongLine + "\n",
         "-o -r -u -@long.rsp",
         {"-- Can't read file ./long.rsp: Cannot allocate memory\n", kOutputFatal},
         1,
         false},
        {"the .cfg file",
         "veltrum.cfg",
         "-B -o -r -u -dName=" + kLongLine + "\n",
         "",
         {"-- Can't read file veltrum.cfg: Cannot allocate memory\n",
          "Command line options: read from veltrum.cfg file\n", kOutputFatal},
         1,
         false},
    };
    for (const MemoryCase& c : cases) {
        SCOPED_TRACE(c.what);
        VeltrumDir program;
        program.memoryLimit = kMemoryLimit;
        for (const std::string& name : kResults)
            program.dir.write(name, "earlier results\n");
        program.dir.write(c.file, c.text);
        const RunOutcome outcome = program.run(c.args);
        // A failure shows the console's start: an echo may hold the whole long line.
        EXPECT_NE(findInOrder(outcome.console, c.shown), std::string::npos)
            << outcome.console.substr(0, 4000);
        EXPECT_EQ(outcome.exitStatus, c.exitStatus);
        for (const std::string& name : kResults)
            EXPECT_EQ(program.dir.read(name) != "earlier results\n", c.resultsWritten) << name;
    }
}

// Each file is read whole under its limit and the next step is not, with some 30 MiB and 50 MiB
// to spare both ways on x86-64 and i386 alike. Holding the 32 MiB ini file takes about 41 MiB of
// address space, also building its new text about 104 MiB. Reading the four 16 MB keys takes
// about 270 MiB, also taking them with their echo about 375 MiB on i386 and 465 MiB on x86-64.
constexpr rlim_t kIniLimit = rlim_t{72} << 20;
constexpr rlim_t kKeyLimit = rlim_t{324} << 20;
constexpr int kIniLines = 64;
constexpr std::size_t kIniValue = std::size_t{512} << 10;
constexpr int kLongKeys = 4;
constexpr std::size_t kKeyValue = 16000000; // below the longest line a file may hold

std::string bigIni() {
    std::string text = "[Veltrum]\n";
    for (int i = 0; i < kIniLines; ++i)
        text += "Pad" + std::to_string(i) + "=" + std::string(kIniValue, 'v') + "\n";
    return text;
}

std::string longKeys() {
    std::string text = "-B\n";
    for (int i = 0; i < kLongKeys; ++i)
        text += "-dName" + std::to_string(i) + "=" + std::string(kKeyValue, 'x') + "\n";
    return text;
}

struct LaterStepCase {
    const char* what;
    const char* file;
    std::string text;
    rlim_t limit;
    const char* args;
    const char* shown;
    int exitStatus;
};

TEST(VeltrumMemoryLimit, MemoryThatRunsOutAfterAReadStopsNoRunByAnAbort) {
    if (const char* reason = whyNoMemoryLimit())
        GTEST_SKIP() << reason;
    const LaterStepCase cases[] = {
        {"the rewrite of an ini file", "many.ini", bigIni(), kIniLimit, "-B -Imany.ini -gS.end",
         "-- Can't write file ./many.ini: Cannot allocate memory\n", 2},
        {"the echo of long keys", "k.rsp", longKeys(), kKeyLimit, "-gS.end -o -r -u -@k.rsp",
         "FATAL FAIL: Cannot allocate memory\n", 1},
    };
    for (const LaterStepCase& c : cases) {
        SCOPED_TRACE(c.what);
        VeltrumDir program;
        program.memoryLimit = c.limit;
        for (const std::string& name : kResults)
            program.dir.write(name, "earlier results\n");
        program.dir.write(c.file, c.text);
        const RunOutcome outcome = program.run(c.args);
        EXPECT_TRUE(contains(outcome.console, c.shown)) << outcome.console.substr(0, 4000);
        EXPECT_EQ(outcome.exitStatus, c.exitStatus);
        EXPECT_TRUE(program.dir.read(c.file) == c.text) << "the file read is unchanged";
        for (const std::string& name : kResults)
            EXPECT_EQ(program.dir.read(name), "earlier results\n") << name;
        // Written last, after a failed write and a FATAL stop alike.
        EXPECT_TRUE(std::filesystem::exists(program.dir.file("S.end")));
    }
}

} // namespace
