/*
 * Tests how kqSession turns file names into paths, answers exit levels and cleans up what it
 * holds. getInPath and getOutPath put a relative name into the input or output directory.
 * genInPath and genOutPath also add a title and an extension. SessionDirsGuard sets the input
 * directory, the output directory and the executable path for its scope, and every case runs
 * inside one. The exit and record tests set session state directly and check what the session
 * reports or leaves behind.
 */
#include "kq.h"

#include "console.h"
#include "kqcond.h"
#include "kqoption.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Names starting with '/', '\\' or a drive form like "c:" stay as they are. A name already under
// the directory ("out/a.csv") is not prefixed twice, and an empty name gives the directory alone.
// With no directory, the executable's directory up to its last '/' or '\\' is used, and a bare
// "run" gives no directory at all.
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
            // The guard takes the input directory first and the output directory second. The
            // unused one is "elsewhere/", so a path built from the wrong directory would show in
            // the result.
            SessionDirsGuard dirs(c.dir, "elsewhere/", c.exePath);
            EXPECT_STREQ(kqSession::getInPath(c.name).data, c.resolved);
        }
        {
            SessionDirsGuard dirs("elsewhere/", c.dir, c.exePath);
            EXPECT_STREQ(kqSession::getOutPath(c.name).data, c.resolved);
        }
    }
}

// A file key's path as the parser and the key's handler build it: -l (or -p) fixes the
// directory, -n the default title, and the key's own argument and extension the rest.
TEST(KqSessionPaths, FileKeysBuildTheirPathFromDirectoryTitleNameAndExtension) {
    // A directory without a trailing separator gets '/', and "out\\" keeps its backslash. A
    // relative directory goes under the executable's directory, while an absolute one replaces it.
    // Any '.' in the name ("res.log", "./res", "v1.2/res") stops the extension from being added.
    // With no name, the title is -n or else the executable's name without its extension ("prog.v2"
    // and "run.exe" become "prog" and "run"). For extName and extSum, a given name without a dot
    // gets "_name.csv" or "_sum.csv".
    const struct {
        const char* exePath;
        const char* dir;   // -l for output files, -p for input files
        const char* title; // -n
        const char* name;  // the file key's argument
        const char* ext;
        const char* path;
    } cases[] = {
        {"/opt/bin/prog", "out", "", "", extOut, "/opt/bin/out/prog.txt"},
        {"/opt/bin/prog", "out/", "", "", extOut, "/opt/bin/out/prog.txt"},
        {"/opt/bin/prog", "out\\", "", "", extOut, "/opt/bin/out\\prog.txt"},
        {"/opt/bin/prog", "/tmp", "", "", extOut, "/tmp/prog.txt"},
        {"/opt/bin/prog", "\\share", "", "", extOut, "\\share/prog.txt"},
        {"/opt/bin/prog", "c:x", "", "", extOut, "c:x/prog.txt"},
        {"/opt/bin/prog", "", "", "", extOut, "/opt/bin/prog.txt"},
        {"/opt/bin/prog", "", "", "res.log", extOut, "/opt/bin/res.log"},
        {"/opt/bin/prog", "", "", "res", extOut, "/opt/bin/res.txt"},
        {"/opt/bin/prog", "out", "", "/tmp/r", extOut, "/tmp/r"},
        {"/opt/bin/prog", "out", "", "c:r", extOut, "c:r"},
        {"/opt/bin/prog", "", "", "./res", extOut, "/opt/bin/./res"},
        {"/opt/bin/prog", "", "", "v1.2/res", extOut, "/opt/bin/v1.2/res"},
        {"/opt/bin/prog", "", "", "sub/res", extOut, "/opt/bin/sub/res.txt"},
        {"/opt/bin/prog", "", "", "x.csv", extName, "/opt/bin/x.csv"},
        {"/opt/bin/prog", "", "", "", extName, "/opt/bin/prog_name.csv"},
        {"/opt/bin/prog", "", "", "names", extName, "/opt/bin/names_name.csv"},
        {"/opt/bin/prog", "", "", "", extSum, "/opt/bin/prog_sum.csv"},
        {"/opt/bin/prog", "", "", "sum", extSum, "/opt/bin/sum_sum.csv"},
        {"/opt/bin/prog", "", "run", "", extCsv, "/opt/bin/run.csv"},
        {"/opt/bin/prog", "", "run", "", extIni, "/opt/bin/run.ini"},
        {"/opt/bin/prog", "", "run", "", extSgl, "/opt/bin/run.end"},
        {"/opt/bin/prog.v2", "", "", "", extOut, "/opt/bin/prog.txt"},
        {"prog", "", "", "", extOut, "prog.txt"},
        {"prog", "out", "", "", extOut, "out/prog.txt"},
        {"./veltrum", "", "", "", extOut, "./veltrum.txt"},
        {"./veltrum", "res", "", "", extOut, "./res/veltrum.txt"},
        {"bin\\run.exe", "", "", "", extOut, "bin\\run.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.exePath << " dir '" << c.dir << "' title '" << c.title
                                        << "' name '" << c.name << "'");
        // Empty directories here leave only the executable path from the guard. The session's own
        // setters then supply the directory and title.
        SessionDirsGuard dirs("", "", c.exePath);
        kqSession session;
        session.setDefName(c.title);
        session.setOutDir(c.dir);
        session.setInDir("elsewhere");
        EXPECT_STREQ(kqSession::genOutPath(c.name, c.ext).c_str(), c.path);
        session.setInDir(c.dir);
        session.setOutDir("elsewhere");
        EXPECT_STREQ(kqSession::genInPath(c.name, c.ext).c_str(), c.path);
    }
}

// isExit(level) answers true for every level up to m_exitLevel. A level above kExitVersion, such
// as 7, answers like it, but getExitInfo names no option for it.
TEST(KqSessionExit, LevelsAnswerAtOrBelowAndNameTheirKey) {
    const struct {
        int level;
        const char* isExit; // isExit(0) to isExit(3), 'y' or 'n'
        const char* info;
    } cases[] = {
        {kqSession::kExitNone, "ynnn", "ignored"},
        {kqSession::kExitList, "yynn", "ignored because of -e option"},
        {kqSession::kExitHelp, "yyyn", "ignored because of -h option"},
        {kqSession::kExitVersion, "yyyy", "ignored because of -v option"},
        {7, "yyyy", "ignored"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        SessionDirsGuard session("", "", "");
        kqSession::m_exitLevel = c.level;
        std::string answers;
        for (int level = 0; level < 4; ++level)
            answers += kqSession::isExit(level) ? 'y' : 'n';
        EXPECT_EQ(answers, c.isExit);
        EXPECT_STREQ(kqSession::getExitInfo().c_str(), c.info);
    }
}

// Under the sanitizer a leaked entry or a deleted set of conditions fails the test.
TEST(KqSessionRecord, DeletesItsOptionsButLeavesItsConditions) {
    // The conditions outlive the session, so after the session's scope ends they can be checked as
    // untouched.
    kqConditions conditions;
    {
        kqSession session;
        session.conditions = &conditions;
        // Both options are inserted before the sentinel, that is at the list's end, and allocated
        // with new. The session's destructor must free them or the sanitizer reports a leak.
        session.options.insert(session.options.sentinel,
                               new kqOption{'B', false, "-B\n", nullptr, nullptr, ""});
        session.options.insert(session.options.sentinel,
                               new kqOption{'S', true, "-SU\n", nullptr, nullptr, "use\n"});
        // Marks the session's file as unopened, which fileUnopened must then report.
        session.unopenedFile();
        EXPECT_TRUE(session.fileUnopened);
    }
    EXPECT_TRUE(conditions.isEmpty());
}

} // namespace
