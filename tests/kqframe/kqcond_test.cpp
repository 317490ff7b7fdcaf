/*
 * Tests which of five fake tests a condition set selects, and how it counts its conditions. The
 * fixture fills a FakeTestList with five tests, each with a function name, a test name and a
 * source path. selected() walks that list in order and asks the set's tobeRun about each test. The
 * first test builds each condition set through FakeConditions' chained add<> calls, sets its
 * logic, and compares the joined names with the expected string. The second test adds four
 * conditions and checks count() for each name kind and match type.
 */
#include "kqcond.h"

#include "fake_tests.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Five tests over the three names the conditions look at.
class KqConditionsTest : public ::testing::Test {
protected:
    // The five fakes, in insertion order; selected() reports names in this order, so every
    // expected string lists them in the order of the constructor.
    FakeTestList tests;

    // The function names overlap on purpose: abcd_8u holds both "ab" and "cd", abcdef_1u holds
    // "ab", "cd" and "ef", and only zz_8u holds none of them. The 1u and 8u tests differ in their
    // test name and in their source file.
    KqConditionsTest() {
        tests.add("ab_1u", "Crc1uTest", "perf/p_crc_1u_ml");
        tests.add("cd_8u", "Crc8uTest", "perf/p_crc_8u_ml");
        tests.add("abcd_8u", "Crc8uTest", "perf/p_crc_8u_ml");
        tests.add("abcdef_1u", "Crc1uTest", "perf/p_crc_1u_ml");
        tests.add("zz_8u", "Crc8uTest", "perf/p_crc_8u_ml");
    }

    // Appends each selected function name followed by one blank, so a set that selects nothing
    // yields "" and every non-empty result ends in a blank, as the expected strings do.
    std::string selected(const kqConditions& conditions) {
        std::string names;
        for (const kqTest* test : tests.list)
            if (conditions.tobeRun(test))
                names += std::string(test->funcName.c_str()) + " ";
        return names;
    }
};

TEST_F(KqConditionsTest, ConditionSetsSelectByFunctionTestAndSourceName) {
    // keys is only the label SCOPED_TRACE shows. make adds the conditions, logic is stored into
    // the set afterwards, and selected is the exact expected output of selected().
    const struct {
        const char* keys;
        std::function<void(FakeConditions&)> make;
        int logic;
        const char* selected;
    } cases[] = {
        {"none", [](FakeConditions&) {}, kqConditions::kLogicAnd,
         "ab_1u cd_8u abcd_8u abcdef_1u zz_8u "},
        {"-fab -fcd",
         [](FakeConditions& c) { c.add<RunCondition_f>("ab").add<RunCondition_f>("cd"); },
         kqConditions::kLogicAnd, "ab_1u cd_8u abcd_8u abcdef_1u "},
        {"-fab -f+cd -f-ef",
         [](FakeConditions& c) {
             // Traced: "ab" selects ab_1u, abcd_8u and abcdef_1u. Requiring "cd" keeps abcd_8u and
             // abcdef_1u, and excluding "ef" drops abcdef_1u, which leaves "abcd_8u ".
             c.add<RunCondition_f>("ab").add<RunCondition_fAnd>("cd").add<RunCondition_fNot>("ef");
         },
         kqConditions::kLogicAnd, "abcd_8u "},
        {"-f+cd alone", [](FakeConditions& c) { c.add<RunCondition_fAnd>("cd"); },
         kqConditions::kLogicAnd, "cd_8u abcd_8u abcdef_1u "},
        {"-f= overrides -f-",
         [](FakeConditions& c) {
             // abcdef_1u holds "ef" yet is expected, because its exact name match wins over the
             // exclusion. The plain "ab" still selects ab_1u and abcd_8u.
             c.add<RunCondition_fEqual>("abcdef_1u")
                 .add<RunCondition_fNot>("ef")
                 .add<RunCondition_f>("ab");
         },
         kqConditions::kLogicAnd, "ab_1u abcd_8u abcdef_1u "},
        {"only -f= patterns",
         [](FakeConditions& c) {
             // "nothing" equals no name and "zz_8u" equals one, so only zz_8u is expected. An
             // exact match needs the whole function name, as the next case ("ab") shows by
             // selecting nothing.
             c.add<RunCondition_fEqual>("nothing").add<RunCondition_fEqual>("zz_8u");
         },
         kqConditions::kLogicAnd, "zz_8u "},
        {"only a -f= that matches nothing",
         [](FakeConditions& c) { c.add<RunCondition_fEqual>("ab"); }, kqConditions::kLogicAnd, ""},
        {"an empty -f- pattern is in every name",
         [](FakeConditions& c) { c.add<RunCondition_fNot>(""); }, kqConditions::kLogicAnd, ""},
        {"patterns are case-sensitive", [](FakeConditions& c) { c.add<RunCondition_f>("AB"); },
         kqConditions::kLogicAnd, ""},
        {"-fab -tCrc1u, and",
         [](FakeConditions& c) { c.add<RunCondition_f>("ab").add<RunCondition_t>("Crc1u"); },
         kqConditions::kLogicAnd, "ab_1u abcdef_1u "},
        {"-fab -tCrc1u, or",
         [](FakeConditions& c) { c.add<RunCondition_f>("ab").add<RunCondition_t>("Crc1u"); },
         kqConditions::kLogicOr, "ab_1u abcd_8u abcdef_1u "},
        {"-t= needs the full test name",
         [](FakeConditions& c) { c.add<RunCondition_tEqual>("Crc1u"); }, kqConditions::kLogicAnd,
         ""},
        {"-t- and -t+",
         [](FakeConditions& c) { c.add<RunCondition_tNot>("1u").add<RunCondition_tAnd>("Test"); },
         kqConditions::kLogicAnd, "cd_8u abcd_8u zz_8u "},
        {"-m= the source file name, without its directory",
         [](FakeConditions& c) { c.add<RunCondition_sEqual>("p_crc_1u_ml"); },
         kqConditions::kLogicAnd, "ab_1u abcdef_1u "},
        {"-m-8u -fab",
         [](FakeConditions& c) { c.add<RunCondition_sNot>("8u").add<RunCondition_f>("ab"); },
         kqConditions::kLogicAnd, "ab_1u abcdef_1u "},
        {"-m+crc -fzz, and",
         [](FakeConditions& c) { c.add<RunCondition_sAnd>("crc").add<RunCondition_f>("zz"); },
         kqConditions::kLogicAnd, "zz_8u "},
        {"-fcd -m1u, or",
         [](FakeConditions& c) { c.add<RunCondition_f>("cd").add<RunCondition_s>("1u"); },
         kqConditions::kLogicOr, "ab_1u cd_8u abcd_8u abcdef_1u "},
        {"-fzz, or: a kind that rejects rejects",
         [](FakeConditions& c) { c.add<RunCondition_f>("zz"); }, kqConditions::kLogicOr, "zz_8u "},
    };
    // Each case builds its own FakeConditions, so no condition from an earlier case reaches a
    // later one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        FakeConditions conditions;
        c.make(conditions);
        // In the or cases, a name passes if any kind accepts it: "-fab -tCrc1u" adds abcd_8u
        // through "ab" alone. Yet "-fzz" alone still selects only zz_8u, so a kind that has
        // conditions and rejects a name keeps it out.
        conditions.set.logic = c.logic;
        // The whole string is compared, so both the order of the names and the trailing blank
        // matter.
        EXPECT_EQ(selected(conditions.set), c.selected);
    }
}

// Three function-name conditions (plain, not, and) and one exact source-name condition. The and
// and not conditions both count under kMatchAndNot, which is why that column reads 2 for function
// names.
TEST_F(KqConditionsTest, ConditionsAreCountedByNameKindAndMatchType) {
    FakeConditions conditions;
    conditions.add<RunCondition_f>("a")
        .add<RunCondition_fNot>("b")
        .add<RunCondition_fAnd>("c")
        .add<RunCondition_sEqual>("d");
    const kqConditions& set = conditions.set;
    const struct {
        int kind;
        int all;
        int andNot;
        int plain;
        int equal;
    } cases[] = {
        {RunCondition::kNameFunction, 3, 2, 1, 0},
        {RunCondition::kNameTest, 0, 0, 0, 0},
        {RunCondition::kNameSource, 1, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // The one-argument count() totals every match type of a kind: 3 function, 0 test, 1
        // source.
        EXPECT_EQ(set.count(c.kind), c.all);
        EXPECT_EQ(set.count(c.kind, RunCondition::kMatchAndNot), c.andNot);
        EXPECT_EQ(set.count(c.kind, RunCondition::kMatchPlain), c.plain);
        EXPECT_EQ(set.count(c.kind, RunCondition::kMatchEqual), c.equal);
    }
}

} // namespace
