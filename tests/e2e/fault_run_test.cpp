// A veltrum whose measured functions fault: each faulting test is reported with its fault, the
// run goes on with the next test and ends normally, and every file it writes is whole.
#include "child_process.h"
#include "faults.h"
#include "fp_traps.h"
#include "veltrum_expect.h"
#include "veltrum_files.h"
#include "veltrum_runner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct FaultCase {
    const char* function;
    int (*fault)();
    int signal;         // 0: no signal, the x87 invalid-operation flag is left set
    const char* report; // the line that names the fault
    const char* tag;    // the test's result in the report and the summary file
};

const char kFpSignal[] =
    "--ZEP. Signal: FP fail, such as overflow, division by zero, invalid operation. in ";

const FaultCase kNullWrite = {"faultNullWrite", writeThroughNull, SIGSEGV,
                              "--ZEP. Signal: Illegal storage access. in ", "EXCPTFAIL"};

const FaultCase kFaults[] = {
    {"faultDivideByZero", divideByZero, SIGFPE, kFpSignal, "EXCPTFAIL"},
    kNullWrite,
    {"faultX87Invalid", x87InvalidOperation, 0, "-- modified control status on test parameters:\n",
     "BADSTSWRN"},
};

// Names the case in the test list.
void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.function;
}

constexpr int kCaught = 42; // the probe's exit status when its handler saw the signal

// Whether this host (processor or emulator) raises the fault as the processor does, asked in a
// child process with a handler of its own, which sanitizers leave in place. A child that did not
// start fails the test.
bool hostRaises(const FaultCase& c) {
    const ChildProcess child;
    if (child.inChild()) {
        if (c.signal == 0)
            _exit(c.fault() == 0 && (x87Status() & kX87Invalid) != 0 ? kCaught : 0);
        struct sigaction action = {};
        action.sa_handler = [](int) { _exit(kCaught); };
        sigaction(c.signal, &action, nullptr);
        c.fault();
        _exit(0);
    }
    EXPECT_TRUE(child.started());
    const int status = child.wait();
    return WIFEXITED(status) && WEXITSTATUS(status) == kCaught;
}

// The result line of the report: the tag in a field of 12 after "| ", then the function.
std::string resultLine(const char* tag, const char* function) {
    std::string field = std::string("-") + tag;
    field.resize(12, ' ');
    return "| " + field + function;
}

// The console text of one test, from its title to its result line.
std::string testText(const std::string& console, const char* function, const char* tag) {
    const size_t from = console.find(std::string("| Function  : ") + function);
    const size_t to = console.find(resultLine(tag, function), from);
    if (from == std::string::npos || to == std::string::npos)
        return "";
    return console.substr(from, to - from);
}

// One run for all the cases: the three fault tests, then one CRC test to show the run goes on;
// notes on the console, so that a modified control status is a result of its own. The tests
// whose parameters fault have runs of their own.
class FaultRun {
public:
    VeltrumDir program{VELTRUM_FAULTS_PROGRAM};
    RunOutcome outcome =
        program.run("-B -LW -dVectorLength=32 -f-CRC1 -f-CRC2 -t-OutputFault -u -r -g -o");
    SummaryFile summary = readSummary(program.dir.read("veltrum_sum.csv"));

    std::string testText(const char* function, const char* tag) const {
        return ::testText(outcome.console, function, tag);
    }
};

const FaultRun& faultRun() {
    static const FaultRun run;
    return run;
}

class EachFault : public testing::TestWithParam<FaultCase> {};

TEST_P(EachFault, IsReportedWithItsResult) {
    const FaultCase& c = GetParam();
    if (!hostRaises(c))
        GTEST_SKIP() << "this host does not raise the fault of " << c.function
                     << " as the processor does";
    const FaultRun& run = faultRun();
    EXPECT_NE(run.testText(c.function, c.tag).find(c.report), std::string::npos)
        << run.outcome.console;
    EXPECT_EQ(run.summary.results.at(c.function), c.tag);
}

INSTANTIATE_TEST_SUITE_P(FaultRun, EachFault, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                             return std::string(info.param.function);
                         });

TEST(FaultRun, GoesOnWithTheNextTestAndEndsNormally) {
    const FaultRun& run = faultRun();
    EXPECT_EQ(run.outcome.exitStatus, 0) << run.outcome.console;
    EXPECT_NE(run.testText("zepsCRC_8u", "OK").find("| Function  : zepsCRC_8u"), std::string::npos)
        << run.outcome.console;
    EXPECT_EQ(run.summary.results.at("zepsCRC_8u"), "OK");
    EXPECT_EQ(run.summary.counts.at(".Number of tests"), "5");
}

TEST(FaultRun, EveryFileStaysWhole) {
    const FaultRun& run = faultRun();
    // Only the tests that measured have rows: the faulted ones are dropped whole.
    std::vector<std::string> measured;
    for (const std::vector<std::string>& row :
         rowsAfter(run.program.dir.read("veltrum.csv"), kResultTitles)) {
        EXPECT_EQ(row.size(), 14u) << row[0];
        measured.push_back(row[0]);
    }
    EXPECT_EQ(measured, std::vector<std::string>({"faultX87Invalid", "zepsCRC"}));
    const std::string signal = run.program.dir.read("veltrum.end");
    EXPECT_TRUE(isSignalFile(signal)) << signal;
    // The console copy ends with the run summary's box, as the console does.
    const std::string copy = run.program.dir.read("veltrum.txt");
    const std::string closing = kBoxSeparator + "\n";
    ASSERT_GE(copy.size(), closing.size());
    EXPECT_EQ(copy.substr(copy.size() - closing.size()), closing);
    EXPECT_NE(copy.find("| KQ Summary"), std::string::npos);
}

// A test whose parameter faults while the run writes it out, in the middle of a line of the
// parameter-name table or of the console's error line.
struct OutputFaultCase {
    const char* function;
    const char* step;               // the step the fault message names
    std::vector<std::string> named; // the functions with a line in the name table
};

void PrintTo(const OutputFaultCase& c, std::ostream* out) {
    *out << c.function;
}

const OutputFaultCase kOutputFaults[] = {
    // The name line is cut off while the result table lends its files to the name table.
    {"faultNameCell", "parmsNameToCstrm", {"zepsCRC"}},
    // The error line has begun two messages: its own and the parameter line's.
    {"faultValueText", "parmsToOstrm", {"faultValueText", "zepsCRC"}},
};

// The function cells of a table's rows, and whether every row is a name line.
struct TableLines {
    std::vector<std::string> functions;
    bool nameLines = true;
    bool resultLines = true;
};

TableLines tableLines(const std::string& table) {
    TableLines lines;
    for (const std::vector<std::string>& row : rowsAfter(table, kResultTitles)) {
        lines.functions.push_back(row[0]);
        const bool named = row.size() > 9 && row[9] == "parmNames";
        lines.nameLines = lines.nameLines && named;
        lines.resultLines = lines.resultLines && !named;
    }
    return lines;
}

class EachOutputFault : public testing::TestWithParam<OutputFaultCase> {};

// The next test writes its row and its name line each to its own table, and at the warnings
// level the console shows none of its parameter or data lines, as without the fault.
TEST_P(EachOutputFault, LeavesTheNextTestAsWithoutIt) {
    const OutputFaultCase& c = GetParam();
    if (!hostRaises(kNullWrite))
        GTEST_SKIP() << "this host does not raise the fault of " << kNullWrite.function
                     << " as the processor does";
    const VeltrumDir program(VELTRUM_FAULTS_PROGRAM);
    const RunOutcome outcome = program.run(std::string("-B -LW -dVectorLength=32 -f=") +
                                           c.function + " -f=zepsCRC_8u -qnames -r");
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.console;
    EXPECT_NE(testText(outcome.console, c.function, "EXCPTFAIL")
                  .find(std::string(kNullWrite.report) + c.step),
              std::string::npos)
        << outcome.console;
    const std::string next = testText(outcome.console, "zepsCRC_8u", "OK");
    EXPECT_NE(next, "") << outcome.console;
    for (const char* hidden : {" VectorLength = 32\n", "Src [i]"})
        EXPECT_FALSE(contains(next, hidden)) << hidden << " in\n" << next;
    const TableLines results = tableLines(program.dir.read("veltrum.csv"));
    EXPECT_EQ(results.functions, std::vector<std::string>({"zepsCRC"}));
    EXPECT_TRUE(results.resultLines);
    const TableLines names = tableLines(program.dir.read("names_name.csv"));
    EXPECT_EQ(names.functions, c.named);
    EXPECT_TRUE(names.nameLines);
}

INSTANTIATE_TEST_SUITE_P(FaultRun, EachOutputFault, testing::ValuesIn(kOutputFaults),
                         [](const testing::TestParamInfo<OutputFaultCase>& info) {
                             return std::string(info.param.function);
                         });

// With -W the invalid operation traps at the next x87 instruction, inside the measured call,
// and the test after it measures with the control word put back.
TEST(FaultRun, AnUnmaskedX87InvalidOperationIsAnException) {
    SKIP_UNLESS_X87_FAULTS_TRAP();
    const VeltrumDir program(VELTRUM_FAULTS_PROGRAM);
    const RunOutcome outcome =
        program.run("-B -W -dVectorLength=32 -f=faultX87Invalid -f=zepsCRC_8u -kor -u");
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.console;
    const SummaryFile summary = readSummary(program.dir.read("veltrum_sum.csv"));
    EXPECT_EQ(summary.results.at("faultX87Invalid"), "EXCPTFAIL");
    EXPECT_EQ(summary.results.at("zepsCRC_8u"), "OK");
    EXPECT_NE(outcome.console.find(kFpSignal), std::string::npos) << outcome.console;
}

} // namespace
