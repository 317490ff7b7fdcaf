/*
 * Checks that only a name beginning with the exact lowercase "__kq" counts as an information test;
 * the prefix alone is enough, and one underscore, capitals or a later position do not count.
 */
#include "kqinfoname.h"

#include <gtest/gtest.h>

namespace {

TEST(KqInformationTestName, OnlyTheBuiltInPrefixAtTheStartMarksOne) {
    const struct {
        const char* name;
        bool information;
    } cases[] = {
        {"__kqTovakCpu", true},
        {"__kq", true},
        {"zepsCRC16_8u", false},
        {"_kqTovakCpu", false},
        {"__KQTovakCpu", false},
        {"zeps__kqCopy", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kqIsInformationTestName(c.name), c.information) << c.name;
}

} // namespace
