/*
 * Decides whether a test runs from conditions on its test name, source name or function name. Each
 * kind of name with conditions judges the test on its own, and the list's logic combines the
 * judgements. With And, every judging kind must accept; with Or, one acceptance is enough. An
 * empty list runs every test.
 */
#include "kqcond.h"

#include "kqtest.h"

RunCondition::RunCondition(int matchType, int nameKind, kqString pattern)
    : matchType(matchType), nameKind(nameKind), pattern(pattern) {}

// Any kind other than the test and source kinds reads the function name.
const kqString& RunCondition::name(const kqTest* test) const {
    switch (nameKind) {
    case kNameTest:
        return test->testInfo.testName;
    case kNameSource:
        return test->srcName;
    default:
        return test->funcName;
    }
}

bool RunCondition::nameContains(const kqTest* test) const {
    return name(test).find(pattern) != kqString::npos;
}

bool RunCondition::nameEquals(const kqTest* test) const {
    return name(test) == pattern;
}

namespace {

bool isOf(const RunCondition& condition, int kind, int type) {
    return condition.nameKind == kind && condition.matchType == type;
}

template <class Predicate>
int countWhere(const kqConditions& conditions, Predicate predicate) {
    int n = 0;
    for (const RunCondition* condition : conditions)
        if (predicate(*condition))
            ++n;
    return n;
}

} // namespace

bool kqConditions::tobeRun(const kqTest* test) const {
    if (isEmpty())
        return true;
    // Kinds without conditions are skipped. If none decides early, And accepts and Or rejects.
    for (int kind = 0; kind < RunCondition::kNameKinds; ++kind) {
        if (count(kind) == 0)
            continue;
        const bool accepted = tobeRun(test, kind);
        if (logic == kLogicAnd && !accepted)
            return false;
        if (logic == kLogicOr && accepted)
            return true;
    }
    return logic == kLogicAnd;
}

bool kqConditions::tobeRun(const kqTest* test, int kind) const {
    if (tobeRun_or(test, kind, RunCondition::kMatchEqual))
        return true;
    // An exact match accepts outright. With only equality conditions and no match, the test is
    // rejected: equal conditions "a" and "b" reject a test named "c".
    if (count(kind, RunCondition::kMatchEqual) == count(kind))
        return false;
    // Plain conditions, when present, need at least one match.
    if (count(kind, RunCondition::kMatchPlain) > 0 &&
        !tobeRun_or(test, kind, RunCondition::kMatchPlain))
        return false;
    return tobeRun_and(test, kind);
}

int kqConditions::count(int kind) const {
    return countWhere(*this, [&](const RunCondition& c) { return c.nameKind == kind; });
}

int kqConditions::count(int kind, int type) const {
    return countWhere(*this, [&](const RunCondition& c) { return isOf(c, kind, type); });
}

bool kqConditions::tobeRun_or(const kqTest* test, int kind, int type) const {
    return countWhere(*this, [&](const RunCondition& c) {
               return isOf(c, kind, type) && c.tobeRun(test);
           }) > 0;
}

// Every and-not condition must itself accept the test.
bool kqConditions::tobeRun_and(const kqTest* test, int kind) const {
    return countWhere(*this, [&](const RunCondition& c) {
               return isOf(c, kind, RunCondition::kMatchAndNot) && !c.tobeRun(test);
           }) == 0;
}
