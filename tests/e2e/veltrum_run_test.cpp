// The program's early stops, its exit status and the listing.
#include "veltrum_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class VeltrumRun : public testing::Test {
protected:
    VeltrumDir program;
    const TempDir& dir = program.dir;

    RunOutcome run(const std::string& args) const { return program.run(args); }
};

// Runs that stop before the run header: no frequency estimate, no test.
struct EarlyStopCase {
    const char* args;
    std::vector<const char*> shown;
    std::vector<const char*> absent;
    int exitStatus;
};

const EarlyStopCase kEarlyStops[] = {
    {"-v", {kBanner}, {kHeader, "--calling", "Sorting functions..."}, 0},
    // The banner comes before the help; nothing is listed although -e was given.
    {"-h -e", {kBanner, "QUICK HELP"}, {kHeader, "__kqTovakCpu"}, 0},
    {"-onothere/out.txt",
     {"FATAL FAIL: can't open output file for writing\n"},
     {kBanner, kHeader},
     1},
};

TEST_F(VeltrumRun, StopsBeforeTheHeader) {
    for (const EarlyStopCase& c : kEarlyStops) {
        SCOPED_TRACE(c.args);
        const RunOutcome outcome = run(c.args);
        for (const char* text : c.shown)
            EXPECT_NE(outcome.console.find(text), std::string::npos) << text << outcome.console;
        for (const char* text : c.absent)
            EXPECT_EQ(outcome.console.find(text), std::string::npos) << text << outcome.console;
        EXPECT_EQ(outcome.exitStatus, c.exitStatus);
    }
    EXPECT_LT(run("-h").console.find(kBanner), run("-h").console.find("QUICK HELP"));
}

// Asking for help or the version leaves the last results as they were; the file keys say
// they are ignored, naming the exit key as the exit level would if none stood in a response
// file. The listing of -e goes to the files its keys name.
struct ResultFilesCase {
    const char* args;
    std::vector<const char*> echoes; // in this order
    bool written;
};

const ResultFilesCase kResultFiles[] = {
    {"-v -o -r -q -u", {"-o: ignored because of -v option\n"}, false},
    {"-h -O -R -U", {"-R: ignored because of -h option\n"}, false},
    {"-o -r -q -u -?", {"-r: ignored because of -h option\n"}, false},
    {"-e -o -r -q -u", {"-o: write console output to ./veltrum.txt\n"}, true},
    // -B keeps its echo: the exit level counts no key of a response file.
    {"-@version.rsp -B -u -q -o -r",
     {"-B: batch mode\n", "-u: ignored because of -v option\n",
      "-q: ignored because of -v option\n", "-o: ignored because of -v option\n",
      "-r: ignored because of -v option\n"},
     false},
    {"-U -O -R -I -@help.rsp",
     {"-U: ignored because of -h option\n", "-O: ignored because of -h option\n",
      "-R: ignored because of -h option\n", "-I: ignored because of -h option\n"},
     false},
    // -e before -v gives the -e text, as both outside a response file do.
    {"-e -@version.rsp -o -u",
     {"-o: ignored because of -e option\n", "-u: ignored because of -e option\n"},
     false},
    // -I writes no ini file under -e either.
    {"-@list.rsp -I", {"-I: ignored because of -e option\n"}, false},
};

TEST_F(VeltrumRun, HelpAndTheVersionLeaveTheResultFilesAsTheyWere) {
    const std::vector<std::string> files = {"veltrum.txt", "veltrum.csv", "veltrum_name.csv",
                                            "veltrum_sum.csv"};
    dir.write("version.rsp", "-v\n");
    dir.write("help.rsp", "-h\n");
    dir.write("list.rsp", "-e\n");
    for (const ResultFilesCase& c : kResultFiles) {
        SCOPED_TRACE(c.args);
        for (const std::string& name : files)
            dir.write(name, "earlier results\n");
        const RunOutcome outcome = run(c.args);
        EXPECT_EQ(outcome.exitStatus, 0);
        EXPECT_NE(findInOrder(outcome.console, {c.echoes.begin(), c.echoes.end()}),
                  std::string::npos)
            << outcome.console;
        for (const std::string& name : files)
            EXPECT_EQ(dir.read(name) != "earlier results\n", c.written) << name;
        EXPECT_FALSE(std::filesystem::exists(dir.file("veltrum.ini"))) << "no ini file written";
    }
}

// The signal file tells a waiting script that the run is over, however it ended.
TEST_F(VeltrumRun, WritesTheSignalFileWhenParsingFails) {
    const RunOutcome outcome = run("-gdone -onothere/out.txt");
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_TRUE(std::filesystem::exists(dir.file("done.end"))) << outcome.console;
}

// The listing: the processor report first whether or not the tests were sorted, unless the
// selection leaves it out, then the selected tests.
struct ListingCase {
    const char* args;
    bool sorted;
    std::vector<std::string> rows;
};

const ListingCase kListings[] = {
    {"-B -e",
     true,
     {"   1\t__kqTovakCpu\t__kqTovakCpuTest\tkq\t\n",
      "   2\tzepsCRC_8u\tCrc8uTest\tp_crc_8u_ml\t\n", "   3\tzepsCRC16_1u\t",
      "   4\tzepsCRC16_8u\t", "   5\tzepsCRC24a_1u\t", "   6\tzepsCRC24a_8u\t",
      "   7\tzepsCRC24b_1u\t", "   8\tzepsCRC24b_8u\t", "   9\tzepsCRC24c_1u\t",
      "  10\tzepsCRC24c_8u\tCrc8uTest\tp_crc_8u_ml\t\n"}},
    // Registration order: the units in link order, each in its own order.
    {"-B -e -s-",
     false,
     {"   1\t__kqTovakCpu\t", "   2\tzepsCRC24a_1u\tCrc1uTest\tp_crc_1u_ml\t\n",
      "   3\tzepsCRC24b_1u\t", "   4\tzepsCRC24c_1u\t", "   5\tzepsCRC16_1u\t",
      "   6\tzepsCRC24a_8u\t", "   7\tzepsCRC24b_8u\t", "   8\tzepsCRC24c_8u\t",
      "   9\tzepsCRC16_8u\t", "  10\tzepsCRC_8u\t"}},
    // The processor report is a test like any other: a name selection leaves it out.
    {"-B -e -fCRC16",
     true,
     {"   1\tzepsCRC16_1u\tCrc1uTest\tp_crc_1u_ml\t\n",
      "   2\tzepsCRC16_8u\tCrc8uTest\tp_crc_8u_ml\t\n"}},
};

TEST_F(VeltrumRun, ListsTheTestsAfterTheHeader) {
    for (const ListingCase& c : kListings) {
        SCOPED_TRACE(c.args);
        const RunOutcome outcome = run(c.args);
        EXPECT_EQ(outcome.exitStatus, 0);
        EXPECT_EQ(outcome.console.find(kBanner), std::string::npos);
        EXPECT_EQ(contains(outcome.console, "Sorting functions...\n"), c.sorted);
        // The listing ends the run: no common data asked, nothing measured, no footer.
        for (const char* absent : {" Method = ", "| Function  : ", "KQ Summary"})
            EXPECT_FALSE(contains(outcome.console, absent)) << absent;
        std::vector<std::string> order = {
            "Tovak ZEP Core library functions have been integrated into KQ\n",
            "Tovak ZEP libraries information has been set into KQ\n", kHeader,
            "   #\tFunction\tTest\tSource\t\n"};
        order.insert(order.end(), c.rows.begin(), c.rows.end());
        const size_t end = findInOrder(outcome.console, order);
        ASSERT_NE(end, std::string::npos) << outcome.console;
        const std::string next = std::to_string(c.rows.size() + 1) + "\t";
        EXPECT_FALSE(contains(outcome.console.substr(end), next)) << outcome.console;
    }
}

} // namespace
