#include "kq.h"

#include "console.h"

#include <gtest/gtest.h>

namespace {

TEST(KqSessionPaths, RelativeNamesGoIntoTheDirectoryAbsoluteOnesStay) {
    const struct {
        const char* dir;
        const char* exePath;
        const char* name;
        const char* resolved;
    } cases[] = {
        {"out/", "/opt/bin/run", "/tmp/x", "/tmp/x"},
        {"out/", "/opt/bin/run", "\\share\\x", "\\share\\x"},
        {"out/", "/opt/bin/run", "c:x", "c:x"},
        {"out/", "/opt/bin/run", "a.csv", "out/a.csv"},
        {"out/", "/opt/bin/run", "out/a.csv", "out/a.csv"},
        {"out/", "/opt/bin/run", "sub/a.csv", "out/sub/a.csv"},
        {"out/", "/opt/bin/run", "", "out/"},
        {"", "/opt/bin/run", "a.csv", "/opt/bin/a.csv"},
        {"", "bin\\run.exe", "a.csv", "bin\\a.csv"},
        {"", "run", "a.csv", "a.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "dir '" << c.dir << "' name '" << c.name << "'");
        {
            SessionDirsGuard dirs(c.dir, "elsewhere/", c.exePath);
            EXPECT_STREQ(kqSession::getInPath(c.name).data, c.resolved);
        }
        {
            SessionDirsGuard dirs("elsewhere/", c.dir, c.exePath);
            EXPECT_STREQ(kqSession::getOutPath(c.name).data, c.resolved);
        }
    }
}

} // namespace
