// The run's common data: the boxed dialogue titles, the timing method and its numbers, the
// accuracy target and the vector alignment, read from -d values, from scripted console answers
// and in batch mode.
#include "kqcommondata.h"

#include "kq.h"
#include "kqbase.h"
#include "kqreg.h"
#include "kqtool.h"

#include "capture.h"
#include "console.h"
#include "scoped_value.h"
#include "scripted_console.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<const char*, const char*>>;

// The console's answers, from a file of one test's own.
class ScriptedAnswers {
public:
    // dir is declared before console, so it is built before written() puts the answers file in it.
    explicit ScriptedAnswers(const std::string& answers) : console(written(answers)) {}

private:
    TempDir dir;
    ScriptedConsole console;

    std::string written(const std::string& answers) const {
        dir.write("answers.txt", answers);
        return dir.file("answers.txt");
    }
};

// Everything the dialogues change is put back: the timing tool, the allocator's vector
// settings, the -d pairs, the input source and where the last value came from, the timing
// initialiser and the common parameters.
class CommonData : public ::testing::Test {
protected:
    SessionDirsGuard dirs{"", "", "/bin/kq", "kq"};
    ScopedValue<int> lastSource{g_istrm.source};
    ConsoleGuard console{OUT_ERR};
    kqSession session;

    CommonData() {
        // Swapping here and again in the destructor gives each test its own pair list and returns
        // the earlier one afterwards.
        g_istrm.data.swap(savedData);
        // No timing initialiser and no common parameter list apply unless a test sets them.
        initTimingMethod = nullptr;
        g_pParmList = nullptr;
    }
    ~CommonData() override {
        g_istrm.setIStream(nullptr);
        g_istrm.data.swap(savedData);
        g_tool.setMethodAuto();
        kqSetVectorAlign(savedAlign);
        kqSetAlignSrc(savedAlignSrc);
        kqSetAlignByByte(savedByByte);
        kqSetVectorShift(savedShift);
    }

    // The console text of the three dialogues, each value given by a -d pair.
    std::string read(const Pairs& values, int askMode = 0) {
        // The pairs are set before the dialogues run. An askMode of 0 asks nothing, as the batch
        // test shows.
        for (const auto& [name, value] : values)
            g_istrm.data.set(name, value);
        session.askMode = askMode;
        return captureStdout([&] {
            // The three calls run in the session's order: begin, read, end.
            session.beginCommonData();
            session.readCommonData();
            session.endCommonData();
        });
    }

private:
    kqDataList savedData;
    ScopedValue<void (*)(kqTool&)> init{initTimingMethod};
    ScopedValue<kqList<kqParameter*>*> parms{g_pParmList};
    ScopedValue<double> accuracy{g_tool.accuracyTarget};
    int savedAlign = kqGetVectorAlign();
    bool savedAlignSrc = kqGetAlignSrc();
    bool savedByByte = kqGetAlignByByte();
    int savedShift = kqGetVectorShift();
};

std::string box(const std::string& middle) {
    // The star line is a blank followed by 78 stars, and it is printed both above and below the
    // middle line.
    const std::string stars = " " + std::string(78, '*') + "\n";
    return stars + middle + "\n" + stars;
}

TEST(EnterTitle, CentresTheTitleBetweenStars) {
    const std::string title75(75, 'x');
    const std::string title77(77, 'y');
    const struct {
        std::string title;
        std::string middle;
    } cases[] = {
        {"Specify timing method, please",
         " *                       Specify timing method, please                        *"},
        {"Specify common test parameters, please",
         " *                   Specify common test parameters, please                   *"},
        {"Specify vectors alignment, please",
         " *                     Specify vectors alignment, please                      *"},
        {"End of common specifications",
         " *                        End of common specifications                        *"},
        {title75, " *" + title75 + " *"},
        {title77, " *" + title77 + "*"},
    };
    // The middle line pads the title between " *" and "*". A 75-character title gets its one
    // padding blank after it, while a 77-character title gets none.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(kqSession::getEnterTitle(c.title.c_str()).data, box(c.middle));
    }
}

TEST_F(CommonData, BatchModeReadsEveryValueWithoutBoxesOrQuestions) {
    // Accuracy is echoed as the percentage 5, while the target holds the fraction 0.05.
    EXPECT_EQ(read({}), " Method = Auto\n"
                        " Accuracy = 5\n"
                        " AlignVectorsBy = element\n"
                        " VectorAlign = 0\n");
    EXPECT_TRUE(g_tool.getMethodAuto());
    EXPECT_DOUBLE_EQ(g_tool.accuracyTarget, 0.05);
    EXPECT_EQ(kqGetVectorShift(), 512);
    EXPECT_EQ(g_istrm.input, nullptr);
    EXPECT_EQ(g_ostrm.outLevel, session.levelMode) << "the -L level follows the dialogues";
}

TEST_F(CommonData, AccuracyOutsideOneToFiftyPercentIsNoTarget) {
    const struct {
        const char* method;
        const char* accuracy;
        double target;
    } cases[] = {
        {"Auto", "1", 0.01},    {"Auto", "50", 0.5},        {"Auto", "0", 500.0},
        {"Auto", "51", 500.0},  {"Iterative", "-3", 500.0}, {"Iterative", "20", 0.2},
        {"Manual", "20", 0.05}, {"Statistic", "1", 0.05},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.accuracy);
        // The target is reset for every case so that a value the method leaves alone stays visible
        // as 0.05.
        g_tool.accuracyTarget = 0.05;
        read({{"Method", c.method}, {"Accuracy", c.accuracy}});
        EXPECT_DOUBLE_EQ(g_tool.accuracyTarget, c.target);
    }
}

TEST_F(CommonData, MethodNumbersAreCheckedAndClocksRead64Bits) {
    // The lowercase "stat" selects the statistic method. 5000000000 lies beyond a 32-bit int, and
    // it must come back whole.
    read({{"Method", "stat"}, {"NumCalls", "7"}, {"TotalCpuClocks", "5000000000"}});
    int calls = 0;
    long long clocks = 0;
    ASSERT_TRUE(g_tool.getMethodStat(calls, clocks));
    EXPECT_EQ(calls, 7);
    EXPECT_EQ(clocks, 5000000000LL);

    const std::string shown = read({{"Method", "Manual"}, {"NumLoops", "0"}});
    EXPECT_NE(shown.find("-Invalid value of NumLoops = 0\n"), std::string::npos) << shown;
    int loops = 0;
    ASSERT_TRUE(g_tool.getMethodLoop(loops));
    EXPECT_EQ(loops, 10) << "the default stays";

    // An unknown method name is reported, and the method falls back to Auto.
    const std::string unknown = read({{"Method", "x"}});
    EXPECT_NE(unknown.find("-Invalid value of Method = x\n"), std::string::npos) << unknown;
    EXPECT_TRUE(g_tool.getMethodAuto());
}

TEST_F(CommonData, VectorAlignIsDecimalModuloTheBlockAlignment) {
    const struct {
        const char* text;
        int align;
        const char* message;
    } cases[] = {
        {"70", 6, nullptr},
        {"-1", -1, nullptr},
        {"abc", 0, "-Invalid value of VectorAlign = abc\n"},
        {"0x10", 0, "-Invalid value of VectorAlign = 0x10\n"},
        {"99999999999", 0, "-Invalid value of VectorAlign = 99999999999\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string shown = read({{"VectorAlign", c.text}, {"MutualVectorShift", "1024"}});
        EXPECT_EQ(kqGetVectorAlign(), c.align);
        EXPECT_EQ(kqGetVectorShift(), 512) << "the shift is never read";
        if (c.message != nullptr) {
            EXPECT_NE(shown.find(c.message), std::string::npos) << shown;
        }
        // MisalignFirstVectorOnly is shown only when the alignment is not 0.
        const bool asked = shown.find("MisalignFirstVectorOnly") != std::string::npos;
        EXPECT_EQ(asked, c.align != 0);
    }
}

TEST(DefaultShift, RoundsDownToAMultipleOfTheAlignment) {
    const DefaultShift shift(512, "MutualVectorShift", "");
    // 100 rounds down to 64, and -1 rounds down to -64.
    EXPECT_EQ(shift.validItem("100"), 64);
    EXPECT_EQ(shift.validItem("-1"), -64);
    EXPECT_THROW(shift.validItem("x"), kqException);
}

TEST_F(CommonData, ConsoleAnswersTheAskedGroupsOnly) {
    // The answers are "man", taken as Manual, then 20 for NumLoops. Only the timing group is
    // asked; the alignment values are printed without questions or their box.
    const ScriptedAnswers answers("man\n20\n");
    const std::string shown = read({}, kqSession::kAskTiming);
    const std::string expected =
        box(" *                       Specify timing method, please          "
            "              *") +
        "\n Method {Auto|Manual|Statistic|Iterative} [Auto] =  Method = "
        "Manual\n\n NumLoops [10] =  NumLoops = 20\n"
        " AlignVectorsBy = element\n VectorAlign = 0\n" +
        box(" *                        End of common specifications      "
            "                  *");
    EXPECT_EQ(shown, expected);
    int loops = 0;
    ASSERT_TRUE(g_tool.getMethodLoop(loops));
    EXPECT_EQ(loops, 20);
}

TEST_F(CommonData, ARegisteredInitialiserGivesTheDefaults) {
    // The initialiser sets 20 loops, so the batch read reports Manual with 20.
    initTimingMethod = [](kqTool& tool) { tool.setMethodLoop(20); };
    EXPECT_EQ(read({}), " Method = Manual\n"
                        " NumLoops = 20\n"
                        " AlignVectorsBy = element\n"
                        " VectorAlign = 0\n");
}

TEST_F(CommonData, CommonParametersAreReadOnceAndNotAgainByTheTests) {
    kqDefault<int> length(32, "Len", "");
    kqList<kqParameter*> common;
    // common holds a pointer to length, and both outlive the read.
    common.insert(common.sentinel, &length);
    g_pParmList = &common;
    const ScriptedAnswers answers("7\n");
    const std::string shown = read({}, kqSession::kAskParams);
    const std::string title =
        box(" *                   Specify common test parameters, please                   *");
    EXPECT_NE(shown.find(" Accuracy = 5\n" + title + "\n Len [32] =  Len = 7\n"), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("End of common specifications"), std::string::npos);
    EXPECT_EQ(length.value(), 7);
    // After its one answer, length is no longer settable.
    EXPECT_FALSE(length.settable);
}

} // namespace
