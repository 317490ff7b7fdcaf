/*
 * Checks the text kqResultString gives for each kqResult code, and that any other integer,
 * negatives and both int limits included, gives "unknown result".
 */
#include "kqresult.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(KqResultText, EveryCodeHasItsTextAndOtherValuesAreUnknown) {
    const struct {
        kqResult code;
        const char* text;
    } cases[] = {
        {kqResultNotRun, "was not run"},
        {kqResultSuccess, "successfully"},
        {kqResultWrongAccuracy, "wrong measure accuracy"},
        {kqResultModifiedCtrlStatus, "modified control status"},
        {kqResultTestDataNote, "test data note"},
        {kqResultLibFuncNote, "lib function note"},
        {kqResultNote, "note"},
        {kqResultAccuracyFail, "accuracy fail"},
        {kqResultTestDataFail, "test data fail"},
        {kqResultLibFuncFail, "lib function fail"},
        {kqResultException, "exception"},
        {kqResultInternalFail, "fail"},
        {12, "unknown result"},
        {-1, "unknown result"},
        {INT_MIN, "unknown result"},
        {INT_MAX, "unknown result"},
    };
    // The loop has no SCOPED_TRACE, so streaming the code names the value that failed.
    for (const auto& c : cases)
        EXPECT_STREQ(kqResultString(c.code), c.text) << c.code;
}

} // namespace
