/*
 * Maps each result code to its text by indexing a table kept in code order.
 */
#include "kqresult.h"

#include <iterator>

namespace {

const char* const kResultTexts[] = {"was not run",
                                    "successfully",
                                    "wrong measure accuracy",
                                    "modified control status",
                                    "test data note",
                                    "lib function note",
                                    "note",
                                    "accuracy fail",
                                    "test data fail",
                                    "lib function fail",
                                    "exception",
                                    "fail"};
// A code added without its text, or a text without its code, fails to compile here.
static_assert(std::size(kResultTexts) == kqResultCodeCount, "one text per code");

} // namespace

const char* kqResultString(kqResult r) {
    // Negative codes and codes from kqResultCodeCount up would index outside the table.
    if (r < 0 || r >= kqResultCodeCount)
        return "unknown result";
    return kResultTexts[r];
}
