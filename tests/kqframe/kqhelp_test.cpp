// The option table as built and completed, the help screens over it, and the -e listing.
#include "capture.h"
#include "console.h"
#include "fake_report_run.h"
#include "fake_session.h"
#include "kqcpufeatures.h"
#include "kqreg.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Expected texts shared by several cases: the one-line help of -B, which each screen in the cases
// below shows first after its title, the extended description of -B, the note after a hidden key
// in the extended listing with hidden keys, and the closing hint of a single-key help.
const char kBHelp[] = "-B               = batch mode (no console input)\n";
const char kBDescr[] = "If both -B and -A key present in command line then -B key is performed\n";
const char kHidden[] = "This is hidden key used by developers only\n";
const char kHelpTail[] = "\nUse -h option to type full key list\n";

// Joins the key of every option in table order, so one string comparison checks both the order and
// the count.
std::string keysOf(const kqSession& session) {
    std::string keys;
    for (const kqOption* option : session.options)
        keys += option->key;
    return keys;
}

// Counts matches that may overlap, because each search restarts one character after the last
// match: "aaa" holds "aa" twice.
size_t occurrences(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

// The keys below count 40. The fake session's table includes T and N, which are absent when the
// entry points are cleared in the next test.
TEST(KqOptionTable, FortyKeysInHelpOrderWithABinding) {
    FakeSession fake;
    EXPECT_EQ(keysOf(fake.session), "BAdiIPoOLJrRqQuUgnplftmkFYHWTNSCsev@hcj?");
    // '@' has an entry in the table but carries neither an info nor an apply function.
    const kqOption* response = fake.session.getOption('@');
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->info, nullptr);
    EXPECT_EQ(response->apply, nullptr);
    // A key missing from the table gives a null option rather than a default one.
    EXPECT_EQ(fake.session.getOption('x'), nullptr);
    EXPECT_TRUE(fake.session.getOption('S')->hidden);
    EXPECT_FALSE(fake.session.getOption('s')->hidden);
}

TEST(KqOptionTable, WithoutABindingTAndNDoNotExist) {
    FakeSession fake;
    // The entry points are cleared after the fake session is built and before bare is initialised,
    // so only bare's table is built without them and lacks T and N (38 keys).
    FakeLibrary::clearEntryPoints();
    kqSession bare;
    bare.initSession();
    EXPECT_EQ(keysOf(bare), "BAdiIPoOLJrRqQuUgnplftmkFYHWSCsev@hcj?");
    delete bare.conditions;
}

// After updateOptions, T's description has no tab left: the optimized feature list stands in its
// place, and the last-key rule follows it.
TEST(KqOptionTable, UpdatePutsTheFeatureListWhereTheTabIs) {
    FakeSession fake;
    fake.session.updateOptions();
    const std::string descr = fake.session.getOption('T')->descr.data;
    const std::string list = kqCpuFeatures::optimizedList().data;
    EXPECT_EQ(descr.find('\t'), std::string::npos);
    EXPECT_NE(descr.find("{cpu-features}:\n" + list +
                         "If several -T keys present in command line then only the last key is "
                         "valid\n"),
              std::string::npos);
}

TEST(KqOptionTable, AskModeAfterParsing) {
    // Each word list is applied to a fresh session. For example, -B with -A gives 0, as -B takes
    // precedence; no words give 3, and -A alone gives 15.
    const struct {
        std::vector<std::string> words;
        int askMode;
    } cases[] = {{{"-B", "-A"}, 0}, {{}, 3}, {{"-AM"}, 4}, {{"-A"}, 15}, {{"-ATP"}, 3}};
    for (const auto& c : cases) {
        FakeSession fake;
        fake.apply(c.words);
        fake.session.updateOptions();
        EXPECT_EQ(fake.session.askMode, c.askMode) << c.words.size();
    }
}

// Each help key: the whole screen for the one-key helps, the lines that must (not) be there for
// the long ones.
TEST(KqHelpScreens, EveryHelpKey) {
    SessionDirsGuard dirs("/in/", "/out/", "/bin/kq", "kq");
    const struct {
        const char* word;
        std::string start;
        std::string contains;
        std::string absent;
        size_t hiddenNotes;
    } cases[] = {
        {"-h", std::string("QUICK HELP\n") + kBHelp, kBHelp, "-SU", 0},
        {"-?", std::string("QUICK HELP with hidden keys\n") + kBHelp,
         "-SU              = measure functions with data set & use\n", "This is hidden", 0},
        {"-hh", std::string("EXTENDED HELP\n\n") + kBHelp + kBDescr,
         "MMX      : optimized for Tovak(R) Architecture MMX technology supported\n", "-SU", 0},
        {"-??", std::string("EXTENDED HELP with hidden keys\n\n") + kBHelp + kBDescr,
         std::string("\n-SU              = measure functions with data set & use\n") + kHidden,
         "-?               = type short help", 2},
        {"-hB", std::string("EXTENDED KEY HELP\n") + kBHelp + kBDescr + kHelpTail, kBHelp, "", 0},
        {"-h?",
         std::string("EXTENDED KEY HELP\nKey -? is deprecated\n") +
             "-?               = type short help with hidden keys and exit\n",
         kHelpTail, "", 0},
        {"-hZ", std::string("EXTENDED KEY HELP\nKey -Z is not valid\n") + kHelpTail, "", "", 0},
        {"-hT", "EXTENDED KEY HELP\n-T[<cpu-features>]   = call zepSetCpuFeatures( cpuFeatures )\n",
         "If several -T keys present in command line then only the last key is valid\n" +
             std::string(kHelpTail),
         "\t", 0},
        {"-hP", "EXTENDED KEY HELP\n-P               = read tested function names from ini-file\n",
         "Other functions will not be measured\n", "", 0},
        {"-hv",
         "EXTENDED KEY HELP\n-v               = type the version number of the Veltrum and exit\n"
         "No extended description for this key\n",
         kHelpTail, "", 0},
    };
    // Each case gets its own session, so a key applied in one case cannot carry over to the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        FakeSession fake;
        fake.apply({c.word});
        // Needed for -hT: the T description still holds its tab until the options are updated.
        fake.session.updateOptions();
        ConsoleGuard console(OUT_PERF);
        const std::string text = captureStdout([&] { fake.session.hint(s_hintArg, s_hintHide); });
        EXPECT_EQ(text.substr(0, c.start.size()), c.start);
        EXPECT_NE(text.find(c.contains), std::string::npos);
        // An empty absent means there is nothing to check; find("") returns 0, so it would fail
        // the test.
        if (!c.absent.empty()) {
            EXPECT_EQ(text.find(c.absent), std::string::npos);
        }
        EXPECT_EQ(occurrences(text, kHidden), c.hiddenNotes);
    }
}

// Counts the lines of the quick screens: -? prints two lines more than -h. The extra newline
// belongs to the title line.
TEST(KqHelpScreens, QuickHelpLineCounts) {
    const struct {
        const char* word;
        size_t withBinding;
    } cases[] = {{"-h", 43}, {"-?", 45}};
    for (const auto& c : cases) {
        FakeSession fake;
        fake.apply({c.word});
        ConsoleGuard console(OUT_PERF);
        const std::string text = captureStdout([&] { fake.session.hint(s_hintArg, s_hintHide); });
        EXPECT_EQ(occurrences(text, "\n"), c.withBinding + 1) << c.word; // and the title
    }
}

} // namespace

// The listing under -e reads the process-wide test list; a run of fake tests stands in for it.
class TestListing : public ReportRun {
protected:
    FakeSession fake;
    // This member is initialised before the constructor body runs, so it keeps the process-wide
    // list that the constructor swaps out and the destructor puts back.
    kqTestList* const savedList = pTestList;
    TestListing() { pTestList = &tests.list; }
    ~TestListing() override { pTestList = savedList; }
};

// Both tests are registered, but -fCRC16 matches only the first. The listing is the run title with
// its CPU line, then a numbered table with one row.
TEST_F(TestListing, TheRunTitleThenTheSelectedTestsNumbered) {
    addTest("zepsCRC16_8u", 0, kqResultSuccess);
    addTest("zepsCRC24a_8u", 0, kqResultSuccess);
    fake.apply({"-fCRC16"});
    const ConsoleGuard console(OUT_PERF); // as the run leaves the console after parsing
    const std::string listing = captureStdout([&] { fake.session.listTests(0); });
    EXPECT_NE(listing.find("| CPU      : Example CPU"), std::string::npos) << listing;
    EXPECT_NE(listing.find("   #\tFunction\tTest\tSource\t\n"
                           "   1\tzepsCRC16_8u\tCrc8uTest\tcrc8u.cpp\t\n"),
              std::string::npos)
        << listing;
    // "zepsCRC24a_8u" does not contain "CRC16", so the -f filter leaves it out.
    EXPECT_EQ(listing.find("zepsCRC24a_8u"), std::string::npos) << "-f selects the listed tests";
}
