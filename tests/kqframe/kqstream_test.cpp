#include "kqstream.h"

#include "capture.h"
#include "console.h"
#include "kqcstream.h"
#include "line_reads.h"
#include "redirect.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> readLines(const std::string& path) {
    i_stream in(path.c_str(), kIosRead | kIosUnresolved, false);
    std::vector<std::string> lines;
    kqString line;
    while (in.getline(line))
        lines.push_back(line.data);
    return lines;
}

// A table row, written whole, and listing text, written through the file's buffer.
void writeRow(kqFileList& files) {
    files.writeWhole("row\n");
}
void writeText(kqFileList& files) {
    for (o_stream* file : files)
        *file << kqString("text\n");
}

TEST(KqOStreamLevels, KindReachesFilesOnlyWhenItSharesABitWithTheOutputLevel) {
    const struct {
        int outLevel;
        MessageLevel kind;
        bool shown;
        bool begins; // beginMessage compares numerically
    } cases[] = {
        {OUT_ERR, MSG_FAIL, true, true},
        {OUT_ERR, MSG_NOTE, false, false},
        {OUT_WARN, MSG_NOTE, true, true},
        {OUT_WARN, MSG_PERF, false, false},
        {OUT_PERF, MSG_PERF, true, true},
        {OUT_PERF, MSG_PROCESS, false, false},
        {OUT_INFO, MSG_PROCESS, true, true},
        {OUT_INFO, MSG_TRACE, false, false},
        {OUT_TRACE, MSG_TRACE, true, true},
        {OUT_TRACE, MSG_PROCESS, false, true},
        {OUT_MEMORY, MSG_MEMORY, true, true},
        {OUT_MEMORY, MSG_TRACE, false, true},
        {OUT_DATA, MSG_DATA, true, true},
        {OUT_DATA, MSG_MEMORY, false, true},
        {OUT_ERR | OUT_DATA, MSG_DATA, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "outLevel " << c.outLevel << " kind " << c.kind);
        kqOStream stream(c.outLevel);
        stream.insert(stream.sentinel, &c_out);
        EXPECT_EQ(captureStdout([&] { stream << c.kind << "text" << MSG_END; }),
                  c.shown ? "text" : "");
        EXPECT_EQ(stream.beginMessage(c.kind), c.begins);
        EXPECT_EQ(stream.msgLevel, c.begins ? c.kind : MSG_PERF);
        if (c.begins) {
            stream.endMessage();
            EXPECT_EQ(stream.msgLevel, MSG_PERF);
        }
    }
}

TEST(KqOStreamLevels, EndTokensRestoreTheSavedKindsThenFail) {
    kqOStream stream;
    stream << MSG_NOTE << MSG_DATA << MSG_END;
    EXPECT_EQ(stream.msgLevel, MSG_NOTE);
    stream << MSG_END;
    EXPECT_EQ(stream.msgLevel, MSG_PERF);
    stream << MSG_END_FLUSH;
    EXPECT_EQ(stream.msgLevel, MSG_FAIL);
    stream << MSG_END;
    EXPECT_EQ(stream.msgLevel, MSG_FAIL);
}

TEST(KqOStreamLevels, AnyOtherValueBecomesTheCurrentKind) {
    kqOStream stream(0x100);
    stream.insert(stream.sentinel, &c_out);
    stream << static_cast<MessageLevel>(0x100);
    EXPECT_EQ(stream.msgLevel, 0x100);
    EXPECT_EQ(captureStdout([&] { stream << "odd kind"; }), "odd kind");
    stream.restoreMsgLevel();
    EXPECT_EQ(stream.msgLevel, MSG_PERF);
}

TEST(KqOStreamLevels, GlobalStreamsStartAsTheRunExpects) {
    EXPECT_EQ(g_ostrm.outLevel, OUT_ERR);
    EXPECT_EQ(g_ostrm.msgLevel, MSG_PERF);
    EXPECT_TRUE(g_ostrm.isEmpty());
    EXPECT_EQ(g_ustrm.outLevel, OUT_ERR);
    EXPECT_EQ(g_ustrm.msgLevel, MSG_FAIL);
    EXPECT_EQ(c_in.file, stdin);
    EXPECT_EQ(c_out.file, stdout);
}

TEST(KqOStreamWrite, TextsAndNumbersGoToEveryFileInOrder) {
    TempDir dir;
    kqOStream stream;
    stream.insert(stream.sentinel, &c_out);
    ASSERT_TRUE(stream.addStream(dir.file("copy.txt").c_str(), false));
    const char* none = nullptr;
    const std::string shown = captureStdout([&] {
        stream << MSG_FAIL << "n=" << -42 << " u=" << 4000000000u << " " << none
               << kqString("end\n") << MSG_END_FLUSH;
    });
    EXPECT_EQ(shown, "n=-42 u=4000000000 end\n");
    EXPECT_EQ(dir.read("copy.txt"), shown) << "flushed by MSG_END_FLUSH";
}

TEST(KqOStreamWrite, AppendKeepsWhatTheFileHeld) {
    TempDir dir;
    dir.write("log.txt", "old\n");
    for (const bool append : {true, false}) {
        kqOStream stream;
        ASSERT_TRUE(stream.addStream(dir.file("log.txt").c_str(), append));
        stream << MSG_FAIL << "new\n";
        stream.close();
        EXPECT_EQ(dir.read("log.txt"), append ? "old\nnew\n" : "new\n");
    }
}

// A file whose last line was cut short, by a full disk or a stopped run, keeps that piece on a
// line of its own: what is appended starts on the next line, whether a table row or listing
// text. A file that nothing is appended to stays as it was.
TEST(KqOStreamWrite, AppendingStartsBelowALineCutShort) {
    const struct {
        const char* what;
        const char* old; // null: no file yet
        bool append;
        std::function<void(kqFileList&)> write;
        std::string file;
    } cases[] = {
        {"no file yet", nullptr, true, writeRow, "row\n"},
        {"an empty file", "", true, writeRow, "row\n"},
        {"a last line with its end", "old\n", true, writeRow, "old\nrow\n"},
        {"a last line cut short", "old\nha", true, writeRow, "old\nha\nrow\n"},
        {"listing text after a cut line", "old\nha", true, writeText, "old\nha\ntext\n"},
        {"a cut file nothing is appended to", "old\nha", true, [](kqFileList&) {}, "old\nha"},
        {"a cut file written anew", "old\nha", false, writeRow, "row\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        if (c.old != nullptr)
            dir.write("t.csv", c.old);
        {
            kqFileList files;
            ASSERT_TRUE(files.addStream(dir.file("t.csv").c_str(), c.append));
            c.write(files);
        }
        EXPECT_EQ(dir.read("t.csv"), c.file);
    }
}

TEST(KqOStreamWrite, AStreamWithoutAFileWritesToStandardOutput) {
    o_stream unopened("", 0, false);
    EXPECT_FALSE(unopened.isOpen());
    EXPECT_EQ(captureStdout([&] { unopened << kqString("100% %s %d\n"); }), "100% %s %d\n");
}

TEST(KqOStreamFiles, CloseThenDestroyClosesEachFileOnce) {
    TempDir dir;
    auto* stream = new kqOStream;
    ASSERT_TRUE(stream->addStream(dir.file("a.txt").c_str(), false));
    *stream << MSG_FAIL << "kept";
    stream->close();
    EXPECT_FALSE(stream->head->value->isOpen());
    EXPECT_EQ(dir.read("a.txt"), "kept");
    delete stream; // would close the file a second time if close had not forgotten it
}

TEST(KqOStreamFiles, AStreamLeavesFilesItDidNotOpenToTheirOwner) {
    TempDir dir;
    o_stream lent(dir.file("lent.txt").c_str(), kIosWrite | kIosUnresolved, true);
    ASSERT_TRUE(lent.isOpen());
    {
        kqOStream stream;
        stream.insert(stream.sentinel, &lent);
        stream.insert(stream.sentinel, &c_out);
        EXPECT_EQ(captureStdout([&] { stream << MSG_FAIL << "a"; }), "a");
    }
    ASSERT_TRUE(lent.isOpen());
    lent << kqString("b");
    lent.close();
    EXPECT_EQ(dir.read("lent.txt"), "ab");
    EXPECT_TRUE(c_out.isOpen());
}

TEST(KqOStreamFiles, ClosingTheConsoleEntryKeepsStandardOutputOpen) {
    kqOStream stream;
    stream.insert(stream.sentinel, &c_out);
    stream.close();
    EXPECT_EQ(c_out.file, stdout);
    EXPECT_EQ(captureStdout([&] { stream << MSG_FAIL << "still here"; }), "still here");
}

// Text for the console, written as the run writes it: standard output through its buffer,
// standard error at once.
void toConsole(int fd, const char* text) {
    if (fd == STDOUT_FILENO)
        c_out << kqString(text);
    else
        std::fputs(text, stderr);
}

// A file key naming the file the console was redirected to writes after the console's text in
// that one file, in the order of the writes: the file is neither cut short nor written over,
// its mode stays as the shell set it, and the console goes on after the key's file is closed.
TEST(KqOStreamFiles, AFileNamingTheConsolesFileWritesInTurnWithTheConsole) {
    const struct {
        const char* what;
        const char* name; // a name without '/' lies in the test's directory
        int fd;
        int shellFlags; // O_APPEND for >>, O_TRUNC for >
        bool keyAppends;
    } cases[] = {
        {"/dev/stdout, appended to by the shell", "/dev/stdout", STDOUT_FILENO, O_APPEND, false},
        {"/proc/self/fd/1, truncated by the shell", "/proc/self/fd/1", STDOUT_FILENO, O_TRUNC,
         true},
        {"the redirected file's own path", "console.log", STDOUT_FILENO, O_APPEND, true},
        {"/dev/stderr", "/dev/stderr", STDERR_FILENO, O_TRUNC, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir dir;
        const std::string earlier = "earlier 1\nearlier 2\n";
        dir.write("console.log", earlier);
        const std::string name = c.name[0] == '/' ? c.name : dir.file(c.name);
        int modeBefore = 0;
        int modeAfter = 0;
        bool opened = false;
        {
            const RedirectGuard console(c.fd, dir.file("console.log"), O_WRONLY | c.shellFlags);
            modeBefore = fcntl(c.fd, F_GETFL);
            toConsole(c.fd, "console before\n");
            kqFileList files;
            opened = files.addStream(name.c_str(), c.keyAppends);
            files.writeWhole("row\n");
            toConsole(c.fd, "console between\n");
            for (o_stream* file : files)
                *file << kqString("text\n");
            toConsole(c.fd, "console after\n");
            files.releaseOwn();
            toConsole(c.fd, "console at the end\n");
            modeAfter = fcntl(c.fd, F_GETFL);
        }
        EXPECT_TRUE(opened);
        EXPECT_EQ(dir.read("console.log"),
                  (c.shellFlags == O_APPEND ? earlier : "") +
                      "console before\nrow\nconsole between\ntext\nconsole after\n"
                      "console at the end\n");
        EXPECT_EQ(modeAfter, modeBefore);
    }
}

class KqIoStreamOpen : public testing::Test {
protected:
    TempDir dir;
    ConsoleGuard console{OUT_ERR};
};

TEST_F(KqIoStreamOpen, FailuresNameTheResolvedFileAndTheDirection) {
    SessionDirsGuard dirs("/nonexistent/in/", "/nonexistent/out/", "");
    const struct {
        const char* name;
        int flags;
        const char* message;
    } cases[] = {
        {"a.ini", kIosRead, "-- Can't open file /nonexistent/in/a.ini to read: \n"},
        {"a.txt", kIosWrite, "-- Can't open file /nonexistent/out/a.txt to write: \n"},
        {"a.txt", kIosWrite | kIosAppend, "-- Can't open file /nonexistent/out/a.txt to write: \n"},
        {"/x/y", kIosRead | kIosWrite, "-- Can't open file /x/y to read: \n"},
        {"/x/y", kIosBinary, "-- Can't open file /x/y: \n"},
        {"", kIosRead, "-- Can't open file. Wrong filename (NULL)  to read: \n"},
        {"", kIosWrite, "-- Can't open file. Wrong filename (NULL)  to write: \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(captureStdout([&] {
                      io_stream stream(c.name, c.flags, true);
                      EXPECT_FALSE(stream.isOpen());
                  }),
                  c.message);
        EXPECT_EQ(g_ostrm.msgLevel, MSG_PERF) << "the message is ended";
        EXPECT_EQ(captureStdout([&] { io_stream quiet(c.name, c.flags, false); }), "");
    }
}

TEST_F(KqIoStreamOpen, ADirectoryIsNoFileToRead) {
    SessionDirsGuard dirs(dir.dir().c_str(), "", "");
    EXPECT_EQ(captureStdout([&] { EXPECT_FALSE(i_stream("", kIosRead, true).isOpen()); }),
              "-- Can't open file. Wrong filename (NULL)  to read: \n");
    EXPECT_EQ(
        captureStdout([&] { EXPECT_FALSE(i_stream(dir.dir().c_str(), kIosRead, true).isOpen()); }),
        "-- Can't open file " + dir.dir() + " to read: \n");
}

TEST_F(KqIoStreamOpen, RelativeNamesOpenInTheSessionDirectories) {
    TempDir out;
    SessionDirsGuard dirs(dir.dir().c_str(), out.dir().c_str(), "");
    dir.write("in.txt", "input\n");
    {
        o_stream written("out.txt", kIosWrite, true);
        ASSERT_TRUE(written.isOpen());
        written << kqString("output");
    }
    EXPECT_EQ(out.read("out.txt"), "output");
    EXPECT_EQ(readLines(dir.file("in.txt")), std::vector<std::string>{"input"});
    i_stream read("in.txt", kIosRead, true);
    kqString line;
    EXPECT_TRUE(read.getline(line));
    EXPECT_STREQ(line.data, "input");
    i_stream readWins("in.txt", kIosRead | kIosWrite, true);
    EXPECT_TRUE(readWins.getline(line)) << "read and write together open for reading";
    EXPECT_EQ(captureStdout([&] {
                  EXPECT_FALSE(i_stream("in.txt", kIosRead | kIosUnresolved, true).isOpen());
              }),
              "-- Can't open file in.txt to read: \n")
        << "an unresolved name is taken relative to the current directory";
}

// Callers pass paths they have built themselves: the output directory must not be put in front
// a second time.
TEST_F(KqIoStreamOpen, AddStreamTakesTheNameAsGiven) {
    SessionDirsGuard dirs("/nonexistent/in/", "/nonexistent/out/", "/nonexistent/bin/run");
    const auto fromHere = [&](const char* name) {
        return std::filesystem::relative(dir.file(name), std::filesystem::current_path()).string();
    };
    const std::string listing = fromHere("listing.txt");
    const std::string csv = fromHere("table.csv");
    for (const bool append : {false, true}) {
        SCOPED_TRACE(append ? "append" : "new file");
        kqOStream stream;
        kqCStream table;
        EXPECT_EQ(captureStdout([&] {
                      EXPECT_TRUE(stream.addStream(listing.c_str(), append));
                      EXPECT_TRUE(table.addStream(csv.c_str(), append));
                  }),
                  "");
        stream << MSG_FAIL << "text\n";
        table << "cell"
              << "\n";
    }
    EXPECT_EQ(dir.read("listing.txt"), "text\ntext\n");
    EXPECT_EQ(dir.read("table.csv"), "cell\ncell\n");
}

TEST_F(KqIoStreamOpen, AddStreamFailureLeavesTheListUnchanged) {
    kqOStream stream;
    EXPECT_EQ(captureStdout([&] { EXPECT_FALSE(stream.addStream("/nonexistent/dir/x", false)); }),
              "-- Can't open file /nonexistent/dir/x to write: \n");
    EXPECT_TRUE(stream.isEmpty());
}

// Every write to this device fails as it would on a full disk.
const char* const kFullDevice = "/dev/full";

std::string writeFailure(const std::string& name, int reason) {
    return "-- Can't write file " + name + ": " + std::strerror(reason) + "\n";
}

// Redirects this process's standard output into a file for good: for the child of a death test.
void consoleInto(const std::string& path) {
    FILE* sink = std::fopen(path.c_str(), "w");
    dup2(fileno(sink), fileno(stdout));
}

class KqWriteFailure : public testing::Test {
protected:
    TempDir dir;
    ConsoleGuard console{OUT_ERR};
    SessionDirsGuard dirs{"/nonexistent/in/", "/nonexistent/out/", ""}; // absolute names stay

    void SetUp() override {
        if (access(kFullDevice, W_OK) != 0)
            GTEST_SKIP() << kFullDevice << " is missing, so no file fails its writes";
    }
};

TEST_F(KqWriteFailure, EachFileReportsItsFirstFailureOnce) {
    const std::string pastTheBuffer(1 << 16, 'b'); // fails in the write itself, not at a flush
    const struct {
        const char* what;
        std::function<void()> write;
    } cases[] = {
        {"a file flushed, written again and closed",
         [] {
             o_stream file(kFullDevice, kIosWrite, true);
             file << kqString("lost\n");
             file.flush();
             file << kqString("lost too\n");
             file.close();
             EXPECT_TRUE(file.writeFailed());
         }},
        {"a file closed only by its destructor",
         [] {
             o_stream file(kFullDevice, kIosWrite | kIosAppend, true);
             file << kqString("lost\n");
         }},
        {"a text longer than the buffer",
         [&] {
             o_stream file(kFullDevice, kIosWrite, true);
             file << kqString(pastTheBuffer.c_str());
             EXPECT_TRUE(file.writeFailed());
         }},
        {"a listing copy",
         [] {
             kqOStream listing;
             ASSERT_TRUE(listing.addStream(kFullDevice, false));
             listing << MSG_FAIL << "lost\n" << MSG_END_FLUSH;
             listing << MSG_FAIL << "lost too\n" << MSG_END_FLUSH;
         }},
        {"a table",
         [] {
             kqCStream table;
             ASSERT_TRUE(table.addStream(kFullDevice, true));
             table << "lost"
                   << "\n";
             table << "lost too"
                   << "\n";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(captureStdout(c.write), writeFailure(kFullDevice, ENOSPC));
        EXPECT_EQ(g_ostrm.msgLevel, MSG_PERF) << "the message is ended";
    }
}

TEST_F(KqWriteFailure, AFileThatWritesIsNoFailure) {
    o_stream file(dir.file("fine.txt").c_str(), kIosWrite | kIosUnresolved, true);
    EXPECT_EQ(captureStdout([&] {
                  file << kqString("kept");
                  file.close();
              }),
              "");
    EXPECT_FALSE(file.writeFailed());
    EXPECT_EQ(dir.read("fine.txt"), "kept");
}

// A failing listing of the console itself is reported to the console once, also when the
// failure shows only as the streams close at exit.
TEST_F(KqWriteFailure, TheConsolesOwnListingReportsOnceUpToExit) {
    const std::string report = writeFailure(kFullDevice, ENOSPC);
    const struct {
        bool flushedDuringTheRun;
        std::string console;
    } cases[] = {
        {true, "during the run\n" + report + "at exit\n"},
        {false, "during the run\nat exit\n" + report},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flushedDuringTheRun ? "flushed during the run" : "found at exit");
        const std::string console = dir.file("console.txt");
        EXPECT_EXIT(
            {
                consoleInto(console);
                g_ostrm.addStream(kFullDevice, false);
                g_ostrm << MSG_FAIL << "during the run\n"
                        << (c.flushedDuringTheRun ? MSG_END_FLUSH : MSG_END);
                g_ostrm << MSG_FAIL << "at exit\n" << MSG_END;
                std::exit(0);
            },
            testing::ExitedWithCode(0), "");
        EXPECT_EQ(dir.read("console.txt"), c.console);
    }
}

// With SIGXFSZ ignored, as the program sets it at start-up, a file that reaches the file-size
// limit fails its writes like a full disk.
TEST(KqWriteFailureLimit, AFileSizeLimitIsAReportedFailure) {
    TempDir dir;
    const std::string table = dir.file("table.csv");
    const rlimit fileSize = {4096, 4096}; // a few lines of the table; the report stays below it
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_IGN);
            consoleInto(dir.file("console.txt"));
            ConsoleGuard console(OUT_ERR);
            setrlimit(RLIMIT_FSIZE, &fileSize);
            kqCStream lines;
            lines.addStream(table.c_str(), false);
            const std::string cell(1000, 'c');
            for (int i = 0; i < 8; ++i)
                lines << cell.c_str() << "\n";
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(dir.read("console.txt"), writeFailure(table, EFBIG));
}

TEST(KqIStreamGetline, LinesOfAnyLengthWithTheirCarriageReturns) {
    TempDir dir;
    const std::string longLine(600, 'x');
    const std::string fullPiece(511, 'y'); // exactly fills one read, the line feed comes next
    dir.write("lines.txt", longLine + "\n" + "crlf\r\n" + "\n" + fullPiece + "\n" + "last");
    EXPECT_EQ(readLines(dir.file("lines.txt")),
              (std::vector<std::string>{longLine, "crlf\r", "", fullPiece, "last"}));

    dir.write("ends.txt", "one\n");
    i_stream in(dir.file("ends.txt").c_str(), kIosRead | kIosUnresolved, true);
    kqString line;
    EXPECT_TRUE(in.getline(line));
    EXPECT_FALSE(in.getline(line));
    EXPECT_STREQ(line.data, "");
}

TEST(KqIStreamGetline, AMultiMebibyteLineComesBackWhole) {
    TempDir dir;
    const std::string longLine(3 << 20, 'm');
    dir.write("long.txt", longLine + "\r\n" + "after");
    EXPECT_EQ(readLines(dir.file("long.txt")),
              (std::vector<std::string>{longLine + "\r", "after"}));
}

// A NUL ends the text of its line; the rest up to the line feed is dropped, never returned as a
// line of its own, wherever the NUL stands in a long line.
TEST(KqIStreamGetline, ANulEndsTheTextOfItsLine) {
    const std::string nul(1, '\0');
    const std::string beyondOnePiece(600, 'p');
    const std::string firstPiece(510, 'f'); // the NUL is then the last character of one piece
    const struct {
        std::string content;
        std::vector<std::string> lines;
    } cases[] = {
        {"a=1" + nul + beyondOnePiece + "[evil]\nnext\n", {"a=1", "next"}},
        {firstPiece + nul + beyondOnePiece + "\nnext", {firstPiece, "next"}},
        {beyondOnePiece + nul + "[evil]\n", {beyondOnePiece}},
        {"short" + nul + "[evil]\nnext", {"short", "next"}},
        {"cr" + nul + "lf\r\nnext", {"cr", "next"}},
        {nul + beyondOnePiece, {""}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content.substr(0, 20));
        dir.write("nul.txt", c.content);
        EXPECT_EQ(readLines(dir.file("nul.txt")), c.lines);
    }
}

// A carriage return ends a line alone too; before a line feed it stays in the text, as the line
// feed alone ends the line.
TEST(KqIStreamGetline, LineFeedsCarriageReturnsAndBothTogetherEndLines) {
    const struct {
        const char* content;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb\r\n", {"a\r", "b\r"}},
        {"a\rb\r", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"\r\r", {"", ""}},
        {"a\r\r\nb", {"a", "\r", "b"}},
        {"a\n\rb\r\n", {"a", "", "b\r"}},
        {"[s]\rk=1\rj=2", {"[s]", "k=1", "j=2"}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.content)));
        dir.write("ends.txt", c.content);
        EXPECT_EQ(readLines(dir.file("ends.txt")), c.lines);
    }
}

// A read that fails, or a line too long to hold, ends the reading of the file: the lines before
// it come back, then no more, and the failure is told from the end of the file and reported
// once for a file read by name.
TEST(KqIStreamGetline, AFailedReadIsNoEndOfFile) {
    ConsoleGuard console{OUT_ERR};
    TempDir dir;
    const std::string atLimit(kMaxLineLength, 'x');
    dir.write("at.txt", atLimit + "\nafter");
    dir.write("over.txt", "first\n" + atLimit + "x\nafter\n");
    const std::string tooLong = ": line longer than 16777216 bytes\n";
    const struct {
        const char* what;
        std::string path;
        std::vector<std::string> lines;
        bool failed;
        std::string shown;
    } cases[] = {
        {"a line as long as the limit", dir.file("at.txt"), {atLimit, "after"}, false, ""},
        {"a line one byte longer",
         dir.file("over.txt"),
         {"first"},
         true,
         "-- Can't read file " + dir.file("over.txt") + tooLong},
        {"a device without line ends",
         "/dev/zero",
         {},
         true,
         "-- Can't read file /dev/zero" + tooLong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        i_stream in(c.path.c_str(), kIosRead | kIosUnresolved, true);
        ASSERT_TRUE(in.isOpen());
        std::vector<std::string> lines;
        const std::string shown = readEveryLine(in, lines);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(in.readFailed(), c.failed);
        EXPECT_EQ(shown, c.shown);
    }
}

// Every byte counts towards a file's size limit, line ends included: a file as long as the limit
// reads whole, and a byte more ends the reading after the lines before it, as a failed read.
TEST(KqIStreamGetline, AFileLongerThanItsSizeLimitFailsTheRead) {
    ConsoleGuard console{OUT_ERR};
    TempDir dir;
    const std::string path = dir.file("sized.txt");
    const struct {
        const char* content;
        std::size_t limit;
        std::vector<std::string> lines;
        bool failed;
    } cases[] = {
        {"ab\ncd\n", 6, {"ab", "cd"}, false},
        {"ab\ncd\n", 5, {"ab"}, true},
        {"ab\ncd", 5, {"ab", "cd"}, false},
        {"ab\r\ncd", 4, {"ab\r"}, true},
        {"ab\r\ncd", 3, {}, true},   // the line feed of a CR LF lies past the limit
        {"ab\rcd", 3, {"ab"}, true}, // the byte after a lone CR belongs to the next line
        {"\n\n\n", 2, {"", ""}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.content)) + " within " +
                     std::to_string(c.limit));
        dir.write("sized.txt", c.content);
        i_stream in(path.c_str(), kIosRead | kIosUnresolved, true, c.limit);
        std::vector<std::string> lines;
        const std::string shown = readEveryLine(in, lines);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(in.readFailed(), c.failed);
        const std::string tooLong = ": file longer than " + std::to_string(c.limit) + " bytes\n";
        EXPECT_EQ(shown, c.failed ? "-- Can't read file " + path + tooLong : "");
    }
}

// A directory opened as a file fails its first read (EISDIR): no name, so nothing is reported.
TEST(KqIStreamGetline, AReadErrorOfAStandardStreamIsToldSilently) {
    ConsoleGuard console{OUT_ERR};
    TempDir dir;
    FILE* directory = std::fopen(dir.dir().c_str(), "r");
    if (directory == nullptr)
        GTEST_SKIP() << "this C library opens no directory as a file";
    i_stream in(directory);
    kqString line;
    EXPECT_EQ(captureStdout([&] { EXPECT_FALSE(in.getline(line)); }), "");
    EXPECT_TRUE(in.readFailed());
    std::fclose(directory);
}

TEST(KqIStreamGetline, NoFileGivesNoLine) {
    i_stream none("", kIosRead, false);
    kqString line("stale");
    EXPECT_FALSE(none.getline(line));
    EXPECT_STREQ(line.data, "");
}

// Built before the streams and so destroyed after them all, like the last static object of a
// process; it writes to the console only in the process that arms it.
struct LastWriter {
    bool armed = false;
    ~LastWriter() {
        if (armed)
            c_out << kqString("after every stream\n");
    }
};
LastWriter lastWriter __attribute__((init_priority(101)));

// At exit the streams are destroyed while handlers still write through them: nothing may be
// lost, no file closed twice and no destroyed stream touched (the sanitizer build checks).
TEST(KqStreamsAtExit, WritesAtExitReachTheConsoleAndTheFiles) {
    TempDir dir;
    const std::string console = dir.file("console.txt");
    EXPECT_EXIT(
        {
            FILE* sink = std::fopen(console.c_str(), "w");
            dup2(fileno(sink), fileno(stdout));
            g_ostrm.insert(g_ostrm.sentinel, &c_out);
            g_ostrm.setOutLevel(OUT_WARN);
            g_ostrm.addStream(dir.file("listing.txt").c_str(), false);
            g_ostrm << MSG_NOTE << "during the run\n" << MSG_END;
            std::atexit([] {
                g_ostrm << MSG_FAIL << "at exit\n" << MSG_END;
                c_out << kqString("straight to the console\n");
            });
            lastWriter.armed = true;
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(dir.read("console.txt"),
              "during the run\nat exit\nstraight to the console\nafter every stream\n");
    EXPECT_EQ(dir.read("listing.txt"), "during the run\nat exit\n");
}

} // namespace
