// An ini file written with -I and read back with -i and -P: the second run measures only the
// functions with a section, with the parameters the file saved.
#include "veltrum_runner.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(VeltrumIniFile, TheSecondRunTakesTheSavedParametersAndFunctions) {
    const VeltrumDir program;
    // A value already in the file is kept in its place; the others follow with their defaults
    // or the -d values of the run.
    program.dir.write("veltrum.ini", "[Veltrum]\nAccuracy=9\n");
    const RunOutcome writing = program.run("-B -I -f=zepsCRC16_8u -dVectorLength=128");
    EXPECT_EQ(writing.exitStatus, 0);
    EXPECT_TRUE(contains(writing.console, "-I: write KQ parameters to ./veltrum.ini and exit\n"))
        << writing.console;
    const std::string ini = program.dir.read("veltrum.ini");
    EXPECT_NE(findInOrder(ini, {"[Veltrum]\nAccuracy=9\n",
                                "Method=Auto\t// Auto|Manual|Statistic|Iterative\n",
                                "VectorLength=128\n", "[zepsCRC16_8u]\n"}),
              std::string::npos)
        << ini;
    EXPECT_FALSE(contains(ini, "[zepsCRC16_1u]")) << ini;

    const RunOutcome reading = program.run("-B -i -P -r -u");
    EXPECT_EQ(reading.exitStatus, 0);
    EXPECT_NE(
        findInOrder(reading.console, {"-i: read from ./veltrum.ini\n", kHeader, " Accuracy = 9\n",
                                      " VectorLength = 128\n", "| Function  : zepsCRC16_8u "}),
        std::string::npos)
        << reading.console;
    // Without a section the processor report and the other CRCs are skipped and not counted.
    EXPECT_FALSE(contains(reading.console, "__kqTovakCpu")) << reading.console;
    const std::string table = program.dir.read("veltrum.csv");
    EXPECT_TRUE(contains(table, "\nzepsCRC16,8u,-,128,")) << table;
    EXPECT_FALSE(contains(table, "\nzepsCRC16,8u,-,32,")) << table;
    EXPECT_FALSE(contains(table, "\nzepsCRC16,1u,")) << table;
    EXPECT_TRUE(contains(program.dir.read("veltrum_sum.csv"), "\n.Number of tests,1\n"));
}

} // namespace
