#pragma once
// The report objects: the texts of the run title, of a test's title and result, of the run
// summary and of the test listing, gathered from the test list or from one test. They are
// short-lived: built, written to the streams (kqreporttext.h, kqreportsum.h), destroyed.
#include "kqlist.h"
#include "kqresult.h"
#include "kqstring.h"

#include <array>
#include <tuple>

class kqConditions;
class kqTest;
class kqTestList;

// The short tag of a result code: "UNDEFINED", "OK", ..., "EXCPTFAIL", "FAIL"; "UNKNOWN" for a
// code outside the codes.
const char* kqResultTag(kqResult r);

// Pairs of label and value: "CPU", "OS", "Computer", one "Library" per library-information line,
// "Start" (the run's start as a calendar text, empty when the time has none).
class kqReportTitle : public kqList<kqString> {
public:
    explicit kqReportTitle(const kqTestList& list);
};

// Pairs of label (16 characters, blanks kept) and value: the result counters and the total time.
class kqReportEnd : public kqList<kqString> {
public:
    explicit kqReportEnd(const kqTestList& list);
};

// Triples of label, value and a third item: "Function" with the start date; when the console
// shows more than errors also "Test", "Source" and, when the test has one, "Description".
class kqReportTestTitle : public kqList<kqString> {
public:
    explicit kqReportTestTitle(const kqTest* test);
    // The value of the "Function" triple.
    kqString funcName() const;
};

class kqReportTestResult {
public:
    kqString tag;
    kqString funcName;
    kqString endDate;
    // The summary file's row from its Control87 field on, without the line end; for no test
    // (null) the summary file's column line, the other texts empty.
    kqString sumRow;

    explicit kqReportTestResult(const kqTest* test);
};

// The cells of the test listing, a cell "\n" ending each row: the header, then per selected
// test its running number ("%4d"), function, test class and source file name. A mode other than
// 0 lists the library functions instead when createFuncList finds some: "+" and the name of a
// tested one (positive mode only), "-" and the name of an untested one.
class kqReportList : public kqList<kqString> {
public:
    kqStringList funcList; // the library functions createFuncList kept, in registration order

    kqReportList(kqTestList& list, kqConditions& conditions, int mode);
    // Whether a test of the list has that function name.
    static bool presentInTestList(kqString name, kqTestList& list);
    // Keeps the registered library functions worth a test: none of the set-up, memory and
    // drawing functions, and "Get"/"Set" only as "Get_"/"Set_". False when none is kept.
    bool createFuncList();
};

// Calls visit with each N consecutive texts of a list grouped by N (pairs, triples); a short
// group at the end is left out.
template <int N, class Visit>
void kqForEachGroup(const kqStringList& list, Visit visit) {
    std::array<const kqString*, N> group{};
    int n = 0;
    for (const kqString& text : list) {
        group[n++] = &text;
        if (n < N)
            continue;
        std::apply([&](auto*... texts) { visit(*texts...); }, group);
        n = 0;
    }
}
