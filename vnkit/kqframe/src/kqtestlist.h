#pragma once
// kqTestList, the registered tests in order, with the run's start and end times and the count
// of the results per code. The list does not own the tests: the session deletes them.
#include "kqlist.h"
#include "kqresult.h"
#include "kqstring.h"

class kqConditions;
class kqParameter;
class kqTest;

class kqTestList : public kqList<kqTest*> {
public:
    kqDate date; // both now when made; the session stamps the run's times
    int total;   // results counted, an unknown code included
    // Per code; kqResultNote also counts every note (2 to 5), kqResultInternalFail every
    // failure (7 to 10).
    int count[kqResultCodeCount];

    static kqString m_startFunc; // -F: tests are skipped until a function name contains it

    kqTestList();
    ~kqTestList() override = default;

    // Runs the selected tests in order and counts their results; a test that -P skipped (it
    // gives kqResultNotRun and keeps kqResultSuccess) is not counted. True when a failure has been
    // counted.
    bool runTests(const kqConditions& conditions);
    // Counts one result; a code outside the codes counts in the total only.
    void plus(kqResult r);
    // Keeps in list only the parameters that some selected test attaches, found by the quiet
    // probe of each selected test until every parameter of list is found.
    void selectCommonParms(const kqConditions& conditions, kqList<kqParameter*>& list);
    // Stable sort by the tests' compareFunc: tests that compare equal keep their order.
    void sortFunc();
    // Moves the tests whose function name begins with '_' to the front, keeping both orders.
    void startWithCpuTest();
};

// The registered tests; made by the first registration.
extern kqTestList* pTestList;
