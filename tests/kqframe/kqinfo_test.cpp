/*
 * Checks that the information tests write their text when the console shows only errors and report
 * success, and that the os and host names read at start-up match what kqOS and kqHost return now.
 */
#include "kqinfo.h"

#include "capture.h"
#include "console.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The information tests' texts reach even a console that shows errors only.
TEST(InformationTests, WriteTheirTextAtTheErrorLevelAndSucceed) {
    const struct {
        const char* what;
        std::unique_ptr<__kqInfoTest> test;
        std::string text;
    } cases[] = {
        {"base",
         std::make_unique<__kqInfoTest>(nullptr, nullptr, "__kqInfo", "kq.cpp",
                                        "__kqInfoTest/Info"),
         ""},
        {"system",
         std::make_unique<__kqOSTest>(nullptr, nullptr, "__kqOS", "kq.cpp", "__kqOSTest/OS"),
         std::string(" OS       : ") + os.text + "\n"},
        {"host",
         std::make_unique<__kqHostTest>(nullptr, nullptr, "__kqHost", "kq.cpp",
                                        "__kqHostTest/Host"),
         std::string(" Computer : ") + host.text + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared first, so the check after the case sees only the result this test set.
        kqTest::m_currentResult = kqResultNotRun;
        {
            ConsoleGuard console(OUT_ERR);
            EXPECT_EQ(captureStdout([&] { c.test->loopData(); }), c.text);
            // outputRegInfo prints nothing for any of the three tests.
            EXPECT_EQ(captureStdout([&] { c.test->outputRegInfo(); }), "");
        }
        EXPECT_EQ(kqTest::m_currentResult, kqResultSuccess);
    }
}

// The names were read at start-up as the host services read them now.
TEST(InformationTests, TheNamesAreTheHostServicesNames) {
    EXPECT_STREQ(os.text, kqOS().text);
    EXPECT_STREQ(host.text, kqHost().text);
}

} // namespace
