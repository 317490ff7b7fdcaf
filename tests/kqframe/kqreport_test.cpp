/*
 * Checks the text that report objects print: result tags, the boxed run title, the run summary,
 * the per-test title and result lines, and the test and function listings. shown() sets the
 * console's output level, streams an object at the error message level as the run does, and
 * captures stdout. The ReportObjects fixture supplies the test list, addTest, a fake machine and
 * the run start time kRunStart. Boxed lines are 79 characters wide between '+' or '|' borders.
 */
#include "kqreport.h"

#include "capture.h"
#include "console.h"
#include "fake_report_run.h"
#include "kqreporttext.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

// What a report object prints on the console at the output level, written at the error level
// as the run writes them.
template <class Report>
std::string shown(OutputLevel level, Report& report) {
    // The console's output level decides how much each report object prints, so it is set only for
    // the capture.
    ConsoleGuard console(level);
    // MSG_FAIL is the message's own level. The console drops a message whose level it does not
    // show, as the listing test checks with MSG_NOTE.
    return captureStdout([&] { g_ostrm << MSG_FAIL << report << MSG_END; });
}

using ReportObjects = ReportRun;

// Codes run from -1 to 12, and tags[r + 1] holds the tag for code r. Both ends, -1 and 12, fall
// outside the known codes and read UNKNOWN.
TEST(ReportTags, EachResultCodeHasItsTag) {
    const char* const tags[] = {"UNKNOWN",  "UNDEFINED", "OK",   "ACCURWRN",  "BADSTSWRN",
                                "DATAWRN",  "FUNCWRN",   "WRN",  "ACCURFAIL", "DATAFAIL",
                                "FUNCFAIL", "EXCPTFAIL", "FAIL", "UNKNOWN"};
    for (int r = -1; r <= 12; ++r)
        EXPECT_STREQ(kqResultTag(r), tags[r + 1]) << r;
}

// The run title's lines on the fake machine, each padded to 79 characters.
const std::string kSeparator =
    "+-----------------------------------------------------------------------------+\n";
// The value is the one kqCpuText builds from the fake machine's brand, processor count, frequency
// and cache.
const std::string kCpuLine =
    "| CPU      : Example CPU @ 2.90GHz  , 8x2.9 GHz, Max cache size 32768 K       |\n";
const std::string kSystemLines =
    "| OS       : Linux (6.1.0-test, x86_64)                                       |\n"
    "| Computer : testhost                                                         |\n";
const std::string kLibraryLines =
    "| Library  : zepe, 10.0.1, Jan  1 2025                                        |\n"
    "| Library  : zepcore, 10.0.1, Jan  1 2025                                     |\n";
const std::string kTestLine =
    "| Test     : Timing                                                           |\n";
// The start time is right-aligned against the closing border, with no key.
const std::string kStartLine =
    "|                                                     Tue Nov 14 22:13:20 2023|\n";
// A 48-character brand and 64 processors run past the frame: the line has no closing "|".
const std::string kOverLongCpuLine =
    "| CPU      : 0123456789abcdef0123456789ABCDEF0123456789abcdef, "
    "64x2.9 GHz, Max cache size 32768 K\n";

// Each registered library adds one "Library" line between the Computer and Test lines. A value too
// long for the frame is not cut: its line runs past 79 characters and has no closing "|".
TEST_F(ReportObjects, RunTitleBoxesTheMachineTheLibrariesAndTheStart) {
    const struct {
        const char* name;
        std::vector<const char*> libraries;
        const char* brand;
        long processors;
        std::string box;
    } cases[] = {
        {"no library lines",
         {},
         "Example CPU @ 2.90GHz  ",
         8,
         kSeparator + kCpuLine + kSystemLines + kTestLine + kStartLine + kSeparator},
        {"a line per library",
         {"zepe, 10.0.1, Jan  1 2025", "zepcore, 10.0.1, Jan  1 2025"},
         "Example CPU @ 2.90GHz  ",
         8,
         kSeparator + kCpuLine + kSystemLines + kLibraryLines + kTestLine + kStartLine +
             kSeparator},
        {"an over-long value",
         {},
         "0123456789abcdef0123456789ABCDEF0123456789abcdef",
         64,
         kSeparator + kOverLongCpuLine + kSystemLines + kTestLine + kStartLine + kSeparator},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The library list is deleted and reset so that libraries registered by an earlier case do
        // not carry into this one.
        delete g_pLibInfoList;
        g_pLibInfoList = nullptr;
        MachineSandbox::registerLibraries(c.libraries);
        FakeMachine::brand = c.brand;
        FakeMachine::processors = c.processors;
        // The title takes its start time from the test list's date, which the fixture sets to
        // kRunStart.
        kqReportTitle title(tests.list);
        EXPECT_EQ(shown(OUT_ERR, title), c.box);
    }
}

TEST_F(ReportObjects, RunTitleHoldsItsPairsInOrder) {
    MachineSandbox::registerLibraries({"zepe, 10.0.1, Jan  1 2025"});
    // The host name is 2000 characters long with no zero in the host buffer. The title keeps only
    // 1023 of them, as expected below.
    FakeMachine::host = std::string(2000, 'h'); // fills the host buffer without a zero
    const kqReportTitle title(tests.list);
    std::vector<std::string> texts;
    // A title iterates as a flat sequence of texts alternating key and value.
    for (const kqString& text : title)
        texts.push_back(text.c_str());
    // The pairs hold no "Test" entry, although the printed box has a Test line.
    const std::vector<std::string> expected = {
        "CPU",      "Example CPU @ 2.90GHz  , 8x2.9 GHz, Max cache size 32768 K",
        "OS",       "Linux (6.1.0-test, x86_64)",
        "Computer", std::string(1023, 'h'),
        "Library",  "zepe, 10.0.1, Jan  1 2025",
        "Start",    "Tue Nov 14 22:13:20 2023"};
    EXPECT_EQ(texts, expected);
}

// On a 32-bit time_t, the maximum is still a date the calendar can tell, so the case cannot be
// built there.
TEST_F(ReportObjects, AStartTheCalendarCannotTellLeavesTheStartLineEmpty) {
    if (sizeof(time_t) < 8)
        GTEST_SKIP() << "a 32-bit time_t holds no time beyond the calendar";
    // The largest time_t has no calendar date, so the start line is printed as 77 blanks between
    // borders.
    tests.list.date.startTime = std::numeric_limits<time_t>::max();
    kqReportTitle title(tests.list);
    const std::string emptyLine = "|" + std::string(77, ' ') + "|\n";
    EXPECT_EQ(shown(OUT_ERR, title),
              kSeparator + kCpuLine + kSystemLines + kTestLine + emptyLine + kSeparator);
}

// 14 tests split into 3 successes, 7 failures and 4 undefined. The failures are 3 fails and 4
// notes, each broken down by tag.
const char* const kSummaryBox =
    R"(+-----------------------------------------------------------------------------+
| KQ Summary                                                                  |
| .Number of tests : 14                                                       |
| .Successes       : 3                                                        |
| .Failures        : 7                                                        |
| ...Fails         : 3                                                        |
| .....-FAIL       : 1                                                        |
| .....-EXCPTFAIL  : 2                                                        |
| ...Notes         : 4                                                        |
| .....-NOTE       : 2                                                        |
| .....-BADSTSWRN  : 2                                                        |
| ...Undefined     : 4                                                        |
| .Total time      : 100:00:00                                                |
+-----------------------------------------------------------------------------+
)";

// The wide counters of 6 and 11 are not added in again: 0, 6, 11 and 12 are undefined.
TEST_F(ReportObjects, RunSummaryCountsEachResultOnce) {
    // The three 1s are the successes, the two 10s give EXCPTFAIL 2, and the two 3s give BADSTSWRN
    // 2. 0, 6, 11 and 12 are undefined. The remaining 2, 4 and 7 make the one FAIL and the two
    // NOTE.
    for (kqResult r : {1, 1, 1, 2, 3, 3, 4, 7, 10, 10, 0, 6, 11, 12})
        tests.list.plus(r);
    // 360000 seconds is 100 hours, and the total shows "100:00:00": hours are not wrapped at 24.
    tests.list.date.stopTime = kRunStart + 360000;
    kqReportEnd end(tests.list);
    EXPECT_EQ(shown(OUT_WARN, end), kSummaryBox);
}

// 3725 seconds is 1 h 2 min 5 s. A stop before the start gives zero, not a negative time.
TEST_F(ReportObjects, TotalTimeOfAClockSetBackIsZero) {
    const struct {
        time_t stop;
        const char* time;
    } cases[] = {
        {kRunStart + 3725, "01:02:05"},
        {kRunStart, "00:00:00"},
        {kRunStart - 3725, "00:00:00"},
    };
    for (const auto& c : cases) {
        tests.list.date.stopTime = c.stop;
        const kqReportEnd end(tests.list);
        // The total time is the value of the summary's last pair, read through the sentinel's
        // prev.
        EXPECT_STREQ(end.sentinel->prev->value.c_str(), c.time);
    }
}

const char* const kTitleLine =
    "| Function  : zepsCRC16_8u                            Tue Nov 14 22:13:21 2023|\n";
const char* const kResultLine =
    "| -OK         zepsCRC16_8u                            Tue Nov 14 22:13:23 2023|\n";
// At OUT_ERR only the bare title and result lines print. At OUT_WARN they are framed by
// separators, and the title adds the test and source lines and the description. At OUT_INFO the
// description is empty, and that leaves its line out.
TEST_F(ReportObjects, TestTitleAndResultGrowWithTheConsolesLevel) {
    const std::string& sep = kSeparator;
    const std::string details =
        "| Test      : Crc8uTest                                                       |\n"
        "| Source    : crc8u.cpp                                                       |\n";
    const std::string description =
        "| Description : CRC-16 over bytes                                             |\n";
    const struct {
        OutputLevel level;
        const char* description;
        std::string title;
        std::string result;
    } cases[] = {
        {OUT_ERR, "CRC-16 over bytes", kTitleLine, kResultLine},
        {OUT_WARN, "CRC-16 over bytes", sep + kTitleLine + details + description + sep,
         sep + kResultLine + sep},
        {OUT_INFO, "", sep + kTitleLine + details + sep, sep + kResultLine + sep},
    };
    FakeTest& test = addTest("zepsCRC16_8u", 2, kqResultSuccess);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        test.testInfo.description = c.description;
        std::string title;
        {
            ConsoleGuard console(c.level);
            // The title object fixes its lines when it is built, so it must be built under the
            // case's console level. The result object is built outside any guard and still follows
            // the level that is current when it is printed.
            kqReportTestTitle object(&test); // built as the run builds it: at the run's level
            title = captureStdout([&] { g_ostrm << MSG_FAIL << object << MSG_END; });
        }
        EXPECT_EQ(title, c.title);
        kqReportTestResult result(&test);
        EXPECT_EQ(shown(c.level, result), c.result);
    }
}

// The tag is padded to a fixed column before the function name. Codes 12 and -1 both print
// UNKNOWN.
TEST_F(ReportObjects, ResultLineTagsTheTestsResult) {
    const struct {
        kqResult result;
        const char* line;
    } cases[] = {
        {kqResultException,
         "| -EXCPTFAIL  zepsCRC_8u                              Tue Nov 14 22:13:23 2023|\n"},
        {12, "| -UNKNOWN    zepsCRC_8u                              Tue Nov 14 22:13:23 2023|\n"},
        {-1, "| -UNKNOWN    zepsCRC_8u                              Tue Nov 14 22:13:23 2023|\n"},
    };
    FakeTest& test = addTest("zepsCRC_8u", 2, kqResultSuccess);
    for (const auto& c : cases) {
        test.result = c.result;
        kqReportTestResult result(&test);
        EXPECT_EQ(shown(OUT_ERR, result), c.line) << c.result;
    }
}

// Registered library function names for one test; the list made is deleted afterwards.
class LibraryFunctions {
public:
    // The global list is saved and nulled, so the first kqRegLibFunc makes a fresh list that holds
    // only these names.
    explicit LibraryFunctions(std::initializer_list<const char*> names) : saved(g_pLibFuncList) {
        g_pLibFuncList = nullptr;
        for (const char* name : names)
            kqRegLibFunc(name);
    }
    // Deletes the list the registrations made and puts the saved one back.
    ~LibraryFunctions() {
        delete g_pLibFuncList;
        g_pLibFuncList = saved;
    }
    LibraryFunctions(const LibraryFunctions&) = delete;
    LibraryFunctions& operator=(const LibraryFunctions&) = delete;

private:
    kqStringList* saved;
};

// The condition on "CRC16" selects two of the three tests, and only the selected ones are numbered
// from 1. zepsCRC24a_8u is neither listed nor counted.
TEST_F(ReportObjects, ListingNumbersTheSelectedTestsOnly) {
    addTest("zepsCRC24a_8u", 0, kqResultSuccess);
    addTest("zepsCRC16_1u", 0, kqResultSuccess);
    addTest("zepsCRC16_8u", 0, kqResultSuccess);
    FakeConditions conditions;
    conditions.add<RunCondition_f>("CRC16");
    // Mode 0 is the test listing: number, function, test and source, separated by tabs.
    kqReportList list(tests.list, conditions.set, 0);
    EXPECT_EQ(shown(OUT_ERR, list), "   #\tFunction\tTest\tSource\t\n"
                                    "   1\tzepsCRC16_1u\tCrc8uTest\tcrc8u.cpp\t\n"
                                    "   2\tzepsCRC16_8u\tCrc8uTest\tcrc8u.cpp\t\n");
    ConsoleGuard console(OUT_ERR);
    EXPECT_EQ(captureStdout([&] { g_ostrm << MSG_NOTE << list << MSG_END; }), "")
        << "a message level the console does not show";
}

// Mode 1 lists each registered function worth a test, marked '+' if a test has that function name
// and '-' if not. Mode -1 lists only the untested ones, and mode 0 falls back to the test listing.
// zepsCRCInit appears in no mode.
TEST_F(ReportObjects, FunctionListModeMarksTestedLibraryFunctions) {
    addTest("zepsCRC16_8u", 0, kqResultSuccess);
    LibraryFunctions functions({"zepsCRC16_8u", "zepsCRC24a_8u", "zepsCRCInit"});
    FakeConditions conditions;
    const struct {
        int mode;
        const char* listing;
    } cases[] = {
        {1, "Exist\tFunction\t\n+\tzepsCRC16_8u\t\n-\tzepsCRC24a_8u\t\n"},
        {-1, "Exist\tFunction\t\n-\tzepsCRC24a_8u\t\n"},
        {0, "   #\tFunction\tTest\tSource\t\n   1\tzepsCRC16_8u\tCrc8uTest\tcrc8u.cpp\t\n"},
    };
    for (const auto& c : cases) {
        kqReportList list(tests.list, conditions.set, c.mode);
        EXPECT_EQ(shown(OUT_ERR, list), c.listing) << c.mode;
    }
}

// The cases drop names containing Init, Close, Alloc, Malloc, Free, PutVal, Rotate, Resize or
// Draw. They keep Get or Set only when an underscore follows them, and drop a bare "zepsGet" and
// "zepsGet_Size_GetX". "zepsinit" is kept, so the match on "Init" is case-sensitive.
TEST_F(ReportObjects, FunctionListKeepsOnlyFunctionsWorthATest) {
    const struct {
        const char* name;
        bool kept;
    } cases[] = {
        {"zepsCRC16_8u", true},       {"zepsInit", false},         {"zepsCRCClose", false},
        {"zepsAlloc_8u", false},      {"zepsMalloc_8u", false},    {"zepsFree", false},
        {"zepsPutVal_8u", false},     {"zepsRotateCenter", false}, {"zepsResizeShift", false},
        {"zepsDrawText_8u", false},   {"zepsGet_Size", true},      {"zepsGetSize", false},
        {"zepsSet_Mode", true},       {"zepsSetMode", false},      {"zepsGet", false},
        {"zepsGet_Size_GetX", false}, {"zepsinit", true},
    };
    FakeConditions conditions;
    for (const auto& c : cases) {
        LibraryFunctions functions({c.name});
        kqReportList list(tests.list, conditions.set, 1);
        // createFuncList answers whether any registered function was kept into funcList.
        EXPECT_EQ(list.createFuncList(), c.kept) << c.name;
        EXPECT_EQ(list.funcList.isEmpty(), !c.kept) << "kept once, however often asked";
    }
    LibraryFunctions none({});
    kqReportList list(tests.list, conditions.set, 1);
    // With no registered function at all, the list stays empty and the answer is false.
    EXPECT_FALSE(list.createFuncList()) << "no registered function";
}

// Only a whole-name match counts: neither a prefix nor a longer name with the same start is
// present.
TEST_F(ReportObjects, PresentMeansATestHasExactlyThatFunctionName) {
    addTest("zepsCRC16_8u", 0, kqResultSuccess);
    EXPECT_TRUE(kqReportList::presentInTestList("zepsCRC16_8u", tests.list));
    EXPECT_FALSE(kqReportList::presentInTestList("zepsCRC16", tests.list));
    EXPECT_FALSE(kqReportList::presentInTestList("zepsCRC16_8u_x", tests.list));
}

} // namespace
