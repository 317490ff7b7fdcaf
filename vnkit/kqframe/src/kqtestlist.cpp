#include "kqtestlist.h"

#include "kqcacheiter.h"
#include "kqcond.h"
#include "kqreg.h"
#include "kqtest.h"

#include <cstddef>
#include <deque>

// Constant-initialised: the first registration may come from any unit's start-up code.
kqTestList* pTestList = nullptr;

// Beside the list it fills, so that the registration interface below needs no test list. The
// list is made on first use and keeps the registration order.
int kqRegTest(kqTest* test) {
    if (pTestList == nullptr)
        pTestList = new kqTestList;
    pTestList->insert(pTestList->sentinel, test);
    return 1;
}

kqString kqTestList::m_startFunc;

namespace {

using TestRun = kqList<kqTest*>;

// The entries of a list whose tests have been deleted are null; they are never selected.
bool isSelected(kqTest* test, const kqConditions& conditions) {
    return test != nullptr && test->tobeRun(conditions);
}

bool isPseudoTest(const kqTest* test) {
    return test != nullptr && test->funcName.beginsWith("_");
}

bool aless(kqTest*& a, kqTest*& b) {
    return a != nullptr && b != nullptr && a->compareFunc(b) < 0;
}

void moveFirst(TestRun& from, TestRun& to) {
    to.insert(to.sentinel, from.head->value);
    from.erase(from.head);
}

bool allSettable(const kqList<kqParameter*>& list) {
    for (const kqParameter* parm : list)
        if (!parm->settable)
            return false;
    return true;
}

// An entry of the test's parameters that is its cache iterator stands for the size parameter
// it wraps.
bool attaches(const kqTest& test, const kqParameter* parm) {
    for (const kqParameter* entry : test.parms) {
        const bool wraps = test.cacheIterator != nullptr && entry == test.cacheIterator;
        if ((wraps ? test.cacheIterator->cacheParm : entry) == parm)
            return true;
    }
    return false;
}

// Leaves the test as the probe found it: no cache iterator and no parameters attached.
void detachParameters(kqTest& test) {
    delete test.cacheIterator;
    test.cacheIterator = nullptr;
    test.parms.erase(test.parms.head, test.parms.sentinel);
}

} // namespace

kqTestList::kqTestList() : total(0), count{} {
    date.stopTime = date.start();
}

bool kqTestList::runTests(const kqConditions& conditions) {
    for (kqTest* test : *this) {
        if (!isSelected(test, conditions))
            continue;
        if (m_startFunc.length > 0 && test->funcName.find(m_startFunc) == kqString::npos)
            continue;
        m_startFunc = "";
        const kqResult r = test->run();
        const bool skippedByPressing = r == kqResultNotRun && test->result == kqResultSuccess;
        if (!skippedByPressing)
            plus(r);
    }
    return count[kqResultInternalFail] > 0;
}

void kqTestList::plus(kqResult r) {
    ++total;
    if (r < 0 || r >= kqResultCodeCount)
        return;
    ++count[r];
    if (r >= kqResultWrongAccuracy && r <= kqResultLibFuncNote)
        ++count[kqResultNote];
    if (r >= kqResultAccuracyFail && r <= kqResultException)
        ++count[kqResultInternalFail];
}

void kqTestList::selectCommonParms(const kqConditions& conditions, kqList<kqParameter*>& list) {
    for (kqParameter* parm : list)
        parm->settable = false;
    for (kqTest* test : *this) {
        if (!isSelected(test, conditions))
            continue;
        const bool allFoundBefore = allSettable(list);
        test->startAndStop();
        for (kqParameter* parm : list)
            if (!parm->settable && attaches(*test, parm))
                parm->settable = true;
        detachParameters(*test);
        if (allFoundBefore)
            break;
    }
    for (kqList<kqParameter*>::iterator node = list.sentinel->prev; node != nullptr;) {
        const kqList<kqParameter*>::iterator before = node->prev;
        if (!node->value->settable)
            list.erase(node);
        node = before;
    }
}

// Bottom-up: run i holds 2^i tests or none, the older tests in the longer runs; each merge
// keeps the receiving, older run's test first among equals, which makes the sort stable.
void kqTestList::sortFunc() {
    if (isEmpty() || head->next == sentinel)
        return;
    std::deque<TestRun> runs; // a deque, as a list can be neither copied nor moved
    TestRun carry;
    while (!isEmpty()) {
        moveFirst(*this, carry);
        std::size_t i = 0;
        for (; i < runs.size() && !runs[i].isEmpty(); ++i) {
            runs[i].merge(carry, aless);
            runs[i].swap(carry);
        }
        if (i == runs.size())
            runs.emplace_back();
        runs[i].swap(carry);
    }
    for (std::size_t i = runs.size(); i-- > 0;)
        merge(runs[i], aless);
}

void kqTestList::startWithCpuTest() {
    TestRun pseudoTests;
    for (iterator node = head; node != sentinel;) {
        if (isPseudoTest(node->value)) {
            pseudoTests.insert(pseudoTests.sentinel, node->value);
            node = erase(node);
        } else {
            node = node->next;
        }
    }
    const iterator others = head;
    for (kqTest* test : pseudoTests)
        insert(others, test);
}
