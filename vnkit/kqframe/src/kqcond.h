#pragma once
// The run conditions of -f, -t and -m: patterns over a test's function name, test class name or
// source file name, and the set that decides from them whether a test is selected (-k: and/or).
#include "kqlist.h"
#include "kqstring.h"

class kqTest;

class RunCondition {
public:
    // How a condition combines with the others of its name kind.
    static constexpr int kMatchAndNot = 0; // -f+ and -f-: every one must accept
    static constexpr int kMatchPlain = 1;  // -f: alternatives, one must accept
    static constexpr int kMatchEqual = 2;  // -f=: a full name that overrides the rest
    // Which name of the test a condition looks at.
    static constexpr int kNameFunction = 0;
    static constexpr int kNameTest = 1;
    static constexpr int kNameSource = 2;
    static constexpr int kNameKinds = 3;

    int matchType;
    int nameKind;
    kqString pattern;

    virtual ~RunCondition() = default;
    virtual bool tobeRun(const kqTest* test) const = 0;

protected:
    RunCondition(int matchType, int nameKind, kqString pattern);

    // Case-sensitive; an empty pattern is in every name.
    bool nameContains(const kqTest* test) const;
    bool nameEquals(const kqTest* test) const;

private:
    const kqString& name(const kqTest* test) const;
};

// Accepts a test whose name contains the pattern, or with Negated one whose name does not.
template <int MatchType, int NameKind, bool Negated = false>
class RunConditionContains : public RunCondition {
public:
    explicit RunConditionContains(kqString pattern) : RunCondition(MatchType, NameKind, pattern) {}
    bool tobeRun(const kqTest* test) const override { return nameContains(test) != Negated; }
};

// Accepts a test whose name is the pattern.
template <int NameKind>
class RunConditionEqual : public RunCondition {
public:
    explicit RunConditionEqual(kqString pattern) : RunCondition(kMatchEqual, NameKind, pattern) {}
    bool tobeRun(const kqTest* test) const override { return nameEquals(test); }
};

// With RunConditionEqual (-f=), the conditions of one name kind: plain (-f), and (-f+), not (-f-).
template <int NameKind>
using RunConditionPlain = RunConditionContains<RunCondition::kMatchPlain, NameKind>;
template <int NameKind>
using RunConditionAnd = RunConditionContains<RunCondition::kMatchAndNot, NameKind>;
template <int NameKind>
using RunConditionNot = RunConditionContains<RunCondition::kMatchAndNot, NameKind, true>;

// -f looks at the function name, -t at the test class name, -m at the source file name.
using RunCondition_f = RunConditionPlain<RunCondition::kNameFunction>;
using RunCondition_fEqual = RunConditionEqual<RunCondition::kNameFunction>;
using RunCondition_fAnd = RunConditionAnd<RunCondition::kNameFunction>;
using RunCondition_fNot = RunConditionNot<RunCondition::kNameFunction>;

using RunCondition_t = RunConditionPlain<RunCondition::kNameTest>;
using RunCondition_tEqual = RunConditionEqual<RunCondition::kNameTest>;
using RunCondition_tAnd = RunConditionAnd<RunCondition::kNameTest>;
using RunCondition_tNot = RunConditionNot<RunCondition::kNameTest>;

using RunCondition_s = RunConditionPlain<RunCondition::kNameSource>;
using RunCondition_sEqual = RunConditionEqual<RunCondition::kNameSource>;
using RunCondition_sAnd = RunConditionAnd<RunCondition::kNameSource>;
using RunCondition_sNot = RunConditionNot<RunCondition::kNameSource>;

// The session's conditions. The set does not own them: they live until the process ends.
class kqConditions : public kqList<RunCondition*> {
public:
    static constexpr int kLogicAnd = 0; // every name kind with conditions must accept
    static constexpr int kLogicOr = 1;  // one name kind that accepts selects

    int logic = kLogicAnd;

    // No conditions select every test.
    bool tobeRun(const kqTest* test) const;
    // The verdict of the conditions of one name kind: an equal pattern that matches selects;
    // otherwise one plain pattern (when there are any) and every and/not pattern must accept.
    bool tobeRun(const kqTest* test, int kind) const;
    int count(int kind) const;
    int count(int kind, int type) const;
    // Whether some condition of the kind and match type accepts the test.
    bool tobeRun_or(const kqTest* test, int kind, int type) const;
    // Whether every and/not condition of the kind accepts the test; true when there is none.
    bool tobeRun_and(const kqTest* test, int kind) const;
};
