/*
 * Builds the report texts as flat lists of strings that the writers read in fixed-size groups. The
 * run title and end summary come from the test list's counters and dates, and a test's title and
 * result row come from one test. The test listing covers either the selected tests or the
 * registered library functions, checked against the tests. Helpers turn times into calendar text
 * and whole seconds, and sift library function names by the words that mark set-up, memory or
 * drawing functions.
 */
#include "kqreport.h"

#include "kqhost.h"
#include "kqlibinfo.h"
#include "kqpath.h"
#include "kqreportcpu.h"
#include "kqreportformat.h"
#include "kqstream.h"
#include "kqtest.h"
#include "kqtestlist.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>

namespace {

// Indexed by result code, so this order must follow kqResult; kqResultTag guards the index range.
const char* const kResultTags[kqResultCodeCount] = {
    "UNDEFINED", "OK",        "ACCURWRN", "BADSTSWRN", "DATAWRN",   "FUNCWRN",
    "WRN",       "ACCURFAIL", "DATAFAIL", "FUNCFAIL",  "EXCPTFAIL", "FAIL",
};

// The header row that kqReportTestResult gives for a null test; from Control87 on, its fields
// follow the order in which sumRow is written.
const char* const kSummaryColumnLine =
    "Function,Class,Control87,Status87,ControlSSX,StatusSSX,Test,Time (sec.),SrcName,Result,"
    "ExeName";

// Library functions that set up, manage memory or draw: nothing worth timing.
const char* const kUntestedWords[] = {"Init",   "Close",        "Alloc",       "Malloc",  "Free",
                                      "PutVal", "RotateCenter", "ResizeShift", "DrawText"};

// Appending the texts in the given order keeps a group's label, value and further items adjacent,
// which kqForEachGroup relies on.
void addTexts(kqStringList& list, std::initializer_list<kqString> texts) {
    for (const kqString& text : texts)
        list.insert(list.sentinel, text);
}

kqString numberText(int value) {
    kqString text;
    text << value;
    return text;
}

// The calendar text without its line end; empty for a time the calendar cannot tell (ctime
// gives null then).
kqString calendarText(time_t t) {
    const char* text = std::ctime(&t);
    if (text == nullptr)
        return "";
    const kqString calendar(text);
    const int end = calendar.find('\n');
    return end == kqString::npos ? calendar : calendar.substr(0, end);
}

// Whole seconds from start to stop; a clock set back gives 0, not a negative time.
int elapsedSeconds(const kqDate& date) {
    const double seconds = std::difftime(date.stopTime, date.startTime);
    if (seconds <= 0)
        return 0;
    // Clamped to INT_MAX so that a huge span does not overflow the cast.
    return seconds < INT_MAX ? static_cast<int>(seconds) : INT_MAX;
}

int countOf(const kqTestList& list, kqResult first, kqResult last) {
    int n = 0;
    // Sums the counters of codes first to last inclusive, so it relies on the codes in between
    // being contiguous.
    for (kqResult r = first; r <= last; ++r)
        n += list.count[r];
    return n;
}

// The summary file's control-status mark: "?" when a bad status was seen.
const char* statusMark(bool badSeen) {
    return badSeen ? "?" : "-";
}

// Every occurrence of the word in the name is followed by '_'.
bool onlyBeforeUnderscore(const kqString& name, const char* word) {
    const int length = static_cast<int>(std::strlen(word));
    // For "Get" in "GetSize", the hit at 0 is followed by 'S', which gives false; in "Get_Size"
    // the next search starts at 1, finds nothing and gives true.
    for (int at = name.find(word); at != kqString::npos; at = name.find(word, at + 1))
        if (name.data[at + length] != '_') // the terminating zero when the word ends the name
            return false;
    return true;
}

bool worthATest(const kqString& name) {
    for (const char* word : kUntestedWords)
        if (name.found(word))
            return false;
    // For example, "zepGetSize" is rejected and "zepGet_Size" kept; a name with neither "Get" nor
    // "Set" passes.
    return onlyBeforeUnderscore(name, "Get") && onlyBeforeUnderscore(name, "Set");
}

kqString listNumber(int n) {
    char text[16]; // "%4d" of any int
    std::snprintf(text, sizeof text, "%4d", n);
    return text;
}

} // namespace

const char* kqResultTag(kqResult r) {
    if (r < 0 || r >= kqResultCodeCount)
        return "UNKNOWN";
    return kResultTags[r];
}

kqReportTitle::kqReportTitle(const kqTestList& list) {
    addTexts(*this, {"CPU", kqCpuText(), "OS", kqOS().text, "Computer", kqHost().text});
    if (g_pLibInfoList != nullptr)
        for (const kqString& line : *g_pLibInfoList)
            addTexts(*this, {"Library", line});
    addTexts(*this, {"Start", calendarText(list.date.startTime)});
}

// Notes are 2 to 5 and fails 7 to 10: the wide counters of 6 and 11 would count them twice.
kqReportEnd::kqReportEnd(const kqTestList& list) {
    const int notes = countOf(list, kqResultWrongAccuracy, kqResultLibFuncNote);
    const int fails = countOf(list, kqResultAccuracyFail, kqResultException);
    const int* c = list.count;
    // Failures are notes plus fails, and Undefined is what remains of the total: a total of 10
    // with 6 successes, 2 notes and 1 fail gives 1.
    addTexts(*this,
             {".Number of tests", numberText(list.total),
              ".Successes      ", numberText(c[kqResultSuccess]),
              ".Failures       ", numberText(notes + fails),
              "...Fails        ", numberText(fails),
              ".....-FAIL      ", numberText(fails - c[kqResultException]),
              ".....-EXCPTFAIL ", numberText(c[kqResultException]),
              "...Notes        ", numberText(notes),
              ".....-NOTE      ", numberText(notes - c[kqResultModifiedCtrlStatus]),
              ".....-BADSTSWRN ", numberText(c[kqResultModifiedCtrlStatus]),
              "...Undefined    ", numberText(list.total - c[kqResultSuccess] - notes - fails),
              ".Total time     ", kqReportFormat::getTimeStr(elapsedSeconds(list.date))});
}

kqReportTestTitle::kqReportTestTitle(const kqTest* test) {
    addTexts(*this, {"Function", test->funcName, calendarText(test->date.startTime)});
    // At error-only output the title stops after the Function triple, which funcName still finds.
    if (g_ostrm.outLevel <= OUT_ERR)
        return;
    addTexts(*this, {"Test", test->testInfo.testName, "", "Source", test->srcName, ""});
    if (test->testInfo.description.length > 0)
        addTexts(*this, {"Description", test->testInfo.description, ""});
}

kqString kqReportTestTitle::funcName() const {
    // The first node holds the "Function" label, so its successor is the name; this holds because
    // the constructor always adds that triple first.
    return head->next->value;
}

kqReportTestResult::kqReportTestResult(const kqTest* test) {
    if (test == nullptr) {
        sumRow = kSummaryColumnLine;
        return;
    }
    tag = kqResultTag(test->result);
    funcName = test->funcName;
    endDate = calendarText(test->date.stopTime);
    // The Control87 and ControlSSX fields are always "-", and the status fields carry the marks.
    // Then come the test, the whole seconds, the source, the tag and the program's file name.
    sumRow << "-," << statusMark(test->bad87Seen) << ",-," << statusMark(test->badSSXSeen) << ","
           << test->testInfo.testName << "," << elapsedSeconds(test->date) << "," << test->srcName
           << "," << tag << "," << kqSessionPaths::m_exePath.getFileName();
}

kqReportList::kqReportList(kqTestList& list, kqConditions& conditions, int mode) {
    // A function listing is made only when mode is nonzero and at least one library function
    // survives the filter; otherwise the test listing below is built.
    if (mode != 0 && createFuncList()) {
        addTexts(*this, {"Exist", "Function", "\n"});
        for (const kqString& name : funcList) {
            const bool tested = presentInTestList(name, list);
            // A negative mode lists only untested functions, while a positive mode lists all of
            // them with their marks.
            if (!tested || mode > 0)
                addTexts(*this, {tested ? "+" : "-", name, "\n"});
        }
        return;
    }
    addTexts(*this, {"   #", "Function", "Test", "Source", "\n"});
    int number = 0;
    // Only tests accepted by tobeRun are numbered, so the numbers run 1, 2, 3 with no gaps.
    for (kqTest* test : list)
        if (test->tobeRun(conditions))
            addTexts(*this, {listNumber(++number), test->funcName, test->testInfo.testName,
                             test->srcName, "\n"});
}

bool kqReportList::presentInTestList(kqString name, kqTestList& list) {
    for (const kqTest* test : list)
        if (test->funcName == name)
            return true;
    return false;
}

bool kqReportList::createFuncList() {
    // Emptied first so that repeated calls do not pile up entries.
    funcList.erase(funcList.head, funcList.sentinel);
    if (g_pLibFuncList != nullptr)
        for (const kqString& name : *g_pLibFuncList)
            if (worthATest(name))
                funcList.insert(funcList.sentinel, name);
    return !funcList.isEmpty();
}
