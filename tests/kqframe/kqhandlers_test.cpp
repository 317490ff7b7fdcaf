// The keys' echo texts and effects, one table over every key: the arguments as words of the
// command line, the exit level the keys run under, the echo of the last key, and what it set.
#include "capture.h"
#include "console.h"
#include "fake_session.h"
#include "kqcpufeatures.h"
#include "kqlibstart.h"
#include "temp_dir.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Check = std::function<void(const kqSession&)>;

// One row of the key table. The words are applied in order, and the exit level is stored before
// they apply. The echo is what apply returns for the last word. The check runs on the session once
// every word has been applied.
struct KeyCase {
    // Each entry is one argument as the shell would pass it, so "-d x=1" is a single word with a
    // space inside, not two words.
    std::vector<std::string> words;
    // Stored in kqSession::m_exitLevel before the words apply. In the rows below, level 1 makes
    // keys answer "because of -e option", level 2 "because of -h option" and level 3 "because of
    // -v option".
    int exitLevel;
    // Compared whole, as "word: message". Any change to a handler's text, including its spelling
    // as it stands, must be matched here.
    std::string echo;
    // Runs after apply on the same session. Rows that test only the echo use kNothing.
    Check check;
};

// Counts conditions of one kind (function, test or source name) with one match type. The -f, -t
// and -m rows use it to see that a key added exactly one condition of the right flavour.
int countKind(const kqSession& s, int kind, int type) {
    // The session owns its conditions through a pointer, so this needs a session whose conditions
    // exist.
    return s.conditions->count(kind, type);
}

// The check for rows whose key has no observable effect beyond its echo.
const Check kNothing = [](const kqSession&) {};

// Gives every test in the fixture the same input directory, output directory, program path and
// default name. Expected echoes such as "/in/kq.ini" and "/out/kq.txt" are built from these.
class KqKeyHandlers : public ::testing::Test {
protected:
    // The program path also feeds -p. With "/bin/kq" here, "-pdata" resolves to "/bin/data/",
    // beside the program.
    SessionDirsGuard dirs{"/in/", "/out/", "/bin/kq", "kq"};
};

// Every row gets a fresh FakeSession and sets its own exit level. Checks against statics such as
// s_numThreads or levelMode expect the default after a rejected key ("-Nx" expects 0, "-Lperf"
// expects 1), so the rows rely on each session starting from defaults.
TEST_F(KqKeyHandlers, EchoAndEffectOfEveryKey) {
    using S = kqSession;
    using RC = RunCondition;
    // In two-word rows the first word sets a state and the second is the key under test. For
    // example, "-c7" then "-c0" must leave 7, because the rejected second key changes nothing.
    const KeyCase cases[] = {
        {{"-B"}, 0, "-B: batch mode", [](const S& s) { EXPECT_TRUE(s.batMode); }},
        {{"-B"}, 1, "-B: ignored because of -e option", [](const S& s) { EXPECT_TRUE(s.batMode); }},
        {{"-ATP"},
         0,
         "-ATP: ask timing method, common parameters from console",
         [](const S& s) { EXPECT_EQ(s.askMode, 3); }},
        {{"-A"},
         0,
         "-A: ask timing method, common parameters, data misalignment, each test parameters from "
         "console",
         [](const S& s) { EXPECT_EQ(s.askMode, 15); }},
        {{"-AM", "-AT"},
         0,
         "-AT: ask timing method from console",
         [](const S& s) { EXPECT_EQ(s.askMode, 5); }},
        {{"-d x=1"},
         0,
         "-d x=1: set KQ parameter  x=1",
         [](const S&) {
             // For "-d x=1" the space after -d is skipped, and the word is split into name "x" and
             // value "1".
             kqString value;
             EXPECT_TRUE(g_istrm.data.get("x", value));
             EXPECT_STREQ(value.data, "1");
         }},
        {{"-dA=b=c"},
         0,
         "-dA=b=c: set KQ parameter A=b=c",
         [](const S&) {
             kqString value;
             // Splitting happens at the first '=' only, so "-dA=b=c" stores name "A" with value
             // "b=c". A word with no '=', or an empty name as in "-d =1", stores nothing.
             EXPECT_TRUE(g_istrm.data.get("A", value));
             EXPECT_STREQ(value.data, "b=c");
         }},
        {{"-dabc"},
         0,
         "-dabc: ignored: incorrect data format",
         [](const S&) { EXPECT_TRUE(g_istrm.data.isEmpty()); }},
        {{"-d =1"},
         0,
         "-d =1: ignored: incorrect data format",
         [](const S&) { EXPECT_TRUE(g_istrm.data.isEmpty()); }},
        {{"-d"},
         0,
         "-d: ignored: empty data argument",
         [](const S&) { EXPECT_TRUE(g_istrm.data.isEmpty()); }},
        {{"-i"},
         0,
         "-i: read from /in/kq.ini",
         [](const S& s) {
             // With no name, -i takes the default name "kq" in the input directory plus ".ini".
             // Only -I sets iniWrite, so it stays false here.
             EXPECT_STREQ(s.iniName.data, "/in/kq.ini");
             EXPECT_FALSE(s.iniWrite);
         }},
        {{"-Iset"},
         0,
         "-Iset: write KQ parameters to /in/set.ini and exit",
         [](const S& s) {
             // "-Iset" becomes "/in/set.ini", and iniWrite is raised so the parameters are written
             // back rather than read.
             EXPECT_STREQ(s.iniName.data, "/in/set.ini");
             EXPECT_TRUE(s.iniWrite);
         }},
        {{"-P"},
         3,
         "-P: ignored because of -v option",
         [](const S&) { EXPECT_TRUE(kqTest::m_pressing); }},
        {{"-LWARN"},
         0,
         "-LWARN: write fails,notes to console",
         [](const S& s) { EXPECT_EQ(s.levelMode, 3); }},
        {{"-LDATA"},
         0,
         "-LDATA: write fails,notes,performance results,tracing info,data info to console",
         [](const S& s) { EXPECT_EQ(s.levelMode, 0x57); }},
        {{"-Lperf"},
         0,
         "-Lperf: ignored: incorrect level of console output",
         [](const S& s) { EXPECT_EQ(s.levelMode, 1); }},
        {{"-J3"},
         0,
         "-J3: set the number of external measurement loops to (3)",
         [](const S&) { EXPECT_EQ(kqTool::m_numExtLoops, 3); }},
        {{"-c0x20"},
         0,
         "-c0x20: set measurement loop to (0x20) milliseconds",
         [](const S&) { EXPECT_EQ(kqTool::m_numMilliseconds, 32); }},
        {{"-c12abc"},
         0,
         "-c12abc: set measurement loop to (12abc) milliseconds",
         [](const S&) { EXPECT_EQ(kqTool::m_numMilliseconds, 12); }},
        {{"-c7", "-c0"},
         0,
         "-c0: ignored: incorrect number of milliseconds",
         [](const S&) { EXPECT_EQ(kqTool::m_numMilliseconds, 7); }},
        {{"-c7", "-cabc"},
         0,
         "-cabc: ignored: incorrect number of milliseconds",
         [](const S&) { EXPECT_EQ(kqTool::m_numMilliseconds, 7); }},
        {{"-c7", "-c"},
         0,
         "-c: ignored: incorrect number of milliseconds",
         [](const S&) { EXPECT_EQ(kqTool::m_numMilliseconds, 7); }},
        {{"-c7", "-c99999999999"},
         0,
         "-c99999999999: ignored: incorrect number of milliseconds",
         [](const S&) { EXPECT_EQ(kqTool::m_numMilliseconds, 7); }},
        {{"-j-4"}, 0, "-j-4: ignored: incorrect number of loops", kNothing},
        {{"-j16"},
         0,
         "-j16: set minimun number of measurement loops to (16)",
         [](const S&) { EXPECT_EQ(kqTool::m_minNumLoops, 16); }},
        {{"-N4"}, 0, "-N4: call zepSetNumThreads(4)", [](const S&) { EXPECT_EQ(s_numThreads, 4); }},
        {{"-Nx"},
         0,
         "-Nx: ignored: incorrect number of threads",
         [](const S&) { EXPECT_EQ(s_numThreads, 0); }},
        {{"-q+"},
         0,
         "-q+: ignored because -r or -R options are not present in command line",
         [](const S&) { EXPECT_EQ(kqSession::m_nameMode, 1); }},
        {{"-R", "-q+"},
         0,
         "-q+: add function parameter name lines to csv files defined by -r & -R keys",
         [](const S&) { EXPECT_EQ(kqSession::m_nameMode, 1); }},
        {{"-Q"},
         0,
         "-Q: ignored because -q option is not present in command line",
         [](const S&) { EXPECT_FALSE(kqSession::m_nameExit); }},
        {{"-q+", "-Q"},
         0,
         "-Q: exit after function parameter name table creation and don't run tests",
         [](const S&) { EXPECT_TRUE(kqSession::m_nameExit); }},
        // Under help or the version the file keys open nothing, and -I writes nothing back
        // under any exit key. They say so, naming the exit key as the exit level would if every
        // key stood outside response files: the exit level counts none of theirs (level 0 or a
        // lower one below). Under -e the output keys open their files.
        {{"-h", "-o"}, 2, "-o: ignored because of -h option", kNothing},
        {{"-v", "-Oold"}, 3, "-Oold: ignored because of -v option", kNothing},
        {{"-?", "-rres"}, 2, "-rres: ignored because of -h option", kNothing},
        {{"-e", "-v", "-R"}, 1, "-R: ignored because of -e option", kNothing},
        {{"-v", "-o"}, 0, "-o: ignored because of -v option", kNothing},
        {{"-v", "-u"}, 0, "-u: ignored because of -v option", kNothing},
        {{"-?", "-Uold"}, 0, "-Uold: ignored because of -h option", kNothing},
        {{"-v", "-h", "-q"}, 3, "-q: ignored because of -h option", kNothing},
        {{"-e", "-v", "-u"}, 0, "-u: ignored because of -e option", kNothing},
        {{"-v", "-e", "-o"}, 3, "-o: ignored because of -e option", kNothing},
        {{"-v", "-Iset"},
         0,
         "-Iset: ignored because of -v option",
         [](const S& s) { EXPECT_TRUE(s.iniWrite); }},
        {{"-e", "-Iset"}, 0, "-Iset: ignored because of -e option", kNothing},
        {{"-e", "-o"}, 1, "-o: write console output to /out/kq.txt", kNothing},
        {{"-e", "-rres"}, 1, "-rres: write performance result table to /out/res.csv", kNothing},
        {{"-e", "-u"}, 0, "-u: write summary table to /out/kq_sum.csv", kNothing},
        // Keys that open no file of their own keep their echo.
        {{"-v", "-i"}, 0, "-i: read from /in/kq.ini", kNothing},
        {{"-v", "-r", "-q+"},
         0,
         "-q+: add function parameter name lines to csv files defined by -r & -R keys",
         kNothing},
        {{"-gdone"},
         0,
         "-gdone: create file /out/done.end at the end of KQ work",
         [](const S& s) { EXPECT_STREQ(s.sglName.data, "/out/done.end"); }},
        {{"-n"}, 0, "-n: ignored: empty default name", kNothing},
        {{"-nrun"}, 0, "-nrun: name ini-file and output files as run.<proper-ext>", kNothing},
        {{"-p"}, 0, "-p: ignored: empty directory name", kNothing},
        {{"-pdata"}, 0, "-pdata: open test data files & ini-file in /bin/data/", kNothing},
        {{"-l/tmp/x"}, 0, "-l/tmp/x: open output files in /tmp/x/", kNothing},
        {{"-fabc"},
         0,
         "-fabc: test functions containing 'abc'",
         [](const S& s) { EXPECT_EQ(countKind(s, RC::kNameFunction, RC::kMatchPlain), 1); }},
        {{"-f+abc"},
         0,
         "-f+abc: don't test functions without 'abc' in the name",
         [](const S& s) { EXPECT_EQ(countKind(s, RC::kNameFunction, RC::kMatchAndNot), 1); }},
        {{"-f-abc"},
         0,
         "-f-abc: don't test functions containing 'abc'",
         [](const S& s) { EXPECT_EQ(countKind(s, RC::kNameFunction, RC::kMatchAndNot), 1); }},
        {{"-f=abc"},
         0,
         "-f=abc: test function equal to 'abc'",
         [](const S& s) { EXPECT_EQ(countKind(s, RC::kNameFunction, RC::kMatchEqual), 1); }},
        {{"-f="},
         0,
         "-f=: ignored: empty function pattern",
         [](const S& s) { EXPECT_TRUE(s.conditions->isEmpty()); }},
        {{"-fabc"},
         1,
         "-fabc: test functions containing 'abc'",
         [](const S& s) { EXPECT_EQ(s.conditions->count(RC::kNameFunction), 1); }},
        {{"-fabc"},
         2,
         "-fabc: ignored because of -h option",
         [](const S& s) { EXPECT_EQ(s.conditions->count(RC::kNameFunction), 1); }},
        {{"-tT"},
         0,
         "-tT: run tests containing 'T'",
         [](const S& s) { EXPECT_EQ(countKind(s, RC::kNameTest, RC::kMatchPlain), 1); }},
        {{"-t+T"}, 0, "-t+T: don't run tests which doesn't contain 'T'", kNothing},
        {{"-t-T"}, 0, "-t-T: don't run tests containing 'T'", kNothing},
        {{"-t=T"},
         0,
         "-t=T: run test equal to 'T'",
         [](const S& s) { EXPECT_EQ(countKind(s, RC::kNameTest, RC::kMatchEqual), 1); }},
        {{"-t"}, 0, "-t: ignored: empty test pattern", kNothing},
        {{"-msrc"},
         0,
         "-msrc: run tests from file containing 'src' in file name",
         [](const S& s) { EXPECT_EQ(countKind(s, RC::kNameSource, RC::kMatchPlain), 1); }},
        {{"-m+src"},
         0,
         "-m+src: don't run tests from file which doesn't contain 'src' in file name",
         kNothing},
        {{"-m-src"},
         0,
         "-m-src: don't run tests from file containing 'src' in file name",
         kNothing},
        {{"-m=a.cpp"},
         0,
         "-m=a.cpp: run test equal from file with exact name 'a.cpp'",
         [](const S& s) { EXPECT_EQ(countKind(s, RC::kNameSource, RC::kMatchEqual), 1); }},
        {{"-m-"}, 0, "-m-: ignored: empty file pattern", kNothing},
        {{"-kor"},
         0,
         "-kor: keys composition: -f<conditions> OR -t<conditions> OR -m<conditiosn>",
         [](const S& s) { EXPECT_EQ(s.conditions->logic, kqConditions::kLogicOr); }},
        {{"-kor", "-kOR"},
         0,
         "-kOR: keys composition: -f<conditions> AND -t<conditions> AND -m<conditions>",
         [](const S& s) { EXPECT_EQ(s.conditions->logic, kqConditions::kLogicAnd); }},
        {{"-Fzep_Add"},
         0,
         "-Fzep_Add: start testing from zep_Add function",
         [](const S&) { EXPECT_STREQ(kqTestList::m_startFunc.data, "zep_Add"); }},
        {{"-YLOW"},
         0,
         "-YLOW: set low process priority",
         [](const S&) { EXPECT_EQ(kqTool::m_priority, 3); }},
        {{"-YNORMAL"},
         0,
         "-YNORMAL: set normal process priority",
         [](const S&) { EXPECT_EQ(kqTool::m_priority, 2); }},
        {{"-YHIGH", "-Yhigh"},
         0,
         "-Yhigh: ignored: incorrect process priority value",
         [](const S&) { EXPECT_EQ(kqTool::m_priority, 1); }},
        {{"-HONLY"},
         0,
         "-HONLY: run tests for hot functions only",
         [](const S&) { EXPECT_EQ(kqTest::m_hot, kqTest::kHotOnly); }},
        {{"-Honly"},
         0,
         "-Honly: add 'Interest' column to table file",
         [](const S&) { EXPECT_EQ(kqTest::m_hot, 1); }},
        {{"-W"},
         0,
         "-W: unmask floating-point exceptions",
         [](const S&) {
             // -W raises the flag and sets the exception masks of both bases. The expected mask
             // values are compared as they stand.
             EXPECT_TRUE(is_W_flagUsed);
             EXPECT_EQ(vn87Base::Exception, 0x20u);
             EXPECT_EQ(vnSSXBase::Exception, 0x1000u);
         }},
        {{"-TSSE", "-Tnope"},
         0,
         "-Tnope: ignored: incorrect CPU features",
         [](const S&) { EXPECT_EQ(s_cpuFeature, kqCpuFeatures::cpuFeatures("SSE")); }},
        {{"-TSSE"}, 0, "-TSSE: call zepSetCpuFeatures ( Zep64u SSE )", kNothing},
        {{"-S"},
         0,
         "-S: include to measurement data set & use time",
         [](const S&) { EXPECT_TRUE(g_tool.setUse); }},
        {{"-C"},
         0,
         "-C: test data size will be in cache and out of cache if that is supported by test",
         [](const S&) { EXPECT_TRUE(kqTest::m_cache); }},
        {{"-s-", "-s"}, 0, "-s: sort functions", [](const S& s) { EXPECT_FALSE(s.quickMode); }},
        {{"-s-"},
         2,
         "-s-: ignored because of -h option",
         [](const S& s) { EXPECT_TRUE(s.quickMode); }},
        {{"-e"},
         0,
         "-e: enumerate tested functions and exit",
         [](const S& s) { EXPECT_EQ(s.enumMode, 0); }},
        {{"-e+"},
         0,
         "-e+: enumerate applied and not applied library functions and exit",
         [](const S& s) { EXPECT_EQ(s.enumMode, 1); }},
        {{"-e-"},
         0,
         "-e-: enumerate not applied library functions and exit",
         [](const S& s) { EXPECT_EQ(s.enumMode, -1); }},
        {{"-e+x"},
         0,
         "-e+x: enumerate tested functions and exit",
         [](const S& s) { EXPECT_EQ(s.enumMode, 0); }},
        {{"-e"}, 2, "-e: ignored because of -h option", kNothing},
        {{"-e"}, 3, "-e: enumerate tested functions and exit", kNothing},
        {{"-v"},
         0,
         "-v: type the version number of the Veltrum and exit",
         [](const S&) { EXPECT_TRUE(s_version); }},
        {{"-h"},
         0,
         "-h: type short help and exit",
         [](const S&) {
             // Plain -h asks for the short help (hint argument 1) with hidden keys hidden.
             EXPECT_EQ(s_hintArg, 1);
             EXPECT_TRUE(s_hintHide);
         }},
        {{"-hh"},
         0,
         "-hh: type extended help and exit",
         [](const S&) { EXPECT_EQ(s_hintArg, 'h'); }},
        {{"-hT"},
         0,
         "-hT: type extended help for -T key and exit",
         [](const S&) { EXPECT_EQ(s_hintArg, 'T'); }},
        {{"-h", "-?"},
         0,
         "-?: type short help with hidden keys and exit",
         [](const S&) {
             // A later -? keeps the short help but clears s_hintHide, so the last help key decides
             // whether hidden keys show.
             EXPECT_EQ(s_hintArg, 1);
             EXPECT_FALSE(s_hintHide);
         }},
        {{"-??"}, 0, "-??: type extended help with hidden keys and exit", kNothing},
        {{"-?h"},
         0,
         "-?h: type extended help for -h key and exit",
         [](const S&) { EXPECT_EQ(s_hintArg, 'h'); }},
    };
    // Each row is checked on its own, and a failure names the row's words through SCOPED_TRACE.
    for (const KeyCase& c : cases) {
        // Only the first two words go into the trace, so three-word rows show their first two.
        SCOPED_TRACE(c.words[0] + (c.words.size() > 1 ? " " + c.words[1] : ""));
        // A new session per row keeps one key's effect out of the next row.
        FakeSession fake;
        // The exit level is static, so it must be set before apply for the row's echoes to come
        // out as expected.
        kqSession::m_exitLevel = c.exitLevel;
        // apply returns the echo of the last word only; the earlier words are applied for their
        // effect.
        EXPECT_EQ(fake.apply(c.words), c.echo);
        c.check(fake.session);
    }
}

// The file keys: each echo names the resolved path; nothing is created before every key was
// applied; then each file opens in its key's mode, into its stream.
TEST(KqFileKeys, EchoThePathAndOpenOnlyAfterEveryKey) {
    // A real directory is the output directory here, so opening really creates or truncates files
    // on disk.
    TempDir dir;
    SessionDirsGuard dirs("/in/", dir.dir().c_str(), "/bin/kq", "kq");
    // These files exist beforehand with contents, so the add keys (-O, -R) can be seen keeping
    // what was there.
    dir.write("old.txt", "kept ");
    dir.write("old.csv", "kept\n");
    // Each row gives the key, its expected echo after "word: ", the file it resolves to inside the
    // directory, and the stream list that must receive it. "-Uold" resolves to "old_sum.csv", and
    // "-u" to "kq_sum.csv".
    const struct {
        std::string word, echo, file;
        kqFileList* list;
    } cases[] = {
        {"-o", "write console output to " + dir.file("kq.txt"), "kq.txt", &g_ostrm},
        {"-Oold", "add console output to " + dir.file("old.txt"), "old.txt", &g_ostrm},
        {"-rres", "write performance result table to " + dir.file("res.csv"), "res.csv", &g_cstrm},
        {"-Rold", "add performance result table to " + dir.file("old.csv"), "old.csv", &g_cstrm},
        {"-q", "write function parameter name lines to " + dir.file("kq_name.csv"), "kq_name.csv",
         &g_qstrm},
        {"-u", "write summary table to " + dir.file("kq_sum.csv"), "kq_sum.csv", &g_ustrm},
        {"-Uold", "add summary table to " + dir.file("old_sum.csv"), "old_sum.csv", &g_ustrm},
    };
    // Every row uses a fresh session against the same directory and files.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        // The state of the file is taken before apply, so the later checks can tell whether apply
        // or the opening changed it.
        const bool existed = std::filesystem::exists(dir.file(c.file));
        const std::string before = existed ? dir.read(c.file) : "";
        FakeSession fake;
        // The echo already names the full resolved path, although nothing has been opened yet.
        EXPECT_EQ(fake.apply({c.word}), c.word + ": " + c.echo);
        // Applying a key alone must neither create nor truncate its file; the opening is deferred
        // to openOutputFiles.
        EXPECT_EQ(std::filesystem::exists(dir.file(c.file)), existed) << "nothing opened yet";
        // Opening happens here, after every key was applied, and must put at least one stream into
        // the key's list.
        ASSERT_TRUE(fake.session.openOutputFiles());
        ASSERT_FALSE(c.list->isEmpty());
        // Flushing makes whatever the stream holds reach the disk before the file is read back.
        c.list->flush();
        // Nothing was written through the stream, so add keys (O, R, U) leave the old contents and
        // write keys leave an empty file. For example, "-Oold" reads back "kept " and "-o" reads
        // back "".
        EXPECT_EQ(dir.read(c.file),
                  c.word[1] == 'O' || c.word[1] == 'R' || c.word[1] == 'U' ? before : "");
    }
}

// Help and the version stop the run before it writes anything: the last results stay. The
// -e listing goes to the files its keys name.
TEST(KqFileKeys, HelpAndTheVersionOpenNoFileTheListingDoes) {
    // The temporary directory is the output directory, so files that do get opened appear on disk.
    TempDir dir;
    SessionDirsGuard dirs("/in/", dir.dir().c_str(), "/bin/kq", "kq");
    // opened says whether the output lists should hold files after openOutputFiles, and whether
    // the default "kq.csv" should then exist.
    const struct {
        std::vector<std::string> words;
        bool opened;
    } cases[] = {
        {{"-o", "-r", "-q", "-u", "-v"}, false},
        {{"-h", "-O", "-R", "-U"}, false},
        {{"-?T", "-r"}, false},
        {{"-e", "-o", "-r", "-q", "-u"}, true},
    };
    // Some rows have more than two words, but the trace shows only the first two.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words[0] + " " + c.words[1]);
        {
            // The session lives in an inner block, so it and its files are gone before kq.csv is
            // looked for on disk.
            FakeSession fake;
            fake.apply(c.words);
            // Under help or the version, openOutputFiles still succeeds; opening nothing counts as
            // no failure.
            EXPECT_TRUE(fake.session.openOutputFiles());
            // Every output list is empty when nothing should open, and non-empty under -e.
            for (kqFileList* list : FakeSession::outputLists())
                EXPECT_EQ(list->isEmpty(), !c.opened);
        }
        // kq.csv is the default name for -r, and for -R in the help row; it exists only in the -e
        // row.
        EXPECT_EQ(std::filesystem::exists(dir.file("kq.csv")), c.opened);
        // Removing it lets the next row start from a directory without kq.csv.
        std::filesystem::remove(dir.file("kq.csv"));
    }
}

// A key whose path cannot be opened is reported while apply runs, yet leaves no stream behind.
TEST(KqFileKeys, AnUnwritablePathIsReportedAndCreatesNothing) {
    // The output directory does not exist, so every output path under it fails to open.
    SessionDirsGuard dirs("/in/", "/nonexistent/dir/", "/bin/kq", "kq");
    ConsoleGuard console(OUT_ERR);
    FakeSession fake;
    // apply prints one line per failing key, in the order of the keys. The expected text after "to
    // write: " is empty.
    EXPECT_EQ(captureStdout([&] {
                  fake.apply({"-r", "-ototal"});
              }),
              "-- Can't open file /nonexistent/dir/kq.csv to write: \n"
              "-- Can't open file /nonexistent/dir/total.txt to write: \n");
    // The session records the failure, and openOutputFiles then reports it by returning false.
    EXPECT_TRUE(fake.session.fileUnopened);
    EXPECT_TRUE(fake.session.openOutputFiles() == false);
    // The failed -r key added no stream to the performance-result list.
    EXPECT_TRUE(g_cstrm.isEmpty());
}

// Two keys naming one path share one open file in the first key's mode: nothing written
// through either is lost or written twice.
TEST(KqFileKeys, OnePathNamedTwiceIsOneFile) {
    // The temporary directory is the output directory, so the shared files really exist and can be
    // read back.
    TempDir dir;
    SessionDirsGuard dirs("/in/", dir.dir().c_str(), "/bin/kq", "kq");
    // Each row has two keys that name one path, plus the file name they share.
    const struct {
        std::vector<std::string> words;
        std::string file;
    } cases[] = {
        {{"-oX.txt", "-OX.txt"}, "X.txt"},
        {{"-o", "-o"}, "kq.txt"},
        {{"-qX.csv", "-rX.csv"}, "X.csv"},
        {{"-uY.csv", "-rY.csv"}, "Y.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words[0] + " " + c.words[1]);
        // The old contents are written before each row. The first key in every row opens in write
        // mode, so they must not survive.
        dir.write(c.file, "old contents ");
        {
            FakeSession fake;
            fake.apply(c.words);
            ASSERT_TRUE(fake.session.openOutputFiles());
            // One "line\n" goes through every stream of every output list, so a file held by two
            // lists receives it twice.
            for (kqFileList* list : FakeSession::outputLists())
                for (o_stream* file : *list)
                    *file << kqString("line\n");
            // Closing the summary list must not cut the shared file off from the other lists, so
            // the second pass still reaches it.
            g_ustrm.close(); // a holder's close leaves the shared file open for the others
            for (kqFileList* list : FakeSession::outputLists())
                for (o_stream* file : *list)
                    *file << kqString("more\n");
        }
        // When the first key is -o, both keys fill the console list, and each pass reaches the
        // file once. Otherwise two lists hold the file and each pass reaches it twice. For
        // example, "-qX.csv" with "-rX.csv" yields "line\nline\nmore\nmore\n".
        const bool oneList = c.words[0][1] == 'o';
        // In no row does "old contents " appear, which shows the first key's write mode was kept
        // for the shared file.
        EXPECT_EQ(dir.read(c.file), oneList ? "line\nmore\n" : "line\nline\nmore\nmore\n");
    }
}

} // namespace
