// The common-data dialogue of a run without -B, answered from a script on standard input: the
// timing method with a bad answer, the accuracy and the common lengths; the run then measures
// with the answers.
#include "veltrum_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A dialogue's title between two star lines, centred between stars in columns 1 and 78.
std::string starBox(const std::string& title) {
    const std::string stars = " " + std::string(78, '*') + "\n";
    std::string middle = " *" + std::string((80 - title.size()) / 2 - 2, ' ') + title;
    middle.resize(78, ' ');
    return stars + middle + "*\n" + stars;
}

TEST(VeltrumDialogue, AsksTheCommonDataAndMeasuresWithTheAnswers) {
    const VeltrumDir program;
    const RunOutcome outcome = program.run("-f=zepsCRC16_8u -r", "bogus\n10\n512\n");
    EXPECT_EQ(outcome.exitStatus, 0);
    // The answers are read, not echoed: each prompt is followed by what the run made of it.
    const std::vector<std::string> dialogue = {
        kHeader,
        starBox("Specify timing method, please"),
        "\n Method {Auto|Manual|Statistic|Iterative} [Auto] = "
        "-Invalid value of Method = bogus\n Method = Auto\n",
        "\n Accuracy, % [5] =  Accuracy = 10\n",
        starBox("Specify common test parameters, please"),
        "\n for VectorLength [32; 32768; *4] =  VectorLength = 512\n",
        // The alignment is not asked by default; its values are shown.
        " AlignVectorsBy = element\n VectorAlign = 0\n",
        starBox("End of common specifications"),
        "| Function  : zepsCRC16_8u ",
    };
    EXPECT_NE(findInOrder(outcome.console, dialogue), std::string::npos) << outcome.console;
    EXPECT_FALSE(contains(outcome.console, "AlignVectorsBy {")) << outcome.console;
    const std::string table = program.dir.read("veltrum.csv");
    EXPECT_TRUE(contains(table, "\nzepsCRC16,8u,-,512,")) << table;
    EXPECT_FALSE(contains(table, "\nzepsCRC16,8u,-,32,")) << table;
}

} // namespace
