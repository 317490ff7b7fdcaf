// Runs whose console the shell redirected into a file that a file key or -g names as well
// (/dev/stdout, /proc/self/fd/1, /dev/stderr, or the file's own path): the file keeps what it
// held, and the run's texts follow in the order they were written.
#include "veltrum_files.h"
#include "veltrum_runner.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// What seq 1 1000 writes: a log that earlier commands left.
std::string earlierLog() {
    std::string log;
    for (int line = 1; line <= 1000; ++line)
        log += std::to_string(line) + "\n";
    return log;
}

// Every signal file is this long: the elapsed time, the ctime date and an empty line.
constexpr size_t kSignalSize = 35;

// The text a run added to history.log, which held the earlier log when the shell opened it
// for the run's console; what the shell kept of it (all, or nothing for ">") must stand whole
// before.
std::string addedToTheLog(const char* args, const char* redirections, const std::string& kept) {
    const VeltrumDir program;
    program.dir.write("history.log", earlierLog());
    const RunOutcome outcome = program.runRedirected(args, redirections);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.console;
    const std::string log = program.dir.read("history.log");
    EXPECT_EQ(log.substr(0, kept.size()), kept);
    return log.size() < kept.size() ? "" : log.substr(kept.size());
}

// -g naming the log the console goes to: the start of the run leaves it alone, and its end
// writes the signal after everything else in it.
TEST(ConsoleFiles, ASignalFileNamingTheConsolesLogFollowsIt) {
    const struct {
        const char* args;
        const char* redirections;
        bool consoleInLog; // whether the console's text goes to the log too
    } cases[] = {
        {"-v -g/dev/stdout", ">>history.log", true},
        {"-v -g/proc/self/fd/1", ">>history.log", true},
        {"-v -ghistory.log", ">>history.log", true},
        {"-v -g/dev/stderr", "2>>history.log", false},
        {"-v -g/dev/stdout", ">>history.log 2>&1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.args) + " " + c.redirections);
        const std::string added = addedToTheLog(c.args, c.redirections, earlierLog());
        ASSERT_GE(added.size(), kSignalSize) << added;
        EXPECT_EQ(contains(added, "Command line options: \n-v: "), c.consoleInLog) << added;
        EXPECT_TRUE(isSignalFile(added.substr(added.size() - kSignalSize))) << added;
    }
}

// A table key naming the console's file: the table's rows stand after the console's text of
// the moment, nothing written over and nothing of the earlier log lost.
TEST(ConsoleFiles, ATableNamingTheConsolesFileWritesInTurnWithIt) {
    // Listing the tests, the table gets the run title rows right after the console's header box.
    const std::vector<std::string> listing = {"Command line options: \n",
                                              kHeader,
                                              "\nCPU,",
                                              "\nStart,",
                                              "   #\tFunction\tTest\tSource\t\n",
                                              "\tzepsCRC24c_8u\t"};
    // Measuring, the column titles follow the common data and the row its result line; with
    // both descriptors on the log, the table must keep to standard output's buffered text.
    const std::vector<std::string> measuring = {
        "Command line options: \n", kHeader,       "\nStart,",
        "\n VectorAlign = 0\n",     kResultTitles, "\nVectorLength=32 \n  acc=",
        "\nzepsCRC,8u,-,32,"};
    const struct {
        const char* args;
        const char* redirections;
        std::string kept; // what the shell keeps of the log
        const std::vector<std::string>& inOrder;
    } cases[] = {
        {"-e -r/dev/stdout", ">>history.log", earlierLog(), listing},
        {"-e -R/proc/self/fd/1", ">history.log", "", listing},
        {"-B -LPERF -f=zepsCRC_8u -dVectorLength=32 -r/dev/stdout", ">history.log 2>&1", "",
         measuring},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.args) + " " + c.redirections);
        const std::string added = addedToTheLog(c.args, c.redirections, c.kept);
        EXPECT_NE(findInOrder(added, c.inOrder), std::string::npos) << added;
        EXPECT_EQ(added.find('\0'), std::string::npos) << "a hole where text was written over";
    }
}

// Each line of the text with the number of times it stands there.
std::map<std::string, int> lineCounts(const std::string& text) {
    std::map<std::string, int> counts;
    for (const std::string& line : linesOf(text))
        ++counts[line];
    return counts;
}

// The console's one line of its own, which no copy holds.
constexpr char kSortingLine[] = "Sorting functions...";

// A copy that writes the console's own file (-o or -O naming it, standard error there too or
// not) takes turns with the console a whole line at a time. Beside a copy in a file of its own,
// which holds the console's lines as they are, the shared file holds each of that copy's lines
// twice, once from the console and once from its copy, and nothing else but the console's own
// line: a line cut in two would stand as two lines of neither.
TEST(ConsoleFiles, ACopyInTheConsolesFileWritesWholeLines) {
    const char* const runs[] = {"-B -f=NOTHING", "-B -LPERF -f=zepsCRC_8u -dVectorLength=32"};
    const struct {
        const char* copy;
        const char* redirections;
    } copies[] = {
        {"-o/dev/stdout", ">log 2>&1"},
        {"-o/dev/stderr", ">log 2>&1"},
        {"-O/dev/stdout", ">log"},
    };
    for (const char* run : runs) {
        for (const auto& c : copies) {
            SCOPED_TRACE(std::string(run) + " " + c.copy + " " + c.redirections);
            const VeltrumDir program;
            const RunOutcome outcome = program.runRedirected(
                std::string(run) + " " + c.copy + " -Oown.txt", c.redirections);
            EXPECT_EQ(outcome.exitStatus, 0) << outcome.console;
            const std::string log = program.dir.read("log");
            std::map<std::string, int> expected;
            for (const auto& [line, count] : lineCounts(program.dir.read("own.txt")))
                expected[line] = 2 * count;
            expected[kSortingLine] = 1;
            EXPECT_EQ(lineCounts(log), expected) << log;
        }
    }
}

// A run of one short measurement whose console the shell closed ("2>&-", ">&-"); the text of
// the file named when the run ends, the earlier text written there before.
std::string fileAfterClosedConsole(const char* args, const char* closed, const char* name,
                                   const std::string& earlier) {
    const VeltrumDir program;
    program.dir.write(name, earlier);
    const RunOutcome outcome =
        program.runRedirected(std::string("-B -f=zepsCRC_8u -dVectorLength=32 ") + args, closed);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.console;
    return program.dir.read(name);
}

// The lines of the text must begin with the prefixes, one each, nothing left over.
void expectLinesBeginWith(const std::string& text, const std::vector<std::string>& prefixes) {
    const std::vector<std::string> lines = linesOf(text);
    ASSERT_EQ(lines.size(), prefixes.size()) << text;
    for (size_t at = 0; at < lines.size(); ++at)
        EXPECT_EQ(lines[at].rfind(prefixes[at], 0), 0u) << text;
}

// A closed console takes no file of the keys: the first file opened would get its descriptor
// and the console's text with it. The table keeps its earlier rows and gets the run's title
// lines and its one row.
TEST(ConsoleFiles, AClosedConsoleWritesIntoNoTable) {
    const std::string earlier = std::string("Start,Thu Dec 17 00:37:48 2026\n") + kResultTitles +
                                "\nzepsCRC,8u,-,32,-,-,-,-,-,nLps=817000,0.719,e,0.011,-\n";
    const struct {
        const char* args;
        const char* closed;
    } cases[] = {
        {"-Rh.csv", ">&-"},
        {"-Rh.csv", ">&- 2>&-"},
        // The console's copy goes where standard error leads, which is no file of the run.
        {"-Rh.csv -o/dev/stderr", "2>&-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.args) + " " + c.closed);
        const std::string table = fileAfterClosedConsole(c.args, c.closed, "h.csv", earlier);
        ASSERT_EQ(table.substr(0, earlier.size()), earlier);
        expectLinesBeginWith(
            table.substr(earlier.size()),
            {"CPU,", "OS,", "Computer,", "Library,", "Start,", kResultTitles, "zepsCRC,8u,-,32,"});
    }
}

// The console's copy of a closed console holds the report once, not the console's own as well.
TEST(ConsoleFiles, AClosedConsoleLeavesItsCopyOneReport) {
    const std::string copy = fileAfterClosedConsole("-o", ">&-", "veltrum.txt", "");
    EXPECT_EQ(copy.rfind("Command line options: \n", 0), 0u) << copy;
    EXPECT_EQ(copy.find("Command line options: ", 1), std::string::npos) << copy;
    EXPECT_NE(findInOrder(copy, {kHeader, "| -OK         zepsCRC_8u", "| KQ Summary"}),
              std::string::npos)
        << copy;
}

} // namespace
